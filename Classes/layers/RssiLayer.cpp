/*
 * Draws the real-time spectrum traces, their peak markers and a density heat map for the bands
 * chosen through BandSelection. update runs each frame under the sweep mutex: it computes each
 * band's traces, uploads the density grid into a one-byte code texture when the grid is dirty,
 * positions the density sprite and rebuilds the palette texture. It asks the director for a frame
 * only when traces, cursors or settings changed. draw, also under the mutex, first copies the
 * settings into the _cached* fields and _waveMask. It then redraws each band's traces into one
 * DrawNode, computes the cursor readouts and binds the density shader's matrix and textures.
 * _settingsAsked links the two: update sets it once when settings differ, and
 * refreshCachedSettings in draw clears it.
 */
#include "RssiLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "DensityCodes.h"
#include "DensityImage.h"
#include "DensitySprite.h"
#include "LockWithRetry.h"
#include "ShaderSources.h"
#include "SpectrumWave.h"
#include "TraceComputer.h"
#include "WaterfallShader.h"
#include "cocos2d/Director.h"
#include "cocos2d/DrawNode.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/ProgramState.h"

using namespace cocos2d;

namespace {

// The code texture has a fixed size; grids wider or taller than it are not uploaded.
constexpr int kTexW = DensityImage::kTextureWidth;
constexpr int kTexH = DensityImage::kTextureHeight;
constexpr float kDotSize = 2.0f;
// The density is drawn in runs of columns at least this wide on screen
// (points): narrower runs follow its outline closer but cost more edges.
constexpr float kDensityRunWidth = 16.0f;
// Product code of the accessory whose density image stays hidden.
constexpr uint8_t kProductWithoutDensity = 2;

// Draw order of the trace kinds: the average last, on top.
constexpr SpectrumWave kDrawOrder[5] = {SpectrumWave::RAW, SpectrumWave::DECAY, SpectrumWave::MAX_HOLD,
                                        SpectrumWave::MIN_HOLD, SpectrumWave::AVERAGE};

// Trace kinds are numbered from 1, so kind k reads colour slot k − 1.
Color3B kindColour(const AppState& app, int kind)
{
    const uint8_t* c = app.spectrum_settings.traceColors[kind - 1];
    return Color3B(c[0], c[1], c[2]);
}

// NaN equals NaN here, so a range that stays NaN does not count as changed on every frame. Against
// the NaN the cache starts with, any finite value does count as changed.
bool sameFloat(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Returns a texture the caller owns and must release. Nearest-sample filtering keeps each code
// cell exact. maxS and maxT of 0 mark "no image yet", which placeDensitySprites reads as a reason
// to hide the sprite.
Texture2D* makeTexture(backend::PixelFormat format, int width, int height)
{
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return nullptr;
    if (!texture->initWithData(nullptr, 0, format, width, height, Size(width, height))) {
        texture->release();
        return nullptr;
    }
    texture->setAliasTexParameters();
    texture->setMaxS(0);
    texture->setMaxT(0);
    return texture;
}

} // namespace

// Standard create pattern: on success the layer is autoreleased; on failure it is deleted and null
// is returned.
RssiLayer* RssiLayer::create()
{
    auto* layer = new (std::nothrow) RssiLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Each pointer released here was retained or allocated by this layer; null ones were never set up.
RssiLayer::~RssiLayer()
{
    unscheduleUpdate();
    for (Node* node : {static_cast<Node*>(_traceNode), static_cast<Node*>(_densitySprite)})
        if (node)
            node->release();
    if (_densityProgramState)
        _densityProgramState->release();
    if (_codeTexture)
        _codeTexture->release();
    if (_paletteTexture)
        _paletteTexture->release();
}

bool RssiLayer::init()
{
    if (!Layer::init())
        return false;
    // The density sprite is added at z −1 before the trace node, so the heat map stays behind the
    // traces.
    setAllBands(true);
    setUpDensityImage();
    _traceNode = DrawNode::create(2);
    _traceNode->retain();
    addChild(_traceNode);
    _frameTime = 0;
    scheduleUpdate();
    return true;
}

void RssiLayer::setUpDensityImage()
{
    _codeTexture = makeTexture(backend::PixelFormat::I8, kTexW, kTexH);
    _paletteTexture = makeTexture(backend::PixelFormat::RGBA8888, DensityImage::kPaletteSize, 1);
    // When either texture fails, no sprite is created, and every later density step returns early
    // on the null _densitySprite.
    if (!_codeTexture || !_paletteTexture)
        return;
    _densitySprite = DensitySprite::createWithTexture(_codeTexture);
    _densitySprite->retain();
    _densitySprite->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(_densitySprite, -1);

    std::string vertexSource;
    std::string fragmentSource;
    // If the shaders cannot be read, the sprite keeps its default program and _densityProgramState
    // stays null, so draw skips binding uniforms.
    if (!readShaderSources(WaterfallShader::kVertexShaderFile, kDensityFragmentShaderFile, vertexSource, fragmentSource))
        return;
    _densityProgramState = new (std::nothrow) backend::ProgramState(vertexSource, fragmentSource);
    if (!_densityProgramState)
        return;
    _mvpUniform = _densityProgramState->getUniformLocation("u_MVPMatrix");
    _textureUniform = _densityProgramState->getUniformLocation("u_texture");
    _paletteUniform = _densityProgramState->getUniformLocation("u_palette");
    _textureSizeUniform = _densityProgramState->getUniformLocation("textureSize");
    const float textureSize[2] = {static_cast<float>(kTexW), static_cast<float>(kTexH)};
    // The texture size never changes, so this uniform is set once here rather than in every draw.
    _densityProgramState->setUniform(_textureSizeUniform, textureSize, sizeof textureSize);
    _densitySprite->setProgramState(_densityProgramState);
}

void RssiLayer::update(float dt)
{
    Layer::update(dt);
    AppState& app = *AppState::getInstance();
    // Locked here and unlocked by hand at the end of update; nothing in between may return early.
    lockWithRetry(app.sweepMutex);
    int placedBand = -1;
    bool changed = false;
    forEachBand([&](int k) {
        SweepStore& store = app.sweepStore(k);
        TraceComputer::Settings settings;
        settings.holdTime = app.spectrum_settings.holdTime;
        settings.decayAmount = app.spectrum_settings.decayAmount;
        settings.averageAmount = app.spectrum_settings.averageTime;
        settings.sweepInterval = app.hardwareInfo.sweepPeriod[k];
        // Read before computeTraces runs, so only a sweep that arrived this frame together with
        // updated traces asks for a frame.
        const bool arrived = store.newData;
        TraceComputer::computeTraces(store, settings);
        if (arrived && store.traces.tracesUpdated)
            changed = true; // new traces to draw
        rebuildDensity(store);
        // After the loop this holds the last band forEachBand visited, or −1 when none is shown;
        // placement and the palette follow that band.
        placedBand = k;
    });
    // The traces, the readouts under the cursors and the cached settings
    // are drawn from the application state: a frame is needed when any of
    // them changed.
    const float cursors[2] = {app.cursors.positions[CursorSettings::Vertical].first,
                              app.cursors.positions[CursorSettings::Vertical].second};
    if (!sameFloat(cursors[0], _cachedCursors[0]) || !sameFloat(cursors[1], _cachedCursors[1])) {
        _cachedCursors[0] = cursors[0];
        _cachedCursors[1] = cursors[1];
        changed = true;
    }
    // Changed settings ask once until drawn, so a layer that is not on
    // screen does not ask in every frame.
    if (!changed && !_settingsAsked && settingsDiffer()) {
        // Set only while no other change asked for a frame; cleared once draw has cached the new
        // settings.
        _settingsAsked = true;
        changed = true;
    }
    if (changed)
        Director::getInstance()->setNeedsRedraw();
    // Placed after the upload, so a new image is positioned in the frame
    // that first shows it.
    placeDensitySprites(placedBand);
    if (placedBand >= 0)
        refreshPalette(app.sweepStore(placedBand).density.rows);
    app.sweepMutex.unlock();
    _frameTime = dt;
}

void RssiLayer::placeDensitySprites(int bandIndex)
{
    if (!_densitySprite)
        return;
    AppState& app = *AppState::getInstance();
    const float W = getContentSize().width;
    const float H = getContentSize().height;

    float scale = 1.0f;
    float offset = 0.0f;
    // Maps the band's display range into the visible range. For example, a band of −100..0 shown
    // in a visible range of −120..0 on a 200-point pane gives scale 100/120 ≈ 0.83 and offset 20 ·
    // 200/120 ≈ 33.3.
    if (bandIndex >= 0) {
        const HardwareInfo::Range band = app.hardwareInfo.displayRange[bandIndex];
        const float d0 = app.visibleRangeBottom.load();
        const float d1 = app.visibleRangeTop.load();
        const float span = d1 - d0;
        if (span != 0.0f && std::isfinite(span) && std::isfinite(band.bottom) && std::isfinite(band.top)) {
            scale = (band.top - band.bottom) / span;
            offset = (band.bottom - d0) * H / span;
        }
    }

    const float maxS = _codeTexture->getMaxS();
    const float maxT = _codeTexture->getMaxT();
    // Both are 0 only before any upload or after an empty grid, so the sprite is hidden but stays
    // in place.
    if (maxS == 0.0f && maxT == 0.0f) {
        _densitySprite->setOpacity(0);
    } else {
        // Column c's centre at x = c·W / (width − 1), row r's centre at
        // y = offset + r·scale·H / (height − 1), row 0 at the bottom; one
        // column or row spans the pane.
        const float columnSpan = std::max(maxS * kTexW - 1.0f, 1.0f);
        const float rowSpan = std::max(maxT * kTexH - 1.0f, 1.0f);
        _densitySprite->setAnchorPoint(Vec2(maxS / 2, 1.0f - 0.5f / kTexH));
        _densitySprite->setPosition(W / 2, offset);
        // The negative y scale flips the texture so grid row 0 is at the bottom.
        _densitySprite->setScale(W / columnSpan, -scale * H / rowSpan);
        _densitySprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
        _densitySprite->setOpacity(255);
    }

    // The slots as they are now, so a newly chosen heat map shows at once.
    const uint8_t* slots = app.spectrum_settings.traceKinds;
    const auto heatMap = static_cast<uint8_t>(SpectrumWave::HEAT_MAP);
    // The heat map counts as chosen when any of the three slots holds it. The sprite stays
    // retained by _densitySprite while detached, so it can be added back later.
    if (slots[0] == heatMap || slots[1] == heatMap || slots[2] == heatMap) {
        if (!_densitySprite->getParent())
            addChild(_densitySprite, -1);
    } else if (_densitySprite->getParent()) {
        _densitySprite->removeFromParentAndCleanup(true);
    }
}

void RssiLayer::refreshPalette(int rows)
{
    if (!_paletteTexture || rows <= 0)
        return;
    AppState& app = *AppState::getInstance();
    const uint8_t code = app.spectrum_settings.colorMap;
    const bool hidden = app.hardwareInfo.product == kProductWithoutDensity;
    // The palette is rebuilt only when the colour map, the row count or the hidden state changed,
    // and not on every frame.
    if (code == _paletteCode && rows == _paletteRows && hidden == _paletteHidden)
        return;
    ColorMap palette;
    makeDensityColorMap(palette, code, rows);
    uint8_t pixels[DensityImage::kPaletteSize * 4];
    DensityImage::buildPalette(palette, rows, hidden, pixels);
    _paletteTexture->updateWithData(pixels, 0, 0, DensityImage::kPaletteSize, 1);
    _paletteCode = code;
    _paletteRows = rows;
    _paletteHidden = hidden;
}

void RssiLayer::rebuildDensity(SweepStore& store)
{
    DensityGrid& grid = store.density;
    if (!_densitySprite || !grid.rebuild)
        return;
    // Cleared before the size checks, so a grid too large for the texture is dropped and not
    // retried until the grid is marked again.
    grid.rebuild = false;
    const int32_t width = grid.bins;
    const int32_t height = grid.rows;
    // An empty grid zeroes maxS and maxT, which hides the sprite at the next placement, and clears
    // the column tops.
    if (width <= 0 || height <= 0) {
        _codeTexture->setMaxS(0);
        _codeTexture->setMaxT(0);
        _densitySprite->setColumnTops({}, 1);
        ++_densityUploads;
        return;
    }
    if (width > kTexW || height > kTexH)
        return;
    // The data step builds the image with the grid; a grid filled another
    // way gets it here.
    if (grid.image.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        DensityCodes::build(grid);
    if (grid.image.empty())
        return;
    _codeTexture->updateWithData(grid.image.data(), 0, 0, width, height);
    _codeTexture->setMaxS(static_cast<float>(width) / kTexW);
    _codeTexture->setMaxT(static_cast<float>(height) / kTexH);
    const float columnWidth = getContentSize().width / static_cast<float>(width);
    // Columns per run, rounded up so each run is at least kDensityRunWidth points wide. For
    // example, a 320-point pane with 100 bins gives 3.2-point columns and runs of ceil(16 / 3.2) =
    // 5 columns.
    const int run = columnWidth > 0.0f ? static_cast<int>(std::ceil(kDensityRunWidth / columnWidth)) : 1;
    _densitySprite->setColumnTops(grid.columnTops, run);
    ++_densityUploads;
}

bool RssiLayer::settingsDiffer() const
{
    const AppState& app = *AppState::getInstance();
    // Only the first three slot bytes, the dot style (traceStyle 1) and the two range ends are
    // compared.
    return std::memcmp(app.spectrum_settings.traceKinds, _cachedSlots, sizeof _cachedSlots) != 0 ||
           (app.common_settings.traceStyle == 1) != _cachedDots ||
           !sameFloat(app.visibleRangeBottom.load(), _cachedBottom) || !sameFloat(app.visibleRangeTop.load(), _cachedTop);
}

bool RssiLayer::refreshCachedSettings()
{
    if (!settingsDiffer())
        return false;
    // Clearing this lets update ask for a frame again the next time the settings change.
    _settingsAsked = false;
    const AppState& app = *AppState::getInstance();
    const uint8_t* slots = app.spectrum_settings.traceKinds;
    const bool dots = app.common_settings.traceStyle == 1;
    const float bottom = app.visibleRangeBottom.load();
    const float top = app.visibleRangeTop.load();
    // Bit 0 stands for the heat map; bit k stands for trace kind k from 1 to 5. For example, slots
    // {1, heat map, 5} give 2 | 1 | 32 = 35. Slots holding any other value set no bit.
    _waveMask = 0;
    for (int i = 0; i < 3; ++i) {
        if (slots[i] == static_cast<uint8_t>(SpectrumWave::HEAT_MAP))
            _waveMask |= 1;
        else if (slots[i] >= 1 && slots[i] <= 5)
            _waveMask |= static_cast<uint8_t>(1u << slots[i]);
    }
    std::memcpy(_cachedSlots, slots, sizeof _cachedSlots);
    _cachedDots = dots;
    _cachedBottom = bottom;
    _cachedTop = top;
    return true;
}

void RssiLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    Layer::draw(renderer, transform, flags);
    AppState& app = *AppState::getInstance();
    lockWithRetry(app.sweepMutex);
    // Refreshed before the traces are drawn, so this frame uses the new slots and range, and a
    // change forces every band to redraw.
    const bool settingsChanged = refreshCachedSettings();
    const float positions[2] = {app.cursors.positions[CursorSettings::Vertical].first,
                                app.cursors.positions[CursorSettings::Vertical].second};
    const TraceComputer::LevelScale scale(_cachedBottom, _cachedTop, getContentSize().height);
    forEachBand([&](int k) {
        SweepStore& store = app.sweepStore(k);
        drawTraces(store, settingsChanged);
        if (app.cursors.on && app.cursors.verticalPair)
            TraceComputer::computeReadouts(store.traces, positions, scale, app.peakTable);
    });
    // Bound on every draw: the projection matrix on the current frame, the code texture on unit 0
    // and the palette on unit 1.
    if (_densityProgramState) {
        const Mat4& projection = Director::getInstance()->getProjectionMatrix();
        _densityProgramState->setUniform(_mvpUniform, projection.m, sizeof projection.m);
        _densityProgramState->setTexture(_textureUniform, 0, _codeTexture->getBackendTexture());
        _densityProgramState->setTexture(_paletteUniform, 1, _paletteTexture->getBackendTexture());
    }
    app.sweepMutex.unlock();
}

void RssiLayer::drawTraces(SweepStore& store, bool settingsChanged)
{
    TraceSet& traces = store.traces;
    // Skipped when neither new traces nor changed settings arrived, so the DrawNode keeps its last
    // contents.
    if (!traces.tracesUpdated && !settingsChanged)
        return;
    ++_traceRedraws;
    const AppState& app = *AppState::getInstance();
    const float W = getContentSize().width;
    const TraceComputer::LevelScale scale(_cachedBottom, _cachedTop, getContentSize().height);
    _traceNode->clear();

    std::size_t placed = 0;
    const int32_t n = traces.traceBins;
    if (n >= 2) {
        // The x positions depend only on the bin count and pane width; they are filled once and
        // shared by every kind.
        _points.resize(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            _points[i].x = static_cast<float>(i) * W / static_cast<float>(n - 1);
        // Kinds are drawn in kDrawOrder and only when their bit is set in _waveMask, so the
        // average is drawn last, on top.
        for (SpectrumWave wave : kDrawOrder) {
            const int kind = static_cast<int>(wave);
            if (!(_waveMask & (1u << kind)))
                continue;
            const float* values = traces.trace(kind).data();
            for (int32_t i = 0; i < n; ++i)
                _points[i].y = scale.heightOf(values[i]);
            const Color3B c = kindColour(app, kind);
            const Color4F colour(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
            if (_cachedDots)
                _traceNode->drawPoints(_points.data(), static_cast<unsigned int>(n), kDotSize, colour);
            else
                _traceNode->drawPoly(_points.data(), static_cast<unsigned int>(n), false, colour);
            placePeakMarkers(store, kind, placed);
        }
    }
    // Cleared even when fewer than 2 bins left nothing to draw.
    traces.tracesUpdated = false;
    // Markers beyond the number placed in this redraw are removed from the layer and from the
    // pool, newest first.
    while (_peakIcons.size() > placed) {
        Sprite* icon = _peakIcons.back();
        icon->removeFromParentAndCleanup(true);
        _peakIcons.popBack();
    }
}

void RssiLayer::placePeakMarkers(const SweepStore& store, int kind, std::size_t& index)
{
    const AppState& app = *AppState::getInstance();
    const TraceSet& traces = store.traces;
    const int32_t n = traces.traceBins;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const TraceComputer::LevelScale scale(_cachedBottom, _cachedTop, H);
    // At most five markers per kind, whatever the setting holds.
    const int count = std::min<int>(app.spectrum_settings.peakCounts[kind - 1], 5);
    const PeakEntry* peaks = traces.peaksOf(kind);
    const bool hangAll = app.spectrum_settings.peakMode == kind;
    for (int e = 0; e < count; ++e) {
        const PeakEntry& peak = peaks[e];
        // A negative bin marks an unused peak entry.
        if (peak.bin < 0)
            continue;
        Sprite* icon = nullptr;
        // Marker sprites are reused by position across redraws; a new one is created only when the
        // pool is too short.
        if (index < _peakIcons.size()) {
            icon = _peakIcons.at(index);
        } else {
            icon = Sprite::create("PeakIcon.png");
            if (!icon)
                return; // no marker image: the traces still show
            icon->setScale(0.5f);
            addChild(icon);
            _peakIcons.pushBack(icon);
        }
        icon->setColor(kindColour(app, kind));
        // Uses the same x spacing as the trace points; drawTraces calls this only when there are
        // at least 2 bins.
        const float x = static_cast<float>(peak.bin) * W / static_cast<float>(n - 1);
        const float y = scale.heightOf(peak.level);
        const float iconHeight = icon->getContentSize().height * std::fabs(icon->getScaleY());
        // A marker hangs from the top edge when the peak mode names this kind, or when its icon
        // would not fit above the peak. Otherwise it stands on the peak.
        if (hangAll || !(y + iconHeight < H)) {
            icon->setAnchorPoint(Vec2(0.5f, 1.0f));
            icon->setPosition(x, H);
        } else {
            icon->setAnchorPoint(Vec2(0.5f, 0.0f));
            icon->setPosition(x, y);
        }
        ++index;
    }
}
