#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "BandSelection.h"
#include "ClippedLayer.h"
#include "cocos2d/Vector.h"
#include "cocos2d/backend/UniformLocation.h"

namespace cocos2d {
class DrawNode;
class Sprite;
class Texture2D;
namespace backend {
class ProgramState;
}
} // namespace cocos2d
class DensitySprite;
class SweepStore;

// The real-time spectrum of the current band: up to three traces (live,
// decaying peak, average, max hold, min hold) as lines or dots with their
// peak markers, and, when the heat-map trace is chosen, the band's density
// image behind them. It also turns the band's sweeps into the five traces
// and computes the readouts under the vertical cursors.
//
// update: recomputes the traces of each shown band when a sweep arrived and
// rebuilds the density image when its grid is dirty; asks the director for
// a frame when new traces, a moved cursor or changed settings need one. draw: redraws the
// traces when they changed or a slot, the dot style or the display range
// changed; writes the cursor readouts every frame. Both hold the sweep mutex.
class RssiLayer : public ClippedLayer, public BandSelection {
public:
    // The density image's cells as the waterfall's rows are placed, in its
    // palette's colours.
    static constexpr const char* kDensityFragmentShaderFile = "shaders/DensityShader.fsh";

    static RssiLayer* create();
    bool init() override;
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;

    // For inspection: the trace segments and dots, the placed peak markers,
    // the two density sprites and their textures.
    cocos2d::DrawNode* getTraceNode() const { return _traceNode; }
    const cocos2d::Vector<cocos2d::Sprite*>& getPeakIcons() const { return _peakIcons; }
    DensitySprite* getDensitySprite() const { return _densitySprite; }
    cocos2d::Texture2D* getPaletteTexture() const { return _paletteTexture; }
    uint8_t getWaveMask() const { return _waveMask; }
    // How many times the traces were redrawn.
    unsigned int getTraceRedrawCount() const { return _traceRedraws; }
    // How many density images were built and uploaded.
    unsigned int getDensityUploadCount() const { return _densityUploads; }
    // The density program was built from the shader files.
    bool hasDensityProgram() const { return _densityProgramState != nullptr; }

protected:
    RssiLayer() = default;
    ~RssiLayer() override;

private:
    void setUpDensityImage();
    void placeDensitySprites(int bandIndex);
    // Uploads the band's density image when its grid changed.
    void rebuildDensity(SweepStore& store);
    // Rebuilds the palette texture when the colour map, the grid height or
    // the hidden density changed.
    void refreshPalette(int rows);
    void drawTraces(SweepStore& store, bool settingsChanged);
    // Places the markers of one trace kind (1..5); `index` runs on across
    // the kinds of one redraw.
    void placePeakMarkers(const SweepStore& store, int kind, std::size_t& index);
    bool refreshCachedSettings();
    // The trace slots, dot style or display range differ from the ones
    // the traces were last drawn with.
    bool settingsDiffer() const;

    float _frameTime = 0;
    cocos2d::DrawNode* _traceNode = nullptr;
    cocos2d::Vector<cocos2d::Sprite*> _peakIcons;
    cocos2d::backend::UniformLocation _textureUniform;
    cocos2d::backend::UniformLocation _textureSizeUniform;
    cocos2d::backend::UniformLocation _mvpUniform;
    cocos2d::backend::ProgramState* _densityProgramState = nullptr;
    uint8_t _cachedSlots[3] = {0, 0, 0};
    bool _cachedDots = false;
    float _cachedBottom = std::numeric_limits<float>::quiet_NaN();
    float _cachedTop = std::numeric_limits<float>::quiet_NaN();
    float _cachedCursors[2] = {-1.0f, -1.0f}; // vertical pair the readouts were taken at
    bool _settingsAsked = false;              // a frame was asked for settings not yet drawn
    uint8_t _waveMask = 0;
    cocos2d::backend::UniformLocation _paletteUniform;
    cocos2d::Texture2D* _codeTexture = nullptr;    // the grid's codes, one byte a cell
    cocos2d::Texture2D* _paletteTexture = nullptr; // code -> colour and density alpha
    DensitySprite* _densitySprite = nullptr;
    // What the palette texture was built for.
    int _paletteCode = -1;
    int _paletteRows = -1;
    bool _paletteHidden = false;
    std::vector<cocos2d::Vec2> _points; // one x per bin, reused for every kind
    unsigned int _traceRedraws = 0;
    unsigned int _densityUploads = 0;
};
