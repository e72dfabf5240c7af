/*
 * SetUp ends any director state left by an earlier test and installs a new headless view;
 * startScene runs a scene and steps a dt-0 frame; step calls mainLoop once per frame; TearDown
 * ends the director and clears the pool.
 */
#include "DirectorFixture.h"

#include "HeadlessView.h"

namespace fwtest {

void DirectorFixture::SetUp()
{
    director = cocos2d::Director::getInstance();
    director->end();
    director->setOpenGLView(HeadlessView::create());
}

void DirectorFixture::TearDown()
{
    director->end();
    cocos2d::AutoreleasePool::getCurrent()->clear();
}

void DirectorFixture::startScene(cocos2d::Scene* scene)
{
    director->runWithScene(scene);
    director->mainLoop(0.0f);
}

void DirectorFixture::step(float dt, int frames)
{
    for (int i = 0; i < frames; ++i)
        director->mainLoop(dt);
}

} // namespace fwtest
