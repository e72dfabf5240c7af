// The delegate starts the analytics sender when it accepts a connection and
// queues one more record and stores the unsent ones when the accessory goes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AccessoryCommunication.h"
#include "AccessoryCommunicationDelegate.h"
#include "AnalyticsClient.h"
#include "AnalyticsQueueCodec.h"
#include "AppState.h"
#include "LoopbackServer.h"
#include "Zentrix25PacketBuilder.h"
#include "cocos2d/UserDefault.h"
#include "support/FakeUsbBus.h"
#include "support/ParserFixture.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class AnalyticsCallSites : public ParserFixture {};

TEST_F(AnalyticsCallSites, AnAcceptedConnectionReportsAndUnpluggingStoresOneMore)
{
    LoopbackServer server;
    cocos2d::UserDefault* store = cocos2d::UserDefault::getInstance();
    // Points the analytics sender at the loopback server and deletes any queue left in the store,
    // so the single record counted at the end can only come from this run.
    store->setStringForKey(AnalyticsClient::kHostKey, "127.0.0.1");
    store->setIntegerForKey(AnalyticsClient::kPortKey, server.port());
    store->deleteValueForKey(AnalyticsClient::kQueueKey);

    delegate.setClock(nullptr);
    FakeUsbBus bus;
    std::shared_ptr<FakeDeviceScript> device = bus.addDevice(delegate.vendorId(), 7);
    AccessoryCommunication link(bus);
    delegate.bindCallbacks(link);
    link.start();
    delegate.setRunsWithoutScene(true);

    // Product 7 needs no authentication: its discovery answer is accepted.
    size_t seen = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The test plays the device. Each discovery command the link writes gets a product-7 info
    // packet in reply. This goes on until the server has taken a connection or 10 s have passed.
    while (server.connections().empty() && std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(device->mutex);
            // `seen` keeps its place between loop turns, so each written command is answered only
            // once.
            for (; seen < device->written.size(); ++seen)
                if (device->written[seen] == Bytes { 0xAA, 0x03, 0x03 })
                    device->reads.push_back({ 0, Zentrix25PacketBuilder::info({}), -1 });
        }
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(server.connections().size(), 1u);
    // One report of 616 bytes arrived, and its byte 125 equals the product number, 7.
    EXPECT_EQ(server.connections()[0].size(), 616u);
    EXPECT_EQ(server.connections()[0][125], 7);
    EXPECT_TRUE(AnalyticsClient::getInstance()->isRunning());

    // Unplugged: the read fails and the device is gone from the bus.
    bus.removeAll();
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        // A read result of -4 (no device) goes with the removal from the bus, so the link sees the
        // accessory as gone.
        device->reads.push_back({ -4, {}, -1 });
    }
    const auto gone = std::chrono::steady_clock::now() + 10s;
    while (AnalyticsClient::getInstance()->isRunning() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(2ms);
    // Both threads are stopped before the checks, so nothing writes the state or the store while
    // they are read.
    delegate.stopWorker();
    link.stop();

    EXPECT_FALSE(AnalyticsClient::getInstance()->isRunning());
    EXPECT_FALSE(state()->accessoryConnected.load());
    const cocos2d::Data stored = store->getDataForKey(AnalyticsClient::kQueueKey);
    const auto records = AnalyticsQueueCodec::decode(stored.getBytes(), stored.getSize());
    ASSERT_EQ(records.size(), 1u);
    // The stored queue is 616 bytes, the same size as one sent report.
    EXPECT_EQ(stored.getSize(), 616u);
    EXPECT_EQ(records[0].data()[125], 7);
    EXPECT_EQ(server.connections().size(), 1u); // the last one waits for the next connection
}

} // namespace
