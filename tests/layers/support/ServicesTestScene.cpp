/*
 * Creates the scene with a non-throwing new and deletes it if init fails. Otherwise it
 * autoreleases the scene and adds a scale popover above other children at z 100.
 */
#include "ServicesTestScene.h"

#include <new>

#include "ScalingPopoverLayer.h"

ServicesTestScene* ServicesTestScene::create()
{
    auto* scene = new (std::nothrow) ServicesTestScene();
    if (!scene || !scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->popover = ScalingPopoverLayer::create();
    scene->addChild(scene->popover, 100);
    return scene;
}
