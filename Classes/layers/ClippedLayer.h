#pragma once

#include "cocos2d/CallbackCommand.h"
#include "cocos2d/Layer.h"
#include "cocos2d/Rect.h"

// A pane layer that clips itself: its visit queues a render command that
// enables the scissor test for the layer's rectangle, visits the children
// and the layer's own draw, then queues one that disables it. Both run when
// the renderer executes the queue, not during the visit.
class ClippedLayer : public cocos2d::Layer {
public:
    void visit(cocos2d::Renderer* renderer, const cocos2d::Mat4& parentTransform, uint32_t parentFlags) override;

    // The rectangle the layer clips to, in scene points: by default its own
    // origin and content size.
    virtual cocos2d::Rect scissorRect() const;

protected:
    ClippedLayer() = default;
    ~ClippedLayer() override = default;

    // Scissor test on, box = scissorRect().
    void beginScissor();
    // Scissor test off.
    void disableScissorTest();

private:
    cocos2d::CallbackCommand _beginScissorCommand;
    cocos2d::CallbackCommand _endScissorCommand;
};
