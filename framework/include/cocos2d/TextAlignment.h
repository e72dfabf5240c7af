#pragma once
// Where lines sit across and down a label's box.
namespace cocos2d {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

} // namespace cocos2d
