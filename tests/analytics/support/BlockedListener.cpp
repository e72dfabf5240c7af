/*
 * Builds a loopback listener that never accepts, then fills its backlog with non-blocking connects
 * of its own. Once a connect stays pending for 200 ms, the listener counts as full. Any failing
 * step returns early, leaving `_full` false, and `_port` too if binding failed. The destructor
 * closes every filler and the listener.
 */
#include "BlockedListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

BlockedListener::BlockedListener()
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed port lets the system choose one, and getsockname reads it back. A backlog of 0
    // lets the queue fill after very few connections.
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener, 0) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    _port = ntohs(address.sin_port);
    // Connect until one gets no answer within 200 ms: the queue is full.
    for (int i = 0; i < 64 && !_full; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return;
        // The descriptor is recorded before connecting, so the destructor closes it even when a
        // later step returns early.
        _fillers.push_back(fd);
        // A connect that completes at once means the backlog still had room, so the loop tries
        // another.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            continue;
        if (errno != EINPROGRESS)
            return;
        pollfd entry { fd, POLLOUT, 0 };
        // poll returns 0 only on timeout. A connect that completes within 200 ms leaves `_full`
        // false and the loop continues.
        _full = ::poll(&entry, 1, 200) == 0;
    }
}

BlockedListener::~BlockedListener()
{
    for (int fd : _fillers)
        ::close(fd);
    if (_listener >= 0)
        ::close(_listener);
}
