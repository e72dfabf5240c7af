#pragma once

#include <string>

#include <sys/types.h>

// Another program writing a capture beside the test, in a process of its
// own, so that the locks SQLite takes for it are another process's locks:
// it opens the file at `path`, runs `sql` on that connection, and keeps
// the connection, with whatever locks it holds (a writer in exclusive
// locking mode keeps them from its first commit, one that began a change
// until it ends it), running what run() gives it on the same connection,
// until it is ended. A "file:" URI for `path` with "?mode=ro" opens it
// read-only: a program that only reads.
class OtherWriter {
public:
    OtherWriter(const std::string& path, const std::string& sql);
    ~OtherWriter();
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    // What it said once it had run the statements: "ready", or what failed
    // (empty when it said nothing within 10 s).
    const std::string& said() const { return said_; }
    // Runs `sql` (one line) on its connection: what it said then, as
    // said().
    const std::string& run(const std::string& sql);
    // Ends it, its connection closed (a change left open rolled back, the
    // log of WAL mode folded into the file): its exit status, 0 when all
    // went well.
    int end();
    // Ends it as a kill does (SIGKILL): its connection never closed, what
    // it leaves beside the database stays as it is, a change left open
    // too.
    void kill();

private:
    // Lets go of its pipes, once it has ended.
    void drop();

    // Reads what it says next into said_.
    void listen();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string said_;
};
