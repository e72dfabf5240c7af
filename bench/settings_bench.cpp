// Saving a configuration slot into a large settings file: the save the
// program makes when it closes, with 55 MB of garbage stored under
// "analyticsPacket" (as a damaged file may hold before start-up drops it).
// The same-run reference is one write of that file; a save that costs
// about one such write writes the file once, however many keys it sets.
//
// Then the two halves of saving slot 0 while the program runs, for the
// default settings and for a power reference grabbed from a long live
// trace: taking the settings (on the main thread, once a second) and
// writing them into the file (on the autosave's own thread).
#include "AppState.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "cocos2d/UserDefault.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr std::size_t kGarbageBytes = 55u << 20;

// The store in a folder of its own, holding the garbage and every slot.
cocos2d::UserDefault* largeStore()
{
    static const BenchScratch folder("settings-bench");
    setenv("TREVALO_WRITABLE_PATH", folder.path().c_str(), 1);
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    store->setStringForKey("analyticsPacket", std::string(kGarbageBytes, 'Q'));
    for (int slot = 0; slot < AppState::kSlotCount; ++slot)
        AppState::getInstance()->saveConfiguration(slot);
    return store;
}

void BM_SaveSlotIntoA55MBSettingsFile(benchmark::State& state)
{
    cocos2d::UserDefault* store = largeStore();
    AppState& app = *AppState::getInstance();
    double saveSeconds = 0.0;
    double writeSeconds = 0.0;
    for (auto _ : state) {
        // The reference: the file written once (one value changed, flushed).
        store->setIntegerForKey("reference", static_cast<int>(state.iterations()));
        writeSeconds += bench_reference::meanSeconds(1, [store] { store->flush(); });
        ++app.graticule;
        saveSeconds += bench_reference::meanSeconds(1, [&app] { app.saveConfiguration(0); });
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["save_ms"] = saveSeconds * 1e3 / runs;
    state.counters["one_write_ms"] = writeSeconds * 1e3 / runs;
    state.counters["writes_per_save"] = saveSeconds / writeSeconds;
}
BENCHMARK(BM_SaveSlotIntoA55MBSettingsFile)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The settings with no power reference (range 0) or with one of a capture
// of 4,000 samples, its 8,000 vertex values and a rolling trace of 50,000
// samples (range 1); every slot stored, and nothing else in the store.
AppState& settingsWithReference(bool large)
{
    largeStore()->deleteValueForKey("analyticsPacket");
    AppState& app = *AppState::getInstance();
    app.referenceHistory.reset();
    if (large) {
        app.referenceHistory.history = {std::vector<float>(4000, -42.5f)};
        app.referenceHistory.processedHistory = {std::vector<float>(8000, 1.25f)};
        app.referenceHistory.alpha = {1.0f};
        app.referenceHistory.rollingHistory.assign(50000, -40.0f);
        app.referenceHistory.processedRollingHistory.assign(100000, 0.5f);
        app.referenceHistory.isValid = true;
    }
    for (int slot = 0; slot < AppState::kSlotCount; ++slot)
        app.saveConfiguration(slot);
    return app;
}

void BM_TakeSlotZero(benchmark::State& state)
{
    AppState& app = settingsWithReference(state.range(0) != 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ConfigurationImage image = app.configurationImage();
        bytes = image.referenceRollingHistory.size() + image.referenceProcessedRollingHistory.size();
        benchmark::DoNotOptimize(image.taken);
    }
    state.counters["reference_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TakeSlotZero)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WriteSlotZero(benchmark::State& state)
{
    AppState& app = settingsWithReference(state.range(0) != 0);
    for (auto _ : state) {
        ++app.graticule;
        const ConfigurationImage image = app.configurationImage();
        app.writeConfiguration(0, image);
    }
    struct stat info {};
    ::stat(cocos2d::UserDefault::getXMLFilePath().c_str(), &info);
    state.counters["file_bytes"] = static_cast<double>(info.st_size);
}
BENCHMARK(BM_WriteSlotZero)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
