#pragma once

#include <cstdint>
#include <vector>

// A listening socket on 127.0.0.1 that never accepts, its backlog filled by
// connections of its own: a further connect gets no answer and can only
// time out. full() tells whether filling it worked.
class BlockedListener {
public:
    BlockedListener();
    ~BlockedListener();
    BlockedListener(const BlockedListener&) = delete;
    BlockedListener& operator=(const BlockedListener&) = delete;

    uint16_t port() const { return _port; }
    bool full() const { return _full; }

private:
    int _listener = -1;
    uint16_t _port = 0;
    bool _full = false;
    std::vector<int> _fillers;
};
