/*
 * Soak test for the accessory link's I/O thread and the delegate's worker. Both run for three
 * seconds against a scripted product-7 device, while the test thread answers the device's commands
 * and makes the menus' requests. `answer` maps each command the link writes to the packets the
 * device sends back. The main loop queues those packets under the device's mutex. Settings changes
 * and status requests start after 700 ms and then come every 450 ms. The test then checks
 * acceptance, at least two settings acknowledgements, some spectra, and discovery as the first
 * command written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AccessoryCommunication.h"
#include "AccessoryCommunicationDelegate.h"
#include "AppState.h"
#include "AtomicAccess.h"
#include "PacketBuilder.h"
#include "Zentrix25PacketBuilder.h"
#include "support/FakeUsbBus.h"
#include "support/ParserFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The device's answer to one command of product 7.
std::vector<Bytes> answer(const Bytes& command, int* sweeps)
{
    // Commands are told apart by length and third byte: a 3-byte 3 is discovery, an 8-byte 2 is
    // settings (acked), 6 is stop, 7 is a scan and 5 is a spectrum request.
    if (command.size() == 3 && command[2] == 3)
        return { Zentrix25PacketBuilder::info({}) };
    if (command.size() == 8 && command[2] == 2)
        return { PacketBuilder::ack() };
    if (command.size() == 3 && command[2] == 6)
        return { PacketBuilder::stopAck() };
    // A scan is answered with two lists: first one with no records and the flag true, then one
    // holding a default record with the flag false.
    if (command.size() == 3 && command[2] == 7) {
        Zentrix2PacketBuilder::Record record;
        return { Zentrix25PacketBuilder::ssidList({}, true), Zentrix25PacketBuilder::ssidList({ record }, false) };
    }
    if (command.size() == 3 && command[2] == 5) {
        std::vector<Bytes> out;
        Bytes raw(256);
        // Each spectrum request yields four 256-byte sweeps. Byte k of a sweep is (k + sweeps) mod
        // 256, so the sweep made when sweeps is 2 starts 2, 3, 4. `*sweeps` counts sweeps across
        // the whole run.
        for (int i = 0; i < 4; ++i) {
            for (size_t k = 0; k < raw.size(); ++k)
                raw[k] = static_cast<uint8_t>(k + *sweeps);
            out.push_back(Zentrix25PacketBuilder::spectrum(0, raw.data()));
            ++*sweeps;
        }
        return out;
    }
    return {};
}

class ConnectionSoak : public ParserFixture {};

// The I/O thread, the worker and this thread (as the device and as the
// menus) run together for a few seconds; meant to run clean under a
// thread sanitizer.
TEST_F(ConnectionSoak, RealThreadsAgainstAFakeDevice)
{
    delegate.setClock(nullptr); // the real wall clock
    // A 1.0 scan interval keeps scans recurring within the short run.
    atomicStore(state()->spectrum_settings.ssidScanInterval, 1.0f);
    FakeUsbBus bus;
    std::shared_ptr<FakeDeviceScript> device = bus.addDevice(delegate.vendorId(), 7);
    AccessoryCommunication link(bus);
    delegate.bindCallbacks(link);
    link.start();
    // The worker joins once the device is up, so that it runs the live
    // passes from the start rather than a demo replay.
    const auto connectBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to 5 s for the link to open the device and publish it in the record.
    while (!delegate.record().device.load() && std::chrono::steady_clock::now() < connectBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(delegate.record().device.load(), nullptr);
    delegate.setRunsWithoutScene(true);

    size_t seen = 0;
    int sweeps = 0;
    int requests = 0;
    const auto start = std::chrono::steady_clock::now();
    // Requests fall at 700, 1150, 1600, 2050, 2500 and 2950 ms, which is at most six within the 3
    // s loop.
    auto nextRequest = start + std::chrono::milliseconds(700);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        {
            std::lock_guard<std::mutex> lock(device->mutex);
            for (; seen < device->written.size(); ++seen)
                for (Bytes& bytes : answer(device->written[seen], &sweeps))
                    device->reads.push_back({ 0, std::move(bytes), -1 });
        }
        if (std::chrono::steady_clock::now() >= nextRequest) {
            // The flags follow the request count: request 0 sends true, true; request 1 sends
            // false, false; request 2 sends true, false.
            delegate.requestSettingsChange(requests % 2 == 0, requests % 3 == 0, true);
            delegate.requestStatusNow();
            EXPECT_FALSE(delegate.hardwareDescription().empty());
            ++requests;
            nextRequest += std::chrono::milliseconds(450);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Both counters are read while the threads still run, before they are stopped.
    const int acknowledgements = delegate.record().settingsAckCount.load();
    const bool accepted = delegate.record().accepted.load();
    delegate.stopWorker();
    link.stop();

    EXPECT_TRUE(accepted);
    EXPECT_GE(acknowledgements, 2);
    EXPECT_GT(sweeps, 0);
    EXPECT_GT(requests, 2);
    // The lock keeps this read of `written` ordered after the I/O thread's last write.
    std::lock_guard<std::mutex> lock(device->mutex);
    ASSERT_FALSE(device->written.empty());
    EXPECT_EQ(device->written.front(), (Bytes { 0xAA, 0x03, 0x03 }));
}

} // namespace
