#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "TestScratch.h"

// Puts the process-wide application state back to a fresh connection's
// state, gives the delegate a settable clock, and feeds it bytes as if from
// a connected device (or as recorded packets with no device).
class ParserFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Bytes from the device (live) or from a recording (device null).
    void feed(const std::vector<uint8_t>& bytes, bool live = true);
    void feed(const uint8_t* bytes, size_t count, bool live = true);
    // Marks the connection up and the machine waiting for discovery.
    void connect();
    // Connected, discovered as the Zentrix model with the given packet
    // fields, and streaming (step 15).
    void discoverZentrix();

    AccessoryCommunicationDelegate::Record& record() { return delegate.record(); }
    AppState* state() { return AppState::getInstance(); }

    int64_t clock = 1700000000000; // ms, settable by the tests
    // How often the delegate asked for the shown data to be read again.
    std::atomic<int> reloadRequests{0};
    AccessoryCommunicationDelegate delegate{[this] { ++reloadRequests; }};
};

// The bytes of a file under the test's scratch folder, or of any path.
std::string readFile(const std::string& path);
using testsupport::scratchPath;
