/*
 * Checks that a menu lies inside the 960 x 640 screen with a 2-point side margin and its bottom at
 * 75 or above. It then samples every other pixel of its box on both axes and requires more than
 * one sample in fifty to be light.
 */
#include "MenuDrawing.h"

#include <gtest/gtest.h>

#include "MenuLayer.h"

using namespace cocos2d;

namespace menutest {

void expectMenuDrawn(const fwtest::FramebufferReader& frame, MenuLayer* menu, const std::string& name)
{
    ASSERT_NE(menu, nullptr) << name;
    const Rect box = menu->getBoundingBox();
    EXPECT_GE(box.getMinX(), 2.0f) << name;
    EXPECT_LE(box.getMaxX(), 958.0f) << name;
    EXPECT_GE(box.getMinY(), 75.0f) << name;
    EXPECT_LE(box.getMaxY(), 640.0f) << name;
    int light = 0;
    int all = 0;
    for (int y = static_cast<int>(box.getMinY()) + 1; y < static_cast<int>(box.getMaxY()); y += 2)
        for (int x = static_cast<int>(box.getMinX()) + 1; x < static_cast<int>(box.getMaxX()); x += 2) {
            const fwtest::Pixel p = frame.at(x, y);
            // A pixel counts as light when the mean of its channels is above 90.
            light += (p.r + p.g + p.b) / 3 > 90 ? 1 : 0;
            ++all;
        }
    // A 400 x 300 box takes about 200 x 150 = 30000 samples, so more than 600 of them must be
    // light.
    EXPECT_GT(light, all / 50) << name << ": the menu shows nothing";
    frame.saveIfRequested(name);
}

} // namespace menutest
