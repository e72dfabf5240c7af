#pragma once
// The whole-file reads that tell a touch of a capture from a rewrite, held
// where a test says, as a slow or busy disk would hold them: while a
// HeldReads lives, every read of the file at `path` that asks for more than
// SQLite's largest page (65,536 bytes: the pieces of 256 KB of the content
// digest, none of SQLite's own reads) waits, on a thread that called
// holdHere() (or on any thread, when made so), until release(), or gives up
// after 5 s, which gaveUp() tells: the test then knows that what it did
// waited for the read. The seam is the C library's pread, which this
// replaces in the test programs that link it (every call goes on to the C
// library's). One at a time.
#include <string>

namespace testsupport {

class HeldReads {
public:
    enum class Threads {
        // Those that call holdHere().
        Marked,
        Any,
    };
    explicit HeldReads(const std::string& path, Threads threads = Threads::Marked);
    ~HeldReads();
    HeldReads(const HeldReads&) = delete;
    HeldReads& operator=(const HeldReads&) = delete;

    // This thread's reads of the file are held from now on.
    static void holdHere();
    // A read is being held, or has been: false when none came within 10 s.
    bool reached() const;
    // Lets the held read go on, and every later one pass.
    void release();
    // A held read waited its 5 s out before release().
    bool gaveUp() const;
    // Reads that would have been held, begun after release().
    int readsAfterRelease() const;
};

} // namespace testsupport
