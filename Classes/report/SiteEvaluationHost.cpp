/*
 * Looks up the report host as the director's running scene.
 */
#include "SiteEvaluationHost.h"

#include "cocos2d/Director.h"
#include "cocos2d/Scene.h"

SiteEvaluationHost* SiteEvaluationHost::running()
{
    return dynamic_cast<SiteEvaluationHost*>(cocos2d::Director::getInstance()->getRunningScene());
}
