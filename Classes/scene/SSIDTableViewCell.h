#pragma once

#include <string>
#include <vector>

#include "cocos2d.h"
#include "extensions/cocos-ext.h"

namespace cocos2d {
namespace ui {
class ImageView;
class LoadingBar;
} // namespace ui
} // namespace cocos2d

// One row of the access-point and channel-utilization tables: a lock icon,
// nine texts and a signal bar, column separators and a line under the row.
// The tables switch the elements on and off (opacity 255 or 0) and place
// them; the cell rebuilds its texts only when their font changes.
//
// Main thread only.
class SSIDTableViewCell : public cocos2d::extension::TableViewCell {
public:
    static constexpr float kDefaultFontSize = 10.0f;

    static SSIDTableViewCell* create();

    bool init() override;
    // Removes the ten row elements and makes them again in the cell's font.
    void createChildren();
    void setFontSize(float size);
    void setFontName(const std::string& fontFile);
    // Content size; separators take the new height, the bottom line the new
    // width, the background the new size.
    void setCellSize(const cocos2d::Size& size);
    // One separator line at the left edge of each column.
    void setColumnWidths(const std::vector<float>& widths);
    void setBackgroundColor(const cocos2d::Color4B& colour);
    // Every row element transparent.
    void hideAll();

    cocos2d::ui::ImageView* lockIcon() const { return _lockIcon; }
    cocos2d::Label* securityLabel() const { return _securityLabel; }
    cocos2d::Label* modeLabel() const { return _modeLabel; }
    cocos2d::Label* ssidLabel() const { return _ssidLabel; }
    cocos2d::ui::LoadingBar* rssiBar() const { return _rssiBar; }
    cocos2d::Label* rssiLabel() const { return _rssiLabel; }
    cocos2d::Label* bssidLabel() const { return _bssidLabel; }
    cocos2d::Label* channelLabel() const { return _channelLabel; }
    cocos2d::Label* frequencyLabel() const { return _frequencyLabel; }
    cocos2d::Label* countLabel() const { return _countLabel; }
    cocos2d::LayerColor* background() const { return _background; }
    const std::vector<cocos2d::ui::ImageView*>& columnSeparators() const { return _columnSeparators; }
    float fontSize() const { return _fontSize; }

    // One framebuffer pixel in points (visible height over frame height).
    static float pixelInPoints();

protected:
    SSIDTableViewCell() = default;
    ~SSIDTableViewCell() override;

private:
    void releaseChildren();
    std::vector<cocos2d::Node*> rowNodes() const;

    std::vector<cocos2d::ui::ImageView*> _columnSeparators;
    cocos2d::ui::ImageView* _bottomLine = nullptr;
    float _fontSize = kDefaultFontSize;
    std::string _fontFile;
    cocos2d::ui::ImageView* _lockIcon = nullptr;
    cocos2d::Label* _securityLabel = nullptr;
    cocos2d::Label* _modeLabel = nullptr;
    cocos2d::Label* _ssidLabel = nullptr;
    cocos2d::ui::LoadingBar* _rssiBar = nullptr;
    cocos2d::Label* _rssiLabel = nullptr;
    cocos2d::Label* _bssidLabel = nullptr;
    cocos2d::Label* _channelLabel = nullptr;
    cocos2d::Label* _frequencyLabel = nullptr;
    cocos2d::Label* _countLabel = nullptr;
    cocos2d::LayerColor* _background = nullptr;
};
