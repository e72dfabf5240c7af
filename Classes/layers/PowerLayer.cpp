/*
 * Draws the power view's traces: a live channel and an optional reference, each either as one
 * rolling trace or as a list of captures. update() processes new samples under the sweep and power
 * locks and asks for a redraw. draw() takes the same locks and builds the pass geometry, and
 * drawChannel() keeps one pooled TraceCommand per capture in step with the trace's history. Older
 * live captures go through the PowerFadeImage, newest and reference traces are queued directly,
 * and _queued records each trace of the frame. _commands owns every command; _free holds the ones
 * that can be reused.
 */
#include "PowerLayer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "AppState.h"
#include "AtomicAccess.h"
#include "PowerVertexBuilder.h"
#include "RetryLock.h"
#include "ShaderSources.h"
#include "cocos2d/BlendFunc.h"
#include "cocos2d/Director.h"
#include "cocos2d/Renderer.h"
#include "cocos2d/backend/ProgramState.h"

using namespace cocos2d;

namespace {

constexpr std::size_t kPairFloats = 2;

// The channel's colour bytes are mapped to 0..1; the alpha is the caller's.
Color4F channelColour(const PowerChannel& channel, float alpha)
{
    return Color4F(channel.color[0] / 255.0f, channel.color[1] / 255.0f, channel.color[2] / 255.0f, alpha);
}

} // namespace

PowerLayer* PowerLayer::create()
{
    auto* layer = new (std::nothrow) PowerLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// _commands holds every command ever created, including those in _free, so each is freed exactly
// once here.
PowerLayer::~PowerLayer()
{
    for (TraceCommand* command : _commands) {
        if (command->state)
            command->state->release();
        delete command;
    }
}

bool PowerLayer::init()
{
    if (!Layer::init())
        return false;
    // The program itself is compiled at its first draw, where the start
    // has not compiled it already.
    readShaderSources(kVertexShaderFile, kFragmentShaderFile, _vertexSource, _fragmentSource);
    _fadeImageReady = _fadeImage.init();
    scheduleUpdate();
    return true;
}

Rect PowerLayer::scissorRect() const
{
    Rect rect = ClippedLayer::scissorRect();
    rect.size.height += 1.0f;
    return rect;
}

// Takes the locks in the same order as draw(). A processed roll marks the live roll stale so
// syncRoll() rebuilds its vertices, and dt is kept as the next draw's fade step numerator.
void PowerLayer::update(float dt)
{
    Layer::update(dt);
    AppState& app = *AppState::getInstance();
    bool changing;
    {
        RetryLock sweepLock(app.sweepMutex);
        RetryLock powerLock(app.powerMutex);
        const bool roll = app.isFastTimeScale();
        const bool processed = PowerVertexBuilder::process(app.powerHistory, roll,
                                                           app.hardwareInfo.powerSamplesPerBlock,
                                                           getContentSize().width);
        if (processed && roll)
            _live.rollStale = true;
        // New samples, older captures still fading, or a preview moving the
        // traces: the traces come from outside data, so ask for the frame.
        changing = processed || (!roll && app.powerHistory.processedHistory.size() > 1) || app.previewActive.load();
    }
    if (changing)
        Director::getInstance()->setNeedsRedraw();
    _lastFrameTime = dt;
}

// --- commands ------------------------------------------------------------------

PowerLayer::TraceCommand* PowerLayer::createCommandProgram()
{
    // Each command gets its own ProgramState, so the matrix and colour set for one command do not
    // overwrite another's within a frame; _commands takes ownership.
    if (!hasShaderSources())
        return nullptr;
    auto* trace = new (std::nothrow) TraceCommand();
    if (!trace)
        return nullptr;
    trace->state = new (std::nothrow) backend::ProgramState(_vertexSource, _fragmentSource);
    if (!trace->state) {
        delete trace;
        return nullptr;
    }
    backend::VertexLayout* layout = trace->state->getVertexLayout();
    layout->setAttribute("a_position", 0, backend::VertexFormat::FLOAT2, 0, false);
    layout->setLayout(kPairFloats * sizeof(float));
    trace->mvp = trace->state->getUniformLocation("u_MVPMatrix");
    trace->colour = trace->state->getUniformLocation("u_color");
    trace->command.init(getGlobalZOrder(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    trace->command.setDrawType(CustomCommand::DrawType::ARRAY);
    trace->command.getPipelineDescriptor().programState = trace->state;
    _commands.push_back(trace);
    return trace;
}

// Last freed is reused first; returns null when the free list is empty and no command can be made.
PowerLayer::TraceCommand* PowerLayer::takeCommand()
{
    if (_free.empty())
        return createCommandProgram();
    TraceCommand* command = _free.back();
    _free.pop_back();
    return command;
}

// Nulls the caller's pointer so a pooled command is not drawn from two places; a null command is
// accepted and ignored.
void PowerLayer::recycle(TraceCommand*& command)
{
    if (command)
        _free.push_back(command);
    command = nullptr;
}

// Marks the roll stale so the next syncRoll() rebuilds it rather than keeping a recycled command.
void PowerLayer::recycleAll(ChannelCommands& channel)
{
    for (TraceCommand*& command : channel.captures)
        recycle(command);
    channel.captures.clear();
    recycle(channel.roll);
    channel.rollStale = true;
}

void PowerLayer::setupVertices(TraceCommand& command, const float* pairs, std::size_t count, float firstU)
{
    // Only the level of each input pair is kept; x becomes a fraction of the width spread evenly
    // from firstU to 1. The caller must pass count of at least 2, since the spacing divides by
    // count − 1. Example: count 3, firstU 0.5 gives x 0.5, 0.75, 1.
    _scratch.resize(kPairFloats * count);
    const float span = 1.0f - firstU;
    command.lowest = std::numeric_limits<float>::infinity();
    command.highest = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < count; ++i) {
        const float level = pairs[kPairFloats * i + 1];
        _scratch[kPairFloats * i] = firstU + span * static_cast<float>(i) / static_cast<float>(count - 1);
        _scratch[kPairFloats * i + 1] = level;
        // NaN levels are skipped by both min and max, so an all-NaN capture leaves lowest above
        // highest.
        command.lowest = std::min(command.lowest, level); // a NaN compares false
        command.highest = std::max(command.highest, level);
    }
    const std::size_t bytes = _scratch.size() * sizeof(float);
    command.command.createVertexBuffer(kPairFloats * sizeof(float), count, CustomCommand::BufferUsage::STATIC);
    command.command.updateVertexBuffer(_scratch.data(), bytes);
    command.command.setVertexDrawInfo(0, count);
    command.vertexCount = count;
    ++_vertexBuilds;
}

void PowerLayer::syncCaptures(ChannelCommands& channel, const PowerTrace& trace)
{
    // channel.captures[i] mirrors processedHistory[i], and firstCapture is the absolute index of
    // the front; a new revision starts the mirror from nothing.
    if (trace.revision != channel.revision) {
        recycleAll(channel);
        channel.revision = trace.revision;
        channel.firstCapture = trace.droppedCaptures;
    }
    // Example: droppedCaptures 12 and firstCapture 10 recycle two commands from the front.
    while (channel.firstCapture < trace.droppedCaptures && !channel.captures.empty()) {
        recycle(channel.captures.front());
        channel.captures.pop_front();
        ++channel.firstCapture;
    }
    // Catches up when the mirror emptied before reaching the dropped count.
    channel.firstCapture = std::max(channel.firstCapture, trace.droppedCaptures);
    const std::vector<std::vector<float>>& lists = trace.processedHistory;
    if (channel.captures.size() > lists.size()) {
        // Only a new revision shortens the list from the back; be safe.
        for (TraceCommand*& command : channel.captures)
            recycle(command);
        channel.captures.clear();
    }
    while (channel.captures.size() < lists.size()) {
        const std::vector<float>& list = lists[channel.captures.size()];
        const std::size_t count = list.size() / kPairFloats;
        // A list with fewer than two pairs gets a null entry to keep the indices aligned with the
        // history.
        TraceCommand* command = count >= 2 ? takeCommand() : nullptr;
        if (command)
            setupVertices(*command, list.data(), count, 0.0f);
        channel.captures.push_back(command);
    }
}

void PowerLayer::syncRoll(ChannelCommands& channel, const PowerTrace& trace, int32_t points)
{
    if (trace.revision != channel.revision) {
        recycleAll(channel);
        channel.revision = trace.revision;
        channel.firstCapture = trace.droppedCaptures;
    }
    // The roll is rebuilt only when marked stale or when the number of points across the pane
    // changes.
    if (points != channel.rollPoints)
        channel.rollStale = true;
    if (!channel.rollStale)
        return;
    channel.rollStale = false;
    channel.rollPoints = points;
    const std::size_t pairs = trace.processedRollingHistory.size() / kPairFloats;
    const std::size_t n = std::min(pairs, static_cast<std::size_t>(std::max(points, 0)));
    // Fewer than two points across the pane cannot be spread over it.
    if (points < 2 || n < 2) {
        recycle(channel.roll);
        return;
    }
    if (!channel.roll)
        channel.roll = takeCommand();
    if (!channel.roll)
        return;
    // The last n pairs sit at the right end with the spacing of a full roll. Example: points 100,
    // n 40 gives firstU 60/99, and each step is 1/99.
    const float firstU = static_cast<float>(points - static_cast<int32_t>(n)) / static_cast<float>(points - 1);
    setupVertices(*channel.roll, trace.processedRollingHistory.data() + kPairFloats * (pairs - n), n, firstU);
}

// --- drawing ---------------------------------------------------------------------

Mat4 PowerLayer::modelMatrix(const PassGeometry& pass, const PowerTracePass::Stretch& stretch,
                             float groundOffset) const
{
    // Read from the bottom up: (u, dBm) becomes (u·W, dBm·scale), is shifted so bottom sits at 0,
    // is offset by the stretch shift and ground, then scaled by t. A point x ends at t·x + (1 −
    // t)·W/2 + t·s, so the stretch is about the pane's centre: with t 2 and W 100, x 50 maps to 50
    // + 2s.
    const float W = pass.width;
    Mat4 model = pass.transform;
    // A one-pixel dot whose centre falls exactly between pixels is not drawn
    // at all, and whole points are where dots often fall (the pane's edges):
    // dots sit half a point in, on pixel centres.
    if (pass.dots)
        model.translate(0.5f, 0.5f, 0.0f);
    model.scale(stretch.t, 1.0f, 1.0f);
    model.translate((1.0f / stretch.t - 1.0f) * W / 2.0f + stretch.s, groundOffset, 0.0f);
    // Vertices hold (fraction of the width, dBm).
    model.translate(0.0f, -pass.bottom * pass.scale, 0.0f);
    model.scale(W, pass.scale, 1.0f);
    return model;
}

void PowerLayer::queueCommand(Renderer* renderer, TraceCommand& command, const Mat4& mvp, const Color4F& colour,
                              bool blended, bool dots)
{
    // Blending is off for stamp writes so the stamp colour replaces the pixel exactly; the command
    // is inited again each time because the blend mode differs between uses.
    command.state->setUniform(command.mvp, mvp.m, sizeof mvp.m);
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    command.state->setUniform(command.colour, rgba, sizeof rgba);
    command.command.init(getGlobalZOrder(), blended ? BlendFunc::ALPHA_NON_PREMULTIPLIED : BlendFunc::DISABLE);
    command.command.setPrimitiveType(dots ? CustomCommand::PrimitiveType::POINT
                                          : CustomCommand::PrimitiveType::LINE_STRIP);
    renderer->addCommand(&command.command);
}

void PowerLayer::queue(Renderer* renderer, TraceCommand& command, const Mat4& model, const Color4F& colour,
                       const PowerTracePass::Stretch& stretch, bool reference, bool dots)
{
    const Mat4 mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION) * model;
    queueCommand(renderer, command, mvp, colour, true, dots);
    // The last field false marks a trace drawn directly rather than through the fade image.
    _queued.push_back({reference, command.vertexCount, colour, stretch, command.command.getPrimitiveType(),
                       &command.command, false});
}

// _writtenUpTo is the absolute index just past the last capture written into the image. Example:
// first 10, _writtenUpTo 13, six captures writes indices 3 and 4 and leaves _writtenUpTo at 15.
// The newest capture is never written; it is queued directly each frame.
void PowerLayer::queueLiveCaptures(Renderer* renderer, const PassGeometry& pass, ChannelCommands& channel,
                                   PowerTrace& trace, const Mat4& model, const PowerChannel& look,
                                   const PowerTracePass::Stretch& stretch)
{
    const std::size_t count = channel.captures.size();
    if (count == 0)
        return;
    const std::size_t newest = count - 1;
    PowerFadeImage::Placement placement;
    placement.mvp = Director::getInstance()->getMatrix(Director::MATRIX_STACK_PROJECTION) * model;
    placement.dots = pass.dots;
    placement.revision = channel.revision;
    const bool rewrite = _fadeImage.prepare(placement);
    // Captures that began to fade since the last frame (all of them on a
    // rewrite) go into the image, each drawn by its own command without
    // blending, in its stamp's colour; newer ones over older ones.
    const uint64_t first = channel.firstCapture;
    // When captures were dropped before being written, _writtenUpTo lies below first and writing
    // starts at the front.
    const std::size_t from = rewrite ? 0 : static_cast<std::size_t>(std::max(_writtenUpTo, first) - first);
    if (rewrite || from < newest) {
        _fadeImage.beginWrites(getGlobalZOrder(), rewrite);
        for (std::size_t L = from; L < newest; ++L) {
            TraceCommand* command = channel.captures[L];
            // Captures faded to zero or lacking a command are skipped; `!(x > 0)` also skips a NaN
            // alpha.
            if (!command || !(trace.alpha[L] > 0.0f))
                continue;
            queueCommand(renderer, *command, placement.mvp, _fadeImage.stampColour(trace.alpha[L]), false, pass.dots);
            _fadeImage.countWrite();
        }
        _fadeImage.endWrites();
    }
    _writtenUpTo = first + newest;

    // The quad spans the pane's width and the levels the fading captures
    // reach (the shader's work is per pixel of it), with two points to
    // spare for the pixels a line or dot touches.
    bool fading = false;
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    for (std::size_t L = 0; L < newest; ++L) {
        const TraceCommand* command = channel.captures[L];
        if (!command || !(trace.alpha[L] > 0.0f))
            continue;
        fading = true;
        lowest = std::min(lowest, command->lowest);
        highest = std::max(highest, command->highest);
        // The last field true marks a trace that is shown through the fade image.
        _queued.push_back({false, command->vertexCount, channelColour(look, trace.alpha[L]), stretch,
                           command->command.getPrimitiveType(), &command->command, true});
    }
    if (fading) {
        const float top = scissorRect().size.height;
        const float spare = 2.0f;
        float y0 = 0.0f;
        float y1 = top;
        if (lowest <= highest) { // some level is a number
            // Levels map to points as in modelMatrix() (the stretch only moves x). Example: bottom
            // −100, scale 2, ground 0, levels −90 to −60 give y0 18 and y1 82, clamped to the
            // pane.
            y0 = std::max(y0, (lowest - pass.bottom) * pass.scale + look.groundOffset - spare);
            y1 = std::min(y1, (highest - pass.bottom) * pass.scale + look.groundOffset + spare);
        }
        // An empty or inverted range queues no quad.
        if (y1 > y0)
            _fadeImage.queueQuad(renderer, getGlobalZOrder(), pass.transform,
                                 Rect(0.0f, y0, getContentSize().width, y1 - y0), channelColour(look, 1.0f));
    }
    if (channel.captures[newest] && trace.alpha[newest] > 0.0f)
        queue(renderer, *channel.captures[newest], model, channelColour(look, trace.alpha[newest]), stretch, false,
              pass.dots);
}

void PowerLayer::drawChannel(Renderer* renderer, const PassGeometry& pass, ChannelCommands& channel,
                             PowerTrace& trace, const PowerChannel& look, bool roll, int32_t rollPoints,
                             const PowerTracePass::Stretch& stretch, bool reference, bool fades, float fadeStep)
{
    const Mat4 model = modelMatrix(pass, stretch, look.groundOffset);
    if (roll) {
        // The image is not shown while rolling, so it is forgotten and fully rewritten when
        // captures return; the reference never touches it.
        if (!reference)
            _fadeImage.invalidate(); // not shown meanwhile: written afresh when back
        syncRoll(channel, trace, rollPoints);
        if (channel.roll)
            queue(renderer, *channel.roll, model, channelColour(look, 1.0f), stretch, reference, pass.dots);
        return;
    }
    syncCaptures(channel, trace);
    // New captures start fully opaque; existing alphas are kept.
    trace.alpha.resize(trace.processedHistory.size(), 1.0f);
    if (reference) {
        for (std::size_t L = 0; L < channel.captures.size(); ++L)
            if (channel.captures[L] && trace.alpha[L] > 0.0f)
                queue(renderer, *channel.captures[L], model, channelColour(look, trace.alpha[L]), stretch, true,
                      pass.dots);
    } else {
        queueLiveCaptures(renderer, pass, channel, trace, model, look, stretch);
    }
    if (fades) {
        // Fading comes after queuing, so this frame draws the alphas from before the step. The
        // image clock advances by the same step so its stamps match trace.alpha, and
        // syncCaptures() then follows any change fade() made to the history.
        PowerTracePass::fade(trace, fadeStep);
        _fadeImage.advance(fadeStep);
        syncCaptures(channel, trace);
    }
}

void PowerLayer::writeReadout(const PassGeometry& pass, const PowerTrace& trace, bool roll, int32_t rollPoints,
                              const PowerTracePass::Stretch& stretch, float groundOffset)
{
    const float W = pass.width;
    float firstX = 0.0f;
    _levels.clear();
    if (roll) {
        const std::size_t pairs = trace.processedRollingHistory.size() / kPairFloats;
        const std::size_t n = std::min(pairs, static_cast<std::size_t>(std::max(rollPoints, 0)));
        if (rollPoints < 2 || n < 2)
            return;
        for (std::size_t i = pairs - n; i < pairs; ++i)
            _levels.push_back(trace.processedRollingHistory[kPairFloats * i + 1]);
        // firstX equals syncRoll's firstU times W, so the readout's x positions match the drawn
        // roll.
        firstX = static_cast<float>(rollPoints - static_cast<int32_t>(n)) * W / static_cast<float>(rollPoints - 1);
    } else {
        if (trace.processedHistory.empty())
            return;
        const std::vector<float>& newest = trace.processedHistory.back();
        // Stepping by pairs and stopping before a lone trailing float takes only each pair's
        // level.
        for (std::size_t i = 0; i + 1 < newest.size(); i += kPairFloats)
            _levels.push_back(newest[i + 1]);
    }
    const PowerTracePass::Readout readout = PowerTracePass::readCursors(
        _levels, firstX, W, stretch, W, pass.cursorPositions, pass.bottom, pass.scale, groundOffset);
    // With no readout the peak table's cursor entries are left as they were.
    if (readout.count == 0)
        return;
    PeakTable& table = AppState::getInstance()->peakTable;
    table.cursorPointCount = readout.count;
    for (int k = 0; k < 2; ++k) {
        table.cursorBins[k] = readout.bins[k];
        table.cursorLevels[PeakTable::Raw][k] = readout.levels[k];
        table.cursorHeights[PeakTable::Raw][k] = readout.heights[k];
    }
}

void PowerLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    // Cleared first, so an early return leaves no traces from the last frame.
    _queued.clear();
    if (!hasShaderSources())
        return;
    AppState& app = *AppState::getInstance();
    // Held for the whole draw, because the shared histories are read and their alphas and captures
    // changed by fading.
    RetryLock sweepLock(app.sweepMutex);
    RetryLock powerLock(app.powerMutex);
    const HardwareInfo& hardware = app.hardwareInfo;

    PassGeometry pass;
    pass.transform = transform;
    pass.width = getContentSize().width;
    pass.bottom = hardware.powerRange.bottom;
    pass.scale = PowerTracePass::verticalScale(getContentSize().height, hardware.powerRange.bottom,
                                               hardware.powerRange.top);
    // Trace style 1 draws points; any other value draws line strips.
    pass.dots = atomicLoad(app.common_settings.traceStyle) == 1;
    const CursorSettings& cursors = app.cursors;
    pass.readCursors = cursors.on && cursors.verticalPair;
    pass.cursorPositions[0] = cursors.positions[CursorSettings::Vertical].first;
    pass.cursorPositions[1] = cursors.positions[CursorSettings::Vertical].second;
    const int32_t cursorChannel = app.power_setting.cursorChannel;

    PowerTracePass::Preview preview;
    preview.active = app.previewActive.load();
    preview.startPosition = app.previewStartPosition.load();
    preview.startTimeIndex = app.previewStartTimeIndex.load();
    preview.position = app.previewPosition.load();
    preview.timeIndex = app.previewTimeIndex.load();

    // The live channel.
    const bool liveRoll = app.isFastTimeScale();
    const int32_t rollPoints = hardware.powerSamplesPerBlock;
    const PowerTracePass::Stretch liveStretch = PowerTracePass::liveStretch(hardware.timeScales, preview, pass.width);
    const float fadeTime = PowerTracePass::fadeTime(app.power_setting.persistenceSeconds,
                                                    hardware.segmentCounts[HardwareInfo::CalPower],
                                                    hardware.powerPeriod);
    drawChannel(renderer, pass, _live, app.powerHistory, app.power_channel, liveRoll, rollPoints, liveStretch, false,
                true, _lastFrameTime / fadeTime);
    if (cursorChannel == 0 && pass.readCursors)
        writeReadout(pass, app.powerHistory, liveRoll, rollPoints, liveStretch, app.power_channel.groundOffset);

    // The reference.
    PowerReference& reference = app.referenceHistory;
    if (!app.reference_channel.visible || !reference.isValid)
        return;
    // A reference recorded at a time-scale index below the fast count is drawn as a roll; it never
    // fades (step 0).
    const bool referenceRoll = reference.timeScaleIndex < hardware.fastTimeScaleCount;
    const PowerTracePass::Stretch referenceStretch = PowerTracePass::referenceStretch(
        hardware.timeScales, reference.timeScaleIndex, preview, app.currentTimeScale(), pass.width);
    drawChannel(renderer, pass, _reference, reference, app.reference_channel, referenceRoll,
                reference.maxRollPointsNeeded, referenceStretch, true, false, 0.0f);
    if (cursorChannel == 1 && pass.readCursors)
        writeReadout(pass, reference, referenceRoll, reference.maxRollPointsNeeded, referenceStretch,
                     app.reference_channel.groundOffset);
}
