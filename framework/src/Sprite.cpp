/*
 * Builds a textured rectangle node. The create functions allocate a sprite and run one of the init
 * paths, and each path ends in setTextureRect. After that, every change to the texture, rect, size
 * or flip rebuilds one quad through updateGeometry and appendQuad. The sprite holds a reference to
 * its texture and to an optional program state; both are swapped retain-first, so setting the
 * object already held cannot free it. Each frame, draw hands the cached vertices and indices to a
 * member TrianglesCommand, which copies them.
 */
#include "cocos2d/Sprite.h"

#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Director.h"
#include "cocos2d/Macros.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/TextureCache.h"
#include "cocos2d/backend/ProgramState.h"

#include <new>

namespace cocos2d {

Sprite::Sprite() = default;

Sprite::~Sprite()
{
    CC_SAFE_RELEASE(_texture);
    CC_SAFE_RELEASE(_programState);
}

Sprite* Sprite::create()
{
    auto* sprite = new (std::nothrow) Sprite();
    // autoreleaseOnInit gets both the sprite, which may be null after the nothrow new, and whether
    // its init succeeded; the && keeps init from running on a null sprite.
    return autoreleaseOnInit(sprite, sprite && sprite->init());
}

Sprite* Sprite::create(const std::string& filename)
{
    auto* sprite = new (std::nothrow) Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->initWithFile(filename));
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    auto* sprite = new (std::nothrow) Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->initWithFile(filename, rect));
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    auto* sprite = new (std::nothrow) Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->initWithTexture(texture));
}

// The rotated flag is not used: the rect is always taken unrotated.
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool /*rotated*/)
{
    auto* sprite = new (std::nothrow) Sprite();
    return autoreleaseOnInit(sprite, sprite && sprite->initWithTexture(texture, rect));
}

bool Sprite::init()
{
    if (!Node::init())
        return false;
    // A centre anchor, so the sprite's position names the middle of the quad.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithFile(const std::string& filename)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    return texture && initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    if (!texture)
        return false;
    // A texture whose content size is 64 by 32 gives the rect (0, 0, 64, 32), which is the whole
    // texture.
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // init runs on every call, so the anchor is reset to the centre each time.
    if (!init())
        return false;
    // Retain before release, so passing the texture already held keeps its count above zero.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
    setTextureRect(rect);
    return true;
}

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(filename);
    if (!texture)
        return;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
    setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
}

void Sprite::setTexture(Texture2D* texture)
{
    // The same texture: nothing to rebuild, and no retain or release.
    if (texture == _texture)
        return;
    const bool hadTexture = _texture != nullptr;
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(_texture);
    _texture = texture;
    // Only a sprite that had no texture takes the new texture's full size as its rect. One that
    // already had a texture keeps its rect and size and just rebuilds the quad against the new
    // texture's size.
    if (!hadTexture && texture)
        setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    else
        updateGeometry();
}

void Sprite::setTextureRect(const Rect& rect)
{
    // The same rectangle of a texture of the same size, at its own size
    // again: the same quad.
    if (_texture && rect.equals(_rect) && getContentSize().equals(rect.size) && !_vertices.empty() &&
        _texture->getContentSize().equals(_quadTextureSize))
        return;
    _rect = rect;
    // Node::setContentSize rather than the override, so the quad is built only once, by the next
    // line.
    Node::setContentSize(rect.size);
    updateGeometry();
}

void Sprite::setTextureRect(const Rect& rect, bool /*rotated*/, const Size& /*untrimmedSize*/)
{
    setTextureRect(rect);
}

void Sprite::setContentSize(const Size& size)
{
    // An unchanged size keeps the quad and avoids a noteChange.
    if (size == getContentSize())
        return;
    Node::setContentSize(size);
    updateGeometry();
}

void Sprite::setFlippedX(bool flipped)
{
    if (_flippedX != flipped) {
        _flippedX = flipped;
        updateGeometry();
    }
}

void Sprite::setFlippedY(bool flipped)
{
    if (_flippedY != flipped) {
        _flippedY = flipped;
        updateGeometry();
    }
}

void Sprite::setProgramState(backend::ProgramState* programState)
{
    if (programState == _programState)
        return;
    noteChange();
    CC_SAFE_RETAIN(programState);
    CC_SAFE_RELEASE(_programState);
    _programState = programState;
}

void Sprite::appendQuad(const Rect& area, const Rect& textureArea)
{
    if (!_texture)
        return;
    // The texture's content size maps the rect to 0..1 texture coordinates; a zero size would
    // divide by zero, so no quad is made.
    const Size& textureSize = _texture->getContentSize();
    if (textureSize.width <= 0 || textureSize.height <= 0)
        return;
    float left = textureArea.getMinX() / textureSize.width;
    float right = textureArea.getMaxX() / textureSize.width;
    // Example: rect y 16..48 on a texture 64 high gives top 0.25 and bottom 0.75. The rect's
    // smaller y goes with the quad's upper corners.
    float top = textureArea.getMinY() / textureSize.height;
    float bottom = textureArea.getMaxY() / textureSize.height;
    if (_flippedX)
        std::swap(left, right);
    if (_flippedY)
        std::swap(top, bottom);
    // Every vertex takes the displayed colour and opacity; updateColor rewrites just these without
    // rebuilding the quad.
    const Color4B color(getDisplayedColor(), getDisplayedOpacity());
    // Indices are 16-bit and offset by the vertices already present; updateGeometry clears the
    // list first, so base is 0 here.
    const auto base = static_cast<unsigned short>(_vertices.size());
    // Corners in the order top-left, bottom-left, top-right, bottom-right, in node space with the
    // origin at the bottom-left.
    _vertices.push_back({Vec3(area.getMinX(), area.getMaxY(), 0), color, {left, top}});
    _vertices.push_back({Vec3(area.getMinX(), area.getMinY(), 0), color, {left, bottom}});
    _vertices.push_back({Vec3(area.getMaxX(), area.getMaxY(), 0), color, {right, top}});
    _vertices.push_back({Vec3(area.getMaxX(), area.getMinY(), 0), color, {right, bottom}});
    // Two triangles sharing the diagonal from corner 1 to corner 2: 0-1-2 and 3-2-1.
    for (unsigned short corner : {0, 1, 2, 3, 2, 1})
        _indices.push_back(static_cast<unsigned short>(base + corner));
}

void Sprite::updateGeometry()
{
    // Remembered so that setTextureRect can tell when a texture has another size and the same rect
    // needs new coordinates.
    _quadTextureSize = _texture ? _texture->getContentSize() : Size::ZERO;
    _vertices.clear();
    _indices.clear();
    // The quad covers the whole content size, so a size set apart from the rect stretches the rect
    // over it.
    appendQuad(Rect(Vec2::ZERO, getContentSize()), _rect);
    noteChange();
}

void Sprite::updateColor()
{
    const Color4B color(getDisplayedColor(), getDisplayedOpacity());
    for (V3F_C4B_T2F& vertex : _vertices)
        vertex.colors = color;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Nothing is queued without a texture, without a quad, or at zero opacity.
    if (!_texture || _indices.empty() || getDisplayedOpacity() == 0)
        return;
    TrianglesCommand::Triangles triangles;
    triangles.verts = _vertices.data();
    triangles.vertCount = static_cast<int>(_vertices.size());
    triangles.indices = _indices.data();
    triangles.indexCount = static_cast<int>(_indices.size());
    // The command is reused every frame and copies the vertices; it takes the global Z order and a
    // program state that may be null.
    _command.init(getGlobalZOrder(), _texture, _blendFunc, triangles, transform, _programState);
    renderer->addCommand(&_command);
}

} // namespace cocos2d
