// Termination signals as close requests. Each case runs in a child process
// of its own: the signal mask and the signalfd belong to the whole process.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "TerminationSignals.h"

namespace {

// Runs `body` in a forked child and returns the child's wait status; the
// body's result is the child's exit code.
template <class Body>
int waitStatusOfChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(TerminationSignals, EachSignalIsOneRequestAndOneIgnoredFromTheStartStaysIgnored)
{
    const int status = waitStatusOfChild([] {
        // Started under nohup.
        std::signal(SIGHUP, SIG_IGN);
        if (!TerminationSignals::install())
            return 1;
        kill(getpid(), SIGHUP);
        if (TerminationSignals::poll())
            return 2;
        kill(getpid(), SIGTERM);
        if (!TerminationSignals::poll())
            return 3;
        if (TerminationSignals::poll())
            return 4;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "a signal ended the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed at step " << WEXITSTATUS(status);
}

TEST(TerminationSignals, ASecondSignalWaitingWhenClosingStartsEndsTheProcess)
{
    // Ctrl+C and a kill arrive together: the first is the request to close,
    // the second ends the process as soon as closing starts.
    const int status = waitStatusOfChild([] {
        TerminationSignals::install();
        kill(getpid(), SIGINT);
        kill(getpid(), SIGTERM);
        if (!TerminationSignals::poll())
            return 1;
        TerminationSignals::endOnNextSignal();
        return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "the process went on, exit code " << WEXITSTATUS(status);
    EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
}

} // namespace
