#pragma once
// Facts about the display the program runs on.
namespace cocos2d {

class Device {
public:
    // Dots per inch of the primary monitor, from its physical size as the
    // display reports it; 96 when there is no display yet or it reports a
    // size that gives no plausible density (virtual displays, projectors,
    // missing EDID), so behaviour does not depend on such hosts.
    static int getDPI();

    static constexpr int DEFAULT_DPI = 96;
};

} // namespace cocos2d
