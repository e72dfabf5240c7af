/*
 * Keeps the power view's older captures in one window-sized off-screen image and shows them as a
 * single quad. Each frame, prepare() decides whether the image must be cleared and every live
 * capture written again, or only the captures that began to fade since. The captures' own commands
 * then write between beginWrites() and endWrites(), each in the colour from stampColour(). Last,
 * queueQuad() draws the image, and its shader turns stamps into opacity. advance() moves the
 * clock, and every full rewrite moves the epoch that stamps are measured from.
 */
#include "PowerFadeImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ShaderSources.h"
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/RenderTexture.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/GLContext.h"
#include "cocos2d/backend/ProgramState.h"

using namespace cocos2d;

namespace {

// Stamp steps a fade unit: the opacity is then exact to far below what a
// colour byte shows.
constexpr double kStampSteps = 65536.0;
// At 65536 steps a unit, 2^24 steps make 256 fade units: the stamp range the rewrite interval has
// to stay within.
constexpr long long kLargestStamp = (1LL << 24) - 1; // three colour bytes
// Past this many fade units since the epoch everything is written again
// from a new epoch, well before the stamps' 256 units run out.
constexpr double kRewriteAfter = 128.0;
// A rewrite's epoch lies this far before the clock: every live capture's
// stamp (at most one unit back) stays above it.
constexpr double kEpochLead = 2.0;

} // namespace

// The matrix is compared bytewise, so any change to it, however small, makes prepare() ask for a
// full rewrite.
bool PowerFadeImage::Placement::operator==(const Placement& other) const
{
    return std::memcmp(mvp.m, other.mvp.m, sizeof mvp.m) == 0 && dots == other.dots && revision == other.revision;
}

PowerFadeImage::~PowerFadeImage()
{
    if (_texture)
        _texture->release();
    if (_quadState)
        _quadState->release();
}

// On failure _quadState is null or unusable, and queueQuad() then queues nothing; the uniform
// locations are looked up once here and reused every frame.
bool PowerFadeImage::init()
{
    std::string vertexSource;
    std::string fragmentSource;
    if (!readShaderSources(kVertexShaderFile, kFragmentShaderFile, vertexSource, fragmentSource))
        return false;
    _quadState = new (std::nothrow) backend::ProgramState(vertexSource, fragmentSource);
    if (!_quadState)
        return false;
    backend::VertexLayout* layout = _quadState->getVertexLayout();
    layout->setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, 0, false);
    layout->setLayout(2 * sizeof(float));
    _mvp = _quadState->getUniformLocation("u_MVPMatrix");
    _colour = _quadState->getUniformLocation("u_color");
    _clockUniform = _quadState->getUniformLocation("u_clock");
    _image = _quadState->getUniformLocation("u_image");
    // The z order here is a placeholder, since queueQuad() inits again with the real one;
    // non-premultiplied blending lays the quad over what is under it.
    _quad.init(0.0f, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    _quad.setDrawType(CustomCommand::DrawType::ARRAY);
    _quad.setPrimitiveType(CustomCommand::PrimitiveType::TRIANGLE_STRIP);
    _quad.getPipelineDescriptor().programState = _quadState;
    return true;
}

bool PowerFadeImage::prepare(const Placement& placement)
{
    // The window's framebuffer, pixel for pixel: each capture lands on the
    // image where it would land in the window.
    int wide = 1;
    int high = 1;
    Rect viewport;
    if (GLView* view = Director::getInstance()->getOpenGLView()) {
        const float scale = view->getFramebufferScale() * view->getFrameZoomFactor();
        wide = std::max(1, static_cast<int>(std::lround(view->getFrameSize().width * scale)));
        high = std::max(1, static_cast<int>(std::lround(view->getFrameSize().height * scale)));
        viewport = view->getGLViewport();
    }
    // The RenderTexture is sized in points (pixels / content scale) so that its pixels match the
    // framebuffer's; a new size drops _valid, forcing a rewrite. If create fails, _texture stays
    // null and every write and quad call does nothing.
    if (!_texture || wide != _pixelsWide || high != _pixelsHigh) {
        if (_texture)
            _texture->release();
        const float contentScale = Director::getInstance()->getContentScaleFactor();
        _texture = RenderTexture::create(static_cast<int>(std::lround(wide / contentScale)),
                                         static_cast<int>(std::lround(high / contentScale)));
        if (_texture)
            _texture->retain();
        _pixelsWide = wide;
        _pixelsHigh = high;
        _valid = false;
    }
    const unsigned long long context = backend::GLContext::identity();
    // Example: with the epoch set 2 units before the clock at the last rewrite, the image is kept
    // until the clock is more than 128 units past the epoch, i.e. for 126 more fade units.
    const bool kept = _valid && placement == _placement && viewport.equals(_viewport) && context == _context
        && _clock - _epoch <= kRewriteAfter;
    // Stored even when kept, so that the next frame compares against this one.
    _placement = placement;
    _viewport = viewport;
    _context = context;
    if (kept)
        return false;
    _valid = _texture != nullptr;
    // A live capture's stamp is at most one unit before the clock, so an epoch two units back
    // keeps every stamp above zero.
    _epoch = _clock - kEpochLead;
    ++_rewrites;
    return true;
}

void PowerFadeImage::beginWrites(float globalZOrder, bool rewrite)
{
    if (!_texture)
        return;
    _texture->setGlobalZOrder(globalZOrder);
    // Clearing to all zeros gives alpha 0, the mark of a pixel no capture has written.
    if (rewrite)
        _texture->beginWithClear(0.0f, 0.0f, 0.0f, 0.0f);
    else
        _texture->begin();
}

void PowerFadeImage::endWrites()
{
    if (_texture)
        _texture->end();
}

Color4F PowerFadeImage::stampColour(float alpha) const
{
    // Example: clock 10, epoch 8, alpha 0.5 gives stamp 1.5 and 98304 steps, i.e. red 0, green
    // 128/255, blue 1/255. Values below 0 or beyond 24 bits are clamped.
    const double stamp = _clock - (1.0 - static_cast<double>(alpha)) - _epoch;
    const long long steps = std::clamp(std::llround(stamp * kStampSteps), 0LL, kLargestStamp);
    // Alpha 1 marks a written pixel; a cleared one has 0.
    return Color4F(static_cast<float>(steps & 0xff) / 255.0f, static_cast<float>((steps >> 8) & 0xff) / 255.0f,
                   static_cast<float>(steps >> 16) / 255.0f, 1.0f);
}

void PowerFadeImage::queueQuad(Renderer* renderer, float globalZOrder, const Mat4& transform, const Rect& area,
                               const Color4F& colour)
{
    if (!_texture || !_quadState)
        return;
    // One unit square, placed by the matrix: a new area uploads nothing.
    if (_quad.getVertexDrawCount() == 0) {
        // Strip order (0,0), (1,0), (0,1), (1,1) gives two triangles that cover the unit square;
        // the buffer is made on first use only.
        const float corners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        _quad.createVertexBuffer(2 * sizeof(float), 4, CustomCommand::BufferUsage::STATIC);
        _quad.updateVertexBuffer(corners, sizeof corners);
        _quad.setVertexDrawInfo(0, 4);
    }
    // Projection times transform, then move to the area's origin and scale by its size, so the
    // unit square covers exactly `area`.
    Mat4 mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION) * transform;
    mvp.translate(area.origin.x, area.origin.y, 0.0f);
    mvp.scale(area.size.width, area.size.height, 1.0f);
    _quadState->setUniform(_mvp, mvp.m, sizeof mvp.m);
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    _quadState->setUniform(_colour, rgba, sizeof rgba);
    // The clock goes to the shader relative to the same epoch as the stamps, so both stay small
    // enough for a float.
    const float clock = static_cast<float>(_clock - _epoch);
    _quadState->setUniform(_clockUniform, &clock, sizeof clock);
    _quadState->setTexture(_image, 0, _texture->getSprite()->getTexture()->getBackendTexture());
    // Inited again on each call to take this frame's z order.
    _quad.init(globalZOrder);
    renderer->addCommand(&_quad);
}
