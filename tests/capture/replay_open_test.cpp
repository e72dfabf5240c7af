// Opening a capture file for replay, on real SQLite files: an open stops
// when asked, even between two of its statements; and an open that runs
// out of memory says so and leaves nothing pointing at its closed
// connection.
#include "AppState.h"
#include "BandCode.h"
#include "CaptureExport.h"
#include "EventTimeIndex.h"
#include "HistoryRecorder.h"
#include "ReadInterrupt.h"

#include "support/CaptureTestSupport.h"
#include "support/FailingAllocation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using capture_test::Probe;
namespace fs = std::filesystem;

namespace {

constexpr int kSweeps = 40;

class ReplayOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        folder = capture_test::scratchFolder() + "/captures/";
        fs::create_directories(folder);
        // The live database.
        writer.setClock(clock.clock());
        ASSERT_TRUE(writer.createDatabase(folder + "live.db"));
        for (int i = 0; i < kSweeps; ++i)
            recordSweep();
    }

    void recordSweep()
    {
        clock.advance(1000);
        const std::vector<float> levels(256, -70.0f);
        writer.recordSpectrum(levels.data(), 256, BandCode::k2_4GHz);
    }
    // The writer's rows saved as a capture file, read through its own
    // connection for saves.
    bool saveWriter(const std::string& path, int64_t from = -1, int64_t to = -1)
    {
        const CaptureExport::Source source = [this](const CaptureExport::Piece& piece) {
            return piece(writer.copySource());
        };
        return CaptureExport::exportRange(source, path, from, to, {});
    }
    std::string folder;
    capture_test::TestClock clock;
    HistoryRecorder writer;
};

// A raise that comes before the reads are attached, or between two of
// their statements, stops the next one, a count too (which runs as one
// step that never asks the progress handler).
TEST_F(ReplayOpenTest, ARaiseBeforeTheAttachmentOrBetweenStatementsStopsACount)
{
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "big.db").c_str(), &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection,
                           "CREATE TABLE T(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < 300000) INSERT INTO T SELECT i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto count = [connection] {
        return sqlite3_exec(connection, "SELECT count(*) FROM T;", nullptr, nullptr, nullptr);
    };
    for (const bool beforeAttaching : {true, false}) {
        SCOPED_TRACE(beforeAttaching ? "raised before the attachment" : "raised between two statements");
        ReadInterrupt interrupt;
        if (beforeAttaching)
            interrupt.raise();
        ReadInterrupt::Attachment attached(&interrupt, connection);
        EXPECT_EQ(sqlite3_exec(connection, "SELECT 1;", nullptr, nullptr, nullptr),
                  beforeAttaching ? SQLITE_INTERRUPT : SQLITE_OK);
        interrupt.raise();
        EXPECT_EQ(count(), SQLITE_INTERRUPT);
        attached.end();
        EXPECT_EQ(count(), SQLITE_OK) << "the connection stays stopped";
    }
    sqlite3_close(connection);
}

// Any allocation of an open may find no memory: each such open says that
// memory ran out and holds nothing (an interrupt raised and dropped
// afterwards reaches no closed connection; a memory checker shows it), and
// the same file opens once memory is there. No memory for the index says
// so too, with the events it would have held.
TEST_F(ReplayOpenTest, AnOpenThatRunsOutOfMemorySaysSoAndHoldsNothing)
{
    const std::string path = folder + "site.db";
    ASSERT_TRUE(saveWriter(path));
    bool opened = false;
    uint64_t failures = 0;
    for (uint64_t nth = 1; !opened && nth < 100'000; ++nth) {
        auto interrupt = std::make_unique<ReadInterrupt>();
        HistoryRecorder recorder;
        HistoryRecorder::OpenRefusal refusal;
        {
            const FailingAllocation noMemory = FailingAllocation::nth(nth);
            opened = recorder.open(path, interrupt.get(), &refusal);
            ASSERT_EQ(opened, !noMemory.failed()) << "allocation " << nth;
        }
        if (!opened) {
            ++failures;
            EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::OutOfMemory) << "allocation " << nth;
            EXPECT_FALSE(recorder.isOpen());
            interrupt->raise();
            interrupt.reset();
        }
    }
    EXPECT_TRUE(opened);
    EXPECT_GT(failures, 10u);

    // An index of a hundred thousand more events is the open's one large
    // allocation.
    constexpr int64_t kMore = 100'000;
    Probe(path).exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                     std::to_string(kMore) +
                     ") INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT i, 1, 1, NULL FROM n;");
    const uint64_t events = kSweeps + 1 + kMore;
    HistoryRecorder recorder;
    HistoryRecorder::OpenRefusal refusal;
    {
        const FailingAllocation noMemory = FailingAllocation::ofAtLeast(events * sizeof(EventTimeIndex::Entry));
        EXPECT_FALSE(recorder.open(path, nullptr, &refusal));
        EXPECT_TRUE(noMemory.failed());
    }
    EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::OutOfMemory);
    EXPECT_EQ(refusal.events, events);
}

} // namespace
