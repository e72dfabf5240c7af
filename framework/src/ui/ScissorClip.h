#pragma once
// Clipping to a rectangle by scissor, queued as two render commands around
// the clipped node's children. The start command remembers the scissor in
// force (an enclosing clipping node's), clips to the intersection with it,
// and the end command puts it back, so clipped nodes nest.
#include "cocos2d/CallbackCommand.h"
#include "cocos2d/Rect.h"

namespace cocos2d {

class Node;
class Renderer;

namespace ui {

class ScissorClip {
public:
    // Queues the start of clipping to the node's content rectangle as it
    // stands in world (design) points.
    void begin(Renderer* renderer, const Node* node);
    void end(Renderer* renderer, const Node* node);

private:
    CallbackCommand _beginCommand;
    CallbackCommand _endCommand;
    Rect _rect;
    bool _outerEnabled = false;
    Rect _outerRect;
};

// The content rectangle of a node in world points (the box around its
// transformed corners).
Rect worldContentRect(const Node* node);

} // namespace ui
} // namespace cocos2d
