#pragma once
// The lines a laid-out text shows, read from where its glyphs are placed.
#include <string>
#include <vector>

namespace cocos2d {
class TextLayout;
}

namespace fwtest {

// The characters drawn on each line, in UTF-8: the glyphs of one baseline
// after another. Blanks draw nothing and are not in them.
std::vector<std::string> drawnLines(const cocos2d::TextLayout& layout);

} // namespace fwtest
