#pragma once

#include <cstdint>
#include <string>

#include "AnalyticsRecord.h"
#include "HardwareInfo.h"
#include "UsageCounters.h"

// Everything one usage record carries, gathered by AnalyticsClient::buildRecord
// from the application state and the platform, and the record's byte layout
// (all multi-byte fields little-endian except the length at bytes 2-3):
//
//   0 tag 263        2 length 616 (big-endian)   4 application version [12]
//  16 platform [12] 28 OS version [24]          52 language [4]  56 country [4]
//  60 architecture [24]   84 installation UUID [41]
// 125 product, version, candidate   128 counters 1, 2, 3   134 silicon id [40]
// 176 calibration block (power, 2.4 GHz, 5 GHz, sub-1 GHz twice: multiplier
//     and offset floats), 216 four noise-floor bytes, 220 counter 170
// 224 eight attenuation calibration floats   256 the discovery word
// 260 build date, 268 first demo run, 276 first hardware connection (each
//     year-2000, month 0-11, day, hour, minute, second, 0, 0; all 255 for none)
// 284 counter 0 (32 bits)   288 whole days from first demo run to first
//     connection   290 the counter blocks   592 the 24 hour-of-day counters
// 616..699 zero, never sent or stored.
//
// Text fields hold at most their width - 1 bytes and end in NUL. The
// hardware blocks (176..259) are filled only while an accessory is connected;
// a calibration whose multiplier is not a number is written as zeros.
struct AnalyticsRecordContents {
    std::string appVersion;
    std::string platformName;
    std::string osVersion;
    std::string languageCode;
    std::string countryCode;
    std::string architecture;
    std::string uuid;

    bool connected = false;
    HardwareInfo hardware;

    uint16_t counters[UsageCounters::kCounterCount] = {};
    uint8_t hours[24] = {};

    int64_t builtAt = 0;              // seconds since 1970
    int64_t demoFirstRun = -1;        // seconds since 1970; 0 or less: none
    int64_t hardwareFirstConnect = -1; // seconds since 1970; 0 or less: none

    // Copies every counter and hour counter.
    void copyCounters(const UsageCounters& usage);

    // The record, dates in the local time zone.
    AnalyticsRecord toRecord() const;
};
