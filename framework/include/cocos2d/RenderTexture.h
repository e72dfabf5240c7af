#pragma once
// An off-screen RGBA8888 texture that draws can be sent to: begin() queues
// the switch to the texture, the commands queued after it draw into it,
// end() queues the switch back to the window. Nothing happens at the call;
// all of it runs in order when the renderer executes the queue, so begin
// and end are called while the scene is visited (from a node's visit or
// draw), as with every other command. What is drawn keeps until the
// texture is cleared or written again: frames that do not touch it cost
// nothing.
//
// Geometry: draws keep the director's projection and the window's own
// viewport (a texture placed where the window is). So a texture the size of
// the window's framebuffer receives every pixel exactly where it would land
// in the window, and a scissor box set for the window clips it the same
// way; a smaller texture keeps the window's bottom-left part.
//
// The node draws the texture through its sprite (flipped, as the texture's
// rows run bottom-up) centred on the node's position. A texture created in
// one GL context is empty again in another.
#include "cocos2d/CallbackCommand.h"
#include "cocos2d/Color4F.h"
#include "cocos2d/Node.h"
#include "cocos2d/backend/Types.h"

namespace cocos2d {

class Sprite;

class RenderTexture : public Node {
public:
    // A texture of w x h points (times the content scale factor in pixels),
    // cleared to transparent black. Only RGBA8888 can be rendered to; null
    // for another format or an empty size.
    static RenderTexture* create(int w, int h, backend::PixelFormat format = backend::PixelFormat::RGBA8888);
    bool initWithWidthAndHeight(int w, int h, backend::PixelFormat format);

    // Draws queued from here on go to the texture.
    void begin();
    // begin(), then the texture cleared to the colour (within the scissor
    // box when the scissor test is on).
    void beginWithClear(float r, float g, float b, float a);
    // Draws queued from here on go to the window again.
    void end();
    // The texture cleared to the colour: beginWithClear and end.
    void clear(float r, float g, float b, float a);

    // The sprite that shows the texture; owned by the render texture.
    Sprite* getSprite() const { return _sprite; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    void onBegin();
    void onClear();
    void onEnd();
    // The framebuffer object of the current context, made (and the texture
    // attached) when needed; 0 when GL refuses it.
    unsigned int framebuffer();

    Sprite* _sprite = nullptr;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    Color4F _clearColor;
    unsigned int _framebuffer = 0;
    unsigned int _attachedTexture = 0;
    unsigned long long _context = 0; // GLContext::identity() of _framebuffer
    int _previousFramebuffer = 0;
    CallbackCommand _beginCommand;
    CallbackCommand _clearCommand;
    CallbackCommand _endCommand;
};

} // namespace cocos2d
