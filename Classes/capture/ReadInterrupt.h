#pragma once

#include <atomic>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

// Lets another thread stop the long reads of a connection that some thread
// is going through (opening a capture reads the whole file). Once raised,
// the statement running on the attached connection fails at once with
// SQLITE_INTERRUPT, and so does every later one while it stays attached:
// a raise that lands between two statements, or before the attachment, is
// not lost. The reading thread also asks raised() between pieces of work
// of its own.
//
// raise() and raised(): any thread, at any time. Attachment: the reading
// thread, around the reads.
class ReadInterrupt {
public:
    ReadInterrupt() = default;
    ~ReadInterrupt();
    ReadInterrupt(const ReadInterrupt&) = delete;
    ReadInterrupt& operator=(const ReadInterrupt&) = delete;

    void raise();
    bool raised() const { return raised_.load(); }

    // The reads on a connection stop when raised, for as long as this
    // lives (or until end()): it ends however the reads end, a thrown
    // exception included, before the connection may close. A null
    // interrupt attaches nothing. No VACUUM can run while attached, and
    // ending it clears the connection's last error: read that before.
    class Attachment {
    public:
        Attachment(ReadInterrupt* interrupt, sqlite3* connection);
        ~Attachment() { end(); }
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;
        void end();

    private:
        ReadInterrupt* interrupt_;
    };

private:
    // False, attaching nothing, when a connection is attached already.
    bool attach(sqlite3* connection);
    void detach();
    // SQLite's progress handler: a nonzero answer ends the statement.
    static int progress(void* self) noexcept;

    std::atomic<bool> raised_{false};
    // Held while the connection is named here, so that raise() never
    // reaches one that has closed.
    std::mutex mutex_;
    sqlite3* connection_ = nullptr;
    // A statement of our own kept running on the attached connection.
    // SQLite forgets an interrupt that comes while none of the connection's
    // statements runs, and a count runs as one step that only the interrupt
    // (not the progress handler) ends.
    sqlite3_stmt* running_ = nullptr;
};
