/*
 * Runs a loopback TCP server on a system-chosen port. The constructor binds and listens, then
 * starts a thread in run(). That thread accepts one connection at a time, reads it to its end (or
 * only its first chunk in Reset mode), closes it, and appends the bytes under `_mutex`.
 * connections() and waitForConnections read that list under the same mutex from the test thread.
 * The destructor sets `_stop` and joins the thread before closing the listener.
 * openDescriptorCount counts this process's open descriptors.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

LoopbackServer::LoopbackServer(Mode mode) : _mode(mode)
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener, 16) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("loopback server: no listening socket");
    _port = ntohs(address.sin_port);
    // The thread starts only after `_port` is set.
    _thread = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer()
{
    // run checks `_stop` at least every 10 ms in both its accept and read loops, so the join
    // returns soon after this.
    _stop = true;
    _thread.join();
    if (_listener >= 0)
        ::close(_listener);
}

void LoopbackServer::run()
{
    while (!_stop) {
        pollfd entry { _listener, POLLIN, 0 };
        if (::poll(&entry, 1, 10) <= 0)
            continue;
        const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // `_accepted` counts before reading, so accepted() can run ahead of connections().size()
        // while a connection is still open.
        ++_accepted;
        std::vector<uint8_t> bytes;
        uint8_t buffer[4096];
        for (;;) {
            pollfd in { fd, POLLIN, 0 };
            // On stop, the bytes read so far are still recorded below.
            if (_stop || ::poll(&in, 1, 10) < 0)
                break;
            if (!(in.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A read of 0 is the peer's end of stream; a negative value is an error. Either ends
            // the connection.
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + n);
            if (_mode == Mode::Reset) {
                linger hard { 1, 0 }; // the close resets the connection
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                // In Reset mode only the first chunk read is kept.
                break;
            }
        }
        ::close(fd);
        // Bytes are recorded after the close, so every entry in connections() is a connection the
        // server has already closed.
        std::lock_guard<std::mutex> lock(_mutex);
        _connections.push_back(std::move(bytes));
    }
}

std::vector<std::vector<uint8_t>> LoopbackServer::connections()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _connections;
}

bool LoopbackServer::waitForConnections(std::size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_connections.size() >= count)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int openDescriptorCount()
{
    int count = 0;
    // The listing includes the descriptor held open by this iteration itself, so counts should
    // only be compared with counts taken the same way.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}
