#pragma once

#include <atomic>
#include <mutex>

struct sqlite3;

// Lets another thread stop the long reads of a connection that some thread
// is going through (opening a capture reads the whole file). Once raised,
// the statement running on the connection fails at once with
// SQLITE_INTERRUPT, and so does every later one on it: a raise that lands
// between two statements is not lost. The reading thread also asks
// raised() between pieces of work of its own.
//
// raise() and raised(): any thread, at any time. attach() and detach():
// the reading thread, around the reads.
class ReadInterrupt {
public:
    ReadInterrupt() = default;
    ~ReadInterrupt();
    ReadInterrupt(const ReadInterrupt&) = delete;
    ReadInterrupt& operator=(const ReadInterrupt&) = delete;

    void raise();
    bool raised() const { return raised_.load(); }

    // The reads on `connection` stop when raised, from now until detach(),
    // which comes before the connection closes or goes on to reads that
    // must not stop.
    void attach(sqlite3* connection);
    void detach();

private:
    // SQLite's progress handler: a nonzero answer ends the statement.
    static int progress(void* self);

    std::atomic<bool> raised_{false};
    // Held while the connection is named here, so that raise() never
    // reaches one that has closed.
    std::mutex mutex_;
    sqlite3* connection_ = nullptr;
};
