#pragma once

#include <cstdint>
#include <string>

#include "cocos2d/Color4F.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/Mat4.h"
#include "cocos2d/Rect.h"
#include "cocos2d/backend/UniformLocation.h"

namespace cocos2d {
class RenderTexture;
class Renderer;
namespace backend {
class ProgramState;
}
} // namespace cocos2d

// The fading captures of the power view, kept in an off-screen image the
// size of the window so that a frame shows all of them as one quad instead
// of drawing every capture again.
//
// Fading runs on a clock in fade units (the sum of frame time / fade time
// over the frames drawn): a capture's opacity is 1 − (clock − its stamp),
// its stamp being the clock when it began to fade. Each pixel of the image
// holds, coded in its colour, the stamp of the newest capture drawn over
// it; the quad's shader turns that into the opacity now in the channel's
// colour and leaves out the pixels that have faded. A capture is written
// once, when a newer one arrives, with the very command, vertices and
// matrix that drew it while it was the newest: same pixels, no upload.
//
// Everything is written again (the image cleared first) when what puts the
// captures on pixels changes (their matrix, the trace style, the window's
// size or viewport, the GL context, a new capture list) and every 128 fade
// units, which keeps the stamps within their 24 bits.
//
// Main thread only; the commands it queues run when the frame renders.
class PowerFadeImage {
public:
    // The quad's vertices are (x, y) pairs like the traces', so it shares their vertex shader.
    static constexpr const char* kVertexShaderFile = "shaders/PowerLayerShader.vsh";
    static constexpr const char* kFragmentShaderFile = "shaders/PowerFadeImageShader.fsh";

    // What puts the captures on pixels.
    struct Placement {
        cocos2d::Mat4 mvp; // of every capture's vertices
        bool dots = false;
        uint64_t revision = 0; // of the capture list
        bool operator==(const Placement& other) const;
    };

    PowerFadeImage() = default;
    ~PowerFadeImage();
    PowerFadeImage(const PowerFadeImage&) = delete;
    PowerFadeImage& operator=(const PowerFadeImage&) = delete;

    // Reads the quad's shaders; false when they are missing.
    bool init();

    // After a frame's fading: the clock on by `step` fade units.
    void advance(double step) { _clock += step; }

    // Before the frame's writes: true when every live capture is to be
    // written again, the image having been lost, moved or run out of stamps
    // (or never written); false when only captures that began to fade since
    // are. Makes the image when it is missing or the window's size changed.
    bool prepare(const Placement& placement);
    // Queues the switch to the image, cleared first for a full rewrite;
    // the captures' commands queued up to endWrites() write into it.
    void beginWrites(float globalZOrder, bool rewrite);
    void endWrites();
    // The colour that writes the stamp of a capture at opacity `alpha` now
    // (its stamp is clock − (1 − alpha)); to be drawn without blending.
    cocos2d::Color4F stampColour(float alpha) const;
    // Queues the quad that shows the image over `area` (points, in the
    // space of `transform`) in `colour`.
    void queueQuad(cocos2d::Renderer* renderer, float globalZOrder, const cocos2d::Mat4& transform,
                   const cocos2d::Rect& area, const cocos2d::Color4F& colour);
    // Forgets what was written: the next prepare() asks for a full rewrite.
    void invalidate() { _valid = false; }

    // Captures written in all (inspection).
    unsigned long long writeCount() const { return _writes; }
    void countWrite() { ++_writes; }
    // Full rewrites so far (inspection).
    unsigned long long rewriteCount() const { return _rewrites; }

private:
    cocos2d::RenderTexture* _texture = nullptr;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    cocos2d::Rect _viewport;
    unsigned long long _context = 0;
    Placement _placement;
    bool _valid = false;
    double _clock = 0.0;
    double _epoch = 0.0; // stamps are kept relative to it
    cocos2d::backend::ProgramState* _quadState = nullptr;
    cocos2d::backend::UniformLocation _mvp;
    cocos2d::backend::UniformLocation _colour;
    cocos2d::backend::UniformLocation _clockUniform;
    cocos2d::backend::UniformLocation _image;
    cocos2d::CustomCommand _quad;
    unsigned long long _writes = 0;
    unsigned long long _rewrites = 0;
};
