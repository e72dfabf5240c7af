// The rules that turn the chosen access point and the moment of the report
// into the record, its file name and the texts of the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "AccessPoint.h"
#include "AccountInfo.h"
#include "FileStamp.h"
#include "ReportAccessPoint.h"
#include "SiteEvaluationFileName.h"
#include "SiteEvaluationFill.h"
#include "SiteEvaluationPdfWriter.h"
#include "SiteEvaluationText.h"
#include "Utf8Text.h"

namespace {

// Builds a listed network with BSSID 02:00:00:00:00:<id>, SSID "net" plus the id, and fixed
// readings: RSSI -60, channel level -80, grade 85 (graded) and rate 866700. With the fixture's
// noise floor of -95, these give the expected SNR of 35 (-60 - -95) and SINR of 20 (-60 - -80).
std::unique_ptr<AccessPoint> network(uint8_t id, int band, uint16_t channel, int width, int secondary = 0)
{
    auto ap = std::make_unique<AccessPoint>();
    ap->bssid[0] = 0x02;
    ap->bssid[5] = id;
    ap->band = band;
    ap->primaryChannel = channel;
    ap->width = width;
    ap->secondaryPosition = secondary;
    const std::string ssid = "net" + std::to_string(id);
    ap->ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap->ssid, ssid.data(), ssid.size());
    ap->rssi = -60.0f;
    ap->channelLevel = -80.0f;
    ap->grade = 85.0f;
    ap->graded = true;
    ap->maxRate = 866700;
    return ap;
}

// The stored choice uses the same BSSID pattern as network(), so choiceOf(n) and network(n) name
// the same access point. Its own SSID lets a test tell a listed SSID from the stored one.
ReportAccessPoint choiceOf(uint8_t id, const std::string& storedSsid)
{
    ReportAccessPoint choice;
    choice.bssid[0] = 0x02;
    choice.bssid[5] = id;
    choice.ssidLength = static_cast<uint8_t>(storedSsid.size());
    std::memcpy(choice.ssid, storedSsid.data(), storedSsid.size());
    return choice;
}

// The list and the account are members because the sources hold only their addresses. Each fill()
// call reads whatever the test has pushed into the list by then.
class FillTest : public ::testing::Test {
protected:
    SiteEvaluationReport fill(uint8_t chosen, int displayedBand = 0)
    {
        // The sources point at this local, so they are used only inside this call.
        const ReportAccessPoint choice = choiceOf(chosen, "stored");
        SiteEvaluationSources sources;
        sources.accessPoints = &list;
        sources.choice = &choice;
        sources.account = &account;
        sources.displayedBand = displayedBand;
        sources.noiseFloor = -95.0f;
        SiteEvaluationReport report;
        // A path set beforehand must come back unchanged, since filling does not touch filePath.
        report.filePath = "kept";
        fillSiteEvaluationReport(report, sources);
        return report;
    }
    // These are the absent markers every figure takes when no measurement applies: NaN for SNR and
    // SINR, -1 for the channel and both counts, zero for grade readiness, score, centre frequency
    // and rate, and BandUnknown for the band.
    static void expectAbsentFigures(const SiteEvaluationReport& r)
    {
        EXPECT_TRUE(std::isnan(r.snr));
        EXPECT_TRUE(std::isnan(r.sinr));
        EXPECT_EQ(r.gradeReady, 0);
        EXPECT_EQ(r.utilizationScore, 0.0f);
        EXPECT_EQ(r.channel, -1);
        EXPECT_EQ(r.centerFrequency, 0.0f);
        EXPECT_EQ(r.coChannelCount, -1);
        EXPECT_EQ(r.adjacentChannelCount, -1);
        EXPECT_EQ(r.maxDataRate, 0u);
        EXPECT_EQ(r.band, SiteEvaluationReport::BandUnknown);
    }

    std::vector<std::unique_ptr<AccessPoint>> list;
    AccountInfo account{"ACME", "1 Main St"};
};

// Id 9 is not in the list, so only the stored choice and the account feed the report. The SSID and
// BSSID come from the choice, and RSSI stays NaN.
TEST_F(FillTest, ChosenNetworkNotListedKeepsTheStoredSsidAndNoFigure)
{
    list.push_back(network(1, 0, 6, 20));
    const SiteEvaluationReport r = fill(9);
    EXPECT_FALSE(r.accessPointFound);
    EXPECT_EQ(r.ssid, "stored");
    EXPECT_TRUE(std::isnan(r.rssi));
    expectAbsentFigures(r);
    EXPECT_EQ(r.accountName, "ACME");
    EXPECT_EQ(r.address, "1 Main St");
    EXPECT_EQ(r.bssid[5], 9);
    EXPECT_EQ(r.filePath, "kept");
}

// A band-1 network seen while band 0 is displayed is still found, but only its SSID and RSSI are
// taken.
TEST_F(FillTest, NetworkOfAnotherBandGivesItsSsidAndRssiOnly)
{
    list.push_back(network(1, 1, 36, 20));
    const SiteEvaluationReport r = fill(1, 0);
    EXPECT_TRUE(r.accessPointFound);
    EXPECT_EQ(r.ssid, "net1");
    EXPECT_EQ(r.rssi, -60.0f);
    expectAbsentFigures(r);
}

// Channel 6 at 20 MHz spans 2427..2447 around 2437. Channel 8 spans 2437..2457 and overlaps part
// of that, so it is adjacent. Channel 10 spans 2447..2467 and only touches the upper edge, so it
// counts as neither.
TEST_F(FillTest, NetworkOfTheDisplayedBandGivesEveryFigureAndCountsItsNeighbours)
{
    list.push_back(network(1, 0, 6, 20));
    list.push_back(network(2, 0, 6, 20));     // identical span: co-channel
    list.push_back(network(3, 0, 6, 40, 1));  // covers it: co-channel
    list.push_back(network(4, 0, 8, 20));     // partly: adjacent
    list.push_back(network(5, 0, 10, 20));    // starts at its upper edge: apart
    list.push_back(network(6, 1, 36, 20));    // 5 GHz: apart
    list.push_back(network(7, 0, 1, 20));     // 2402..2422 below 2427: apart
    const SiteEvaluationReport r = fill(1, 0);
    EXPECT_TRUE(r.accessPointFound);
    // 35 is the RSSI minus the noise floor and 20 is the RSSI minus the channel level. Readiness
    // and score come from the network's graded flag and grade.
    EXPECT_FLOAT_EQ(r.snr, 35.0f);
    EXPECT_FLOAT_EQ(r.sinr, 20.0f);
    EXPECT_EQ(r.gradeReady, 1);
    EXPECT_EQ(r.utilizationScore, 85.0f);
    EXPECT_EQ(r.channel, 6);
    EXPECT_EQ(r.band, SiteEvaluationReport::Band2_4GHz);
    EXPECT_FLOAT_EQ(r.centerFrequency, 2437.0f);
    EXPECT_EQ(r.maxDataRate, 866700u);
    EXPECT_EQ(r.coChannelCount, 2);
    EXPECT_EQ(r.adjacentChannelCount, 1);

    // Each of two identical networks counts the other.
    EXPECT_EQ(fill(2, 0).coChannelCount, 2);
}

// With both the noise floor and the channel level NaN, SNR and SINR stay NaN even though the
// network is listed. The demo flag passes into the report.
TEST_F(FillTest, UnknownNoiseFloorAndChannelLevelLeaveSnrAndSinrAbsent)
{
    list.push_back(network(1, 0, 6, 20));
    list[0]->channelLevel = std::nanf("");
    const ReportAccessPoint choice = choiceOf(1, "");
    SiteEvaluationSources sources;
    sources.accessPoints = &list;
    sources.choice = &choice;
    sources.account = &account;
    sources.noiseFloor = std::nanf("");
    sources.demoData = true;
    SiteEvaluationReport r;
    fillSiteEvaluationReport(r, sources);
    EXPECT_TRUE(std::isnan(r.snr));
    EXPECT_TRUE(std::isnan(r.sinr));
    EXPECT_TRUE(r.demoData);
}

// A network with band value 2 matches displayed band 3 and is reported as 6 GHz. Yet reportSsid
// counts it as not 2.4 GHz, so the file name suffix is _5GHz.
TEST_F(FillTest, SixGigahertzNetworkMatchesTheSixGigahertzDisplayAndNamesTheFileFiveGigahertz)
{
    list.push_back(network(1, 2, 5, 20));
    const SiteEvaluationReport r = fill(1, 3);
    EXPECT_EQ(r.channel, 5);
    EXPECT_EQ(r.band, SiteEvaluationReport::Band6GHz);
    EXPECT_EQ(reportBandText(r), "6 GHz");
    // This starts true, so the call must clear it for a listed non-2.4 GHz network.
    bool is2_4 = true;
    const ReportAccessPoint choice = choiceOf(1, "");
    EXPECT_EQ(reportSsid(list, choice, &is2_4), "net1");
    EXPECT_FALSE(is2_4);
    EXPECT_STREQ(reportBandSuffix(is2_4), "_5GHz");
    // Not listed: the stored SSID and the 2.4 GHz suffix.
    EXPECT_EQ(reportSsid(list, choiceOf(8, "gone"), &is2_4), "gone");
    EXPECT_TRUE(is2_4);
}

// std::tm counts years from 1900 and months from zero. The other fields stay zero from
// value-initialisation.
std::tm at(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// The stamp pads every field (20210403_000509). The date text pads only minutes and seconds and
// uses a 12-hour clock, so hour 0 shows as 12 AM, 12 as 12 PM and 23 as 11 PM.
TEST(ReportFileNameTest, StampAndDate)
{
    EXPECT_EQ(fileStamp(at(2021, 4, 3, 0, 5, 9)), "20210403_000509");
    EXPECT_EQ(reportDateText(at(2021, 4, 3, 0, 5, 9)), "4/3/2021 12:05:09 AM");
    EXPECT_EQ(reportDateText(at(2024, 1, 31, 12, 0, 1)), "1/31/2024 12:00:01 PM");
    EXPECT_EQ(reportDateText(at(2024, 1, 31, 23, 59, 59)), "1/31/2024 11:59:59 PM");
    EXPECT_EQ(reportDateText(at(2024, 12, 1, 9, 5, 2)), "12/1/2024 9:05:02 AM");
}

// Names take the form account_SSID_band_stamp.pdf, with Name and [HIDDEN] for empty parts and
// 2p4GHz or 5GHz from the flag. Slashes, backslashes and the bytes 0x00, 0x1f and 0x7f become _,
// and so does a leading dot (.. gives _.). Dots inside a part and valid UTF-8 such as Café stay as
// they are. The explicit length 5 keeps the embedded NUL in the string.
TEST(ReportFileNameTest, PartsAreSafeForAFileName)
{
    const std::string stamp = "20210403_000509";
    EXPECT_EQ(reportFileName("ACME", "office", true, stamp), "ACME_office_2p4GHz_20210403_000509.pdf");
    EXPECT_EQ(reportFileName("", "", false, stamp), "Name_[HIDDEN]_5GHz_20210403_000509.pdf");
    EXPECT_EQ(reportFileName("..", "a/../b", true, stamp), "_._a_.._b_2p4GHz_20210403_000509.pdf");
    EXPECT_EQ(reportFileName("a\\b", std::string("x\0y\x1f\x7f", 5), true, stamp),
              "a_b_x_y___2p4GHz_20210403_000509.pdf");
    EXPECT_EQ(reportFileName("Café", "東京", true, stamp), "Café_東京_2p4GHz_20210403_000509.pdf");
    // 32 bytes that start no character each become one "_".
    const std::string invalid(32, '\xff');
    EXPECT_EQ(reportFileName("N", invalid, true, stamp), "N_" + std::string(32, '_') + "_2p4GHz_" + stamp + ".pdf");
    // A lead byte without its continuation, and a lone continuation byte.
    EXPECT_EQ(safeFileNamePart("\xe6\x9d" "a\x80"), "__a_");
}

// 100 copies of a 3-byte character make a 300-byte account name, more than kMaxFileNameBytes
// allows. The cut shortens only the account part, keeps the rest of the name whole and stops on a
// character boundary. So the file name falls short of the limit by less than one character's 3
// bytes.
TEST(ReportFileNameTest, LongJapaneseNameIsCutAtACharacterToFitTheFileSystem)
{
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "東"; // 3 bytes each
    SiteEvaluationReport report;
    report.accountName = name;
    nameReportFile(report, "/data/Trevalo/", "office", true, at(2021, 4, 3, 0, 5, 9));
    // This is the part after the folder, and since the folder ends in a slash it is the bare file
    // name.
    const std::string file = report.filePath.substr(std::string("/data/Trevalo/").size());
    EXPECT_EQ(report.filePath.rfind("/data/Trevalo/", 0), 0u);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_LE(file.size(), kMaxFileNameBytes);
    EXPECT_GT(file.size(), kMaxFileNameBytes - 3);
    const std::string rest = "_office_2p4GHz_20210403_000509.pdf";
    // This guards the substr calls below against a name too short to hold the suffix plus one
    // character.
    ASSERT_GT(file.size(), rest.size() + 3);
    EXPECT_EQ(file.substr(file.size() - rest.size()), rest);
    // The name part ends with a whole character.
    EXPECT_EQ(file.substr(file.size() - rest.size() - 3, 3), "東");
    // The shown name is the file name behind one blank, and the same call also fills in the date
    // text.
    EXPECT_EQ(report.displayFileName, " " + file);
    EXPECT_EQ(report.createdDate, "4/3/2021 12:05:09 AM");
}

SiteEvaluationReport graded(float score, bool ready, bool demo = false)
{
    SiteEvaluationReport r;
    r.utilizationScore = score;
    r.gradeReady = ready ? 1 : 0;
    r.demoData = demo;
    return r;
}

// The grade is A at 90, B at 89.99, C at 79.9, D at 60 and F at 59.9. The red channel of the
// screen colour is 25 for A and B, 247 for C, 181 for D and F, and 0 with no grade. An unready
// grade shows -- whatever the score, with * appended on demo data.
TEST(ReportTextTest, GradeLetterAndColour)
{
    struct Case {
        float score;
        bool ready;
        bool demo;
        const char* letter;
        uint8_t red;
    } cases[] = {
        {90.0f, true, false, "A", 25},  {89.99f, true, false, "B", 25}, {79.9f, true, false, "C", 247},
        {60.0f, true, false, "D", 181}, {59.9f, true, false, "F", 181}, {95.0f, false, false, "--", 0},
        {95.0f, false, true, "--*", 0},
    };
    for (const Case& c : cases) {
        const ReportGrade g = reportGrade(graded(c.score, c.ready, c.demo));
        EXPECT_EQ(g.letter, c.letter) << c.score;
        EXPECT_EQ(g.screenColour[0], c.red) << c.score;
    }
    // The percent is the score rounded to a whole number, so 85.4 gives 85. The ungraded demo text
    // puts a blank before the star, unlike the letter.
    EXPECT_EQ(reportGradeText(graded(85.4f, true)), "B (85%)");
    EXPECT_EQ(reportGradeText(graded(85.4f, false, true)), "-- *");
}

// RSSI of -69.9 is Strong, while -70 and -85 are Good. Exactly -100 is still Fair and -100.1 is
// Poor, each shown with one decimal.
TEST(ReportTextTest, RssiWordsAndLevels)
{
    struct Case {
        float rssi;
        const char* text;
    } cases[] = {
        {-69.9f, "-69.9 dBm (Strong)"}, {-70.0f, "-70.0 dBm (Good)"}, {-85.0f, "-85.0 dBm (Good)"},
        {-100.0f, "-100.0 dBm (Fair)"}, {-100.1f, "-100.1 dBm (Poor)"},
    };
    for (const Case& c : cases) {
        SiteEvaluationReport r;
        r.rssi = c.rssi;
        EXPECT_EQ(reportRssiText(r), c.text);
    }
    // A report with RSSI unset shows --, starred on demo data.
    SiteEvaluationReport absent;
    EXPECT_EQ(reportRssiText(absent), "--");
    absent.demoData = true;
    EXPECT_EQ(reportRssiText(absent), "-- *");
    // The level text keeps one decimal and ends in a blank, so 12.25 shows as 12.2.
    EXPECT_EQ(reportLevelText(12.25f, false), "12.2 dBm ");
}

// The channel text adds the centre in GHz to three decimals when the centre is known. A zero or
// NaN centre leaves the bare number. Channel 0 or -1 blanks both texts, -1 even with band 0. With
// band -1, channels 14 and 36 still read 2.4 GHz and 5 GHz.
TEST(ReportTextTest, ChannelBandRateAndCounts)
{
    struct Case {
        int channel;
        int band;
        float centre;
        const char* channelText;
        const char* bandText;
    } cases[] = {
        {14, -1, 2484.0f, "14 (2.484 GHz)", "2.4 GHz"},
        {36, -1, 5180.0f, "36 (5.180 GHz)", "5 GHz"},
        {0, -1, 0.0f, "", ""},
        {-1, 0, 0.0f, "", ""},
        {5, 2, 5975.0f, "5 (5.975 GHz)", "6 GHz"},
        {6, 0, 0.0f, "6", "2.4 GHz"},
        {6, 0, std::nanf(""), "6", "2.4 GHz"},
    };
    for (const Case& c : cases) {
        SiteEvaluationReport r;
        r.channel = c.channel;
        r.band = c.band;
        r.centerFrequency = c.centre;
        EXPECT_EQ(reportChannelText(r), c.channelText) << c.channel;
        EXPECT_EQ(reportBandText(r), c.bandText) << c.channel;
    }
    SiteEvaluationReport r;
    r.maxDataRate = 866700;
    // The rate is in kbps: 866700 / 1000 gives 866.7 Mbps.
    EXPECT_EQ(reportMaxRateText(r), "866.7 Mbps");
    r.maxDataRate = 0;
    r.demoData = true;
    EXPECT_EQ(reportMaxRateText(r), "-- *");
    const auto rows = reportRows(r);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].rightValue, "-- *"); // co-channel absent on demo data
    EXPECT_EQ(rows[3].rightValue, "--");   // adjacent absent: never starred
    EXPECT_EQ(rows[4].leftLabel, " ");
}

// The SSID line drops control bytes and turns the invalid byte 0xff into ?, so ab, 0x01, 0xff, c,
// 0x7f reads ab?c. The BSSID is lowercase hex with colons, and an empty SSID reads (hidden
// network).
TEST(ReportTextTest, SsidLineAndPrintableText)
{
    SiteEvaluationReport r;
    r.ssid = std::string("ab\x01\xff" "c\x7f", 6);
    const uint8_t bssid[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0xfe};
    std::memcpy(r.bssid, bssid, 6);
    EXPECT_EQ(reportSsidLine(r), "SSID: ab?c  BSSID: 00:1a:2b:3c:4d:fe");
    r.ssid.clear();
    EXPECT_EQ(reportSsidLine(r).substr(0, 23), "SSID: (hidden network) ");
    // A 3-byte character cut to its first two bytes gives one ? per leftover byte.
    EXPECT_EQ(printableText("東京\xe6\x9d"), "東京??");
}

// Every character one point wide, a blank too.
float perCharacter(const std::string& text)
{
    // Measuring width as the UTF-8 character count makes the wrapText limits below counts of
    // characters.
    return static_cast<float>(utf8Length(text));
}

// Breaks fall at blanks, which are dropped. So abc def fills a limit of 7 exactly, and a limit of
// 8 still cannot take the next word. A word wider than the limit splits between characters. A
// limit under one character, even a negative one, gives one character per piece.
TEST(ReportWrapTest, BreaksAtBlanksAndCharactersNeverInsideOne)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(wrapText("", 10, perCharacter), Pieces{});
    EXPECT_EQ(wrapText("abc def ghi", 7, perCharacter), (Pieces{"abc def", "ghi"}));
    EXPECT_EQ(wrapText("abc def ghi", 8, perCharacter), (Pieces{"abc def", "ghi"}));
    EXPECT_EQ(wrapText("abcdefgh", 3, perCharacter), (Pieces{"abc", "def", "gh"}));
    EXPECT_EQ(wrapText("東京都渋谷区", 4, perCharacter), (Pieces{"東京都渋", "谷区"}));
    // Nothing fits: one character a piece.
    EXPECT_EQ(wrapText("東京", 0.5f, perCharacter), (Pieces{"東", "京"}));
    EXPECT_EQ(wrapText("ab", -3, perCharacter), (Pieces{"a", "b"}));
}

// The cases agree with the smallest of 468 / width, (third argument - 108) / height and 1. For
// 960×640 at 500 that is min(0.4875, 0.6125, 1). 400×300 is capped at 1, and at 308 the height
// term 200/640 wins. A zero width gives 0.
TEST(ReportLayoutTest, ScreenshotScale)
{
    EXPECT_FLOAT_EQ(SiteEvaluationPdfWriter::screenshotScale(960, 640, 500), 0.4875f);
    EXPECT_FLOAT_EQ(SiteEvaluationPdfWriter::screenshotScale(400, 300, 500), 1.0f);
    // Not enough height left: the bottom stays at 108.
    EXPECT_FLOAT_EQ(SiteEvaluationPdfWriter::screenshotScale(960, 640, 308), 200.0f / 640.0f);
    EXPECT_EQ(SiteEvaluationPdfWriter::screenshotScale(0, 640, 500), 0.0f);
}

} // namespace
