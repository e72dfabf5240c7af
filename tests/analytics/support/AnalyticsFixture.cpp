/*
 * Puts the shared application state and the key-value store back to a known start before each
 * test, so nothing from an earlier test carries over. SetUp resets the settings, hardware info,
 * accessory flag, power run state and usage counters, and deletes the analytics queue and
 * destination keys. It then gives the fixture's own client a clock read from the atomic `clock`,
 * so a test moves time by storing into it. The helpers write a destination or an encoded queue
 * into the store before a test starts the client, and read the stored queue back afterwards.
 * TearDown stops the client.
 */
#include "AnalyticsFixture.h"

#include <thread>

#include "AnalyticsQueueCodec.h"
#include "RetryLock.h"
#include "cocos2d/UserDefault.h"

void AnalyticsFixture::SetUp()
{
    AppState* s = state();
    {
        // Settings and hardware info are reset while sweepMutex is held, matching how the tests
        // write hardware info.
        RetryLock sweep(s->sweepMutex);
        s->resetSettings();
        s->hardwareInfo = HardwareInfo();
    }
    s->accessoryConnected = false;
    s->powerRunState = 0;
    s->resetUsageCounters();
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    // Deleting these keys keeps a queue or destination left by an earlier test from being loaded
    // by this test's client.
    for (const char* key : { AnalyticsClient::kQueueKey, AnalyticsClient::kHostKey, AnalyticsClient::kPortKey })
        store->deleteValueForKey(key);
    // The lambda captures `this`, which is why TearDown stops the client before the fixture and
    // its `clock` go away.
    client.setClock([this] { return clock.load(); });
}

void AnalyticsFixture::TearDown()
{
    client.stop();
}

void AnalyticsFixture::setDestination(uint16_t port)
{
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    store->setStringForKey(AnalyticsClient::kHostKey, "127.0.0.1");
    store->setIntegerForKey(AnalyticsClient::kPortKey, port);
}

AnalyticsRecord AnalyticsFixture::markedRecord(uint8_t marker)
{
    // Aggregate initialisation zeroes every byte after the four given ones, so two marked records
    // differ only at byte 4.
    uint8_t bytes[AnalyticsRecord::kBuiltLength] = { 0x07, 0x01, 0x02, 0x68 };
    bytes[4] = marker;
    return AnalyticsRecord(bytes, sizeof bytes);
}

void AnalyticsFixture::storeRecords(const std::vector<AnalyticsRecord>& records)
{
    // The queue is encoded with the same codec the client decodes with, so what is stored is a
    // valid queue value.
    const std::vector<uint8_t> bytes =
        AnalyticsQueueCodec::encode(std::deque<AnalyticsRecord>(records.begin(), records.end()));
    cocos2d::Data data;
    data.copy(bytes.data(), bytes.size());
    cocos2d::UserDefault::getInstance()->setDataForKey(AnalyticsClient::kQueueKey, data);
}

std::vector<uint8_t> AnalyticsFixture::storedBytes()
{
    const cocos2d::Data data = cocos2d::UserDefault::getInstance()->getDataForKey(AnalyticsClient::kQueueKey);
    return std::vector<uint8_t>(data.getBytes(), data.getBytes() + data.getSize());
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // `done` is checked before the deadline, so a condition that already holds returns true even
    // with a zero limit. Otherwise it polls every 2 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
