// The queue and sender thread, delivering to a server on the loopback
// interface, with a settable clock.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AnalyticsQueueCodec.h"
#include "PlatformQueries.h"
#include "RetryLock.h"
#include "SocketClient.h"
#include "support/AnalyticsFixture.h"
#include "support/BlockedListener.h"
#include "support/LoopbackServer.h"
#include "cocos2d/Application.h"
#include "cocos2d/UserDefault.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const AnalyticsRecord& record)
{
    return Bytes(record.data(), record.data() + record.length());
}

class AnalyticsClientTest : public AnalyticsFixture {
protected:
    // Lets the sender thread run ~`turns` loop passes.
    static void idle(int turns = 50) { std::this_thread::sleep_for(std::chrono::milliseconds(turns)); }
};

// An application object for the texts the record takes from it.
class RecordingApplication : public cocos2d::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(AnalyticsClientTest, BuildRecordGathersTheInstallationAndTheAccessory)
{
    EXPECT_EQ(client.buildRecord(nullptr), -1);
    RecordingApplication application;
    state()->accessoryConnected = true;
    {
        RetryLock lock(state()->sweepMutex);
        state()->hardwareInfo.product = 7;
        state()->hardwareInfo.calibration[HardwareInfo::CalPower] = { 0.5f, -1.0f };
    }
    state()->usageCounters.increment(UsageCounters::SettingsChange);
    uint8_t bytes[AnalyticsRecord::kSlotSize];
    std::fill(bytes, bytes + sizeof bytes, 0xEE);
    ASSERT_EQ(client.buildRecord(bytes), 616);
    const AnalyticsRecord record(bytes, sizeof bytes);
    EXPECT_EQ(record.length(), 616);
    const auto text = [&](std::size_t offset) { return std::string(reinterpret_cast<const char*>(bytes + offset)); };
    EXPECT_EQ(text(4), application.getVersion());
    EXPECT_EQ(text(16), "Linux");
    EXPECT_EQ(text(60), getProcessorArchitecture());
    EXPECT_EQ(text(84).size(), 32u); // created on first need
    EXPECT_EQ(text(84), state()->uuid());
    EXPECT_EQ(bytes[125], 7);
    EXPECT_EQ(bytes[176 + 3], 0x3F); // 0.5f, little-endian
    EXPECT_EQ(bytes[574], 1);
    EXPECT_EQ(bytes[699], 0);
}

TEST_F(AnalyticsClientTest, StoredRecordsGoOutOldestFirstWithAFreshOne)
{
    LoopbackServer server;
    setDestination(server.port());
    storeRecords({ markedRecord(1), markedRecord(2), markedRecord(3) });
    state()->accessoryConnected = true;

    client.start(true);
    EXPECT_TRUE(client.isRunning());
    EXPECT_TRUE(storedBytes().empty()); // taken into memory at start
    ASSERT_TRUE(server.waitForConnections(4));
    const auto received = server.connections();
    EXPECT_EQ(received[0], bytesOf(markedRecord(1)));
    EXPECT_EQ(received[1], bytesOf(markedRecord(2)));
    EXPECT_EQ(received[2], bytesOf(markedRecord(3)));
    ASSERT_EQ(received[3].size(), 616u);
    EXPECT_EQ(received[3][0], 0x07);
    EXPECT_EQ(received[3][3], 0x68);
    EXPECT_STREQ(reinterpret_cast<const char*>(received[3].data() + 16), "Linux");
    // The first pass ticked once before building: one minute counted.
    EXPECT_EQ(received[3][284], 1);
    EXPECT_TRUE(eventually([&] { return client.queuedCount() == 0; }));

    client.stop();
    EXPECT_FALSE(client.isRunning());
    EXPECT_TRUE(storedBytes().empty());
    idle();
    EXPECT_EQ(server.accepted(), 4);
}

TEST_F(AnalyticsClientTest, AFailedDeliveryKeepsTheRestInOrderForTheStore)
{
    // The collector is reached once; then its name no longer resolves, so
    // the second connect fails whatever the timing.
    LoopbackServer server;
    setDestination(server.port());
    std::atomic<int> resolves { 0 };
    client.socketClient().setResolver([&](const std::string& host, std::vector<SocketClient::Address>& addresses) {
        return ++resolves == 1 && SocketClient::resolveHost(host, addresses);
    });
    storeRecords({ markedRecord(1), markedRecord(2), markedRecord(3) });
    state()->accessoryConnected = true;

    client.start(true);
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(server.connections()[0], bytesOf(markedRecord(1)));
    ASSERT_TRUE(eventually([&] { return client.queuedCount() == 3; }));
    idle();
    EXPECT_EQ(client.queuedCount(), 3u); // no retry before the next hour
    EXPECT_EQ(resolves, 2);

    client.stop();
    const Bytes stored = storedBytes();
    ASSERT_EQ(stored.size(), 3u * 616u);
    const auto records = AnalyticsQueueCodec::decode(stored.data(), stored.size());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], markedRecord(2));
    EXPECT_EQ(records[1], markedRecord(3));
    EXPECT_EQ(records[2].data()[16], 'L'); // the record built at start
}

TEST_F(AnalyticsClientTest, WithoutAnAccessoryNothingTicksOrSends)
{
    LoopbackServer server;
    setDestination(server.port());
    client.start(true);
    for (int hour = 0; hour < 5; ++hour) {
        clock += 3600000;
        idle(20);
    }
    EXPECT_EQ(server.accepted(), 0);
    EXPECT_EQ(client.queuedCount(), 0u);
    EXPECT_EQ(state()->usageCounters.value(0), 0);
    client.stop();
    EXPECT_TRUE(storedBytes().empty());
}

TEST_F(AnalyticsClientTest, TicksEveryMinuteAndSendsEveryHour)
{
    LoopbackServer server;
    setDestination(server.port());
    state()->accessoryConnected = true;
    client.start(false);
    idle();
    EXPECT_EQ(server.accepted(), 0); // the first record waits for its hour
    EXPECT_EQ(state()->usageCounters.value(0), 0);

    clock += 60000;
    ASSERT_TRUE(eventually([&] { return state()->usageCounters.value(0) == 1; }));
    clock += 60000;
    ASSERT_TRUE(eventually([&] { return state()->usageCounters.value(0) == 2; }));
    clock += 3600000 - 120000;
    ASSERT_TRUE(server.waitForConnections(1));
    const Bytes first = server.connections()[0];
    ASSERT_EQ(first.size(), 616u);
    EXPECT_EQ(first[284], 3); // three minutes counted, then the counters reset
    EXPECT_EQ(state()->usageCounters.value(0), 0);

    clock += 3600000;
    ASSERT_TRUE(server.waitForConnections(2));
    idle();
    EXPECT_EQ(server.accepted(), 2);
}

TEST_F(AnalyticsClientTest, WithoutAHostNothingIsResolvedAndRecordsAreStored)
{
    int resolves = 0;
    client.socketClient().setResolver([&](const std::string&, std::vector<SocketClient::Address>&) {
        ++resolves;
        return false;
    });
    storeRecords({ markedRecord(1) });
    state()->accessoryConnected = true;
    client.start(true);
    ASSERT_TRUE(eventually([&] { return client.queuedCount() == 2; }));
    client.enqueueRecord();
    EXPECT_EQ(client.queuedCount(), 3u);
    client.stop();
    EXPECT_EQ(resolves, 0);
    const Bytes stored = storedBytes();
    ASSERT_EQ(stored.size(), 3u * 616u);
    EXPECT_EQ(AnalyticsQueueCodec::decode(stored.data(), stored.size()).front(), markedRecord(1));

    // A port that is no port sends nothing either.
    cocos2d::UserDefault::getInstance()->setStringForKey(AnalyticsClient::kHostKey, "collector.test");
    cocos2d::UserDefault::getInstance()->setIntegerForKey(AnalyticsClient::kPortKey, 70000);
    client.start(true);
    ASSERT_TRUE(eventually([&] { return client.queuedCount() == 4; }));
    client.stop();
    EXPECT_EQ(resolves, 0);
}

TEST_F(AnalyticsClientTest, StopAndEnqueueWhenNotRunningChangeNothing)
{
    storeRecords({ markedRecord(1), markedRecord(2) });
    const Bytes before = storedBytes();
    client.enqueueRecord();
    client.stop();
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(client.queuedCount(), 0u);

    client.start(false);
    client.start(true); // already running: nothing
    EXPECT_EQ(client.queuedCount(), 2u);
    client.stop();
    client.stop();
    EXPECT_EQ(storedBytes(), before);
}

// What the stored queue holds beyond the records that decode goes at
// start-up; a value that decodes whole is left as it is.
TEST_F(AnalyticsClientTest, StoredBytesThatDoNotDecodeAreDropped)
{
    Bytes records = bytesOf(markedRecord(1));
    const Bytes second = bytesOf(markedRecord(2));
    records.insert(records.end(), second.begin(), second.end());
    Bytes withGarbage = records;
    withGarbage.insert(withGarbage.end(), 100'000, 0xFF);
    const auto base64 = [](const Bytes& bytes) { return cocos2d::UserDefault::encodeBase64(bytes.data(), bytes.size()); };
    const struct {
        const char* name;
        std::string stored;
        Bytes kept;
    } cases[] = {
        {"not base64", "%%% not base64 %%%", {}},
        {"records, then garbage", base64(withGarbage), records},
        {"records only", base64(records), records},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cocos2d::UserDefault::getInstance()->setStringForKey(AnalyticsClient::kQueueKey, c.stored);
        AnalyticsClient::dropUndecodableStoredQueue();
        EXPECT_EQ(storedBytes(), c.kept);
        if (c.kept.empty()) {
            EXPECT_EQ(cocos2d::UserDefault::getInstance()->getStringForKey(AnalyticsClient::kQueueKey, "?"), "");
        }
    }
}

TEST_F(AnalyticsClientTest, AFullQueueDropsItsOldestRecord)
{
    std::vector<AnalyticsRecord> records;
    for (int i = 0; i < 500; ++i)
        records.push_back(markedRecord(static_cast<uint8_t>(i)));
    storeRecords(records);
    client.start(false);
    client.enqueueRecord();
    client.stop();
    const Bytes stored = storedBytes();
    const auto loaded = AnalyticsQueueCodec::decode(stored.data(), stored.size());
    ASSERT_EQ(loaded.size(), 500u);
    EXPECT_EQ(loaded.front(), markedRecord(1));
    EXPECT_EQ(loaded.back().data()[16], 'L');
}

// The sender never holds the queue while it waits on the network, and a
// connect that gets no answer is cut off by the time-out.
TEST_F(AnalyticsClientTest, StopIsPromptWhileADeliveryHangs)
{
    BlockedListener blocked;
    ASSERT_TRUE(blocked.full());
    setDestination(blocked.port());
    client.socketClient().setConnectTimeout(1500ms);
    state()->accessoryConnected = true;
    client.start(true);
    ASSERT_TRUE(eventually([&] { return client.queuedCount() == 1; }));
    idle(100); // inside the connect now

    auto start = std::chrono::steady_clock::now();
    client.enqueueRecord();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_EQ(client.queuedCount(), 2u);

    start = std::chrono::steady_clock::now();
    client.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    EXPECT_EQ(storedBytes().size(), 2u * 616u);
}

TEST_F(AnalyticsClientTest, DestroyingARunningClientStoresItsQueue)
{
    {
        AnalyticsClient other;
        other.start(false);
        other.enqueueRecord();
    }
    EXPECT_EQ(storedBytes().size(), 616u);
}

// Connections come and go while the main thread saves settings: the
// key-value file stays readable and every record is either delivered or
// stored, once.
TEST_F(AnalyticsClientTest, SoakAgainstSavingSettings)
{
    LoopbackServer server;
    setDestination(server.port());
    state()->accessoryConnected = true;
    std::atomic<int64_t> fakeSeconds { 1700000000 };
    client.setClock([&] { return (fakeSeconds += 1) * 1000; }); // every build a different second
    client.setIntervals(int64_t(1) << 50, int64_t(1) << 50);

    std::atomic<bool> done { false };
    std::thread saver([&] {
        while (!done) {
            state()->saveConfiguration(0);
            std::this_thread::sleep_for(2ms);
        }
    });
    int enqueued = 0;
    int starts = 0;
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < until) {
        const bool sendAtOnce = starts % 2 == 0;
        const int delivered = server.accepted();
        client.start(sendAtOnce);
        ++starts;
        for (int i = 0; i < 3; ++i) {
            client.enqueueRecord();
            ++enqueued;
        }
        // The sender reads the destination from the store the saver keeps
        // busy; when a save takes longer than these pauses (a slow disk),
        // every stop would come before the first delivery. So every fifth
        // sending start waits for one.
        if (sendAtOnce && starts % 10 == 1)
            EXPECT_TRUE(eventually([&] { return server.accepted() > delivered; }));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(3 * (starts % 7)));
        client.stop();
    }
    done = true;
    saver.join();

    // The file as a fresh start would read it.
    cocos2d::UserDefault::destroyInstance();
    EXPECT_GE(cocos2d::UserDefault::getInstance()->getIntegerForKey("config0.app_version", -1), 0);
    const Bytes stored = storedBytes();
    const std::deque<AnalyticsRecord> kept = AnalyticsQueueCodec::decode(stored.data(), stored.size());
    // Until the server has read every connection the client made (the
    // checks below say what is missing if it never does).
    eventually([&] {
        const std::size_t ended = server.connections().size();
        return server.accepted() == static_cast<int>(ended) && ended + kept.size() >= static_cast<std::size_t>(enqueued);
    });
    std::vector<Bytes> all = server.connections();
    EXPECT_EQ(server.accepted(), static_cast<int>(all.size()));
    for (const AnalyticsRecord& record : kept)
        all.push_back(bytesOf(record));
    std::set<Bytes> distinct;
    for (const Bytes& record : all) {
        ASSERT_EQ(record.size(), 616u);
        distinct.insert(Bytes(record.begin() + 260, record.begin() + 268)); // the build time
    }
    EXPECT_EQ(distinct.size(), all.size()); // none twice
    EXPECT_GE(static_cast<int>(all.size()), enqueued); // none lost
    EXPECT_LE(static_cast<int>(all.size()), enqueued + (starts + 1) / 2);
    EXPECT_GT(server.accepted(), 0);
}

} // namespace
