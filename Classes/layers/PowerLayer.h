#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ClippedLayer.h"
#include "PowerFadeImage.h"
#include "PowerTracePass.h"
#include "cocos2d/Color4F.h"
#include "cocos2d/CustomCommand.h"
#include "cocos2d/backend/UniformLocation.h"

namespace cocos2d {
namespace backend {
class ProgramState;
}
} // namespace cocos2d
struct PowerTrace;
struct PowerChannel;

// The power-versus-time traces of the power view: the live channel and,
// when shown, the saved reference. At the fast (roll) time scales the
// newest samples roll in from the right edge as one trace; otherwise every
// triggered capture spans the pane, smoothed, older captures fading out
// over the persistence time and dropped once invisible. It also writes what
// the vertical cursors read on the channel they measure, and during a pinch
// or drag of the trigger position it stretches and shifts the traces to
// preview the time scale and position being chosen.
//
// GPU work: a trace's vertices are built and uploaded once, when its
// capture is processed (or the rolling samples change), into a render
// command that stays with that capture until the capture is dropped. The
// vertices hold (fraction of the width, level in dBm); the stretch, the
// ground offset and the dBm-to-points mapping all go into u_MVPMatrix. A
// frame without new samples uploads nothing. Commands of dropped captures
// are kept for reuse.
//
// The live channel's newest capture is drawn directly; the older, fading
// ones show through a PowerFadeImage: each is written into it once, when
// a newer capture arrives, by its own command, and the image is shown as
// one quad that fades every pixel by the clock. So a frame draws at most
// the new capture, one quad and the reference, however many captures fade.
// Where fading captures cross, a pixel shows the newest of them at its
// opacity. The image is written again from every capture when the traces
// move (a stretch or shift preview, a ground offset, the pane or window).
//
// update: processes new samples. draw: queues the live traces, then the
// reference's, fades and drops live captures, writes the cursor readouts.
// Both hold the sweep mutex and, inside it, the power mutex.
class PowerLayer : public ClippedLayer {
public:
    static constexpr const char* kVertexShaderFile = "shaders/PowerLayerShader.vsh";
    static constexpr const char* kFragmentShaderFile = "shaders/PowerLayerShader.fsh";

    static PowerLayer* create();
    bool init() override;
    void update(float dt) override;
    void draw(cocos2d::Renderer* renderer, const cocos2d::Mat4& transform, uint32_t flags) override;
    // One point taller than the layer, so a trace on the top edge shows.
    cocos2d::Rect scissorRect() const override;

    // --- inspection ---------------------------------------------------------
    // A trace shown by the last draw, with its opacity: drawn directly, or
    // (an older live capture) through the fade image.
    struct QueuedTrace {
        bool reference;
        std::size_t vertices;
        cocos2d::Color4F colour;
        PowerTracePass::Stretch stretch;
        cocos2d::CustomCommand::PrimitiveType primitive;
        const cocos2d::CustomCommand* command;
        bool throughImage;
    };
    const std::vector<QueuedTrace>& queuedTraces() const { return _queued; }
    // Render commands made so far (in use and kept for reuse).
    std::size_t commandCount() const { return _commands.size(); }
    // How many times vertices were written into a command.
    unsigned long long vertexBuildCount() const { return _vertexBuilds; }
    bool hasShaderSources() const { return !_vertexSource.empty() && !_fragmentSource.empty() && _fadeImageReady; }
    const PowerFadeImage& fadeImage() const { return _fadeImage; }

protected:
    PowerLayer() = default;
    ~PowerLayer() override;

private:
    // One trace's command with its own program state.
    struct TraceCommand {
        cocos2d::CustomCommand command;
        cocos2d::backend::ProgramState* state = nullptr;
        cocos2d::backend::UniformLocation mvp;
        cocos2d::backend::UniformLocation colour;
        std::size_t vertexCount = 0;
        // The lowest and highest level of its vertices (dBm), NaNs left out.
        float lowest = 0.0f;
        float highest = 0.0f;
    };
    // The commands of one channel's traces, kept in step with its PowerTrace.
    struct ChannelCommands {
        uint64_t revision = 0;
        uint64_t firstCapture = 0; // droppedCaptures when captures[0] was built
        std::deque<TraceCommand*> captures; // null for a capture with fewer than 2 vertices
        TraceCommand* roll = nullptr;
        bool rollStale = true;
        int32_t rollPoints = 0; // the point count the roll command was built for
    };
    // What the pass draws with, read once per draw under the locks.
    struct PassGeometry {
        cocos2d::Mat4 transform;
        float width;
        float bottom;
        float scale;
        bool dots;
        bool readCursors;
        float cursorPositions[2];
    };

    TraceCommand* createCommandProgram();
    TraceCommand* takeCommand();
    void recycle(TraceCommand*& command);
    void recycleAll(ChannelCommands& channel);
    // Writes a vertex list into a command: the y of every vertex, x spread
    // evenly from firstU to 1 of the width.
    void setupVertices(TraceCommand& command, const float* pairs, std::size_t count, float firstU);
    // Brings the capture commands in step with the trace (new revision,
    // dropped and new captures).
    void syncCaptures(ChannelCommands& channel, const PowerTrace& trace);
    // Rebuilds the roll command when stale: the newest min(points, pairs)
    // vertices, the newest at the right edge.
    void syncRoll(ChannelCommands& channel, const PowerTrace& trace, int32_t points);
    // Queues a trace drawn directly, blended in its colour.
    void queue(cocos2d::Renderer* renderer, TraceCommand& command, const cocos2d::Mat4& model,
               const cocos2d::Color4F& colour, const PowerTracePass::Stretch& stretch, bool reference, bool dots);
    // Sets a command's matrix, colour, blending and primitive, and queues it.
    void queueCommand(cocos2d::Renderer* renderer, TraceCommand& command, const cocos2d::Mat4& mvp,
                      const cocos2d::Color4F& colour, bool blended, bool dots);
    // The live captures: older ones written into and shown through the
    // fade image, the newest drawn directly.
    void queueLiveCaptures(cocos2d::Renderer* renderer, const PassGeometry& pass, ChannelCommands& channel,
                           PowerTrace& trace, const cocos2d::Mat4& model, const PowerChannel& look,
                           const PowerTracePass::Stretch& stretch);
    cocos2d::Mat4 modelMatrix(const PassGeometry& pass, const PowerTracePass::Stretch& stretch,
                              float groundOffset) const;
    void drawChannel(cocos2d::Renderer* renderer, const PassGeometry& pass, ChannelCommands& channel,
                     PowerTrace& trace, const PowerChannel& look, bool roll, int32_t rollPoints,
                     const PowerTracePass::Stretch& stretch, bool reference, bool fades, float fadeStep);
    void writeReadout(const PassGeometry& pass, const PowerTrace& trace, bool roll, int32_t rollPoints,
                      const PowerTracePass::Stretch& stretch, float groundOffset);

    float _lastFrameTime = 0.0f;
    std::string _vertexSource;
    std::string _fragmentSource;
    std::vector<TraceCommand*> _commands; // every command made, owned
    std::vector<TraceCommand*> _free;
    ChannelCommands _live;
    ChannelCommands _reference;
    std::vector<float> _scratch;
    std::vector<float> _levels;
    std::vector<QueuedTrace> _queued;
    unsigned long long _vertexBuilds = 0;
    PowerFadeImage _fadeImage;
    bool _fadeImageReady = false;
    // One past the last live capture written into the fade image, counted
    // as droppedCaptures counts them.
    uint64_t _writtenUpTo = 0;
};
