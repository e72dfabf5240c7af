#pragma once

#include <string>

#include "cocos2d.h"
#include "ui/CocosGUI.h"

#include "SiteEvaluationReport.h"

// The report page on screen before it is saved: a dimmed backdrop over the
// window, a panel with Save, Email (always disabled on the desktop) and
// Cancel, and a scrolling white page that repeats the PDF's layout with
// nodes. It swallows every touch and is modal (keys and the wheel's pinch
// stop at it), so nothing below it reacts while it is shown.
//
// The main scene creates it, gives it a copy of the report (setReport), adds
// it at z-order 98 and retains it. Save and Email write the PDF; Save, a
// successful Email and Cancel remove the preview from the scene and tell the
// scene (SiteEvaluationHost), which lets it go and deletes the screenshot.
//
// The interface is built in the first update after init, setReport or
// setNeedsRedraw (the scene calls it when the window size changes). Main
// thread only.
class SiteEvaluationPreview : public cocos2d::Layer {
public:
    // Layout values of a screen layout class, in points.
    struct Metrics {
        float buttonFontSize;
        float gap;           // between the buttons and the page area
        float outerMargin;   // around the panel
        float innerMargin[4]; // left, top, right, bottom inside the panel
        cocos2d::Vec2 pageMargin;
    };
    static Metrics metricsFor(int layoutMode);
    // The page's size inside a scroll view `scrollWidth` wide: Letter
    // proportions, the page margins left free on both sides.
    static cocos2d::Size pageSize(float scrollWidth, int layoutMode);

    static SiteEvaluationPreview* create();

    bool init() override;
    void update(float delta) override;

    void setReport(const SiteEvaluationReport& report);
    const SiteEvaluationReport& report() const { return _report; }
    void setNeedsRedraw() { _needsRedraw = true; }
    bool needsRedraw() const { return _needsRedraw; }

    // Rebuilds the backdrop, panel, buttons and page for the current window.
    void buildUi();
    // Adds the page's nodes to `parent`, every PDF measure times `scale`.
    void drawPreview(cocos2d::Node* parent, double scale);

    // The buttons' actions.
    void save();
    void email();
    void cancel();
    // Writes the report's PDF to `path` (the report's filePath).
    bool writePdf(std::string path);

    cocos2d::LayerColor* backdrop() const { return _backdrop; }
    cocos2d::ui::ImageView* panel() const { return _panel; }
    cocos2d::ui::Button* saveButton() const { return _saveButton; }
    cocos2d::ui::Button* emailButton() const { return _emailButton; }
    cocos2d::ui::Button* cancelButton() const { return _cancelButton; }
    cocos2d::ui::ScrollView* scrollView() const { return _scrollView; }
    cocos2d::LayerColor* page() const { return _page; }

protected:
    SiteEvaluationPreview() = default;
    ~SiteEvaluationPreview() override;

private:
    void releaseUi();
    // Removes the preview from its parent and tells the running host.
    void close();
    void showAlert(const std::string& titleKey, const std::string& message);
    cocos2d::ui::Button* makeButton(const std::string& key, float fontSize, void (SiteEvaluationPreview::*action)());

    SiteEvaluationReport _report;
    bool _needsRedraw = false;
    cocos2d::LayerColor* _backdrop = nullptr;
    cocos2d::ui::ImageView* _panel = nullptr;
    cocos2d::ui::Button* _saveButton = nullptr;
    cocos2d::ui::Button* _emailButton = nullptr;
    cocos2d::ui::Button* _cancelButton = nullptr;
    cocos2d::ui::ScrollView* _scrollView = nullptr;
    cocos2d::LayerColor* _scrollBackdrop = nullptr;
    cocos2d::DrawNode* _scrollBorder = nullptr;
    cocos2d::LayerColor* _page = nullptr;
};
