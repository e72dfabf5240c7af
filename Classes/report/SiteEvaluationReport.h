#pragma once

#include <cstdint>
#include <limits>
#include <string>

// One site-evaluation report: the figures of the chosen Wi-Fi network, the
// customer's account and the report file's name. The main scene fills one
// (SiteEvaluationFill, then the file-name step) and hands the preview a
// copy, which the PDF writer reads. A plain value.
//
// Absent figures: NaN for snr, sinr and rssi; -1 for the counts and for
// channel; 0 for utilizationScore, centerFrequency and maxDataRate, with
// gradeReady telling whether the score is valid.
struct SiteEvaluationReport {
    // Band codes of `band` (those of AccessPoint::band); BandUnknown leaves
    // the band text to the channel number.
    enum Band : int32_t { BandUnknown = -1, Band2_4GHz = 0, Band5GHz = 1, Band6GHz = 2 };

    std::string filePath;        // data folder + file name
    std::string displayFileName; // " " + file name
    std::string createdDate;     // "4/3/2021 12:05:09 AM"
    std::string accountName;
    std::string address;
    uint8_t bssid[6] = {};
    bool demoData = false;       // made without an accessory, on demo data
    bool accessPointFound = false;
    std::string ssid;            // the network's SSID bytes as heard (may be anything)
    float snr = std::numeric_limits<float>::quiet_NaN();  // dB
    float sinr = std::numeric_limits<float>::quiet_NaN(); // dB
    float rssi = std::numeric_limits<float>::quiet_NaN(); // dBm
    float utilizationScore = 0.0f; // 0..100
    uint8_t gradeReady = 0;
    int32_t channel = 0;
    float centerFrequency = 0.0f;  // MHz
    int32_t coChannelCount = -1;
    int32_t adjacentChannelCount = -1;
    uint32_t maxDataRate = 0;      // kbit/s
    int32_t band = BandUnknown;
};
