#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "DemoReplay.h"
#include "EventRecord.h"

// A fresh application state, a delegate on a settable clock, and its demo
// replay driven one pass at a time: the worker is never involved, every
// pass is called directly at the time the test chooses.
// The generated recording `name`, read from the resource root.
std::vector<uint8_t> generatedRecording(const std::string& name);

class DemoFixture : public ::testing::Test {
protected:
    static constexpr int64_t kStart = 1700000000000; // ms

    void SetUp() override;
    void TearDown() override;

    // One demo pass at `time`.
    void passAt(int64_t time);
    // Passes every 50 ms from now until the step machine streams (step 13
    // or later) or `limit` passes have run; false when it never does.
    bool boot(int model, int signal, int limit = 40);
    // Passes every 50 ms for `ms` milliseconds.
    void runFor(int64_t ms);

    // The live capture database on a scratch file, on the fixture's clock.
    void openLiveStore();
    std::vector<EventRecord> events(uint8_t type);

    // A file placed ahead of the generated recordings (`name` under the
    // resource root's layout, e.g. "packets/Zentrix/Zentrix_spectrumWifi.bin").
    void overrideFile(const std::string& name, const std::vector<uint8_t>& bytes);

    AccessoryCommunicationDelegate::Record& record() { return delegate.record(); }
    AppState* state() { return AppState::getInstance(); }

    int64_t clock = kStart;
    AccessoryCommunicationDelegate delegate;
    DemoReplay& replay = delegate.demoReplay();

private:
    std::string _overrides;
};
