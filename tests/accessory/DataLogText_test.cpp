/*
 * Checks the text helpers behind the data log: the file name, the two time columns, a
 * comma-separated value row, and the frequency header line chosen by band kind, product and sub-1
 * GHz region. Long lines are checked by their start, their end and their comma count, so no case
 * spells out every value. Each test pins the process time zone to UTC first, and the file-name and
 * wall-clock expectations depend on that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "DataLogText.h"

namespace {

class DataLogTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting TZ alone does not change the time zone already in use; tzset makes later
        // local-time conversions read it.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// A frequency line has one comma after its label and one between each pair of values, so its comma
// count equals its number of values.
size_t countOf(const std::string& text, char c)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

bool startsWith(const std::string& text, const std::string& head)
{
    // If text is shorter than head, compare sees fewer characters and returns nonzero, so the
    // result is false rather than an out-of-range read.
    return text.compare(0, head.size(), head) == 0;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size check comes first so text.size() - tail.size() cannot wrap around on a short text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Milliseconds since the epoch. Every time helper here takes milliseconds, as secondsColumn(512)
// giving "0.512," shows.
constexpr int64_t kNow = 1700000000000; // 2023-11-14 22:13:20 UTC

TEST_F(DataLogTextTest, FileNameAndTimeColumns)
{
    EXPECT_EQ(DataLogText::fileName(kNow), "Trevalo_20231114_221320.csv");
    // Adding 999 ms still prints .000, so the wall-clock column shows only the whole second.
    EXPECT_EQ(DataLogText::wallClockColumn(kNow + 999), "2023-11-14 22:13:20.000,");
    EXPECT_EQ(DataLogText::secondsColumn(512), "0.512,");
    EXPECT_EQ(DataLogText::secondsColumn(0), "0.000,");
    // 3723456 ms prints as 3723.456 seconds, with no wrap into minutes or hours.
    EXPECT_EQ(DataLogText::secondsColumn(3723456), "3723.456,");
}

TEST_F(DataLogTextTest, ValueLists)
{
    const float values[] = { -10.5f, 3.0f, -92.74194f };
    // The last argument is the number of decimals: 4 gives -92.7419 and 1 gives -10.5.
    EXPECT_EQ(DataLogText::formatValueList(values, 3, 4), "-10.5000,3.0000,-92.7419\n");
    EXPECT_EQ(DataLogText::formatValueList(values, 1, 1), "-10.5\n");
    // A null array or a zero count still yields the line's newline, so a row is never left
    // unterminated.
    EXPECT_EQ(DataLogText::formatValueList(nullptr, 3, 4), "\n");
    EXPECT_EQ(DataLogText::formatValueList(values, 0, 4), "\n");
}

TEST_F(DataLogTextTest, FrequencyLinesOf2_4GHzByProduct)
{
    // Product 2 prints whole MHz with a space after the label: 2400 to 2495 is 96 values and 96
    // commas.
    const std::string zentrix = DataLogText::frequencyLine(DataLogText::Kind2_4GHz, 2, 0);
    EXPECT_TRUE(startsWith(zentrix, "Freq (MHz):, 2400,2401,2402,"));
    EXPECT_TRUE(endsWith(zentrix, ",2494,2495\n"));
    EXPECT_EQ(countOf(zentrix, ','), 96u);

    // These four products share one finer 2.4 GHz grid of 245 values, from 2400.0 to 2495.7,
    // printed with one decimal.
    for (int product : { 6, 7, 10, 12 }) {
        const std::string line = DataLogText::frequencyLine(DataLogText::Kind2_4GHz, product, 0);
        EXPECT_TRUE(startsWith(line, "Freq (MHz):,2400.0,2400.4,2400.8,2401.2,")) << product;
        EXPECT_TRUE(endsWith(line, ",2495.3,2495.7\n")) << product;
        EXPECT_EQ(countOf(line, ','), 245u);
    }
    // Product 11 gets the label with no 2.4 GHz values, while product 5 gets nothing at all.
    EXPECT_EQ(DataLogText::frequencyLine(DataLogText::Kind2_4GHz, 11, 0), "Freq (MHz):,\n");
    EXPECT_EQ(DataLogText::frequencyLine(DataLogText::Kind2_4GHz, 5, 0), "");
}

TEST_F(DataLogTextTest, FrequencyLinesOf5And6GHz)
{
    // 512 values from 5145 to 5865, about 1.409 MHz apart. The mixed spacing and decimals are part
    // of the expected text.
    const std::string five = DataLogText::frequencyLine(DataLogText::Kind5GHz, 7, 0);
    EXPECT_TRUE(startsWith(five, "Freq (MHz):, 5145.0,5146.409002, 5147.818004, 5149.227006, "));
    EXPECT_TRUE(endsWith(five, ", 5863.590998, 5865\n"));
    EXPECT_EQ(countOf(five, ','), 512u);

    // 673 values from 5925 to 7125, 1200 / 672 ≈ 1.785714 MHz apart.
    const std::string six = DataLogText::frequencyLine(DataLogText::Kind6GHz, 12, 0);
    EXPECT_TRUE(startsWith(six, "Freq (MHz):, 5925,5926.785714,5928.571429,"));
    EXPECT_TRUE(endsWith(six, ",7123.214286,7125\n"));
    EXPECT_EQ(countOf(six, ','), 673u);
}

TEST_F(DataLogTextTest, FrequencyLinesOfTheSub1GHzRegions)
{
    struct Case {
        int region;
        const char* first;
        const char* last;
    };
    // Each region from 0 to 7 has its own first and last frequency, and every region has 256
    // values. Region 8 falls outside the table and gives an empty line.
    const Case cases[] = {
        { 0, "902.00,902.10,", ",928.00\n" }, { 1, "755.00,755.13,", ",787.00\n" },
        { 2, "862.00,862.03,", ",869.00\n" }, { 3, "916.00,916.05,", ",928.00\n" },
        { 4, "917.00,917.03,", ",924.00\n" }, { 5, "866.00,866.24,", ",927.00\n" },
        { 6, "299.00,299.18,", ",345.00\n" }, { 7, "387.00,387.30,", ",464.00\n" },
    };
    for (const Case& c : cases) {
        const std::string line = DataLogText::frequencyLine(DataLogText::KindSub1GHz, 11, c.region);
        EXPECT_TRUE(startsWith(line, std::string("Freq (MHz):,") + c.first)) << line.substr(0, 40);
        EXPECT_TRUE(endsWith(line, c.last)) << c.region;
        EXPECT_EQ(countOf(line, ','), 256u);
    }
    EXPECT_EQ(DataLogText::frequencyLine(DataLogText::KindSub1GHz, 11, 8), "");
}

} // namespace
