#include "ProgramWindow.h"

#include "PrivateMounts.h"

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace programtest {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr const char* kWindowTitle = "Veltrana Lite";

// The process that owns a window (_NET_WM_PID), 0 when it does not say.
pid_t windowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        if (format == 32 && count == 1)
            pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

bool isShown(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state != IsUnmapped;
}

// Other tests may show windows of the same title on the same display. The
// program makes its window before it is started up and shows it once it
// is: a window not shown yet is not found.
Window findWindow(Display* display, Window parent, pid_t pid)
{
    Window root, parentOut;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, kWindowTitle) == 0 && windowPid(display, children[i]) == pid &&
                isShown(display, children[i]))
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = findWindow(display, children[i], pid);
    }
    if (children)
        XFree(children);
    return found;
}

int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// Drops the capabilities that let root read and write files whatever their
// mode, from this process and from what a program it executes gets.
bool dropFileOverride()
{
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const uint32_t bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

XConnection::XConnection(const char* name)
    : display(XOpenDisplay(name))
    , previousHandler(XSetErrorHandler(ignoreXErrors))
{
}

XConnection::~XConnection()
{
    if (display)
        XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
}

pid_t startProgram(const std::string& binary, const std::string& writablePath, const StartOptions& options)
{
    const pid_t child = fork();
    if (child == 0) {
        if (!options.errorsPath.empty()) {
            const int errors = open(options.errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (errors < 0 || dup2(errors, STDERR_FILENO) < 0)
                _exit(127);
        }
        // Before it runs, so that it never sees them (its number stays
        // through exec), and while the right to mount is held.
        if (options.withoutDescriptorFolder && !testsupport::hideOwnDescriptors().empty())
            _exit(127);
        if (options.withoutProc && !testsupport::hideProc().empty())
            _exit(127);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
            _exit(127);
        if (options.asUser && !dropFileOverride())
            _exit(127);
        // A test that stops early must not leave the program running (it
        // would also hold the test's output open).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Whatever the test runner was started with (a background job
        // ignores SIGINT), the program gets what a terminal gives it.
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setenv("TREVALO_WRITABLE_PATH", writablePath.c_str(), 1);
        if (!options.display.empty())
            setenv("DISPLAY", options.display.c_str(), 1);
        if (!options.frameStatisticsPath.empty())
            setenv("TREVALO_FRAME_STATS", options.frameStatisticsPath.c_str(), 1);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : options.unsetVariables)
            unsetenv(name.c_str());
#ifdef TREVALO_SANITIZER_RUNTIME
        // A sanitized program ends at once when a library it is started
        // with preloaded comes before its sanitizer's runtime, which must
        // see every call first: the runtime is preloaded ahead of it.
        if (const char* preload = getenv("LD_PRELOAD"); preload && *preload)
            setenv("LD_PRELOAD", (std::string(TREVALO_SANITIZER_RUNTIME) + ":" + preload).c_str(), 1);
#endif
        if (!options.withDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        if (!options.tracePath.empty()) {
            // LeakSanitizer cannot run under ptrace: in a sanitized build its
            // check at the program's end would fail and end it with status 1.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            const std::string before = sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "";
            setenv("ASAN_OPTIONS", (before + "detect_leaks=0").c_str(), 1);
            const std::string calls = "trace=" + options.tracedCalls;
            execlp("strace", "strace", "-f", "-D", "-q", "-y", "--seccomp-bpf", "-e", calls.c_str(), "-o",
                   options.tracePath.c_str(), "--", binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!options.command.empty())
            execlp(options.command.c_str(), options.command.c_str(), static_cast<char*>(nullptr));
        else
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

Window waitForWindow(Display* display, pid_t pid, Clock::duration budget)
{
    const auto deadline = Clock::now() + budget;
    while (Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Window window = findWindow(display, DefaultRootWindow(display), pid))
            return window;
        std::this_thread::sleep_for(kPoll);
    }
    return 0;
}

void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Through the server's test extension, so the program gets the pointer
// moves, buttons and keys as from a real mouse and keyboard.
void movePointer(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XSync(display, False);
}

void leftButton(Display* display, bool pressed)
{
    XTestFakeButtonEvent(display, Button1, pressed ? True : False, CurrentTime);
    XSync(display, False);
}

void click(Display* display, Window window, int x, int y)
{
    movePointer(display, window, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (bool pressed : {true, false}) {
        leftButton(display, pressed);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void drag(Display* display, Window window, int fromX, int fromY, int toX, int toY, int steps,
          std::chrono::milliseconds duration)
{
    steps = std::max(steps, 1);
    movePointer(display, window, fromX, fromY);
    std::this_thread::sleep_for(kPoll);
    leftButton(display, true);
    for (int i = 1; i <= steps; ++i) {
        std::this_thread::sleep_for(duration / steps);
        movePointer(display, window, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    }
    leftButton(display, false);
}

namespace {

// Presses and releases each key of `symbols` in turn, the window having the
// keyboard focus; false, sending nothing, when one has no key or there is
// no test extension.
bool sendKeys(Display* display, Window window, const std::vector<KeySym>& symbols)
{
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    std::vector<KeyCode> keys;
    for (KeySym symbol : symbols) {
        const KeyCode key = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (!key)
            return false;
        keys.push_back(key);
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (KeyCode key : keys) {
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

bool typeText(Display* display, Window window, const std::string& text)
{
    std::vector<KeySym> symbols;
    for (char c : text) {
        KeySym symbol = NoSymbol;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            symbol = XStringToKeysym(std::string(1, c).c_str());
        else if (c == ' ')
            symbol = XK_space;
        else if (c == '.')
            symbol = XK_period;
        else if (c == '-')
            symbol = XK_minus;
        symbols.push_back(symbol);
    }
    return sendKeys(display, window, symbols);
}

bool pressKey(Display* display, Window window, KeySym key)
{
    return sendKeys(display, window, {key});
}

int waitForExit(pid_t child, Clock::duration budget)
{
    const auto deadline = Clock::now() + budget;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(kPoll);
    }
    return -1;
}

void killProgram(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

Window startWithWindow(Display* display, const std::string& binary, const char* writablePath,
                       ProgramProcess& process, Clock::duration budget, const StartOptions& options)
{
    if (!writablePath)
        return 0;
    process.pid = startProgram(binary, writablePath, options);
    return process.pid > 0 ? waitForWindow(display, process.pid, budget) : 0;
}

int exitAfterClose(Display* display, Window window, ProgramProcess& process, Clock::duration budget)
{
    requestClose(display, window);
    const int exitCode = waitForExit(process.pid, budget);
    if (exitCode != -1)
        process.pid = -1;
    return exitCode;
}

void closeProgram(Display* display, Window window, pid_t child, Clock::duration budget)
{
    if (window)
        requestClose(display, window);
    if (waitForExit(child, budget) == -1)
        killProgram(child);
}

} // namespace programtest
