/*
 * Plugs one scripted device into a FakeUsbBus and runs the real AccessoryCommunication link over
 * it. The link's data goes to the delegate and its sent tags to _tags. passes drives the worker by
 * hand, then pumps the link until nothing is queued. It pairs each newly written command with the
 * tag at the same index. Key and verdict settings for products 10 and 12 are set and removed in
 * UserDefault.
 */
#include "StepMachineFixture.h"

#include "AccessoryCommunicationDelegate.h"
#include "DeviceAuthentication.h"
#include "cocos2d/UserDefault.h"

void StepMachineFixture::SetUp()
{
    ParserFixture::SetUp();
    // The worker thread stops before its sleeper is replaced, so only runWorkerPass drives it from
    // here on.
    delegate.stopWorker();
    delegate.worker().setSleeper([this](std::chrono::milliseconds ms) { sleeps.push_back(static_cast<int>(ms.count())); });
    state()->replayMode = false;
    state()->ssidTableOpen = false;
    state()->channelGuideSelected = false;

    script = bus.addDevice(delegate.vendorId(), 10);
    link = std::make_unique<AccessoryCommunication>(bus);
    delegate.bindCallbacks(*link);
    link->setDataCallbacks(
        [this](AccessoryCommunication* c, KestrovaAccessoryDevice* d, const uint8_t* data, unsigned n) {
            delegate.didReceiveData(c, d, data, n);
        },
        [this](AccessoryCommunication*, KestrovaAccessoryDevice*, int tag, int) { _tags.push_back(tag); });
    // If this pass does not connect, the ASSERTs end SetUp and the test.
    link->runPass(); // finds, opens and connects the device
    ASSERT_NE(record().device.load(), nullptr);
    ASSERT_TRUE(record().newConnection.load());
}

void StepMachineFixture::TearDown()
{
    // Cleared before the link is destroyed, so the record keeps no pointer into it.
    record().communication = nullptr;
    record().device = nullptr;
    link.reset();
    // Removes the key and verdict settings so they do not reach the next test.
    forgetAuthentication();
    ParserFixture::TearDown();
}

StepMachineFixture::SentList StepMachineFixture::passes(int count)
{
    SentList sent;
    for (int i = 0; i < count; ++i) {
        delegate.runWorkerPass();
        while (link->queuedPacketCount() > 0)
            link->runPass();
        std::lock_guard<std::mutex> lock(script->mutex);
        // _seen persists across calls, so each written command is returned once; a command with no
        // tag yet gets -1.
        for (; _seen < script->written.size(); ++_seen)
            sent.push_back({ script->written[_seen], _seen < _tags.size() ? _tags[_seen] : -1 });
        // The clock moves only after the pass's writes are collected.
        clock += 100;
    }
    return sent;
}

StepMachineFixture::SentList StepMachineFixture::passUntil(int target, int limit)
{
    SentList sent;
    // Returns nothing if the step is already `target`. With the default limit the clock can move
    // at most 20 s.
    for (int i = 0; i < limit && step() != target; ++i) {
        SentList more = pass();
        sent.insert(sent.end(), more.begin(), more.end());
    }
    return sent;
}

void StepMachineFixture::reply(const std::vector<uint8_t>& bytes)
{
    // Uses the link and the device the record holds, so the parser treats the bytes as live.
    delegate.didReceiveData(link.get(), record().device.load(), bytes.data(), static_cast<unsigned>(bytes.size()));
}

void StepMachineFixture::configureAuthentication(const char* keyText, int verdict)
{
    cocos2d::UserDefault* settings = cocos2d::UserDefault::getInstance();
    for (uint8_t product : { 10, 12 }) {
        settings->setStringForKey(DeviceAuthentication::keySetting(product).c_str(), keyText);
        settings->setIntegerForKey(DeviceAuthentication::verdictSetting(product).c_str(), verdict);
    }
}

void StepMachineFixture::forgetAuthentication()
{
    cocos2d::UserDefault* settings = cocos2d::UserDefault::getInstance();
    for (uint8_t product : { 10, 12 }) {
        settings->deleteValueForKey(DeviceAuthentication::keySetting(product).c_str());
        settings->deleteValueForKey(DeviceAuthentication::verdictSetting(product).c_str());
    }
}

std::vector<uint8_t> commandBytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    // Only the low 8 bits are kept: 0x1FF becomes 0xFF.
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}
