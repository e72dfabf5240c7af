#pragma once

#include "AccessPointTableLayer.h"

struct AccessPoint;

// The access-point table: every network heard, in a 2.4 GHz and a 5 GHz
// section (the current band's first), with security, modes, SSID, signal
// bar and level, BSSID, channel, centre frequency and how often it was
// seen. Header buttons choose the sort, Clear empties the list, the close
// icon removes the panel. The main scene opens, refreshes and closes it.
//
// Main thread only.
class SSIDTableLayer : public AccessPointTableLayer {
public:
    // Measured for the least room of the SSID column: sixteen capitals in
    // the rows' font.
    static constexpr const char* kSsidSample = "XXXXXXXXXXXXXXXX";

    static SSIDTableLayer* create();

    bool init() override;
    void updateLabels() override;

    // The texts of one network's row.
    static SSIDTableRow formatRow(const AccessPoint& ap);

    // Header touch: the criterion's column sorts, a second touch flips it.
    void toggleSort(uint8_t criterion);
    void clearAccessPoints();
    void close();

    cocos2d::Label* infoLabel() const { return _infoLabel; }

protected:
    SSIDTableLayer() = default;
    ~SSIDTableLayer() override;

private:
    void buildRows() override;
    void layoutNetworkRow(SSIDTableViewCell* cell, const SSIDTableRow& row, float levelRoom) override;
    void onTopButton() override { clearAccessPoints(); }
    void onClose() override { close(); }
    void onHeader(uint8_t criterion) override { toggleSort(criterion); }

    cocos2d::Label* _infoLabel = nullptr;
    int _networkCount = 0; // entries of the list at the last reload, all bands
};
