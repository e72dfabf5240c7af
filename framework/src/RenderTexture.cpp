/*
 * An offscreen render target: a node owning a sprite over an RGBA8888 texture, with drawing
 * redirected into that texture through a GL framebuffer. begin, beginWithClear and end only queue
 * renderer commands. Their callbacks onBegin, onClear and onEnd run later, when the renderer
 * executes its queue, so calls must pair begin and end around the draws to capture. onBegin saves
 * the framebuffer bound before it, and onEnd restores it. The framebuffer belongs to the GL
 * context it was made in and is rebuilt lazily when that context changes.
 */
#include "cocos2d/RenderTexture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <new>

#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/GLContext.h"
#include "cocos2d/backend/TextureBackend.h"

namespace cocos2d {

RenderTexture* RenderTexture::create(int w, int h, backend::PixelFormat format)
{
    auto* texture = new (std::nothrow) RenderTexture();
    if (texture && texture->initWithWidthAndHeight(w, h, format)) {
        texture->autorelease();
        return texture;
    }
    delete texture;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, backend::PixelFormat format)
{
    if (format != backend::PixelFormat::RGBA8888 || w <= 0 || h <= 0 || !Node::init())
        return false;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Pixel size is the point size times the content scale factor, rounded: 100x50 points at scale
    // 2 gives a 200x100 pixel texture, while the content size stays 100x50.
    _pixelsWide = static_cast<int>(std::lround(w * scale));
    _pixelsHigh = static_cast<int>(std::lround(h * scale));
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    const bool made = texture->initWithData(nullptr, 0, format, _pixelsWide, _pixelsHigh, Size(w, h));
    if (made) {
        texture->setAliasTexParameters(); // pixels shown as drawn
        _sprite = Sprite::createWithTexture(texture);
    }
    // Drops the reference this function got from new, on both the success and the failure path.
    texture->release();
    if (!_sprite)
        return false;
    // Retained so this node keeps the sprite; the destructor balances it with CC_SAFE_RELEASE.
    _sprite->retain();
    _sprite->setFlippedY(true);
    setContentSize(Size(w, h));
    return true;
}

RenderTexture::~RenderTexture()
{
    // Deletes the framebuffer only while the context it was made in is current, because its name
    // means nothing in another context.
    if (_framebuffer && backend::GLContext::identity() == _context)
        glDeleteFramebuffers(1, &_framebuffer);
    CC_SAFE_RELEASE(_sprite);
}

void RenderTexture::begin()
{
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Each command takes the node's global Z order, and the renderer's stable sort keeps begin,
    // clear, the draws and end in the order they were queued when they share that Z.
    _beginCommand.init(getGlobalZOrder());
    // The lambda captures this, so the node must stay alive until the renderer executes or clears
    // the queue.
    _beginCommand.func = [this] { onBegin(); };
    renderer->addCommand(&_beginCommand);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    begin();
    // Stored for onClear, which runs only when the queue executes, after onBegin has bound the
    // framebuffer.
    _clearColor = Color4F(r, g, b, a);
    _clearCommand.init(getGlobalZOrder());
    _clearCommand.func = [this] { onClear(); };
    Director::getInstance()->getRenderer()->addCommand(&_clearCommand);
}

void RenderTexture::end()
{
    _endCommand.init(getGlobalZOrder());
    _endCommand.func = [this] { onEnd(); };
    Director::getInstance()->getRenderer()->addCommand(&_endCommand);
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    // Queues begin, clear and end with no draws between them, so only the fill lands in the
    // texture.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // Draws only the sprite, placed by this node's model-view transform; children of this node are
    // not visited here.
    _sprite->visit(renderer, _modelViewTransform, flags);
}

// Returns the framebuffer with the sprite's texture as color attachment and leaves it bound. It is
// created in the current context on first use or after a context change, and 0 comes back when the
// attachment is incomplete.
unsigned int RenderTexture::framebuffer()
{
    backend::TextureBackend* texture = _sprite->getTexture()->getBackendTexture();
    const unsigned long long context = backend::GLContext::identity();
    if (_framebuffer && _context != context)
        _framebuffer = 0; // its context is gone, and the texture's pixels with it
    // Creates the GL texture when needed (in this context); unit 0 is bound
    // by every draw that samples it anyway.
    texture->apply(0);
    if (!_framebuffer) {
        glGenFramebuffers(1, &_framebuffer);
        _context = context;
        _attachedTexture = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    // Reattaches only when the texture's GL handle has changed, for example after apply made a new
    // texture in a new context.
    if (_attachedTexture != texture->getHandle()) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getHandle(), 0);
        _attachedTexture = texture->getHandle();
        // An incomplete framebuffer is deleted after the saved previous target is rebound, so the
        // caller gets 0 and drawing stays on that earlier target.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFramebuffer));
            glDeleteFramebuffers(1, &_framebuffer);
            _framebuffer = 0;
        }
    }
    return _framebuffer;
}

void RenderTexture::onBegin()
{
    // Saved before binding so onEnd can return to whatever was bound, which may itself be another
    // render texture's framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFramebuffer);
    if (!framebuffer())
        return; // draws go on into the window rather than nowhere
    // Reapplies the view's viewport once the texture's framebuffer is bound.
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->applyViewport();
}

void RenderTexture::onClear()
{
    GLint bound = 0;
    // Reads the real binding instead of trusting onBegin, which may have left the previous target
    // bound.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound == 0 || static_cast<unsigned int>(bound) != _framebuffer)
        return; // never clear the window in the texture's place
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void RenderTexture::onEnd()
{
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFramebuffer));
    if (GLView* view = Director::getInstance()->getOpenGLView())
        view->applyViewport();
}

} // namespace cocos2d
