// Stream parser throughput over a synthetic accessory stream of sweeps and
// power blocks (the first model: 100-bin sweeps in two segments, rolling
// power in 40-sample packets), read in 20,000-byte transfers as the I/O
// thread reads them. Once with the live capture database closed (parsing
// alone) and once with a real live database recording every sweep and
// power packet. Allocations per packet are counted through the global
// operator new. Beside the figure it prints a scan of the same stream for
// sync bytes, timed in the same run (the goal is at least 200 MB/s parsed
// with no allocation).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "AccessoryCommunicationDelegate.h"
#include "AccessoryProtocol.h"
#include "BenchReference.h"
#include "AppState.h"
#include "EventRecord.h"
#include "HistoryStore.h"
#include "KestrovaAccessoryDevice.h"
#include "RetryLock.h"
#include "ZentrixPacketBuilder.h"

namespace {

std::atomic<long> gAllocations { 0 };

} // namespace

// The replaced operator new takes its memory from malloc, so free is the
// matching release; GCC cannot see that pairing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

constexpr int kReadSize = 20000;
constexpr int kPairs = 400; // sweeps and power packets in the stream

struct Stream {
    std::vector<uint8_t> bytes;
    long packets = 0;
};

Stream makeStream()
{
    Stream stream;
    uint8_t bins[100];
    uint8_t samples[40];
    for (int pair = 0; pair < kPairs; ++pair) {
        for (int i = 0; i < 100; ++i)
            bins[i] = static_cast<uint8_t>(30 + (i * 7 + pair) % 180);
        for (int i = 0; i < 40; ++i)
            samples[i] = static_cast<uint8_t>((i * 13 + pair) % 256);
        const auto sweep = ZentrixPacketBuilder::sweep(bins);
        const auto power = ZentrixPacketBuilder::powerSegment(0, pair % 5 == 0, samples);
        stream.bytes.insert(stream.bytes.end(), sweep.begin(), sweep.end());
        stream.bytes.insert(stream.bytes.end(), power.begin(), power.end());
        stream.packets += 3;
    }
    return stream;
}

std::string scratchFolder()
{
    char folder[] = "/tmp/parser-bench-XXXXXX";
    return mkdtemp(folder) ? folder : "/tmp";
}

void setUpState()
{
    AppState* state = AppState::getInstance();
    RetryLock sweep(state->sweepMutex);
    RetryLock accessPoints(state->accessPointMutex);
    RetryLock power(state->powerMutex);
    state->resetSettings();
    state->power_setting.timeScaleIndex = 2; // rolling display
    state->accessoryConnected = true;
}

void parse(benchmark::State& bench, bool recording)
{
    const std::string folder = scratchFolder();
    setenv("TREVALO_WRITABLE_PATH", (folder + "/writable").c_str(), 1);
    setUpState();
    AppState* state = AppState::getInstance();
    HistoryStore::createAppStores();
    if (recording && !state->liveHistory->create(folder + "/live.db")) {
        bench.SkipWithError("cannot create the live database");
        return;
    }

    AccessoryCommunicationDelegate delegate;
    KestrovaAccessoryDevice device(nullptr);
    delegate.record().step = 1;
    const auto discovery = ZentrixPacketBuilder::info({});
    delegate.didReceiveData(nullptr, &device, discovery.data(), static_cast<unsigned>(discovery.size()));
    delegate.record().step = 15;

    const Stream stream = makeStream();
    // One pass to reach the steady state (buffers at their final size).
    for (size_t pos = 0; pos < stream.bytes.size(); pos += kReadSize)
        delegate.didReceiveData(nullptr, &device, stream.bytes.data() + pos,
                                static_cast<unsigned>(std::min<size_t>(kReadSize, stream.bytes.size() - pos)));

    // The same-run reference: a scan of the stream for sync bytes, the
    // least any parser must do with every byte.
    long syncBytes = 0;
    const double scanSeconds = bench_reference::meanSeconds(200, [&] {
        syncBytes = static_cast<long>(std::count(stream.bytes.begin(), stream.bytes.end(), AccessoryProtocol::kSync));
        benchmark::DoNotOptimize(syncBytes);
    });

    const long before = gAllocations.load();
    long packets = 0;
    for (auto _ : bench) {
        for (size_t pos = 0; pos < stream.bytes.size(); pos += kReadSize)
            delegate.didReceiveData(nullptr, &device, stream.bytes.data() + pos,
                                    static_cast<unsigned>(std::min<size_t>(kReadSize, stream.bytes.size() - pos)));
        packets += stream.packets;
        // What the pass handed is written before the next pass, and in its
        // time: the queue never holds more than a pass, so none of it is
        // dropped past its bound.
        if (recording)
            state->liveHistory->awaitWrites();
    }
    const long allocations = gAllocations.load() - before;
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(stream.bytes.size()));
    bench.counters["packets_per_s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    bench.counters["sync_scan_bytes_per_second"] = static_cast<double>(stream.bytes.size()) / scanSeconds;
    bench.counters["allocs_per_packet"] = packets ? static_cast<double>(allocations) / static_cast<double>(packets) : 0.0;
    if (recording) {
        // Every sweep handed (the warm-up pass's too) is in the database: a
        // figure of a recording that dropped some says nothing.
        const int64_t expected = static_cast<int64_t>(kPairs) * (static_cast<int64_t>(bench.iterations()) + 1);
        int64_t sweeps = 0;
        for (const EventRecord& event : state->liveHistory->readEvents(0, std::numeric_limits<int64_t>::max(), false))
            sweeps += event.event_type == EventRecord::Spectrum;
        bench.counters["sweeps_written"] = static_cast<double>(sweeps);
        if (sweeps != expected)
            bench.SkipWithError((std::to_string(sweeps) + " sweeps written of " + std::to_string(expected) +
                                 " handed")
                                    .c_str());
        state->liveHistory->close();
    }
    std::filesystem::remove_all(folder);
}

void BM_ParseStubbedStore(benchmark::State& bench)
{
    parse(bench, false);
}

void BM_ParseRecordingLiveStore(benchmark::State& bench)
{
    parse(bench, true);
}

BENCHMARK(BM_ParseStubbedStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRecordingLiveStore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
