#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BandSelection.h"
#include "ClippedLayer.h"
#include "ColorMap.h"
#include "WaterfallPeaks.h"
#include "WaterfallRing.h"
#include "cocos2d/Vector.h"

namespace cocos2d {
class Sprite;
class Texture2D;
namespace backend {
class ProgramState;
}
} // namespace cocos2d
class SweepStore;

// The waterfall (spectrogram) pane of the spectrum view: one row of cells
// per row interval, one cell per frequency bin, the newest whole row at the
// top edge and older rows below, so the picture scrolls down as time
// passes and the pane covers the waterfall duration. A cell shows the
// strongest level any sweep of its row reached in its bin, coloured by the
// waterfall colour map between the two colour limits (below the lower
// limit: transparent). While the cursors are on, the strongest points under
// the two time cursors and the two frequency cursors are marked and left in
// AppState::peakTable.waterfallPeaks.
//
// The rows live in a WaterfallRing as wide as the band's bins and as tall
// as the window needs (about one row per two device pixels of pane
// height), held in as few textures as the renderer's "max_texture_size"
// allows; each frame paints only the sweeps that arrived, uploads only the
// rows that changed, and recolours everything only when the colour map or
// a limit changes. The scene gives it exactly one band (BandSelection).
//
// update (every frame) holds the sweep mutex while it reads the store, the
// hardware description and the peak table.
class WaterfallLayer : public ClippedLayer, public BandSelection {
public:
    static WaterfallLayer* create();
    bool init() override;
    void update(float dt) override;

    // A new autoreleased peak marker: "PeakIcon.png", anchor (0.5, 0),
    // scale 0.5.
    static cocos2d::Sprite* createPeakIcon();

    // For inspection and measurement.
    const WaterfallRing& ring() const { return _ring; }
    int64_t rowInterval() const { return _ring.layout().rowInterval; }
    // The time the pane's height stands for, ms (0 before the first update).
    int64_t timeSpan() const { return _timeSpan; }
    int maxTextureSize() const { return _maxTextureSize; }
    const std::vector<cocos2d::Texture2D*>& textures() const { return _textures; }
    // The sprites showing the rows this frame (visible ones first).
    const std::vector<cocos2d::Sprite*>& rowSprites() const { return _rowSprites; }
    const cocos2d::Vector<cocos2d::Sprite*>& peakMarkers() const { return _peakMarkers; }
    const WaterfallPeaks& peaks() const { return _peaks; }
    // Rows uploaded since the layer was made, and rebuilds of the ring.
    uint64_t uploadedRows() const { return _uploadedRows; }
    unsigned int rebuildCount() const { return _rebuilds; }
    // Bytes the layer holds for the rows: cells, textures, staging and the
    // peak search's block maxima.
    std::size_t memoryBytes() const;

protected:
    WaterfallLayer() = default;
    ~WaterfallLayer() override;

private:
    // Paints the band's new sweeps and uploads what changed.
    void renderRows(int bandIndex);
    void fitTextures();
    void uploadDirtyRows();
    void placeRowSprites();
    void updatePeaks(const SweepStore& store);
    void placePeakMarkers(const SweepStore& store);
    cocos2d::Sprite* rowSprite(std::size_t index);
    double paneDevicePixels() const;

    WaterfallRing _ring;
    WaterfallPeaks _peaks;
    int64_t _timeSpan = 0;
    int _maxTextureSize = 2048;
    std::vector<cocos2d::Texture2D*> _textures;                 // retained
    std::vector<cocos2d::backend::ProgramState*> _programStates; // one per texture, owned
    std::vector<cocos2d::Sprite*> _rowSprites;                  // retained children
    cocos2d::Vector<cocos2d::Sprite*> _peakMarkers;
    std::vector<uint8_t> _staging;
    ColorMap _palette;
    int32_t _paletteCode = -1;
    float _lower = 0.0f;
    float _upper = 0.0f;
    bool _shows = false; // a band was painted and can be shown
    uint64_t _uploadedRows = 0;
    unsigned int _rebuilds = 0;
};
