#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The small TCP client through which usage records leave: resolve a host
// name, connect to the first address that accepts, send a buffer whole, shut
// the connection down. It never receives. Every operation is bounded and
// raises no signal: a connect waits at most the connect time-out over all
// the name's addresses, a send at most five seconds, and a peer that has gone away gives
// a failed send rather than SIGPIPE. One thread uses an instance.
class SocketClient {
public:
    struct Address {
        sockaddr_storage storage;
        socklen_t length;
    };
    // Fills `addresses` with the host's addresses in the order to try;
    // false when the name does not resolve.
    using Resolver = std::function<bool(const std::string& host, std::vector<Address>& addresses)>;

    static constexpr std::chrono::milliseconds kDefaultConnectTimeout { 5000 };
    static constexpr std::chrono::milliseconds kSendTimeout { 5000 };

    SocketClient();
    ~SocketClient(); // disconnects
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Closes any open connection, resolves `host` and tries its IPv4 and
    // IPv6 addresses in order on `port` until one connects (true) or the
    // connect time-out has passed. A failed attempt's socket is closed
    // before the next.
    bool connect(const std::string& host, uint16_t port);
    // All `length` bytes: returns `length`, 0 for a null buffer or a length
    // of 0, -1 when not connected or when a send fails.
    int sendAll(const void* buffer, std::size_t length);
    // Shuts down the sending side and closes the socket, if one is open.
    void disconnect();
    bool isConnected() const;

    // The system resolver (getaddrinfo: any family, stream sockets, TCP).
    static bool resolveHost(const std::string& host, std::vector<Address>& addresses);
    // Replaces the resolve step (tests); null restores the system resolver.
    void setResolver(Resolver resolver);
    void setConnectTimeout(std::chrono::milliseconds timeout);

private:
    struct State;
    std::unique_ptr<State> _state;
};
