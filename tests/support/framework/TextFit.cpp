/*
 * Names text-fit cases for gtest output and measures the width at which a label's text is drawn.
 */
#include "TextFit.h"

#include <algorithm>

namespace fwtest {

std::string caseName(const TextCase& c)
{
    // The case name is the first two letters of the locale plus the size: "ja_JP" at 724 x 483
    // gives "ja_724x483".
    return std::string(c.language.locale).substr(0, 2) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height);
}

// gtest finds this overload through argument-dependent lookup to print parameter values, so
// failures show the case name.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << caseName(c);
}

float drawnWidth(const cocos2d::Label* label)
{
    float widest = 0.0f;
    for (float width : label->getTextLayout().getLineWidths())
        widest = std::max(widest, width);
    return widest * label->getTextLayout().getScale() * label->getScaleX();
}

} // namespace fwtest
