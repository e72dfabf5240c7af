#pragma once

#include <cstdint>
#include <vector>

#include "AccessPointTableLayer.h"
#include "AlertViewDelegate.h"

struct AccessPoint;

// The channel-utilization table: the current band's networks in two
// sections, first the ones chosen for grading (at most 20), then the rest,
// with SSID, signal bar and level, channel (with the recommended channel
// for a graded one) and grade. Edit switches a selection mode in which a
// row touch asks to add the network to the graded set or remove it; the
// utilization pass pauses meanwhile. A spinning indicator shows while fewer
// than 100 sweeps of the band are stored.
//
// Main thread only. The selection is written under the access-point mutex,
// where the utilization pass reads it.
class SSIDUtilizationTableLayer : public AccessPointTableLayer, public AlertViewDelegate {
public:
    static constexpr int kCollectingSweeps = 100;
    static constexpr uint8_t GRADE_PERCENT = 10;
    static constexpr uint8_t GRADE = 11;

    static SSIDUtilizationTableLayer* create();

    bool init() override;
    void updateLabels() override;
    // Shows the collecting indicator while scanning with fewer than 100
    // sweeps of the band. Takes the sweep mutex: call it without the
    // access-point mutex.
    void updateCollectingIndicator();

    // The texts of one network's row.
    static SSIDTableRow formatRow(const AccessPoint& ap, bool selected, bool compact);
    // Whether the network is in the graded set (the caller holds the
    // access-point mutex).
    static bool isSelected(const AccessPoint* ap);

    void toggleSort(uint8_t criterion);
    void toggleEditing();
    void close();
    void tableCellTouched(cocos2d::extension::TableView* table, cocos2d::extension::TableViewCell* cell) override;
    void alertViewClickedButton(AlertViewLayer* alert, int index) override;

    cocos2d::Label* titleLabel() const { return _titleLabel; }
    cocos2d::Label* gradingLabel() const { return _gradingLabel; }
    cocos2d::Sprite* outerWheel() const { return _outerWheel; }
    cocos2d::Sprite* innerWheel() const { return _innerWheel; }

protected:
    SSIDUtilizationTableLayer() = default;
    ~SSIDUtilizationTableLayer() override;

private:
    // The grading label and the wheels there are, which show together.
    std::vector<cocos2d::Node*> collectingIndicator() const;
    void buildRows() override;
    void layoutNetworkRow(SSIDTableViewCell* cell, const SSIDTableRow& row, float levelRoom) override;
    cocos2d::Color4B rowBackground() const override;
    void onTopButton() override { toggleEditing(); }
    void onClose() override { close(); }
    void onHeader(uint8_t criterion) override { toggleSort(criterion); }
    void showAlert(const std::string& title, const std::string& message, const std::string& button,
                   AlertViewDelegate* delegate);
    // Reload keeping the offset, under the access-point mutex, then the
    // collecting indicator.
    void refresh();

    uint8_t _pendingBssid[6] = {};
    bool _pendingAdd = false;
    AlertViewLayer* _confirmAlert = nullptr; // retained while up
    cocos2d::Label* _titleLabel = nullptr;
    cocos2d::Label* _gradingLabel = nullptr;
    cocos2d::Sprite* _outerWheel = nullptr;
    cocos2d::Sprite* _innerWheel = nullptr;
};
