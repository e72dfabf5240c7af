/*
 * Feeds one fuzz input to a fresh AccessoryCommunicationDelegate, read by read, after resetting
 * the shared AppState from the scene byte. After every read it checks the delegate's buffer and
 * step bounds. At the end it checks the power history bounds under the power lock and closes the
 * data log.
 */
#include "AccessoryParserHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "ConnectionStateReset.h"
#include "KestrovaAccessoryDevice.h"
#include "OutputFile.h"
#include "RetryLock.h"

namespace {

// Aborting turns a broken invariant into a crash of the current input instead of a logged failure.
void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "parser invariant broken: %s\n", what);
        std::abort();
    }
}

// Example: scene 0x0C sets display_mode 0, timeScaleIndex 15, triggerAuto 1, accessoryConnected
// true and both run states 0.
void resetState(AppState* state, uint8_t scene)
{
    resetSettingsAndCapture(state);
    state->common_settings.display_mode = (scene & 0x08) ? 0 : 1;
    state->power_setting.timeScaleIndex = (scene & 0x10) ? 2 : 15;
    state->power_setting.triggerAuto = (scene & 0x20) ? 0 : 1;
    state->accessoryConnected = (scene & 0x04) != 0;
    state->powerRunState = (scene & 0x40) ? 2 : 0;
    state->dataLogState = (scene & 0x80) ? 1 : 0;
}

} // namespace

void runAccessoryParserInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    AppState* state = AppState::getInstance();
    const uint8_t scene = data[0];
    // A read size of 0 means one read of all size-2 stream bytes. For size 10 with data[1] 3 the
    // eight stream bytes arrive as 3, 3 and 2.
    const size_t chunk = data[1] == 0 ? size : data[1];
    resetState(state, scene);

    AccessoryCommunicationDelegate delegate;
    delegate.setClock([] { return int64_t { 1700000000000 }; });
    static const int kSteps[4] = { 1, 4, 14, 17 };
    // The low two scene bits index kSteps; for example scene 0x06 gives index 2 and starts at step
    // 14.
    delegate.record().step = kSteps[scene & 3];
    // Only whether the source is null matters to the parser, so one static device serves every
    // input.
    static KestrovaAccessoryDevice device(nullptr);
    KestrovaAccessoryDevice* source = (scene & 0x04) ? &device : nullptr;

    for (size_t pos = 2; pos < size; pos += chunk) {
        const size_t n = std::min(chunk, size - pos);
        delegate.didReceiveData(nullptr, source, data + pos, static_cast<unsigned>(n));
        const AccessoryCommunicationDelegate::Record& r = delegate.record();
        // Checked after each read, so an overrun that a later read would hide still aborts.
        check(r.receivedCount <= r.receiveBuffer.size(), "held bytes within the buffer");
        check(r.step >= 0 && r.step <= 18, "step within 0..18");
    }
    {
        // Takes powerMutex so the history is read under the same lock the reset uses.
        RetryLock power(state->powerMutex);
        check(state->powerHistory.rollingHistory.size() <= 2000, "rolling history capped");
        for (const auto& block : state->powerHistory.history)
            check(!block.empty() && block.size() <= 1000, "power block size");
    }
    OutputFile::getInstance().close();
}
