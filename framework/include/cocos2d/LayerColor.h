/*
 * Declares a coloured layer: the create overloads match the init and initWithColor overloads, the
 * change setters resize it, and draw passes its work to the renderer through one command.
 */
#pragma once
// A layer filled with one colour; the colour's alpha is the layer's opacity.
#include "cocos2d/CallbackCommand.h"
#include "cocos2d/Color4B.h"
#include "cocos2d/Layer.h"

namespace cocos2d {

class LayerColor : public Layer {
public:
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    LayerColor();
    ~LayerColor() override = default;

    // The layer owns this command, so it stays valid after draw queues it; the renderer runs it
    // only later, when the frame is rendered.
    CallbackCommand _command;
};

} // namespace cocos2d
