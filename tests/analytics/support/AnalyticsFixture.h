#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "AnalyticsClient.h"
#include "AnalyticsRecord.h"
#include "AppState.h"

// Waits (at most `limit`) until `done` holds; whether it does.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A client of its own with a settable clock, over an application state put
// back to defaults (no accessory, counters zero) and a key-value store
// without the analytics keys.
class AnalyticsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    AppState* state() { return AppState::getInstance(); }

    // "AnalyticsHost" 127.0.0.1 and "AnalyticsPort" `port`.
    static void setDestination(uint16_t port);
    // A stand-in for a stored record: tag, length 616 and `marker` at byte 4.
    static AnalyticsRecord markedRecord(uint8_t marker);
    // Stores `records` as "analyticsPacket".
    static void storeRecords(const std::vector<AnalyticsRecord>& records);
    // The raw stored value of "analyticsPacket".
    static std::vector<uint8_t> storedBytes();

    std::atomic<int64_t> clock { 1700000000000 }; // ms
    AnalyticsClient client;
};
