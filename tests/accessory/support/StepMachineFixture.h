#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "AccessoryCommunication.h"
#include "FakeUsbBus.h"
#include "ParserFixture.h"

// Drives the connection step machine pass by pass: a fake device plugged
// in through the real link, a settable wall clock that each pass moves
// 100 ms on, and a record of every command the device received with its
// tag. The worker thread is stopped; its pauses are recorded, not slept.
class StepMachineFixture : public ParserFixture {
protected:
    struct Sent {
        std::vector<uint8_t> bytes;
        int tag;
    };
    using SentList = std::vector<Sent>;

    void SetUp() override;
    void TearDown() override;

    // `count` worker passes; after each the link writes what was queued and
    // the clock moves 100 ms. Returns the commands written.
    SentList passes(int count);
    SentList pass() { return passes(1); }
    // Bytes from the device, as the I/O thread hands them to the parser.
    void reply(const std::vector<uint8_t>& bytes);
    // Passes (at most `limit`) until the step is `target`; the commands
    // written on the way.
    SentList passUntil(int target, int limit = 200);
    int step() { return record().step.load(); }

    // Sets the key and verdict code of products 10 and 12 in the settings.
    static void configureAuthentication(const char* keyText, int verdict);
    static void forgetAuthentication();

    FakeUsbBus bus;
    std::shared_ptr<FakeDeviceScript> script;
    std::unique_ptr<AccessoryCommunication> link;
    std::vector<int> sleeps; // ms of every pause the worker asked for

private:
    std::vector<int> _tags;
    size_t _seen = 0;
};

// The bytes of a command, for comparisons in test output.
std::vector<uint8_t> commandBytes(std::initializer_list<int> values);
