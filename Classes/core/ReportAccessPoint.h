#pragma once

#include <cstdint>

// The access point chosen for the site-evaluation report.
struct ReportAccessPoint {
    uint8_t reserved = 255;
    uint8_t ssidLength = 0;
    uint8_t bssid[6] = {};
    uint8_t ssid[32] = {};
};
