#include "cocos2d/ui/Margin.h"

namespace cocos2d {
namespace ui {

const Margin Margin::ZERO;

} // namespace ui
} // namespace cocos2d
