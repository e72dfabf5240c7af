#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace cocos2d {
class Node;
}

// The settings menu's screenshot: the menus and the bar leave the screen,
// a quarter of a second later the next drawn frame is written to the data
// folder as "Trevalo_" + local date and time + ".png", and a quarter of a
// second after that menus and bar come back.
//
// The image is first written under a hidden temporary name in the data
// folder, forced to the disk, and then moved to its name without replacing
// anything, the folder synced after the move: a second screenshot within
// the same second is dropped, never written over the first, and a failed
// capture leaves nothing behind. A picture that could not be written (a
// full disk, a data folder that cannot be written) is told in an alert
// over the scene, in the words a failed save of a capture uses; the menus
// and the bar come back all the same. The dropped second one is not: the
// first stands for it.
//
// The sequence runs on a node (the running scene) and holds nothing else:
// the menu that started it may close meanwhile. Main thread only.
class ScreenshotSequence {
public:
    static constexpr float kSettleSeconds = 0.25f;

    // Runs the sequence on `host`; nothing without one.
    static void start(cocos2d::Node* host);
    // Asks for the next frame to be written, named by the local time of
    // `nowMilliseconds`.
    static void capture(int64_t nowMilliseconds);
    // "Trevalo_" + the file stamp of `local` + ".png".
    static std::string fileName(const std::tm& local);
};
