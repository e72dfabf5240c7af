/*
 * Resets the shared application state before each demo test and drives the delegate's demo replay
 * by hand on the fixture's own millisecond clock. SetUp clears connection state and power history,
 * restores default demo settings and restarts the recordings. passAt, boot and runFor move the
 * clock forward and run one replay pass per 50 ms step. The live history store and the overridden
 * resource files are created on demand, and TearDown removes them so the next test sees neither.
 */
#include "DemoFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "ConnectionStateReset.h"
#include "HistoryStore.h"
#include "RetryLock.h"
#include "TestScratch.h"
#include "cocos2d/FileUtils.h"

void DemoFixture::SetUp()
{
    // AppState is a singleton shared by every test, so each field an earlier test may have changed
    // is put back here.
    AppState* s = state();
    resetConnectionState(s);
    {
        // Both power lists are cleared while powerMutex is held, so no other holder of the lock
        // sees one list cleared and the other not.
        RetryLock power(s->powerMutex);
        s->powerHistory.history.clear();
        s->powerHistory.rollingHistory.clear();
    }
    s->demo = DemoSettings();
    s->replayMode = false;
    // The delegate reads time through this lambda, so later changes to clock made by passAt are
    // seen without registering it again.
    delegate.setClock([this] { return clock; });
    delegate.setSessionStep(1);
    record().discardReceived = true;
    replay.restartRecordings();
}

void DemoFixture::TearDown()
{
    // Closed only when a store exists, as after openLiveStore, which frees the scratch database
    // before the next test.
    if (state()->liveHistory)
        state()->liveHistory->close();
    if (!_overrides.empty()) {
        auto* files = cocos2d::FileUtils::getInstance();
        std::vector<std::string> paths = files->getSearchPaths();
        // Erase-remove drops every copy of the override directory from the search paths and keeps
        // the other paths in their order.
        paths.erase(std::remove(paths.begin(), paths.end(), _overrides), paths.end());
        files->setSearchPaths(paths);
        std::error_code error;
        std::filesystem::remove_all(_overrides, error); // the next test starts without them
        _overrides.clear();
    }
}

void DemoFixture::passAt(int64_t time)
{
    // The clock is set before the pass, so anything that reads it through the delegate or the
    // store sees the pass time.
    clock = time;
    replay.pass(time);
}

bool DemoFixture::boot(int model, int signal, int limit)
{
    state()->demo.demoModel = static_cast<uint8_t>(model);
    state()->demo.demoSignal = static_cast<uint8_t>(signal);
    // Each iteration adds 50 ms, so the default limit of 40 covers at most 2000 ms of simulated
    // time.
    for (int i = 0; i < limit; ++i) {
        passAt(clock + 50);
        // Returns as soon as the step is in 13..15; any other step keeps the loop going until the
        // limit.
        if (record().step >= 13 && record().step <= 15)
            return true;
    }
    return false;
}

void DemoFixture::runFor(int64_t ms)
{
    const int64_t end = clock + ms;
    // Only whole 50 ms passes run: runFor(120) from kStart runs passes at +50 and +100, leaves
    // clock at kStart+100, and the leftover 20 ms is never run.
    while (clock + 50 <= end)
        passAt(clock + 50);
}

void DemoFixture::openLiveStore()
{
    HistoryStore::createAppStores();
    const std::string path = testsupport::scratchPath("demo-live.db");
    // The clock is set before create, so the store uses the fixture clock from the start.
    state()->liveHistory->setClock([this] { return clock; });
    // On failure ASSERT_TRUE returns only from this helper, so the calling test keeps running
    // unless it checks for a fatal failure.
    ASSERT_TRUE(state()->liveHistory->create(path));
}

std::vector<EventRecord> DemoFixture::events(uint8_t type)
{
    std::vector<EventRecord> out;
    for (EventRecord& e : state()->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), true))
        if (e.event_type == type)
            out.push_back(std::move(e));
    return out;
}

void DemoFixture::overrideFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The first override creates the scratch directory and puts it at the front of the search
    // paths, so its files shadow generated recordings with the same name.
    if (_overrides.empty()) {
        _overrides = testsupport::scratchPath("demo-overrides/");
        cocos2d::FileUtils::getInstance()->addSearchPath(_overrides, true);
    }
    const std::filesystem::path path = std::filesystem::path(_overrides) / name;
    std::filesystem::create_directories(path.parent_path());
    // trunc makes a second override of the same name replace the earlier bytes instead of
    // appending to them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> generatedRecording(const std::string& name)
{
    // Falls back to the current directory when the variable is unset; a file that cannot be opened
    // yields an empty vector.
    const char* root = std::getenv("TREVALO_RESOURCE_ROOT");
    std::ifstream in(std::string(root ? root : ".") + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
