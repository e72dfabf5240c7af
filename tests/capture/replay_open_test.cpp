// Opening a capture file for replay, on real SQLite files: every committed
// row is read wherever it lies (the file, its log, a journal left by a
// writer that was killed), nothing is created or changed beside it, a writer
// still at work goes on undisturbed; a file written while it is open is
// noticed and neither read nor saved; an open stops when asked, even
// between two of its statements; and an open that runs out of memory says
// so and leaves nothing pointing at its closed connection.
#include "AppState.h"
#include "BandCode.h"
#include "CaptureExport.h"
#include "CaptureFile.h"
#include "CaptureSnapshot.h"
#include "CompanionClaims.h"
#include "DataFolders.h"
#include "EventTimeIndex.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "ListedCapture.h"
#include "OpenWatch.h"
#include "ReadInterrupt.h"

#include "support/CaptureTestSupport.h"
#include "support/CutWhileCopied.h"
#include "support/FailingAllocation.h"
#include "support/OtherWriter.h"
#include "support/PeakRoom.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using capture_test::Probe;
namespace fs = std::filesystem;

namespace {

const int64_t kAllTime = std::numeric_limits<int64_t>::max();
constexpr int kSweeps = 40;

// Another program that records into a capture: a row after another on a
// connection of its own, in WAL mode without syncs, each row's data the SQL
// expression `data`, `pause` microseconds apart, telling how many rows it
// has committed on `told` every `every` rows. Killed and waited for
// however the test ends.
struct OtherRecorder {
    pid_t pid = -1;

    // False when no process could be made. In the child, never returns.
    bool start(const std::string& path, int64_t from, const std::string& data, useconds_t pause, int told[2],
               int64_t every)
    {
        pid = ::fork();
        if (pid != 0) {
            ::close(told[1]);
            return pid > 0;
        }
        ::close(told[0]);
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
            ::_exit(1);
        for (int64_t row = 1;; ++row) {
            const std::string insert = "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES (" +
                                       std::to_string(from + row) + ", 3, 1, " + data + ");";
            if (sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                ::_exit(2);
            if (row % every == 0 && ::write(told[1], &row, sizeof row) != sizeof row)
                ::_exit(3);
            if (pause > 0)
                ::usleep(pause);
        }
    }
    int kill()
    {
        int status = 0;
        if (pid > 0 && ::kill(pid, SIGKILL) == 0)
            ::waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    ~OtherRecorder() { kill(); }
};

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesIn(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = bytesOf(entry.path().string());
    return files;
}

// The bytes this process has read from files so far, all its threads
// together, holes included (they read as zeros).
uint64_t bytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string field;
    uint64_t value = 0;
    while (io >> field >> value)
        if (field == "rchar:")
            return value;
    return 0;
}

// Writes `bytes` into the file at `path` at `offset`.
void writeAt(const std::string& path, const std::string& bytes, uint64_t offset)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplayOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capture_test::resetAppState();
        folder = capture_test::scratchFolder() + "/captures/";
        saves = capture_test::scratchFolder() + "/saves/";
        fs::create_directories(folder);
        fs::create_directories(saves);
        // A writer at work: the live database, its rows in its log.
        writer.setClock(clock.clock());
        ASSERT_TRUE(writer.createDatabase(folder + "live.db"));
        for (int i = 0; i < kSweeps; ++i)
            recordSweep();
        ASSERT_GT(fs::file_size(folder + "live.db-wal"), 0u);
    }

    void recordSweep()
    {
        clock.advance(1000);
        const std::vector<float> levels(256, -70.0f);
        writer.recordSpectrum(levels.data(), 256, BandCode::k2_4GHz);
    }
    // The writer's files copied as they are under another name: what a
    // writer killed now leaves on the disk.
    void copyWriterFiles(const std::string& name, const std::vector<std::string>& companions)
    {
        fs::copy_file(folder + "live.db", folder + name);
        for (const std::string& companion : companions)
            fs::copy_file(folder + "live.db" + companion, folder + name + companion);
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
    static std::vector<std::string> snapshotsLeft()
    {
        std::vector<std::string> left;
        for (const std::string& name : namesIn(tempFolderPath()))
            if (name.rfind(kReplaySnapshotPrefix, 0) == 0)
                left.push_back(name);
        return left;
    }

    std::string folder;
    std::string saves;
    capture_test::TestClock clock;
    HistoryRecorder writer;
};

// A capture whose rows lie partly or wholly beside it replays every
// committed row, and a save of it holds them all. The capture's files are
// as they were, byte for byte, the index a killed writer left beside its
// log too, stale or not (only the index of the writer at work is shared
// memory that its readers write into), with nothing new beside them and
// no copy left in the TEMP folder.
TEST_F(ReplayOpenTest, EveryCommittedRowIsReadWhereverItLiesAndNothingBesideItChanges)
{
    // The index as it was a few sweeps ago, beside the log of now: an
    // index that no writer holds is not read, nor rebuilt in its file.
    const std::string earlierIndex = bytesOf(folder + "live.db-shm");
    constexpr int kLater = 5;
    for (int i = 0; i < kLater; ++i)
        recordSweep();
    // The fresh history's settings event and the sweeps.
    const size_t committed = kSweeps + kLater + 1;
    copyWriterFiles("killed.db", {"-wal", "-shm"});
    copyWriterFiles("no index.db", {"-wal"});
    copyWriterFiles("stale index.db", {"-wal"});
    std::ofstream(folder + "stale index.db-shm", std::ios::binary) << earlierIndex;
    // A saved capture in the middle of a change that deletes every event,
    // its pages spilled into the file before the change ended: the file
    // and its journal as a kill then leaves them.
    ASSERT_TRUE(saveWriter(saves + "whole.db"));
    {
        Probe changing(saves + "whole.db");
        changing.exec("PRAGMA cache_size=1; BEGIN; DELETE FROM EVENTS; DELETE FROM APP_STATE; DELETE FROM "
                      "HARDWARE_INFO; CREATE TABLE spill(x); INSERT INTO spill VALUES (randomblob(400000));");
        fs::copy_file(saves + "whole.db", folder + "torn.db");
        fs::copy_file(saves + "whole.db-journal", folder + "torn.db-journal");
        changing.exec("ROLLBACK;");
    }
    ASSERT_NE(bytesOf(folder + "torn.db"), bytesOf(saves + "whole.db")) << "no page of the change reached the file";

    for (const char* name : {"live.db", "killed.db", "no index.db", "stale index.db", "torn.db"}) {
        SCOPED_TRACE(name);
        const std::map<std::string, std::string> before = filesIn(folder);
        HistoryStore replay;
        if (!replay.open(folder + name)) {
            ADD_FAILURE() << "it does not open";
            continue;
        }
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), committed);
        EXPECT_EQ(replay.earliestEventTimestamp(), clock.now() - (kSweeps + kLater) * 1000);
        EXPECT_EQ(replay.latestEventTimestamp(), clock.now());
        EXPECT_TRUE(snapshotsLeft().empty());
        const std::string saved = saves + "saved " + name;
        ASSERT_TRUE(replay.exportRange(saved, -1, -1));
        replay.close();
        EXPECT_EQ(Probe(saved).integer("SELECT count(*) FROM EVENTS"), static_cast<int64_t>(committed));
        std::map<std::string, std::string> after = filesIn(folder);
        ASSERT_EQ(namesIn(folder).size(), before.size());
        for (auto& [file, bytes] : after) {
            if (file != "live.db-shm") {
                EXPECT_EQ(bytes, before.at(file)) << file << " changed";
            }
        }
    }

    // The writer was not held up: it records on, and its log can be folded
    // in and emptied, which no reader left in it allows.
    recordSweep();
    EXPECT_EQ(Probe(folder + "live.db").integer("PRAGMA wal_checkpoint(TRUNCATE);"), 0) << "a reader holds the log";
    EXPECT_EQ(fs::file_size(folder + "live.db-wal"), 0u);
}

// Another program records into a capture, a row every half millisecond,
// while it is opened, three times over; then that program is killed. Each
// open beside the writer at work is refused as one being written (the
// writer holds its write lock) or changed meanwhile (a commit landed while
// it ran), never as a damaged capture nor one that cannot be copied; one
// that no commit met reads at least the rows an open before it read; and
// the writer records on. After the kill, the open reads every row
// committed, and the capture, its log and the log's index stay byte for
// byte as the killed writer left them.
TEST_F(ReplayOpenTest, ACaptureOfAnotherProgramAtWorkThenKilledOpensWithNothingBesideItChanged)
{
    const std::string path = folder + "other.db";
    ASSERT_TRUE(saveWriter(path));
    const size_t saved = static_cast<size_t>(Probe(path).integer("SELECT count(*) FROM EVENTS"));
    // The other program tells how many rows it has committed, every
    // hundred.
    int committed[2];
    ASSERT_EQ(::pipe(committed), 0);
    OtherRecorder other;
    ASSERT_TRUE(other.start(path, clock.now(), "x'00'", 500, committed, 100));
    // The rows the other program has committed once it has committed more
    // than `rows` (within 10 s); 0 when it does not.
    const auto committedPast = [&committed](size_t rows) -> size_t {
        int64_t told = 0;
        pollfd waiting{committed[0], POLLIN, 0};
        while (::poll(&waiting, 1, 10'000) == 1 && ::read(committed[0], &told, sizeof told) == sizeof told)
            if (static_cast<size_t>(told) > rows)
                return static_cast<size_t>(told);
        return 0;
    };
    size_t seen = saved;
    const bool recording = committedPast(0) > 0;
    for (int open = 0; recording && open < 3; ++open) {
        SCOPED_TRACE("open " + std::to_string(open + 1) + " beside the writer");
        HistoryRecorder replay;
        HistoryRecorder::OpenRefusal refusal;
        if (replay.open(path, nullptr, &refusal)) {
            const size_t events = replay.readEvents(0, kAllTime, false).size();
            EXPECT_GE(events, seen);
            seen = events;
        } else {
            EXPECT_TRUE(refusal.kind == HistoryRecorder::OpenRefusal::BeingWritten ||
                        refusal.kind == HistoryRecorder::OpenRefusal::Changed)
                << "refused as " << refusal.kind;
        }
    }
    const bool recordsOn = recording && committedPast(seen - saved) > 0;
    const int status = other.kill();
    ::close(committed[0]);
    ASSERT_TRUE(recording) << "the other program did not record: " << status;
    EXPECT_TRUE(recordsOn) << "the other program stopped recording";

    const std::map<std::string, std::string> before = filesIn(folder);
    ASSERT_TRUE(before.count("other.db-shm"));
    HistoryStore replay;
    ASSERT_TRUE(replay.open(path));
    const size_t events = replay.readEvents(0, kAllTime, false).size();
    replay.close();
    const std::map<std::string, std::string> after = filesIn(folder);
    for (const char* file : {"other.db", "other.db-wal", "other.db-shm"})
        EXPECT_EQ(after.count(file) ? after.at(file) : "(gone)", before.at(file)) << file << " changed";
    EXPECT_GT(events, seen);
    EXPECT_EQ(static_cast<int64_t>(events), Probe(path).integer("SELECT count(*) FROM EVENTS"));
}

// Another program commits a page and more at a time, as fast as it can,
// while what its log and the log's index claim is checked 300 times,
// as every open of a capture with a log checks it before it is copied: a
// writer at work, which adds its frames to the log before its index counts
// them, never has its capture taken for a damaged one.
TEST_F(ReplayOpenTest, ALogAndItsIndexGrowingWhileTheyAreCheckedClaimNoMoreThanTheyHold)
{
    const std::string path = folder + "other.db";
    ASSERT_TRUE(saveWriter(path));
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    OtherRecorder other;
    ASSERT_TRUE(other.start(path, clock.now(), "zeroblob(5000)", 0, started, 10));
    int64_t rows = 0;
    pollfd waiting{started[0], POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10'000), 1) << "the other program did not record";
    ASSERT_EQ(::read(started[0], &rows, sizeof rows), static_cast<ssize_t>(sizeof rows));
    // A check that measured the files before it read the claim met a
    // commit in between some 3 times in 100: 300 checks meet one.
    constexpr int kChecks = 300;
    std::map<CompanionClaims::Verdict, int> verdicts;
    for (int check = 0; check < kChecks; ++check)
        ++verdicts[CompanionClaims::check(path, CaptureFile::Companion::Log, nullptr)];
    // Still recording (what it told since waits in the pipe) until killed.
    const int status = other.kill();
    ::close(started[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the other program stopped: " << status;
    EXPECT_EQ(verdicts[CompanionClaims::Verdict::Holds], kChecks)
        << "the log claimed more " << verdicts[CompanionClaims::Verdict::ClaimsMore] << " times, its index "
        << verdicts[CompanionClaims::Verdict::IndexClaimsMore] << " times; unreadable "
        << verdicts[CompanionClaims::Verdict::Unreadable] << " times";
}

// A file of no bytes with the log and index a writer left beside it:
// SQLite reads such a file as an empty database and takes the log for a
// stale one, which a reader beside it deletes. The open refuses the file
// as no capture, and leaves the log and its index as they were.
TEST_F(ReplayOpenTest, AnEmptyFileIsNoCaptureAndTheLogBesideItStays)
{
    std::ofstream(folder + "empty.db").close();
    for (const char* companion : {"-wal", "-shm"})
        fs::copy_file(folder + "live.db" + companion, folder + "empty.db" + companion);
    const std::map<std::string, std::string> before = filesIn(folder);
    HistoryRecorder recorder;
    HistoryRecorder::OpenRefusal refusal;
    EXPECT_FALSE(recorder.open(folder + "empty.db", nullptr, &refusal));
    EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::NotCapture);
    const std::map<std::string, std::string> after = filesIn(folder);
    for (const char* file : {"empty.db", "empty.db-wal", "empty.db-shm"})
        EXPECT_EQ(after.count(file) ? after.at(file) : "(gone)", before.at(file)) << file;
    EXPECT_TRUE(snapshotsLeft().empty());
}

// The copy of a capture whose rows lie partly in its log is of the file
// opened at the capture's name: that name taken since by a symbolic link
// to a capture elsewhere, with a log and an index of its own, or by a
// FIFO, the copy is not made (the capture changed meanwhile), whether it
// is read through SQLite beside the log's index or copied as its files
// are without one; the link's target is never opened, and nothing is left
// in the TEMP folder.
TEST_F(ReplayOpenTest, ACopyIsOfTheCaptureAtItsNameNeverOfWhatIsPutThereSince)
{
    const std::string elsewhere = capture_test::scratchFolder() + "/elsewhere/";
    fs::create_directories(elsewhere);
    for (const bool withIndex : {true, false}) {
        const std::vector<std::string> companions =
            withIndex ? std::vector<std::string>{"-wal", "-shm"} : std::vector<std::string>{"-wal"};
        std::vector<std::string> files{""};
        files.insert(files.end(), companions.begin(), companions.end());
        const CaptureFile::Companion companion =
            withIndex ? CaptureFile::Companion::Log : CaptureFile::Companion::LogWithoutIndex;
        const std::string name = withIndex ? "indexed.db" : "unindexed.db";
        copyWriterFiles(name, companions);
        for (const std::string& suffix : files)
            fs::copy_file(folder + name + suffix, elsewhere + name + suffix);
        const std::string path = folder + name;
        ASSERT_EQ(CaptureFile::companionOf(path), companion);
        for (const bool link : {true, false}) {
            SCOPED_TRACE(name + (link ? ", a link put at its name" : ", a FIFO put at its name"));
            CaptureFile::BesideFault fault;
            const int capture = ListedCapture::open(path, fault);
            ASSERT_GE(capture, 0);
            fs::rename(path, path + ".aside");
            if (link)
                fs::create_symlink(elsewhere + name, path);
            else
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            {
                const testsupport::OpenWatch targetOpens(elsewhere + name);
                CaptureSnapshot snapshot;
                EXPECT_EQ(snapshot.take(path, capture, companion, nullptr, nullptr), CaptureSnapshot::Outcome::Changed);
                EXPECT_FALSE(targetOpens.opened()) << "the link's target was opened";
            }
            EXPECT_TRUE(snapshotsLeft().empty());
            ::close(capture);
            fs::remove(path);
            fs::rename(path + ".aside", path);
        }
    }
}

// A capture written in place while it is open (rows deleted and the file
// vacuumed) is noticed at the next look at it: its reads give nothing
// rather than a mix of its old and new pages, the store tells it once, and
// a save of it fails with that reason, leaving no file. A file renamed over
// its name changes nothing: the one opened is read on.
TEST_F(ReplayOpenTest, AFileWrittenWhileItIsOpenIsNeitherReadNorSaved)
{
    ASSERT_TRUE(saveWriter(folder + "site.db"));
    ASSERT_TRUE(saveWriter(folder + "other.db", clock.now() - 5000, clock.now()));

    HistoryStore replay;
    std::vector<std::string> told;
    replay.setChangeReport([&told](const std::string& path) { told.push_back(path); });
    ASSERT_TRUE(replay.open(folder + "site.db"));
    const size_t all = replay.readEvents(0, kAllTime, false).size();
    fs::rename(folder + "other.db", folder + "site.db");
    EXPECT_FALSE(replay.lookAtFile());
    EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), all);
    ASSERT_TRUE(replay.exportRange(folder + "copy.db", -1, -1));
    EXPECT_TRUE(told.empty());
    replay.close();

    ASSERT_TRUE(replay.open(folder + "copy.db"));
    Probe(folder + "copy.db").exec("DELETE FROM EVENTS WHERE id % 2 = 0; VACUUM;");
    EXPECT_TRUE(replay.lookAtFile());
    EXPECT_TRUE(replay.readEvents(0, kAllTime, true).empty());
    EXPECT_TRUE(replay.readEventsAfter(-1, -1, kAllTime, true).empty());
    EXPECT_EQ(told, (std::vector<std::string>{folder + "copy.db"}));
    CaptureExport::Failure failure;
    EXPECT_FALSE(replay.exportRange(folder + "mixed.db", -1, -1, &failure));
    EXPECT_EQ(failure.kind, CaptureExport::Failure::Changed);
    EXPECT_FALSE(fs::exists(folder + "mixed.db"));
    EXPECT_EQ(told.size(), 1u);

    // Opened again, it is read as it is now.
    replay.close();
    ASSERT_TRUE(replay.open(folder + "copy.db"));
    EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), (all + 1) / 2);
}

// A capture in WAL mode that its writer left with its log and the log's
// index beside it, killed while the log held frames or once a checkpoint
// had emptied it, replayed; then another program opens it read-only and
// reads it. Its SQLite, the first to open the log, truncates the index and
// rebuilds it from the log, rewriting the index's header (its change
// counter and checksum; the salts too of a log emptied), while the capture
// and its log stay byte for byte as they were. The replay reads on, told of
// no write, while that program holds its connection and once it closed it,
// and a save of it holds every row. Another program's commit then ends it.
TEST_F(ReplayOpenTest, AProgramThatOnlyReadsACaptureEndsNoReplayOfItWhereACommitDoes)
{
    const size_t committed = kSweeps + 1;
    struct Case {
        const char* name;
        bool emptied;
    };
    for (const Case& c : {Case{"killed.db", false}, Case{"emptied.db", true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        copyWriterFiles(c.name, {"-wal", "-shm"});
        if (c.emptied) {
            OtherWriter emptying(path, "PRAGMA wal_checkpoint(TRUNCATE);");
            ASSERT_EQ(emptying.said(), "ready");
            emptying.kill();
            ASSERT_EQ(fs::file_size(path + "-wal"), 0u);
        }
        HistoryStore replay;
        ASSERT_TRUE(replay.open(path));
        ASSERT_EQ(replay.readEvents(0, kAllTime, false).size(), committed);
        EXPECT_FALSE(replay.lookAtFile());
        const std::string file = bytesOf(path);
        const std::string log = bytesOf(path + "-wal");
        const std::string index = bytesOf(path + "-shm");

        {
            OtherWriter reader("file:" + path + "?mode=ro", "SELECT count(*) FROM EVENTS;");
            ASSERT_EQ(reader.said(), "ready");
            EXPECT_NE(bytesOf(path + "-shm").substr(0, 96), index.substr(0, 96)) << "the index was not rebuilt";
            EXPECT_FALSE(replay.lookAtFile()) << "read while the reader holds its connection";
            EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), committed);
            EXPECT_EQ(reader.end(), 0);
        }
        EXPECT_FALSE(replay.lookAtFile()) << "read once the reader closed";
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), committed);
        EXPECT_EQ(bytesOf(path), file) << "the reader wrote the capture";
        EXPECT_EQ(bytesOf(path + "-wal"), log) << "the reader wrote the log";
        const std::string saved = saves + "read " + c.name;
        ASSERT_TRUE(replay.exportRange(saved, -1, -1));
        EXPECT_EQ(Probe(saved).integer("SELECT count(*) FROM EVENTS"), static_cast<int64_t>(committed));

        OtherWriter writer(path, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT "
                                 "timestamp + 1, 3, appstate_index, x'00' FROM EVENTS WHERE id = 1;");
        ASSERT_EQ(writer.said(), "ready");
        EXPECT_TRUE(replay.lookAtFile()) << "the commit was not noticed";
        EXPECT_TRUE(replay.readEvents(0, kAllTime, false).empty());
        EXPECT_EQ(writer.end(), 0);
    }
}

// The header of the index beside a replayed capture in WAL mode, as a
// killed writer left it, rewritten as another program leaves it at the
// moment of a look: only what a commit changes in it (the frame count,
// the database's size in pages, the frames' checksum, the log's salts),
// in both copies, ends the replay. What a rebuild of the index rewrites,
// and a header read while it is rebuilt or written (truncated, zeroed,
// one copy written and not the other), tells nothing, and the next look
// reads it again.
TEST_F(ReplayOpenTest, OnlyWhatACommitChangesInTheIndexHeaderEndsAReplay)
{
    constexpr size_t kCopy = 48;
    // The index's bytes with the first byte of the field at `at` raised by
    // one, in the first copy of the header, the second, or both.
    const auto bumped = [](std::string index, size_t at, bool first, bool second) {
        for (size_t copy : {size_t{0}, kCopy})
            if (copy == 0 ? first : second)
                index[copy + at] = static_cast<char>(index[copy + at] + 1);
        return index;
    };
    // A step: what the index becomes, and whether the look then ends the
    // replay.
    struct Step {
        std::function<std::string(const std::string& index)> index;
        bool ends;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const auto as = [](const std::string& index) { return index; };
    const auto both = [&bumped](size_t at) {
        return [&bumped, at](const std::string& index) { return bumped(index, at, true, true); };
    };
    const Case cases[] = {
        {"rebuilt: its change counter and checksum rewritten",
         {{[&](const std::string& index) { return bumped(bumped(both(8)(index), 40, true, true), 44, true, true); },
           false}}},
        {"truncated as a rebuild begins, then rebuilt",
         {{[](const std::string& index) { return index.substr(0, 3); }, false}, {as, false}}},
        {"zeroed until the rebuild ends, then rebuilt",
         {{[](const std::string& index) { return std::string(index.size(), '\0'); }, false}, {as, false}}},
        {"a rebuild's second copy written and not the first, then both",
         {{[&](const std::string& index) {
               std::string zeroed = bumped(index, 8, false, true);
               std::fill(zeroed.begin(), zeroed.begin() + kCopy, '\0');
               return zeroed;
           },
           false},
          {both(8), false}}},
        {"a commit's second copy written and not the first, then both",
         {{[&](const std::string& index) { return bumped(index, 16, false, true); }, false}, {both(16), true}}},
        {"the frame count", {{both(16), true}}},
        {"the database's size in pages", {{both(20), true}}},
        {"the frames' checksum", {{both(28), true}}},
        {"the log's salts", {{both(32), true}}},
    };
    copyWriterFiles("killed.db", {"-wal", "-shm"});
    const std::string original = bytesOf(folder + "killed.db-shm");
    ASSERT_GE(original.size(), 2 * kCopy);
    ASSERT_EQ(original.substr(0, kCopy), original.substr(kCopy, kCopy)) << "the copies differ";
    ASSERT_NE(original.substr(16, 4), std::string(4, '\0')) << "the log holds no frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index as the killed writer left it, in the file it has been.
        std::ofstream(folder + "killed.db-shm", std::ios::binary) << original;
        HistoryStore replay;
        ASSERT_TRUE(replay.open(folder + "killed.db"));
        const size_t events = replay.readEvents(0, kAllTime, false).size();
        EXPECT_FALSE(replay.lookAtFile());
        for (const Step& step : c.steps) {
            std::ofstream(folder + "killed.db-shm", std::ios::binary) << step.index(original);
            EXPECT_EQ(replay.lookAtFile(), step.ends);
        }
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), c.steps.back().ends ? size_t{0} : events);
    }
}

// A look whose file's times moved reads the whole file again to tell a
// touch from a rewrite; asked to stop (the program closes, a save is
// stopped), it ends within a piece of the file and tells nothing, taking
// none of what moved as seen: the next look reads the file again, finds a
// rewrite that left the header and the size as they were, and lets a touch
// play on.
TEST_F(ReplayOpenTest, ALookThatReadsTheFileAgainStopsWhenAskedAndTheNextLookTells)
{
    for (int i = 0; i < 6000; ++i)
        recordSweep();
    ASSERT_TRUE(saveWriter(folder + "site.db"));
    const uintmax_t size = fs::file_size(folder + "site.db");
    ASSERT_GT(size, 1u << 20) << "one piece of the file would be all of it";
    for (const bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "rewritten in place" : "touched");
        fs::copy_file(folder + "site.db", folder + "watched.db", fs::copy_options::overwrite_existing);
        HistoryStore replay;
        ASSERT_TRUE(replay.open(folder + "watched.db"));
        const size_t all = replay.readEvents(0, kAllTime, false).size();
        if (rewritten) {
            const int fd = ::open((folder + "watched.db").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            const char byte = 0x5a;
            ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(size - 100)), 1);
            ::close(fd);
        }
        // Its times a minute later, whatever the write left.
        const struct timespec later[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "watched.db").c_str(), later, 0), 0);

        int asked = 0;
        EXPECT_FALSE(replay.lookAtFile([&asked] { return ++asked > 0; }));
        EXPECT_EQ(asked, 1) << "the look read on past the stop";
        EXPECT_EQ(replay.lookAtFile(), rewritten);
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), rewritten ? 0u : all);
    }
}

// A capture made gigabytes longer than its data by a hole at its end
// (`truncate`): it opens reading what it holds, not the hole, the digest
// of its content too, and a look after its times move reads no more. The
// digest is still of what a read gives: zeros written into the hole, or a
// touch, leave the replay playing; data written into the hole, or a page
// of data punched out to a hole, is a rewrite.
TEST_F(ReplayOpenTest, ACaptureWithAHoleIsReadAsFarAsItHoldsAndItsContentStillTold)
{
    ASSERT_TRUE(saveWriter(saves + "site.db"));
    const size_t committed = kSweeps + 1;
    constexpr uint64_t kLength = uint64_t{4} << 30;
    constexpr uint64_t kInTheHole = uint64_t{2} << 30;
    constexpr uint64_t kRead = uint64_t{64} << 20;
    using Change = std::function<void(const std::string&)>;
    const Change punchPageTwo = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 4096, 4096), 0);
        ::close(fd);
    };
    const struct {
        const char* name;
        Change change;
        bool rewrite;
    } cases[] = {
        {"touched", [](const std::string&) {}, false},
        {"zeros written into the hole",
         [](const std::string& path) { writeAt(path, std::string(4096, '\0'), kInTheHole); }, false},
        {"data written into the hole",
         [](const std::string& path) { writeAt(path, std::string(4096, 'x'), kInTheHole); }, true},
        {"a page of data punched out", punchPageTwo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "hole.db";
        fs::copy_file(saves + "site.db", path, fs::copy_options::overwrite_existing);
        fs::resize_file(path, kLength);
        HistoryStore replay;
        const uint64_t before = bytesReadByProcess();
        ASSERT_TRUE(replay.open(path));
        EXPECT_LT(bytesReadByProcess() - before, kRead) << "the open read the hole";
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), committed);

        c.change(path);
        // Its times a minute later, whatever the change left.
        const struct timespec later[2] = {{::time(nullptr) + 60, 0}, {::time(nullptr) + 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
        const uint64_t beforeLook = bytesReadByProcess();
        EXPECT_EQ(replay.lookAtFile(), c.rewrite);
        EXPECT_LT(bytesReadByProcess() - beforeLook, kRead) << "the look read the hole";
        EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), c.rewrite ? 0u : committed);
    }
}

// A capture with a hole at its end and the log its killed writer left
// beside it (no index: its files are copied, then the copy takes the log
// in) replays every committed row, its copy keeping the hole: the TEMP
// folder never holds more than a few megabytes.
TEST_F(ReplayOpenTest, ACaptureWithAHoleCopiedWithItsLogTakesTheRoomOfItsData)
{
    copyWriterFiles("killed.db", {"-wal"});
    const std::string path = folder + "killed.db";
    fs::resize_file(path, uint64_t{1} << 30);
    HistoryStore replay;
    uint64_t peak = 0;
    {
        const PeakRoom temp(tempFolderPath());
        ASSERT_TRUE(replay.open(path));
        peak = temp.peak();
    }
    EXPECT_EQ(replay.readEvents(0, kAllTime, false).size(), static_cast<size_t>(kSweeps + 1));
    EXPECT_LT(peak, uint64_t{8} << 20) << "the copy filled the hole";
    replay.close();
    EXPECT_TRUE(snapshotsLeft().empty());
}

// A capture that another program keeps cutting short while the open
// copies its files (a log its killed writer left without its index: the
// capture and the log are copied as they are) is refused as one that
// changed while it was opened, whichever of the two is cut and whether or
// not the file system tells holes: each copy ends where it first meets
// the file's end. Where the file system tells none, the copy asked again
// and again, at a full core, for the rest of the size the file had, until
// the room counted for the copy ran out, which a cut of a few bytes from
// a large capture took minutes to reach, or Live or another open stopped
// it.
TEST_F(ReplayOpenTest, ACaptureCutShortWhileItIsCopiedIsRefusedAsChanged)
{
    // Far longer than an open of these few pages takes.
    constexpr auto kSpinning = std::chrono::seconds(20);
    int serial = 0;
    for (const std::string cut : {"", "-wal"})
        for (const bool holesTold : {true, false}) {
            SCOPED_TRACE((cut.empty() ? "the capture cut" : "its log cut") +
                         std::string(holesTold ? ", holes told" : ", no holes told"));
            const std::string name = "cut " + std::to_string(++serial) + ".db";
            copyWriterFiles(name, {"-wal"});
            const std::string path = folder + name;
            // Less than a page: what is left still opens.
            const CutWhileCopied cutting(path + cut, 512, holesTold);
            ReadInterrupt interrupt;
            HistoryRecorder::OpenRefusal refusal;
            std::promise<bool> opened;
            std::thread opener([&] {
                HistoryRecorder recorder;
                opened.set_value(recorder.open(path, &interrupt, &refusal));
            });
            std::future<bool> done = opened.get_future();
            // A copy that never ends is stopped, as Live stops it.
            const bool ended = done.wait_for(kSpinning) == std::future_status::ready;
            interrupt.raise();
            opener.join();
            EXPECT_TRUE(ended) << "the copy went on past the file's end until it was stopped";
            EXPECT_FALSE(done.get());
            EXPECT_EQ(refusal.kind, HistoryRecorder::OpenRefusal::Changed);
            EXPECT_GT(cutting.cuts(), 0) << "no copy of the file began";
            EXPECT_LE(cutting.emptyCopies(), cutting.cuts()) << "a copy asked again past the file's end";
            EXPECT_TRUE(snapshotsLeft().empty());
        }
}

// An opened capture tells the bands it holds sweeps of, as its replay
// shows them: a band the recording was set to without a sweep under it
// is not one, whether or not the events table has rowids (the pass over a
// table without them is one of its own).
TEST_F(ReplayOpenTest, AnOpenedCaptureTellsTheBandsItHoldsSweepsOf)
{
    AppState* state = AppState::getInstance();
    HistoryRecorder recorder;
    recorder.setClock(clock.clock());
    ASSERT_TRUE(recorder.createDatabase(folder + "bands.db"));
    const std::vector<float> levels(256, -70.0f);
    // 2.4 GHz with sweeps, 5 GHz set for a moment with none, 6 GHz with
    // sweeps; then the power view.
    for (const int32_t band : {0, 1, 3}) {
        state->spectrum_settings.band = band;
        recorder.recordAppState(true);
        for (int i = 0; i < (band == 1 ? 0 : 3); ++i) {
            clock.advance(1000);
            recorder.recordSpectrum(levels.data(), 256, BandCode::fromSettings(band, 0));
        }
    }
    state->common_settings.display_mode = 0;
    recorder.recordAppState(true);
    clock.advance(1000);
    recorder.recordSpectrum(levels.data(), 256, BandCode::k5GHz);
    recorder.close();
    // A replay shows no sweep of the power view, whatever band its
    // settings row names.
    Probe(folder + "bands.db").exec("UPDATE APP_STATE SET spectrum_band = 1 WHERE display_mode = 0;");

    const std::string columns = "id, timestamp, event_type, appstate_index, data";
    const struct {
        const char* name;
        std::string make;
    } cases[] = {
        {"rowids", ""},
        {"no rowids", "ALTER TABLE EVENTS RENAME TO OLD; CREATE TABLE EVENTS (id INTEGER NOT NULL, timestamp INTEGER "
                      "NOT NULL, event_type INTEGER NOT NULL, appstate_index INTEGER NOT NULL, data BLOB, PRIMARY "
                      "KEY (timestamp, id)) WITHOUT ROWID; INSERT INTO EVENTS SELECT " +
                          columns + " FROM OLD; DROP TABLE OLD;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name + ".db";
        fs::copy_file(folder + "bands.db", path);
        if (!c.make.empty())
            Probe(path).exec(c.make);
        HistoryStore replay;
        ASSERT_TRUE(replay.open(path));
        EXPECT_TRUE(replay.holdsSweepsOf(BandCode::k2_4GHz));
        EXPECT_FALSE(replay.holdsSweepsOf(BandCode::k5GHz));
        EXPECT_TRUE(replay.holdsSweepsOf(BandCode::k6GHz));
        EXPECT_FALSE(replay.holdsSweepsOf(BandCode::kSub1GHzFirst));
        replay.close();
        EXPECT_FALSE(replay.holdsSweepsOf(BandCode::k2_4GHz)) << "closed";
    }
}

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
    ASSERT_TRUE(saveWriter(folder + "site.db"));
    const std::string path = folder + "site.db";
    copyWriterFiles("killed.db", {"-wal", "-shm"});

    for (const std::string name : {"site.db", "killed.db"}) {
        SCOPED_TRACE(name);
        const std::string file = folder + name;
        bool opened = false;
        uint64_t failures = 0;
        for (uint64_t nth = 1; !opened && nth < 100'000; ++nth) {
            auto interrupt = std::make_unique<ReadInterrupt>();
            HistoryRecorder recorder;
            HistoryRecorder::OpenRefusal refusal;
            {
                const FailingAllocation noMemory = FailingAllocation::nth(nth);
                opened = recorder.open(file, interrupt.get(), &refusal);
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
        EXPECT_TRUE(snapshotsLeft().empty());
    }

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
