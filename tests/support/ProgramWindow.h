#pragma once
// Runs the real program on the test's X display and talks to its window the
// way a desktop does: finds it by title and process, clicks, drags and types
// into it through the X server's test extension (XTest), as a mouse and a
// keyboard would, and closes it with the window manager's delete request
// (WM_DELETE_WINDOW).
//
// Include it after any header that Xlib's macros (None, Status, ...) would
// break.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <sys/types.h>

namespace programtest {

using Clock = std::chrono::steady_clock;

// How long closing may take, however it was asked for: the exit path waits
// at most 15 s for an accessory to go; add the worker periods and the
// saving of the settings.
constexpr auto kCloseBudget = std::chrono::seconds(20);

// The test's display connection (or one to the display `name`), with X
// errors ignored while it is open: windows of other tests on the same
// display may vanish while they are looked at, and Xlib's default handler
// would end the test process.
struct XConnection {
    explicit XConnection(const char* name = nullptr);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* display;
    XErrorHandler previousHandler;
};

// How a test starts the program besides the usual.
struct StartOptions {
    // Where its standard error goes; empty: where the test's goes.
    std::string errorsPath;
    // Without root's power to read and write any file (the capabilities
    // that override file modes are dropped), as a user runs it: a file of
    // mode 000 cannot be read.
    bool asUser = false;
    // False: no DISPLAY, as from a session without a desktop.
    bool withDisplay = true;
    // The X display it opens (":3"); empty: the test's own.
    std::string display;
    // Where it writes its frame statistics as it closes
    // (TREVALO_FRAME_STATS); empty: nowhere.
    std::string frameStatisticsPath;
    // Further variables of its environment (a library to preload, and
    // what that library is told).
    std::vector<std::pair<std::string, std::string>> environment;
    // Its /proc/self/fd hidden, as a sandbox hides it
    // (testsupport::hideOwnDescriptors): no path through a descriptor
    // leads anywhere for it.
    bool withoutDescriptorFolder = false;
    // The whole of /proc hidden, as in a chroot or a sandbox without it
    // (testsupport::hideProc): neither /proc/self/exe nor /proc/self/fd
    // leads anywhere for it.
    bool withoutProc = false;
    // The folder it is started in; empty: the test's own.
    std::string workingDirectory;
    // What it is started as, as a shell runs a command: a path (taken from
    // `workingDirectory` when relative) or a name looked up on PATH; it is
    // also its argv[0]. Empty: the binary's own path.
    std::string command;
    // Variables its environment lacks, such as TREVALO_RESOURCE_ROOT, which
    // every test process gets (TestMain): without it the program finds its
    // resources as a user's start does.
    std::vector<std::string> unsetVariables;
    // Where strace writes the system calls `tracedCalls` names
    // ("openat,rename,fsync") as every thread of the program makes them,
    // each line led by the thread's id and with the path of each
    // descriptor; empty: not traced. Traced, the program keeps its process
    // id (the tracer runs beside it), so its window and its end are found
    // as without; the tracer writes the last lines a moment after it ends.
    std::string tracePath;
    std::string tracedCalls;
};

// Starts `binary` (or `options.command`) with TREVALO_WRITABLE_PATH set to
// `writablePath`, as a terminal starts it: no signal blocked or ignored. The child's process id,
// -1 when it cannot be started. The program never outlives the test
// process.
pid_t startProgram(const std::string& binary, const std::string& writablePath, const StartOptions& options = {});

// The program's window ("Veltrana Lite", owned by `pid`), once it is shown;
// 0 when it does not appear within `budget` or the process ends first.
Window waitForWindow(Display* display, pid_t pid, Clock::duration budget);

// Sends the window manager's delete request to the window.
void requestClose(Display* display, Window window);

// Mouse and keyboard input through the X test extension. Points are window
// pixels (origin at the top-left corner, y down). Each call waits until the
// server has it; the program sees it on its next event poll.
// Moves the pointer to a point of the window.
void movePointer(Display* display, Window window, int x, int y);
// Presses or releases the left button where the pointer is.
void leftButton(Display* display, bool pressed);
// A left click at (x, y): a pointer move there, a press and a release, as
// a mouse sends them.
void click(Display* display, Window window, int x, int y);
// A left-button drag from one point to another in `steps` equal moves,
// `duration` in all.
void drag(Display* display, Window window, int fromX, int fromY, int toX, int toY, int steps,
          std::chrono::milliseconds duration);
// Gives the window the keyboard focus and types `text` key by key.
// Lower-case letters, digits, blanks, '.' and '-'; false, typing nothing,
// for any other character or without the test extension.
bool typeText(Display* display, Window window, const std::string& text);
// Gives the window the keyboard focus and presses and releases one key
// (XK_Return, XK_KP_Enter, ...); false, sending nothing, when the keyboard
// has no such key or without the test extension.
bool pressKey(Display* display, Window window, KeySym key);

// The child's exit code (128 + signal when a signal ended it); -1 when it
// has not ended within `budget`.
int waitForExit(pid_t child, Clock::duration budget);

// Ends a child that is still running (SIGKILL) and reaps it.
void killProgram(pid_t child);

// A started program, killed and reaped when this goes unless the test saw
// it end and set `pid` to -1.
struct ProgramProcess {
    pid_t pid = -1;
    ~ProgramProcess() { killProgram(pid); }
};

// Starts `binary` (as startProgram, with `options`) into `process` and
// waits for its window (as waitForWindow): the window, 0 when the program
// did not start or no window appeared within `budget`.
Window startWithWindow(Display* display, const std::string& binary, const char* writablePath,
                       ProgramProcess& process, Clock::duration budget, const StartOptions& options = {});

// Asks the window of `process` to close and waits up to `budget` for the
// program to exit: its exit code, as waitForExit. A program that ended is
// no longer `process`'s to kill.
int exitAfterClose(Display* display, Window window, ProgramProcess& process, Clock::duration budget);

// Ends a test's program: asks its window to close (when there is one),
// waits up to `budget` for it to exit, and kills it if it has not.
void closeProgram(Display* display, Window window, pid_t child, Clock::duration budget);

} // namespace programtest
