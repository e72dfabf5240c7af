/*
 * Draws one band's spectrum waterfall as textured sprites stacked from the pane's top edge down.
 * Each frame, update holds the sweep mutex while renderRows lets the ring take the band's sweeps,
 * refits textures after a ring rebuild, marks every slot dirty on a palette or limit change, and
 * uploads dirty slots as RGBA rows; peaks and their markers are worked out from the same store.
 * Ring slots are split into textures of at most _maxTextureSize rows, texture t holding slots from
 * t·max on, each with a program state at the same index. After the lock is dropped,
 * placeRowSprites maps ring rows onto sprites.
 */
#include "WaterfallLayer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AppState.h"
#include "ColorMapBuilders.h"
#include "RetryLock.h"
#include "WaterfallShader.h"
#include "cocos2d/AutoreleaseOnInit.h"
#include "cocos2d/Configuration.h"
#include "cocos2d/Director.h"
#include "cocos2d/GLView.h"
#include "cocos2d/Sprite.h"
#include "cocos2d/Texture2D.h"
#include "cocos2d/backend/ProgramState.h"

using namespace cocos2d;

namespace {

// A colour index K above 0 takes entry K − 1 for a cell and entry K for a peak marker.
constexpr int kPaletteEntries = 256;
// Used when the configuration reports no positive max_texture_size.
constexpr int kDefaultMaxTextureSize = 2048;

// A cursor position, held to 0..1; one that is not a number counts as 0.
double positionOf(float p)
{
    // Infinities count as 0 too. Example: 1.3 gives 1 and -0.2 gives 0.
    return std::isfinite(p) ? std::clamp(static_cast<double>(p), 0.0, 1.0) : 0.0;
}

// The whole millisecond at or before `t`, held inside what a 64-bit count
// holds (the timeline lies far inside it).
int64_t millisecondAt(double t)
{
    // Just under 2^63, so the cast to int64_t stays in range for any finite time.
    constexpr double kLimit = 9.2e18;
    return static_cast<int64_t>(std::clamp(std::floor(t), -kLimit, kLimit));
}

} // namespace

WaterfallLayer* WaterfallLayer::create()
{
    auto* layer = new (std::nothrow) WaterfallLayer();
    return autoreleaseOnInit(layer, layer && layer->init());
}

WaterfallLayer::~WaterfallLayer()
{
    unscheduleUpdate();
    for (Sprite* sprite : _rowSprites)
        sprite->release();
    for (Texture2D* texture : _textures)
        texture->release();
    // Entries can be null, because fitTextures keeps a place for a program state that could not be
    // made.
    for (backend::ProgramState* state : _programStates)
        if (state)
            state->release();
}

bool WaterfallLayer::init()
{
    if (!Layer::init())
        return false;
    setAllBands(true);
    // A missing or non-positive value falls back to 2048 rows per texture.
    const int size = Configuration::getInstance()->getValue("max_texture_size", Value(0)).asInt();
    _maxTextureSize = size > 0 ? size : kDefaultMaxTextureSize;
    scheduleUpdate();
    return true;
}

Sprite* WaterfallLayer::createPeakIcon()
{
    Sprite* icon = Sprite::create("PeakIcon.png");
    if (!icon)
        return nullptr;
    icon->setAnchorPoint(Vec2(0.5f, 0.0f));
    icon->setScale(0.5f);
    return icon;
}

double WaterfallLayer::paneDevicePixels() const
{
    // Content height in points, as device pixels of the window.
    const Director* director = Director::getInstance();
    const GLView* view = director->getOpenGLView();
    const float windowPixels = director->getWinSizeInPixels().height;
    if (!view || !(windowPixels > 0.0f))
        return getContentSize().height;
    // Example: 300 points in a window 600 pixels high, shown on a 1200-pixel frame, give 600
    // device pixels. Without a view or a window height it returns points.
    return static_cast<double>(getContentSize().height) / windowPixels * view->getFrameSize().height;
}

std::size_t WaterfallLayer::memoryBytes() const
{
    const std::size_t rows = static_cast<std::size_t>(_ring.rowCount());
    const std::size_t bins = static_cast<std::size_t>(std::max(_ring.layout().bins, 0));
    std::size_t texels = 0;
    for (const Texture2D* texture : _textures)
        texels += static_cast<std::size_t>(texture->getPixelsWide()) * texture->getPixelsHigh();
    // An estimate: four bytes per level cell of the ring, four per RGBA texel, plus the staging
    // buffer's capacity and the peak finder's own. Example: 1000 rows of 512 bins hold 2,048,000
    // bytes of levels.
    return rows * bins * sizeof(float) + texels * 4 + _staging.capacity() + _peaks.memoryBytes();
}

void WaterfallLayer::update(float dt)
{
    Layer::update(dt);
    AppState& app = *AppState::getInstance();
    // The scene leaves one band set; should there be several, the first
    // one set is shown.
    int band = -1;
    // With no band set, band stays -1, nothing is rendered and _shows turns false.
    forEachBand([&band](int k) {
        if (band < 0)
            band = k;
    });
    {
        RetryLock lock(app.sweepMutex);
        if (band >= 0)
            renderRows(band);
        _shows = band >= 0 && _ring.built();
        // With no band, band 0's store is passed; _shows is false then, so placePeakMarkers hides
        // every marker.
        const SweepStore& store = app.sweepStore(std::max(band, 0));
        // With the cursors off, _peaks and the peak table keep their last values.
        if (_shows && app.cursors.on)
            updatePeaks(store);
        placePeakMarkers(store);
    }
    // Sprites are placed after the lock is released, and this step reads only the layer's own ring
    // and textures.
    placeRowSprites();
}

void WaterfallLayer::renderRows(int bandIndex)
{
    AppState& app = *AppState::getInstance();
    SweepStore& store = app.sweepStore(bandIndex);
    const int64_t duration = app.waterfallSpan.load();
    _timeSpan = WaterfallRing::timeSpan(duration);

    WaterfallRing::Layout layout;
    layout.duration = duration;
    layout.rowInterval = WaterfallRing::rowInterval(duration, paneDevicePixels());
    // A negative bin count means the full record width.
    layout.bins = store.binCount >= 0 ? store.binCount : store.valuesPerSweep();
    // The hardware description is replaced under the sweep mutex, held here.
    layout.lastBin = app.hardwareInfo.loggedBins[bandIndex];
    layout.sweepPeriod = app.hardwareInfo.sweepPeriod[bandIndex];
    // A true return means the ring was rebuilt, so the old peaks are dropped and the textures are
    // refitted to its new size.
    if (_ring.update(store, layout, app.replayPosition.load(), app.recordedStart.load())) {
        ++_rebuilds;
        _peaks.reset();
        fitTextures();
    }
    // The read-and-clear of the repaint flag: what it announces (new
    // sweeps, a reset, a resize, a colour change) the ring finds itself.
    store.density.densityChanged = false;

    const SpectrumSettings& settings = app.spectrum_settings;
    // The palette is rebuilt only when the colour-map code changes, and then every slot is
    // recoloured.
    if (settings.waterfallColorMap != _paletteCode) {
        _paletteCode = settings.waterfallColorMap;
        makeWaterfallColorMap(_palette, _paletteCode, kPaletteEntries);
        _ring.markAllDirty();
    }
    const float lower = settings.waterfallBottom;
    const float upper = settings.waterfallTop;
    // NaN counts as equal to NaN, so a NaN limit does not mark every row dirty on each frame.
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (!same(lower, _lower) || !same(upper, _upper)) {
        // The cells keep their levels: a limit change only recolours.
        _lower = lower;
        _upper = upper;
        _ring.markAllDirty();
    }
    uploadDirtyRows();
}

void WaterfallLayer::fitTextures()
{
    const int bins = _ring.layout().bins;
    const int rows = _ring.rowCount();
    std::vector<int> heights;
    // Example: 5000 rows with a 2048 limit give pieces of 2048, 2048 and 904 rows.
    for (int start = 0; start < rows; start += _maxTextureSize)
        heights.push_back(std::min(_maxTextureSize, rows - start));
    bool same = heights.size() == _textures.size();
    for (std::size_t i = 0; same && i < heights.size(); ++i)
        same = _textures[i]->getPixelsWide() == bins && _textures[i]->getPixelsHigh() == heights[i];
    // Matching sizes keep the textures and their uploaded rows; any difference replaces them all.
    if (same)
        return;
    for (Texture2D* texture : _textures)
        texture->release();
    for (backend::ProgramState* state : _programStates)
        if (state)
            state->release();
    _textures.clear();
    _programStates.clear();
    // With no bins no textures are made, so uploads and sprite placement skip.
    if (bins <= 0)
        return;
    for (int height : heights) {
        auto* texture = new (std::nothrow) Texture2D();
        // A failed allocation stops the loop with fewer textures than pieces, and rows past the
        // last texture are not drawn.
        if (!texture)
            break;
        if (!texture->initWithData(nullptr, 0, backend::PixelFormat::RGBA8888, bins, height,
                                   Size(static_cast<float>(bins), static_cast<float>(height)))) {
            texture->release();
            break;
        }
        // Nearest sampling keeps each bin and row a sharp block when it is scaled up.
        texture->setAliasTexParameters();
        _textures.push_back(texture);
        backend::ProgramState* state = WaterfallShader::createProgramState();
        if (state) {
            const float size[2] = {static_cast<float>(bins), static_cast<float>(height)};
            state->setUniform(state->getUniformLocation("textureSize"), size, sizeof size);
        }
        // Pushed even when null, which keeps _programStates index-aligned with _textures.
        _programStates.push_back(state);
    }
    // New textures hold no rows yet, so every slot is uploaded again.
    _ring.markAllDirty();
}

void WaterfallLayer::uploadDirtyRows()
{
    // Without textures the dirty flags stay set.
    if (!_ring.anyDirty() || _textures.empty())
        return;
    const int bins = _ring.layout().bins;
    const int rows = _ring.rowCount();
    const std::vector<uint8_t>& dirty = _ring.dirtySlots();
    const std::size_t rowBytes = static_cast<std::size_t>(bins) * 4;
    for (std::size_t t = 0; t < _textures.size(); ++t) {
        const int first = static_cast<int>(t) * _maxTextureSize;
        const int end = std::min(rows, first + _maxTextureSize);
        // Each unbroken run of dirty slots in this texture goes up in one updateWithData call.
        // Example: dirty slots 3, 4 and 5 of texture 0 upload three rows at texture row 3.
        for (int slot = first; slot < end;) {
            if (!dirty[static_cast<std::size_t>(slot)]) {
                ++slot;
                continue;
            }
            int runEnd = slot;
            while (runEnd < end && dirty[static_cast<std::size_t>(runEnd)])
                ++runEnd;
            const std::size_t runRows = static_cast<std::size_t>(runEnd - slot);
            // The staging buffer only grows, and it is reused between runs and frames.
            if (_staging.size() < runRows * rowBytes)
                _staging.resize(runRows * rowBytes);
            for (int s = slot; s < runEnd; ++s) {
                const float* levels = _ring.slotLevels(s);
                uint8_t* out = &_staging[static_cast<std::size_t>(s - slot) * rowBytes];
                for (int k = 0; k < bins; ++k, out += 4) {
                    // Index 0 (at the lower limit) and none are transparent;
                    // index K is palette entry K − 1.
                    const int index = WaterfallRing::colourIndex(levels[k], _lower, _upper);
                    if (index <= 0) {
                        out[0] = out[1] = out[2] = out[3] = 0;
                        continue;
                    }
                    const ColorMap::Entry c = _palette.at(index - 1);
                    out[0] = c.r;
                    out[1] = c.g;
                    out[2] = c.b;
                    out[3] = 255;
                }
            }
            // The row offset is relative to this texture's first slot.
            _textures[t]->updateWithData(_staging.data(), 0, slot - first, bins, runEnd - slot);
            _uploadedRows += runRows;
            slot = runEnd;
        }
    }
    _ring.clearDirty();
}

Sprite* WaterfallLayer::rowSprite(std::size_t index)
{
    // Sprites are made on demand up to the requested index and kept for reuse; placeRowSprites
    // calls this only while textures exist.
    while (_rowSprites.size() <= index) {
        auto* sprite = Sprite::createWithTexture(_textures.front());
        if (!sprite)
            return nullptr;
        sprite->retain();
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setFlippedY(true); // the newest row of a piece on top
        // Uploaded texels are not premultiplied: empty cells are all zero and the others are
        // opaque.
        sprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
        addChild(sprite, -1);
        _rowSprites.push_back(sprite);
    }
    return _rowSprites[index];
}

void WaterfallLayer::placeRowSprites()
{
    std::size_t used = 0;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const int bins = _ring.layout().bins;
    // Example: a 400-point pane, 100 ms rows and a 20000 ms span give rows 2 points tall, so at
    // most 200 rows reach below the newest.
    const double rowHeight =
        _timeSpan > 0 ? static_cast<double>(H) * static_cast<double>(_ring.layout().rowInterval) / _timeSpan : 0.0;
    if (_shows && !_textures.empty() && bins > 0 && rowHeight > 0.0 && W > 0.0f) {
        // Rows from the newest whole one (touching the top edge) down to the
        // bottom edge or the oldest row of the window.
        const int64_t newest = _ring.newestRow();
        // Rows wholly below the pane are skipped, as are rows older than the ring keeps.
        const int64_t belowPane = newest - static_cast<int64_t>(std::ceil(H / rowHeight));
        const int64_t oldest = std::max(_ring.oldestRow(), belowPane);
        const Mat4& projection = Director::getInstance()->getProjectionMatrix();
        for (backend::ProgramState* state : _programStates)
            if (state)
                state->setUniform(state->getUniformLocation("u_MVPMatrix"), projection.m, sizeof projection.m);
        for (int64_t row = oldest; row <= newest;) {
            // One sprite per run of rows lying one after another in one
            // texture.
            const int32_t slot = _ring.slotOf(row);
            const std::size_t t = static_cast<std::size_t>(slot / _maxTextureSize);
            if (t >= _textures.size())
                break;
            const int32_t textureRow = slot - static_cast<int32_t>(t) * _maxTextureSize;
            const int32_t textureRows = _textures[t]->getPixelsHigh();
            // A run ends at the newest row, at the end of its texture, or where the ring slots
            // wrap. Example: slot 4990 of 5000 with a 2048 limit lies in texture 2 at row 894 of
            // 904, so the run is at most 10 rows.
            const int64_t run = std::min<int64_t>({newest - row + 1, textureRows - textureRow, _ring.rowCount() - slot});
            Sprite* sprite = rowSprite(used);
            if (!sprite)
                break;
            ++used;
            sprite->setTexture(_textures[t]);
            sprite->setTextureRect(Rect(0, static_cast<float>(textureRow), static_cast<float>(bins),
                                        static_cast<float>(run)));
            sprite->setProgramState(_programStates[t]);
            // This is the run's bottom edge, and the newest row's top touches H. Example: the
            // newest row alone, 2 points tall, stands at H − 2.
            sprite->setPosition(0, static_cast<float>(H - static_cast<double>(newest - row + 1) * rowHeight));
            // Scales one texel to W / bins points across and rowHeight points down.
            sprite->setScale(W / static_cast<float>(bins), static_cast<float>(rowHeight));
            sprite->setVisible(true);
            row += run;
        }
    }
    // Sprites beyond this frame's runs are hidden, not removed.
    for (std::size_t i = used; i < _rowSprites.size(); ++i)
        _rowSprites[i]->setVisible(false);
}

void WaterfallLayer::updatePeaks(const SweepStore& store)
{
    AppState& app = *AppState::getInstance();
    const CursorSettings& cursors = app.cursors;
    const float W = getContentSize().width;
    WaterfallPeaks::Query query;
    query.rowInterval = _ring.layout().rowInterval;
    query.bins = _ring.layout().bins;
    query.lastBin = _ring.layout().lastBin;
    query.lower = _lower;
    const double position = static_cast<double>(_ring.position());
    const CursorSettings::Pair& time = cursors.positions[CursorSettings::Time];
    const CursorSettings::Pair& vertical = cursors.positions[CursorSettings::Vertical];
    for (int j = 0; j < 2; ++j) {
        // The row holding the time cursor's time (p = 1: the position).
        const double p = positionOf(j == 0 ? time.first : time.second);
        // Example: a position of 60000 ms, a span of 20000 ms and p 0.25 give 45000 ms; p 0 is the
        // window's oldest edge.
        const double t = position + (p - 1.0) * static_cast<double>(_timeSpan);
        const int64_t row = _ring.rowOf(millisecondAt(t));
        // The start time of that row, on the ring's timeline.
        query.rowStart[j] = _ring.anchor() + row * query.rowInterval;
        // The bin under the frequency cursor.
        const double v = positionOf(j == 0 ? vertical.first : vertical.second);
        // This equals v·bins. Example: v 0.5 of 512 bins is bin 256, while v 1 gives 512, outside
        // the bins, so -1.
        const double bin = W > 0.0f ? std::floor(static_cast<double>(W) * v * query.bins / W) : -1.0;
        query.cursorBin[j] = bin >= 0.0 && bin < query.bins ? static_cast<int32_t>(bin) : -1;
    }
    _peaks.update(store, query);
    // The table is filled whatever the marker counts.
    for (int g = 0; g < WaterfallPeaks::kGroups; ++g)
        for (int e = 0; e < WaterfallPeaks::kEntries; ++e)
            app.peakTable.waterfallPeaks[g][e] = _peaks.group(g)[e];
}

void WaterfallLayer::placePeakMarkers(const SweepStore& store)
{
    AppState& app = *AppState::getInstance();
    std::size_t used = 0;
    const float W = getContentSize().width;
    const float H = getContentSize().height;
    const int32_t bins = _ring.layout().bins;
    if (app.cursors.on && _shows && bins > 0 && _timeSpan > 0) {
        const CursorSettings::Pair& time = app.cursors.positions[CursorSettings::Time];
        const CursorSettings::Pair& vertical = app.cursors.positions[CursorSettings::Vertical];
        const std::size_t sweeps = store.recordCount();
        // The rows move down a whole row at a time, when a new row begins;
        // the pane's top edge stands for the start of the row that holds the
        // position. A frequency cursor's marker keeps to its sweep's place
        // in the rows: it moves with them and asks for no frames of its own.
        const double top = static_cast<double>(_ring.anchor()) +
                           static_cast<double>(_ring.newestRow() + 1) * static_cast<double>(_ring.layout().rowInterval);
        for (int g = 0; g < WaterfallPeaks::kGroups; ++g) {
            // Groups alternate time, then frequency, and g / 2 picks the first or second cursor of
            // the pair.
            const int cursor = g / 2;
            const bool timeGroup = g % 2 == 0;
            const int count = std::min<int>(app.spectrum_settings.waterfallPeakCounts[timeGroup ? 0 : 1],
                                            WaterfallPeaks::kEntries);
            for (int e = 0; e < count; ++e) {
                const PeakEntry& peak = _peaks.group(g)[e];
                if (peak.bin < 0)
                    continue;
                Vec2 at;
                if (timeGroup) {
                    const double p = positionOf(cursor == 0 ? time.first : time.second);
                    // A time-group peak sits at its bin's centre across and at the time cursor's
                    // height.
                    at.set((static_cast<float>(peak.bin) + 0.5f) * W / static_cast<float>(bins),
                           static_cast<float>(H * p));
                } else {
                    // A frequency-group entry's bin counts sweeps back from the newest, and one
                    // past the stored records is skipped.
                    if (static_cast<std::size_t>(peak.bin) >= sweeps)
                        continue;
                    const int64_t stamp = store.record(sweeps - 1 - static_cast<std::size_t>(peak.bin)).timestamp;
                    const double p = positionOf(cursor == 0 ? vertical.first : vertical.second);
                    // A stamp equal to top lands on the pane's top edge, and one a whole span
                    // older lands on its bottom. Example: a 20000 ms span on 400 points places a
                    // stamp 5000 ms before top at 300.
                    at.set(static_cast<float>(W * p),
                           static_cast<float>(H + (static_cast<double>(stamp) - top) * H / _timeSpan));
                }
                Sprite* marker = nullptr;
                // Markers are pooled: earlier ones are reused, and new icons are added as needed
                // and kept.
                if (used < _peakMarkers.size()) {
                    marker = _peakMarkers.at(used);
                } else {
                    marker = createPeakIcon();
                    if (!marker)
                        return;
                    addChild(marker);
                    _peakMarkers.pushBack(marker);
                }
                ++used;
                // The marker takes palette entry K itself (the cells take K − 1).
                const int index = std::max(WaterfallRing::colourIndex(peak.level, _lower, _upper), 0);
                const ColorMap::Entry c = _palette.at(index);
                marker->setColor(Color3B(c.r, c.g, c.b));
                marker->setOpacity(255);
                marker->setPosition(at);
            }
        }
    }
    // Unused markers are kept but made transparent.
    for (std::size_t i = used; i < _peakMarkers.size(); ++i)
        _peakMarkers.at(i)->setOpacity(0);
}
