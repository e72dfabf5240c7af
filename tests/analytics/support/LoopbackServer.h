#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A TCP server on 127.0.0.1 and a port of the system's choosing that reads
// each accepted connection to its end and keeps what arrived, or resets each
// connection once its first bytes arrived. Stops itself when destroyed.
class LoopbackServer {
public:
    enum class Mode { Collect, Reset };

    explicit LoopbackServer(Mode mode = Mode::Collect);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return _port; }

    // The bytes of every connection that has ended, in the order accepted.
    std::vector<std::vector<uint8_t>> connections();
    // Connections accepted so far (ended or not).
    int accepted() const { return _accepted.load(); }
    // Waits (at most `limit`) until `count` connections have ended; true
    // when they have.
    bool waitForConnections(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    void run();

    Mode _mode;
    int _listener = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stop { false };
    std::atomic<int> _accepted { 0 };
    std::mutex _mutex;
    std::vector<std::vector<uint8_t>> _connections;
    std::thread _thread;
};

// Open file descriptors of this process (entries of /proc/self/fd).
int openDescriptorCount();
