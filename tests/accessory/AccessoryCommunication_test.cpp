/*
 * Tests AccessoryCommunication on a FakeUsbBus whose devices replay scripted results. Each test
 * drives runPass by hand, except the thread test, and compares the callbacks, recorded as text
 * lines, in order. The fixture's callbacks refuse product 99 and accept every other device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "AccessoryCommunication.h"
#include "support/FakeUsbBus.h"

namespace {

// Results the fake devices return: a stalled endpoint, a time-out and a busy interface, as the
// tests use them.
constexpr int kPipe = -9;
constexpr int kTimeout = -7;
constexpr int kBusy = -6;

std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Records every callback as one line of text, so a test states the whole
// conversation in order.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.setConnectionCallbacks(
            [this](AccessoryCommunication*, KestrovaAccessoryDevice* d) {
                note("should " + std::to_string(d->productId()));
                // Refusing product 99 lets tests check that a refused device is never opened.
                return d->productId() != 99;
            },
            [this](AccessoryCommunication*, KestrovaAccessoryDevice* d) {
                note("connect " + std::to_string(d->productId()));
            },
            [this](AccessoryCommunication*, KestrovaAccessoryDevice* d, int e) {
                note("fail " + std::to_string(d->productId()) + " " + std::to_string(e));
            },
            [this](AccessoryCommunication*, KestrovaAccessoryDevice* d, int code) {
                note("disconnect " + std::to_string(d->productId()) + " " + std::to_string(code));
            });
        link.setDataCallbacks(
            [this](AccessoryCommunication*, KestrovaAccessoryDevice*, const uint8_t* data, unsigned n) {
                std::string text = "receive";
                for (unsigned i = 0; i < n; ++i)
                    text += " " + std::to_string(data[i]);
                note(text);
            },
            [this](AccessoryCommunication*, KestrovaAccessoryDevice*, int tag, int result) {
                note("wrote " + std::to_string(tag) + " " + std::to_string(result));
            });
    }

    void note(const std::string& line)
    {
        // Locked because in the thread test the callbacks run on the link's own thread.
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
        // Wakes the waits in the thread test.
        changed.notify_all();
    }

    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto out = events;
        events.clear();
        return out;
    }

    bool queue(std::initializer_list<int> values, int tag)
    {
        // Copied to the heap because the packet is written only on a later pass.
        auto* data = static_cast<uint8_t*>(std::malloc(values.size()));
        size_t i = 0;
        for (int v : values)
            data[i++] = static_cast<uint8_t>(v);
        return link.queuePacket(data, static_cast<int>(values.size()), tag, true);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    FakeUsbBus bus;
    // Declared after bus, so the bus is built before the link and outlives it.
    AccessoryCommunication link { bus };
};

using Events = std::vector<std::string>;

TEST_F(LinkFixture, OpensTheFirstAcceptedDeviceWithTheAccessoryInterface)
{
    auto refused = bus.addDevice(0x1209, 99);
    auto failing = bus.addDevice(0x1209, 7);
    failing->openResult = kBusy; // interface claimed by someone else
    auto first = bus.addDevice(0x1209, 10);
    auto second = bus.addDevice(0x1209, 11);

    EXPECT_TRUE(link.runPass());
    // The refused device is skipped, the busy one is reported with its open error, and the search
    // stops at the first device that opens.
    EXPECT_EQ(take(), (Events { "should 99", "should 7", "fail 7 -6", "should 10", "connect 10" }));
    EXPECT_EQ(refused->openCalls, 0);
    EXPECT_EQ(second->openCalls, 0);
    EXPECT_EQ(first->lastOpenArguments, bytes({ 1, 1, 1 }));

    // While connected the bus is not listed again and the second device is
    // never opened.
    for (int i = 0; i < 3; ++i)
        link.runPass();
    EXPECT_EQ(bus.listCalls(), 1);
    EXPECT_EQ(second->openCalls, 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(LinkFixture, WritesOneQueuedPacketPerPassInOrder)
{
    auto device = bus.addDevice(0x1209, 10);
    link.runPass();
    take();

    // A null buffer and a zero length are refused.
    EXPECT_FALSE(link.queuePacket(nullptr, 3, 1, false));
    uint8_t empty[1] = { 0 };
    EXPECT_FALSE(link.queuePacket(empty, 0, 1, false));
    ASSERT_TRUE(queue({ 0xAA, 0x03, 0x03 }, 1));
    ASSERT_TRUE(queue({ 0xAA, 0x03, 0x05 }, 3));
    ASSERT_TRUE(queue({ 0xAA, 0x03, 0x01 }, 2));

    // One packet per pass, in queue order whatever their tags.
    for (int pass = 1; pass <= 3; ++pass) {
        link.runPass();
        EXPECT_EQ(device->written.size(), static_cast<size_t>(pass));
        EXPECT_EQ(link.queuedPacketCount(), static_cast<size_t>(3 - pass));
    }
    EXPECT_EQ(device->written[0], bytes({ 0xAA, 0x03, 0x03 }));
    EXPECT_EQ(device->written[1], bytes({ 0xAA, 0x03, 0x05 }));
    EXPECT_EQ(device->written[2], bytes({ 0xAA, 0x03, 0x01 }));
    EXPECT_EQ(take(), (Events { "wrote 1 0", "wrote 3 0", "wrote 2 0" }));
}

TEST_F(LinkFixture, WriteFailuresDropThePacketAndKeepTheLink)
{
    auto device = bus.addDevice(0x1209, 10);
    link.runPass();
    take();

    // A partial write is continued; a write of nothing and a time-out fail.
    device->writes = { { 0, {}, 2 }, { 0, {}, -1 }, { 0, {}, 0 }, { kTimeout, {}, 1 } };
    queue({ 1, 2, 3, 4, 5 }, 2);
    queue({ 6 }, 3);
    queue({ 7, 8 }, 3);
    link.runPass();
    link.runPass();
    link.runPass();
    EXPECT_EQ(take(), (Events { "wrote 2 0", "wrote 3 -1", "wrote 3 -1" }));
    ASSERT_EQ(device->written.size(), 4u);
    EXPECT_EQ(device->written[1], bytes({ 3, 4, 5 }));
    EXPECT_EQ(link.queuedPacketCount(), 0u);
    // Failed writes never close the device.
    EXPECT_EQ(device->closeCalls, 0);
}

TEST_F(LinkFixture, ReadsReportBytesAndAFailedReadDisconnectsOnce)
{
    auto device = bus.addDevice(0x1209, 12);
    // A stall costs one clearHalt and the read is repeated in the same pass. A time-out that
    // brought bytes still reports them.
    device->reads = { { 0, bytes({ 0xAA, 0x60 }) },
                      { kTimeout, {} },                 // nothing arrived: no call
                      { kTimeout, bytes({ 1, 2 }) },    // time-out after some bytes
                      { kPipe, {} }, { 0, bytes({ 9 }) }, // stall cleared, read repeated
                      { -4, {} } };                     // device gone
    for (int i = 0; i < 6; ++i)
        link.runPass();
    EXPECT_EQ(take(), (Events { "should 12", "connect 12", "receive 170 96", "receive 1 2", "receive 9",
                                "disconnect 12 0" }));
    EXPECT_EQ(device->clearHaltCalls, 1);
    EXPECT_EQ(device->closeCalls, 1);

    // The next pass searches the bus again and reconnects.
    link.runPass();
    EXPECT_EQ(take(), (Events { "should 12", "connect 12" }));
}

TEST_F(LinkFixture, ASecondStallOrAFailedClearEndsTheConnection)
{
    auto device = bus.addDevice(0x1209, 7);
    // The first stall is cleared; a second stall on the next read ends the connection.
    device->reads = { { kPipe, {} }, { kPipe, {} } };
    link.runPass();
    link.runPass();
    EXPECT_EQ(take(), (Events { "should 7", "connect 7", "disconnect 7 0" }));

    device->clearHaltResult = -1;
    device->reads = { { kPipe, {} } };
    link.runPass();
    link.runPass();
    EXPECT_EQ(take(), (Events { "should 7", "connect 7", "disconnect 7 0" }));
    // One clear per part: the successful one before, and the failing one here.
    EXPECT_EQ(device->clearHaltCalls, 2);
}

TEST_F(LinkFixture, SuspensionClosesTheDeviceAndStopsTheSearch)
{
    bus.addDevice(0x1209, 11);
    link.runPass();
    link.setSuspended(true);
    // While suspended a pass returns false; the open device is closed with a disconnect and the
    // bus is not listed.
    EXPECT_FALSE(link.runPass());
    link.runPass();
    link.runPass();
    EXPECT_EQ(take(), (Events { "should 11", "connect 11", "disconnect 11 0" }));
    EXPECT_EQ(bus.listCalls(), 1);

    link.setSuspended(false);
    link.runPass();
    EXPECT_EQ(take(), (Events { "should 11", "connect 11" }));
}

TEST_F(LinkFixture, AnUnlistableBusOrNoClientOpensNothing)
{
    auto device = bus.addDevice(0x1209, 7);
    // A failed listing makes the pass return false and tells nothing.
    bus.setListResult(-1);
    EXPECT_FALSE(link.runPass());
    bus.setListResult(0);

    AccessoryCommunication bare { bus };
    // A link without connection callbacks never opens a device.
    EXPECT_FALSE(bare.runPass());
    EXPECT_EQ(device->openCalls, 0);
    EXPECT_TRUE(take().empty());
}

TEST_F(LinkFixture, EachDeviceIsToldOnceWhenItComesAndOnceWhenItGoes)
{
    // A device the client refuses: the bus is listed on every pass.
    auto refused = bus.addDevice(0x1209, 99);
    refused->identity.busNumber = 1;
    refused->identity.address = 4;
    refused->identity.deviceClass = 0xEF;
    refused->identity.deviceSubClass = 2;
    refused->identity.serialIndex = 3;
    // The found and gone reports go to standard output and are captured per batch of passes.
    auto passes = [this](int count) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < count; ++i)
            link.runPass();
        return testing::internal::GetCapturedStdout();
    };
    const std::string refusedText = "bus 1 address 4, id 1209:0063, class 0xef subclass 0x02, serial number in string 3\n";
    // Listed on every one of the ten passes, yet reported only once.
    EXPECT_EQ(passes(10), "USB device found: " + refusedText);

    auto other = bus.addDevice(0x2fe3, 0x100);
    other->identity.busNumber = 3;
    other->identity.address = 12;
    other->openResult = kBusy;
    const std::string otherText = "bus 3 address 12, id 2fe3:0100, class 0x00 subclass 0x00, no serial number\n";
    // A device that fails to open is also reported only once, though tried again.
    EXPECT_EQ(passes(10), "USB device found: " + otherText);

    bus.setListResult(-1); // a listing that fails tells nothing
    // A failed listing is not taken for every device leaving.
    EXPECT_EQ(passes(3), "");
    bus.setListResult(0);

    bus.removeAll();
    EXPECT_EQ(passes(10), "USB device gone: " + refusedText + "USB device gone: " + otherText);
    // Nothing stays connected, so each of the 33 passes lists the bus.
    EXPECT_GE(bus.listCalls(), 33);
}

TEST_F(LinkFixture, TheThreadRunsUntilStoppedAndClosesTheDevice)
{
    auto device = bus.addDevice(0x1209, 10);
    device->reads = { { 0, bytes({ 0xAA }) } };
    // start runs the passes on the link's own thread.
    link.start();
    link.start(); // a second start does nothing
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits, at most ten seconds, for the should, connect and receive lines.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10),
                                     [this] { return events.size() >= 3; }));
    }
    queue({ 0xAA, 0x03, 0x06 }, 1);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10),
                                     [this] { return events.size() >= 4; }));
    }
    // stop ends the thread and closes the device, which gives the disconnect line.
    link.stop();
    EXPECT_FALSE(link.isRunning());
    EXPECT_EQ(take(), (Events { "should 10", "connect 10", "receive 170", "wrote 1 0", "disconnect 10 0" }));
    EXPECT_EQ(device->closeCalls, 1);
    // Stopping again must do nothing.
    link.stop();
}

} // namespace

namespace {

// The device wrapper on its own: the results the link relies on.
TEST(AccessoryDevice, OpenReadWriteResults)
{
    FakeUsbBus bus;
    auto script = bus.addDevice(0x1209, 10);
    std::vector<std::unique_ptr<UsbDevice>> found;
    ASSERT_EQ(bus.listDevices(found), 1);
    // The wrapper takes over the device found on the bus.
    KestrovaAccessoryDevice device(std::move(found[0]));
    uint8_t buffer[8] = {};

    // Reads and writes fail with -1 until the device is opened.
    EXPECT_EQ(device.read(buffer, 8, 300), -1); // not open
    EXPECT_EQ(device.write(buffer, 8, 1000), -1);
    EXPECT_EQ(device.vendorId(), 0x1209);
    EXPECT_EQ(device.productId(), 10);
    EXPECT_FALSE(device.isProtocolDevice());
    EXPECT_TRUE(device.protocolStrings().empty());

    ASSERT_EQ(device.open(), 0);
    EXPECT_EQ(device.open(), 0); // already open: nothing changes
    EXPECT_EQ(script->openCalls, 1);

    script->writes = { { -7, {}, 5 } };
    EXPECT_EQ(device.write(buffer, 8, 1000), -7); // a time-out, not the partial count
    script->reads = { { -7, bytes({ 1, 2, 3 }) } };
    // A time-out with bytes returns their count, unlike the write above.
    EXPECT_EQ(device.read(buffer, 8, 300), 3);
    script->describeResult = -4;
    // A failed description is returned as the vendor id itself.
    EXPECT_EQ(device.vendorId(), -4);

    KestrovaAccessoryDevice nothing(nullptr);
    // Without a device, queries and open return -1.
    EXPECT_EQ(nothing.vendorId(), -1);
    EXPECT_EQ(nothing.open(), -1);
}

} // namespace
