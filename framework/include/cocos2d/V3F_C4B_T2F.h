#pragma once
// The vertex of sprites and labels: position, colour (straight alpha),
// texture coordinate; 24 bytes, fed to a_position (location 0, 3 floats),
// a_color (location 1, 4 normalised bytes) and a_texCoord (location 2,
// 2 floats). A quad is four of them.
#include "cocos2d/Color4B.h"
#include "cocos2d/Vec3.h"

namespace cocos2d {

struct Tex2F {
    float u = 0;
    float v = 0;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// Corners in the order top left, bottom left, top right, bottom right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(sizeof(V3F_C4B_T2F) == 24, "vertex layout must stay packed");

} // namespace cocos2d
