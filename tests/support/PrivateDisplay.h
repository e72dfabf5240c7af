#pragma once
// An X server of a test's own (Xvfb), with one screen of the size asked
// for and no window manager, on a display number it finds free itself, so
// that the test can end it, as a logout or a lost remote session does,
// without touching the display of any other test. It never outlives the
// test process.
#include <string>

#include <sys/types.h>

namespace programtest {

class PrivateDisplay {
public:
    explicit PrivateDisplay(int width = 1280, int height = 1024);
    ~PrivateDisplay() { end(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N"; empty when the server did not start.
    const std::string& name() const { return _name; }

    // Ends the server as a session's end does (SIGTERM) and waits for it:
    // every client's connection breaks. Close the test's own connections to
    // it first: Xlib would end the test with them.
    void end();

private:
    pid_t _server = -1;
    std::string _name;
};

} // namespace programtest
