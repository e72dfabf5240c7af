// Saving a configuration slot into a large settings file: the save the
// program makes when it closes, with 55 MB of garbage stored under
// "analyticsPacket" (as a damaged file may hold before start-up drops it).
// The same-run reference is one write of that file; a save that costs
// about one such write writes the file once, however many keys it sets.
#include "AppState.h"
#include "BenchReference.h"
#include "BenchScratch.h"
#include "cocos2d/UserDefault.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
