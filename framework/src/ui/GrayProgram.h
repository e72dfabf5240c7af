#pragma once
// The grey look of a widget image that has no disabled image of its own:
// the sprite is drawn through a program that turns its colours into their
// luminance.
namespace cocos2d {

class Sprite;

namespace backend {
class ProgramState;
}

namespace ui {

// A new program state (one reference owned by the caller).
backend::ProgramState* createGrayProgramState();
// Points the program at the current projection; called before each frame
// in which the sprite draws grey.
void updateGrayProjection(backend::ProgramState* state);

} // namespace ui
} // namespace cocos2d
