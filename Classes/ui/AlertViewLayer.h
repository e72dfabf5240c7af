#pragma once

#include <string>
#include <vector>

#include "cocos2d.h"

#include "AlertViewDelegate.h"

namespace cocos2d {
namespace ui {
class Button;
}
} // namespace cocos2d

// The application's modal dialog: a dimmed full-window layer with a lit panel
// holding a title, a message and buttons. It fades in over the running
// scene, swallows every touch while it is up, tells its delegate which
// button was pressed, then fades out and removes itself.
//
// Every text is given already localized. Main thread only.
class AlertViewLayer : public cocos2d::LayerColor {
public:
    // Tags of the children built by show().
    enum ChildTag { kContentTag = 10, kSpotlightTag = 11, kBackgroundTag = 12 };
    static constexpr int kCancelButtonTag = -1;

    // An empty cancel title gives no cancel button; the further buttons
    // report 0, 1, 2 in list order. Autoreleased; null when init fails.
    static AlertViewLayer* create(std::string title, std::string message, std::string cancelButtonTitle,
                                  std::vector<std::string> otherButtonTitles);

    bool init(std::string title, std::string message, std::string cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

    void setDelegate(AlertViewDelegate* delegate) { _delegate = delegate; }
    AlertViewDelegate* getDelegate() const { return _delegate; }

    // Builds the alert and adds it to the running scene; nothing when it has
    // a parent already or there is no running scene.
    void show();
    // Tells the delegate (at once), then fades out and removes the alert.
    // The owner that dismisses an alert itself passes -1.
    void dismissWithButton(int index);

    const std::string& getTitle() const { return _title; }
    const std::string& getMessage() const { return _message; }

protected:
    AlertViewLayer() = default;
    ~AlertViewLayer() override = default;

private:
    // The sizes of one size class, in points.
    struct Metrics {
        float width;
        float titleFont;
        float messageFont;
        float buttonFont;
        float gapAfterTitle;
        float gapBeforeButtons;
        float rowGap;
        float buttonHeight;
        float marginLeft;
        float marginTop;
        float marginRight;
        float marginBottom;
    };
    static Metrics metricsFor(int sizeClass, const cocos2d::Size& visibleSize);

    cocos2d::Label* makeLabel(const std::string& text, const std::string& font, float size, float width) const;
    cocos2d::ui::Button* makeButton(const std::string& title, const std::string& normal, const std::string& pressed,
                                    int tag, float fontSize);

    std::string _title;
    std::string _message;
    std::string _cancelButtonTitle;
    std::vector<std::string> _otherButtonTitles;
    AlertViewDelegate* _delegate = nullptr;
};
