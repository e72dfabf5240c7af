/*
 * Turns SIGINT, SIGTERM and SIGHUP into readable events through one signalfd kept in
 * function-local state. install must run first; poll reads at most one signal per call, and
 * endOnNextSignal restores their default action at close.
 */
#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Main thread only, like every operation of the class.
struct Received {
    sigset_t signals;
    int fd = -1;
    bool installed = false;
};

Received& received()
{
    static Received state;
    return state;
}

bool startedIgnored(int signal)
{
    struct sigaction current{};
    // A null new action only queries the current disposition.
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

bool TerminationSignals::install()
{
    Received& state = received();
    // A repeated call returns the first call's outcome.
    if (state.installed)
        return state.fd >= 0;
    state.installed = true;
    sigemptyset(&state.signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (!startedIgnored(signal))
            sigaddset(&state.signals, signal);
    // Blocked signals wait for the signalfd instead of taking their default action.
    pthread_sigmask(SIG_BLOCK, &state.signals, nullptr);
    // Non-blocking, so poll returns at once when nothing is waiting.
    state.fd = signalfd(-1, &state.signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (state.fd < 0) {
        pthread_sigmask(SIG_UNBLOCK, &state.signals, nullptr);
        sigemptyset(&state.signals);
        return false;
    }
    return true;
}

bool TerminationSignals::poll()
{
    Received& state = received();
    if (state.fd < 0)
        return false;
    // One signal at a time: another one already waiting stays queued and
    // counts as the second request once the program closes.
    signalfd_siginfo info;
    ssize_t n;
    do
        n = read(state.fd, &info, sizeof info);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof info);
}

void TerminationSignals::endOnNextSignal()
{
    Received& state = received();
    // Without a descriptor the signals were unblocked again in install, so nothing is left to
    // undo.
    if (state.fd >= 0)
        pthread_sigmask(SIG_UNBLOCK, &state.signals, nullptr);
}
