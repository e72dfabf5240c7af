/*
 * Implements the TCP client with POSIX sockets. connect resolves the host through the injected
 * resolver or getaddrinfo, then hands each address to connectTo with what remains of one shared
 * deadline. connectTo connects without blocking, waits in finishConnect, and restores blocking
 * mode with a send time-out. sendAll loops until every byte is out, and disconnect resets State so
 * that isConnected and sendAll see the closed socket.
 */
#include "SocketClient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

struct SocketClient::State {
    bool connected = false;
    int socket = -1;
    Resolver resolver;
    std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
};

namespace {

// Waits until a non-blocking connect finishes or `timeout` passes; true
// when it connected.
bool finishConnect(int fd, std::chrono::milliseconds timeout)
{
    // A fixed deadline lets an interrupted poll resume with only the time still left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry { fd, POLLOUT, 0 };
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        // Writability alone does not mean success; SO_ERROR holds the result of the connect and is
        // non-zero when it was refused.
        return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
}

// A connected socket to `address` on `port`, or -1.
int connectTo(SocketClient::Address address, uint16_t port, std::chrono::milliseconds timeout)
{
    // address is passed by value, so setting its port leaves the caller's entry untouched.
    const int family = address.storage.ss_family;
    if (family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
    else if (family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
    else
        return -1;

    // The socket is non-blocking so that finishConnect, rather than the system's own time-out,
    // bounds the connect.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    // An immediate success skips the wait; any error other than EINPROGRESS fails at once.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0 ||
        (errno == EINPROGRESS && finishConnect(fd, timeout));
    // Back to blocking sends, each bounded by the send time-out.
    const int flags = ::fcntl(fd, F_GETFL);
    timeval sendTimeout {};
    // Only whole seconds are kept, so 5000 ms gives tv_sec 5 and tv_usec 0.
    sendTimeout.tv_sec = static_cast<time_t>(SocketClient::kSendTimeout.count() / 1000);
    // Any failed step closes the descriptor, so a -1 result never leaves a socket open.
    if (!connected || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SocketClient::SocketClient() : _state(new State)
{
}

SocketClient::~SocketClient()
{
    disconnect();
}

bool SocketClient::connect(const std::string& host, uint16_t port)
{
    // Dropping the old connection first means a failed connect leaves the client disconnected.
    disconnect();
    std::vector<Address> addresses;
    const bool resolved = _state->resolver ? _state->resolver(host, addresses) : resolveHost(host, addresses);
    if (!resolved)
        return false;
    // One time-out for the whole attempt, not one per address: a name with
    // many silent addresses must not hold up the thread that stops us.
    const auto deadline = std::chrono::steady_clock::now() + _state->connectTimeout;
    for (const Address& address : addresses) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Addresses still left after the deadline are not tried.
        if (left.count() <= 0)
            break;
        const int fd = connectTo(address, port, left);
        if (fd >= 0) {
            _state->socket = fd;
            _state->connected = true;
            return true;
        }
    }
    return false;
}

int SocketClient::sendAll(const void* buffer, std::size_t length)
{
    if (!_state->connected)
        return -1;
    if (!buffer || length == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of SIGPIPE.
        const ssize_t n = ::send(_state->socket, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send that returns 0 or times out under SO_SNDTIMEO also ends in -1, and the bytes
        // already sent are not reported.
        if (n <= 0)
            return -1;
        sent += static_cast<std::size_t>(n);
    }
    return static_cast<int>(length);
}

void SocketClient::disconnect()
{
    if (_state->socket >= 0) {
        ::shutdown(_state->socket, SHUT_WR);
        ::close(_state->socket);
    }
    // The state is reset even when no socket was open, so a second call to disconnect does nothing
    // harmful.
    _state->socket = -1;
    _state->connected = false;
}

bool SocketClient::isConnected() const
{
    return _state->connected;
}

bool SocketClient::resolveHost(const std::string& host, std::vector<Address>& addresses)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // An empty host is refused before getaddrinfo is called.
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return false;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        // Entries of other families, or with addresses too long for sockaddr_storage, are skipped.
        // A name with only such entries still returns true with no addresses, and connect then
        // fails.
        if ((entry->ai_family != AF_INET && entry->ai_family != AF_INET6) ||
            entry->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address {};
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return true;
}

void SocketClient::setResolver(Resolver resolver)
{
    _state->resolver = std::move(resolver);
}

void SocketClient::setConnectTimeout(std::chrono::milliseconds timeout)
{
    _state->connectTimeout = timeout;
}
