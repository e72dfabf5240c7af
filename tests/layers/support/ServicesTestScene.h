#pragma once
// A scene that offers what the pane layers and menus ask of the main scene
// (SceneServices): its own scale popover, a count of the data reloads asked
// for, no accessory link, and an accessory delegate that a test supplies
// (normally a real one whose worker is stopped, so that its record shows
// the requests).
#include <string>
#include <vector>

#include "SceneServices.h"
#include "cocos2d/Scene.h"

class ServicesTestScene : public cocos2d::Scene, public SceneServices {
public:
    static ServicesTestScene* create();

    ScalingPopoverLayer* scalingPopover() const override { return popover; }
    void setNeedsDataReload() override { ++reloads; }
    AccessoryCommunication* accessoryLink() const override { return nullptr; }
    AccessoryCommunicationDelegate* accessoryDelegate() const override { return delegate; }
    bool isSSIDTableOpen() const override { return false; }
    void openSSIDTable() override {}
    void closeSSIDTable() override {}
    bool isSSIDUtilizationTableOpen() const override { return false; }
    void openSSIDUtilizationTable() override {}
    void closeSSIDUtilizationTable() override {}
    bool pickRow(std::vector<std::string>, const cocos2d::Vec2&, RowPicked) override { return false; }
    bool openSiteEvaluationForm() override { return false; }

    ScalingPopoverLayer* popover = nullptr;
    AccessoryCommunicationDelegate* delegate = nullptr;
    int reloads = 0;
};
