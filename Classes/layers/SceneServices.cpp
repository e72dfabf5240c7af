/*
 * Looks up the director's running scene through dynamic_cast, giving null when no scene runs or
 * the running scene offers no SceneServices.
 */
#include "SceneServices.h"

#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"

SceneServices* SceneServices::running()
{
    return dynamic_cast<SceneServices*>(cocos2d::Director::getInstance()->getRunningScene());
}

AccessoryCommunicationDelegate* SceneServices::runningAccessoryDelegate()
{
    SceneServices* scene = running();
    return scene ? scene->accessoryDelegate() : nullptr;
}
