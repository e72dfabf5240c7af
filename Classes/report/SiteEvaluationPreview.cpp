/*
 * A modal layer that shows an on-screen approximation of the report page with Save, Email and
 * Cancel buttons. setReport stores a copy and marks the layer dirty; the next update() rebuilds
 * the whole UI through buildUi. buildUi releases the old nodes, places the panel, buttons and
 * scroll view from the layout mode's Metrics, and calls drawPreview to lay the page out at the
 * ratio of the page width to the PDF width. Save and Email write the PDF with
 * SiteEvaluationPdfWriter to the report's filePath. Cancel, and a Save or Email that succeeds, end
 * in close(), which hands the layer back to the host.
 */
#include "SiteEvaluationPreview.h"

#include <algorithm>

#include "AlertViewLayer.h"
#include "AppConstants.h"
#include "AppState.h"
#include "DataFolders.h"
#include "Localization.h"
#include "MenuLayer.h"
#include "SiteEvaluationHost.h"
#include "SiteEvaluationPaths.h"
#include "SiteEvaluationPdfWriter.h"
#include "SiteEvaluationText.h"
#include "ValueFormat.h"

using namespace cocos2d;

namespace {

constexpr float kPageWidth = SiteEvaluationPdfWriter::kPageWidth;
constexpr float kPageHeight = SiteEvaluationPdfWriter::kPageHeight;
const Color3B kBlack(0, 0, 0);

// A black text of the page's regular font, `size` points.
Label* pageLabel(const std::string& text, float size)
{
    // A null label (for example when the font cannot be loaded) is returned as is; every caller
    // skips the item.
    Label* label = Label::createWithTTF(text, AppConstants::kRegularFontPath, size);
    if (label)
        label->setTextColor(Color4B::BLACK);
    return label;
}

ui::RichText* richLine(const std::string& text, const Color3B& colour, float size, uint32_t flags,
                       const std::string& font)
{
    ui::RichText* rich = ui::RichText::create();
    if (!rich)
        return nullptr;
    rich->pushBackElement(ui::RichElementText::create(0, colour, 255, text, font, size, flags));
    rich->formatText();
    return rich;
}

float bottomOf(Node* node)
{
    // The bottom is in the parent's coordinates and is used to stack the next item below it.
    return node->getBoundingBox().getMinY();
}

} // namespace

SiteEvaluationPreview::Metrics SiteEvaluationPreview::metricsFor(int layoutMode)
{
    switch (layoutMode) {
    case 0:
        return {16, 5, 10, {10, 10, 10, 10}, Vec2(30, 20)};
    case 1:
        return {14, 10, 20, {15, 10, 15, 10}, Vec2(30, 20)};
    case 2:
        return {18, 8, 20, {20, 20, 20, 20}, Vec2(40, 30)};
    default:
        // An unknown layout mode takes the largest margins, the same as mode 2.
        return {16, 15, 20, {20, 20, 20, 20}, Vec2(40, 30)};
    }
}

Size SiteEvaluationPreview::pageSize(float scrollWidth, int layoutMode)
{
    const float width = scrollWidth - 2 * metricsFor(layoutMode).pageMargin.x;
    // The height keeps the Letter ratio of 11 to 8.5: a scroll width of 660 with a page margin x
    // of 30 gives 600 × about 776.5.
    return Size(width, width * 11.0f / 8.5f);
}

SiteEvaluationPreview* SiteEvaluationPreview::create()
{
    // nothrow new returns null when allocation fails. When init fails, the object is deleted
    // before any autorelease, and create returns null.
    auto* preview = new (std::nothrow) SiteEvaluationPreview();
    if (preview && preview->init()) {
        preview->autorelease();
        return preview;
    }
    delete preview;
    return nullptr;
}

SiteEvaluationPreview::~SiteEvaluationPreview()
{
    // releaseUi detaches and releases each child that is still held.
    releaseUi();
}

bool SiteEvaluationPreview::init()
{
    if (!Layer::init())
        return false;
    setCascadeOpacityEnabled(true);
    // The first update builds the UI even before setReport is called.
    _needsRedraw = true;
    setModal(true);
    scheduleUpdate();
    auto* listener = EventListenerTouchOneByOne::create();
    // Every touch is claimed and swallowed, so nothing under the modal preview reacts.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void SiteEvaluationPreview::update(float delta)
{
    Layer::update(delta);
    // The rebuild waits for the next frame, so several setReport calls within one frame lead to a
    // single build.
    if (_needsRedraw) {
        buildUi();
        _needsRedraw = false;
    }
}

void SiteEvaluationPreview::setReport(const SiteEvaluationReport& report)
{
    _report = report;
    _needsRedraw = true;
}

void SiteEvaluationPreview::releaseUi()
{
    Node* nodes[] = {_backdrop, _panel, _saveButton, _emailButton, _cancelButton,
                     _scrollView, _scrollBackdrop, _scrollBorder, _page};
    // Each node was retained when it was made, so removal plus release lets it go. The null
    // pointers that follow make a second call do nothing.
    for (Node* node : nodes)
        if (node) {
            node->removeFromParentAndCleanup(true);
            node->release();
        }
    _backdrop = nullptr;
    _panel = nullptr;
    _saveButton = _emailButton = _cancelButton = nullptr;
    _scrollView = nullptr;
    _scrollBackdrop = nullptr;
    _scrollBorder = nullptr;
    _page = nullptr;
}

ui::Button* SiteEvaluationPreview::makeButton(const std::string& key, float fontSize,
                                               void (SiteEvaluationPreview::*action)())
{
    ui::Button* button = MenuLayer::createButton(localizedString(key), fontSize);
    if (!button)
        return nullptr;
    // The extra retain is given back in releaseUi, even when the button was never added to the
    // layer.
    button->retain();
    button->addTouchEventListener([this, action](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::ENDED)
            (this->*action)();
    });
    return button;
}

void SiteEvaluationPreview::buildUi()
{
    // Each rebuild starts from empty, so a new visible size or size class gets fresh geometry.
    releaseUi();
    Director* director = Director::getInstance();
    const Vec2 o = director->getVisibleOrigin();
    const Size v = director->getVisibleSize();
    setContentSize(Size(v.width + o.x, v.height + o.y));
    // sizeClass is atomic and is read once, so the metrics and pageSize agree on the same mode.
    const int layoutMode = AppState::getInstance()->sizeClass.load();
    const Metrics m = metricsFor(layoutMode);
    const float innerLeft = m.innerMargin[0], innerTop = m.innerMargin[1], innerRight = m.innerMargin[2],
                innerBottom = m.innerMargin[3];

    // A dark backdrop at alpha 217 of 255 that covers the whole visible area plus its origin.
    _backdrop = LayerColor::create(Color4B(25, 25, 25, 217), v.width + o.x, v.height + o.y);
    _backdrop->setCascadeOpacityEnabled(true);
    _backdrop->retain();
    addChild(_backdrop);

    const Size panelSize(v.width - 2 * m.outerMargin, v.height - 2 * m.outerMargin);
    const Vec2 panelOrigin(o.x + m.outerMargin, o.y + m.outerMargin);
    _panel = ui::ImageView::create("MenuBackground.png");
    // The panel image is optional; the layout goes on without it.
    if (_panel) {
        _panel->setScale9Enabled(true);
        _panel->setTouchEnabled(false);
        _panel->setCascadeOpacityEnabled(true);
        _panel->ignoreContentAdaptWithSize(false);
        _panel->setAnchorPoint(Vec2::ZERO);
        _panel->setContentSize(panelSize);
        _panel->setPosition(panelOrigin);
        _panel->retain();
        addChild(_panel);
    }
    const float panelTop = panelOrigin.y + panelSize.height;
    const float panelRight = panelOrigin.x + panelSize.width;

    _saveButton = makeButton("SITE_EVALUATION_SAVE_BUTTON", m.buttonFontSize, &SiteEvaluationPreview::save);
    _emailButton = makeButton("SITE_EVALUATION_EMAIL_BUTTON", m.buttonFontSize, &SiteEvaluationPreview::email);
    _cancelButton = makeButton("SITE_EVALUATION_CANCEL_BUTTON", m.buttonFontSize, &SiteEvaluationPreview::cancel);
    // If any button is missing, the build stops with only the backdrop and panel shown; any
    // buttons that were made are still released by releaseUi.
    if (!_saveButton || !_emailButton || !_cancelButton)
        return;
    for (ui::Button* button : {_saveButton, _emailButton, _cancelButton})
        MenuLayer::setButtonFontSize(button, m.buttonFontSize, true);
    _saveButton->setAnchorPoint(Vec2(1, 1));
    _saveButton->setPosition(Vec2(panelRight - innerRight, panelTop - innerTop));
    _emailButton->setAnchorPoint(Vec2(1, 1));
    // Email sits 5 points left of Save, and both hang from the same top edge.
    _emailButton->setPosition(Vec2(_saveButton->getBoundingBox().getMinX() - 5, panelTop - innerTop));
    MenuLayer::disableButton(_emailButton);
    _cancelButton->setAnchorPoint(Vec2(0, 1));
    _cancelButton->setPosition(Vec2(panelOrigin.x + innerLeft, panelTop - innerTop));
    addChild(_saveButton);
    addChild(_emailButton);
    addChild(_cancelButton);

    const float saveBottom = _saveButton->getBoundingBox().getMinY();
    // The scroll view's height is the panel's minus the inner margins, one button height and the
    // gap; it is placed the gap below Save's lower edge.
    const Size scrollSize(panelSize.width - innerLeft - innerRight,
                          panelSize.height - (innerBottom + innerTop + _saveButton->getContentSize().height + m.gap));
    _scrollView = ui::ScrollView::create();
    _scrollView->setClippingEnabled(true);
    _scrollView->setClippingType(ui::Layout::ClippingType::SCISSOR);
    _scrollView->setAnchorPoint(Vec2::ZERO);
    _scrollView->setContentSize(scrollSize);
    const Vec2 scrollOrigin(panelOrigin.x + innerLeft, saveBottom - m.gap - scrollSize.height);
    _scrollView->setPosition(scrollOrigin);
    _scrollView->setBounceEnabled(true);
    _scrollView->setDirection(ui::ScrollView::Direction::VERTICAL);
    _scrollView->setScrollBarEnabled(true);
    _scrollView->setScrollBarWidth(4);
    _scrollView->setScrollBarPositionFromCorner(Vec2(2, 8));
    _scrollView->setScrollBarColor(Color3B::WHITE);
    _scrollView->retain();
    // Z-orders: the grey backdrop is 1, the scroll view 2 and the border 3, so the border is drawn
    // over the page's edges.
    addChild(_scrollView, 2);

    const Size pageSz = pageSize(scrollSize.width, layoutMode);
    _page = LayerColor::create(Color4B::WHITE, pageSz.width, pageSz.height);
    _page->setPosition(m.pageMargin);
    _page->retain();
    // The inner container adds the page margin on every side, so grey shows around the white page.
    _scrollView->setInnerContainerSize(
        Size(pageSz.width + 2 * m.pageMargin.x, pageSz.height + 2 * m.pageMargin.y));
    _scrollView->addChild(_page);
    // The scale maps PDF points to screen units: a 600-wide page gives about 0.98.
    drawPreview(_page, pageSz.width / kPageWidth);

    _scrollBackdrop = LayerColor::create(Color4B(166, 166, 166, 255), scrollSize.width, scrollSize.height);
    _scrollBackdrop->setPosition(scrollOrigin);
    _scrollBackdrop->retain();
    addChild(_scrollBackdrop, 1);

    _scrollBorder = DrawNode::create();
    _scrollBorder->drawRect(scrollOrigin, scrollOrigin + Vec2(scrollSize.width, scrollSize.height),
                            Color4F(0.65f, 0.65f, 0.65f, 1.0f));
    _scrollBorder->retain();
    addChild(_scrollBorder, 3);
}

void SiteEvaluationPreview::drawPreview(Node* parent, double scale)
{
    if (!parent || !(scale > 0))
        return;
    // The parent is held for the whole build and released at each exit.
    parent->retain();
    const float s = static_cast<float>(scale);
    const float centreX = kPageWidth / 2 * s;

    DrawNode* frame = DrawNode::create();
    frame->drawRect(Vec2(36 * s, 36 * s), Vec2(kPageWidth * s - 36 * s, kPageHeight * s - 36 * s),
                    Color4F(0, 0, 0, 1));
    parent->addChild(frame);

    // Without the page's font no text can be made: the page stays empty.
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(files->fullPathForFilename(AppConstants::kRegularFontPath))) {
        parent->release();
        return;
    }

    // This follows the PDF writer's vertical walk in points times s, so the preview roughly
    // matches the saved page.
    float y = kPageHeight * s - 61.2f * s;
    Rect logoBox(72 * s, y, 0, 0);
    if (Sprite* logo = Sprite::create(kReportLogo)) {
        logo->setAnchorPoint(Vec2(0, 1));
        logo->setPosition(Vec2(72 * s, y));
        // Content size is in pixels divided by the content scale factor. Multiplying by that
        // factor and by s shows the logo at its pixel size in page points, as the PDF does.
        logo->setScale(Director::getInstance()->getContentScaleFactor() * s);
        parent->addChild(logo);
        logoBox = logo->getBoundingBox();
    }
    if (ui::RichText* title = richLine(localizedString("SITE_EVALUATION_TITLE"), kBlack, 24 * s,
                                       ui::RichElementText::BOLD_FLAG | ui::RichElementText::UNDERLINE_FLAG,
                                       AppConstants::kRegularFontPath)) {
        title->setAnchorPoint(Vec2(0.5f, 0.5f));
        title->setPosition(Vec2(centreX, logoBox.getMidY()));
        parent->addChild(title);
        // The next section starts at the lower of the title's bottom minus 6 and the logo's
        // bottom.
        y = std::min(bottomOf(title) - 6 * s, logoBox.getMinY());
    }

    const ReportGrade grade = reportGrade(_report);
    if (ui::RichText* letter =
            richLine(grade.letter, Color3B(grade.screenColour[0], grade.screenColour[1], grade.screenColour[2]),
                     75 * s, 0, AppConstants::kRegularFontPath)) {
        letter->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The letter's centre sits 37.5 below y, half its 75-point size.
        letter->setPosition(Vec2(centreX, y - 37.5f * s));
        parent->addChild(letter);
    }
    y -= 93 * s;

    if (Label* ssid = pageLabel(reportSsidLine(_report), 13 * s)) {
        ssid->setAlignment(TextHAlignment::CENTER);
        ssid->setMaxLineWidth(468 * s);
        ssid->setAnchorPoint(Vec2(0.5f, 1));
        ssid->setPosition(Vec2(centreX, y));
        parent->addChild(ssid);
        // The label wraps itself at 468 scaled points, and y follows its real bottom.
        y = bottomOf(ssid) - 18 * s;
    }

    for (const ReportRow& row : reportRows(_report)) {
        // Each column's label and value form one label at x 72 or 311, matching the PDF's columns;
        // rows step a fixed 17 points.
        const std::pair<std::string, float> columns[] = {{row.leftLabel + row.leftValue, 72 * s},
                                                         {row.rightLabel + row.rightValue, (kPageWidth + 10) / 2 * s}};
        for (const auto& column : columns)
            if (Label* label = pageLabel(column.first, 12 * s)) {
                label->setAnchorPoint(Vec2(0, 1));
                label->setPosition(Vec2(column.second, y));
                parent->addChild(label);
            }
        y -= 17 * s;
    }

    if (_report.demoData) {
        y -= 2 * s;
        if (Label* footnote = pageLabel(localizedString("SITE_EVALUATION_FOOTNOTE"), 10 * s)) {
            footnote->setMaxLineWidth(468 * s);
            footnote->setAnchorPoint(Vec2(0, 1));
            footnote->setPosition(Vec2(72 * s, y));
            parent->addChild(footnote);
            // A footnote of several lines pushes what follows down.
            y = std::min(y - 12 * s, bottomOf(footnote));
        }
    }

    y -= 17 * s;
    if (Label* caption = pageLabel(localizedString("SITE_EVALUATION_SCREENSHOT"), 12 * s)) {
        caption->setAnchorPoint(Vec2(0, 1));
        caption->setPosition(Vec2(72 * s, y));
        parent->addChild(caption);
    }
    y -= 20 * s;

    // The file is new for every report: read it again, not from the cache.
    const std::string screenshotPath = reportScreenshotPath();
    Director::getInstance()->getTextureCache()->removeTextureForKey(screenshotPath);
    if (Sprite* screenshot = files->isFileExist(screenshotPath) ? Sprite::create(screenshotPath) : nullptr) {
        const Size c = screenshot->getContentSize();
        // Dividing y by s converts back to page points, the units screenshotScale works in.
        const float k = SiteEvaluationPdfWriter::screenshotScale(c.width, c.height, y / s);
        screenshot->setAnchorPoint(Vec2(0.5f, 1));
        screenshot->setPosition(Vec2(centreX, y));
        screenshot->setScale(k * s);
        parent->addChild(screenshot);
    }

    const auto footer = reportFooterLines(_report);
    // Each label's bottom edge goes at these heights times s plus 2. At most three lines are
    // shown, as in the PDF.
    const float baselines[] = {67, 53, 39};
    for (std::size_t i = 0; i < footer.size() && i < 3; ++i)
        if (Label* line = pageLabel(footer[i], 11 * s)) {
            line->setAnchorPoint(Vec2::ZERO);
            line->setPosition(Vec2(72 * s, baselines[i] * s + 2));
            parent->addChild(line);
        }
    parent->release();
}

bool SiteEvaluationPreview::writePdf(std::string path)
{
    std::string error;
    // Never into a data folder that another program holds.
    const bool written = !dataFolderPathToWrite(&error).empty() &&
                         SiteEvaluationPdfWriter::write(_report, path, SiteEvaluationPdfWriter::defaultAssets(), &error);
    if (!written)
        CCLOG("site evaluation report not written to \"%s\": %s", path.c_str(), error.c_str());
    return written;
}

void SiteEvaluationPreview::showAlert(const std::string& titleKey, const std::string& message)
{
    if (AlertViewLayer* alert =
            AlertViewLayer::create(localizedString(titleKey), message, "", {localizedString("ALERTVIEW_OK")}))
        alert->show();
}

void SiteEvaluationPreview::close()
{
    // The host lets the preview go through the autorelease pool, after the
    // touch that got here has been handled.
    retain();
    // Removal can drop the last reference; the retain above keeps this object alive until the
    // autorelease.
    removeFromParentAndCleanup(true);
    if (SiteEvaluationHost* host = SiteEvaluationHost::running())
        host->removeSiteEvaluationPreview(this);
    autorelease();
}

void SiteEvaluationPreview::save()
{
    // Every button press counts as a settings change in the usage counters.
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    // On failure the preview stays open, so the user can try again or cancel.
    if (!writePdf(_report.filePath)) {
        showAlert("SITE_EVALUATION_FAIL_ALERT_TITLE", localizedString("SITE_EVALUATION_FAIL_ALERT_MSG"));
        return;
    }
    showAlert("SITE_EVALUATION_SUCCESS_ALERT_TITLE",
              formatString(localizedString("SITE_EVALUATION_SUCCESS_ALERT_MSG").c_str(),
                           printableText(_report.displayFileName).c_str()));
    close();
}

void SiteEvaluationPreview::email()
{
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    if (!writePdf(_report.filePath)) {
        showAlert("SITE_EVALUATION_FAIL_ALERT_TITLE", localizedString("SITE_EVALUATION_FAIL_ALERT_MSG"));
        return;
    }
    // The file just written is read back, and its bytes are attached. An unreadable file gives
    // null Data and the email failure alert.
    const Data pdf = FileUtils::getInstance()->getDataFromFile(_report.filePath);
    Application* app = Application::getInstance();
    if (app && !pdf.isNull() &&
        app->composeEmail("", AppConstants::kProductShortName, "", pdf.getBytes(), pdf.getSize(),
                          _report.displayFileName, "application/pdf")) {
        close();
        return;
    }
    // The preview stays open; the PDF already saved under filePath stays in place.
    showAlert("EMAIL_FAIL_ALERT_TITLE", localizedString("EMAIL_FAIL_ALERT_MSG"));
}

void SiteEvaluationPreview::cancel()
{
    AppState::getInstance()->usageCounters.increment(UsageCounters::SettingsChange);
    // Cancel writes nothing; the host removes the screenshot when the preview is released.
    close();
}
