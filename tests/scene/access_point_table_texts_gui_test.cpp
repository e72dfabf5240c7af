// Both access-point tables in English and in Japanese, in the start window
// and in the smallest one the program allows: every header title and every
// text of a row lies inside its column, nothing in a column overlaps
// anything else there, and a network name of sixteen characters is drawn
// at the rows' full size. Each case runs in a process of its own (ctest's
// way), since the text table is loaded once per process in the language of
// its locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AccessPoint.h"
#include "AccessPointTableLayer.h"
#include "AppState.h"
#include "MainScene.h"
#include "SSIDTableLayer.h"
#include "SSIDTableViewCell.h"
#include "SSIDUtilizationTableLayer.h"
#include "TextFitFixture.h"
#include "ui/CocosGUI.h"

using namespace cocos2d;

namespace {

// Drawn text may pass its column by rounding only.
constexpr float kTolerance = 0.5f;
// A name as long as most: drawn at the rows' full size.
const char* const kSixteenCharacters = "Harbor-Office-5G";

// The networks of a busy scan: every security, the longest mode list,
// names from none to the longest an SSID can have, wide channels, the
// weakest level and a large count.
std::vector<std::unique_ptr<AccessPoint>> networks()
{
    const struct {
        const char* ssid;
        int band;
        int channel;
        int width;
        uint8_t secondary;
        int32_t security;
        uint8_t modes;
        float rssi;
        uint32_t seen;
    } rows[] = {
        {kSixteenCharacters, 1, 100, 40, 1, AccessPoint::SecurityWpa2,
         AccessPoint::PhyA | AccessPoint::PhyN | AccessPoint::PhyAC | AccessPoint::PhyAX, -100.0f, 99999},
        {"Printer-Direct", 0, 11, 40, 2, AccessPoint::SecurityWps,
         AccessPoint::PhyB | AccessPoint::PhyG | AccessPoint::PhyN | AccessPoint::PhyAX, -45.0f, 3},
        {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 0, 6, 20, 0, AccessPoint::SecurityOpen, AccessPoint::PhyB, -67.0f, 12},
        {"", 1, 165, 20, 0, AccessPoint::SecurityWep, AccessPoint::PhyA, -81.0f, 1000},
        {"Atelier", 0, 13, 20, 0, AccessPoint::SecurityWpa, AccessPoint::PhyG, -90.0f, 5},
        {"Lab-Legacy", 1, 36, 80, 0, AccessPoint::SecurityUnknown, AccessPoint::PhyAC, -30.0f, 7},
    };
    std::vector<std::unique_ptr<AccessPoint>> list;
    uint8_t id = 0;
    for (const auto& r : rows) {
        auto ap = std::make_unique<AccessPoint>();
        ap->band = r.band;
        ap->primaryChannel = static_cast<uint16_t>(r.channel);
        ap->width = r.width;
        ap->secondaryPosition = r.secondary;
        ap->security = r.security;
        ap->cipher = AccessPoint::CipherCcmp;
        ap->phyModes = r.modes;
        ap->ssidLength = static_cast<uint8_t>(std::strlen(r.ssid));
        std::memcpy(ap->ssid, r.ssid, ap->ssidLength);
        ap->bssid[0] = 0xfc;
        ap->bssid[5] = ++id;
        ap->rssi = r.rssi;
        ap->seenCount = r.seen;
        list.push_back(std::move(ap));
    }
    return list;
}

// What a cell shows from left to right along x, in the cell's space.
struct Extent {
    std::string what;
    float left;
    float right;
};

Extent textExtent(const std::string& what, const Label* label)
{
    const float left = label->getPositionX() - label->getAnchorPoint().x * label->getContentSize().width *
                                                   label->getScaleX();
    return {what + " \"" + label->getString() + "\"", left, left + fwtest::drawnWidth(label)};
}

Extent nodeExtent(const std::string& what, const Node* node)
{
    const Rect box = node->getBoundingBox();
    return {what, box.getMinX(), box.getMaxX()};
}

class AccessPointTableTextsTest : public scenetest::TextFitFixture {
protected:
    AccessPointTableTextsTest() : TextFitFixture("SSID_TABLE_HEADER_SECURITY") {}

    void SetUp() override
    {
        TextFitFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AppState* state = AppState::getInstance();
        state->hardwareInfo.support_2p4GHz = state->hardwareInfo.support_5GHz = true;
        {
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints = networks();
        }
        scene = MainScene::create();
        director->runWithScene(scene);
        renderFrame(0.0f);
        renderFrame();
    }

    void TearDown() override
    {
        {
            AppState* state = AppState::getInstance();
            std::lock_guard<std::mutex> lock(state->accessPointMutex);
            state->accessPoints.clear();
        }
        WindowFixture::TearDown();
    }

    // The texts of the open table that do not fit, one line each.
    std::vector<std::string> misfits(const AccessPointTableLayer* table, const std::string& which)
    {
        std::vector<std::string> out;
        const std::vector<float>& widths = table->columnWidths();
        std::vector<float> lefts(1, 0.0f);
        for (float width : widths)
            lefts.push_back(lefts.back() + width);
        // The column that holds [left, right], or -1.
        auto columnOf = [&](float left, float right) {
            for (std::size_t k = 0; k < widths.size(); ++k)
                if (left >= lefts[k] - kTolerance && right <= lefts[k + 1] + kTolerance)
                    return static_cast<int>(k);
            return -1;
        };
        auto report = [&](const std::string& what) { out.push_back(which + ": " + what); };

        // Headers: each title inside its column, measured from the first
        // column's left edge (the top button's).
        const float origin = table->topButton()->getBoundingBox().getMinX();
        const std::vector<ui::Button*>& headers = table->headerButtons();
        for (std::size_t k = 0; k < headers.size() && k < widths.size(); ++k) {
            Label* title = headers[k]->getTitleRenderer();
            const float width = fwtest::drawnWidth(title);
            const float centre = headers[k]->getPositionX() - origin;
            if (columnOf(centre - width / 2, centre + width / 2) != static_cast<int>(k)) {
                std::ostringstream what;
                what << "header \"" << title->getString() << "\" is " << width << " wide in a column of "
                     << widths[k];
                report(what.str());
            }
        }

        // Rows: every shown element inside one column, none over another.
        for (Node* child : table->tableView()->getContainer()->getChildren()) {
            auto* cell = dynamic_cast<SSIDTableViewCell*>(child);
            if (!cell || cell->getIdx() < 0 || static_cast<std::size_t>(cell->getIdx()) >= table->rows().size())
                continue;
            if (table->rows()[static_cast<std::size_t>(cell->getIdx())].kind != SSIDTableRow::Kind::Network)
                continue;
            std::vector<Extent> shown;
            if (cell->lockIcon()->getOpacity() > 0)
                shown.push_back(nodeExtent("lock", cell->lockIcon()));
            if (cell->rssiBar()->getOpacity() > 0)
                shown.push_back(nodeExtent("signal bar", cell->rssiBar()));
            const struct {
                const char* what;
                Label* label;
            } labels[] = {{"security", cell->securityLabel()}, {"modes", cell->modeLabel()},
                          {"SSID", cell->ssidLabel()},         {"level", cell->rssiLabel()},
                          {"BSSID", cell->bssidLabel()},       {"channel", cell->channelLabel()},
                          {"frequency", cell->frequencyLabel()}, {"count", cell->countLabel()}};
            for (const auto& l : labels)
                if (l.label->getOpacity() > 0 && !l.label->getString().empty())
                    shown.push_back(textExtent(l.what, l.label));
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const Extent& e = shown[i];
                const int k = columnOf(e.left, e.right);
                if (k < 0) {
                    std::ostringstream what;
                    what << e.what << " spans x " << e.left << " to " << e.right << ", across the columns";
                    report(what.str());
                    continue;
                }
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const Extent& o = shown[j];
                    if (columnOf(o.left, o.right) == k && o.left < e.right - kTolerance &&
                        e.left < o.right - kTolerance) {
                        std::ostringstream what;
                        what << e.what << " (" << e.left << " to " << e.right << ") overlaps " << o.what << " ("
                             << o.left << " to " << o.right << ")";
                        report(what.str());
                    }
                }
            }
            Label* ssid = cell->ssidLabel();
            if (ssid->getString() == kSixteenCharacters && ssid->getTextLayout().getScale() < 1.0f) {
                std::ostringstream what;
                what << "\"" << kSixteenCharacters << "\" is shrunk to " << ssid->getTextLayout().getScale()
                     << " of the rows' size";
                report(what.str());
            }
        }
        return out;
    }

    MainScene* scene = nullptr;
};

TEST_P(AccessPointTableTextsTest, EveryTextLiesInsideItsColumn)
{
    std::set<std::string> found;
    auto check = [&](AccessPointTableLayer* table, const std::string& which) {
        ASSERT_NE(table, nullptr) << which;
        renderFrame();
        frame.saveIfRequested(frameName(which));
        for (const std::string& misfit : misfits(table, which))
            found.insert(misfit);
    };
    scene->openSSIDTable();
    check(scene->ssidTable(), "access_points");
    scene->openSSIDUtilizationTable();
    check(scene->utilizationTable(), "utilization");
    EXPECT_TRUE(scenetest::allFit(found));
}

const fwtest::Language kEnglish{"en_US.UTF-8", "SEC."};
const fwtest::Language kJapanese{"ja_JP.UTF-8", "\xe6\x9a\x97\xe5\x8f\xb7"};

INSTANTIATE_TEST_SUITE_P(LanguagesAndWindows, AccessPointTableTextsTest,
                         ::testing::ValuesIn(scenetest::textCases(kEnglish, kJapanese)), scenetest::textCaseName);

} // namespace
