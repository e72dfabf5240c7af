#include "cocos2d/Vec3.h"

namespace cocos2d {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);

} // namespace cocos2d
