/*
 * Forks a child that becomes Xvfb and writes the display number it picked into a pipe. The parent
 * reads that number back to form the name. end() terminates and reaps the child. The child is
 * killed when the test process dies, so the server cannot outlive it.
 */
#include "PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace programtest {

PrivateDisplay::PrivateDisplay(int width, int height)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    // The server writes its display number into this descriptor once it
    // takes connections.
    const std::string displayFd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    _server = fork();
    if (_server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Clears close-on-exec on the write end only in the child, so Xvfb inherits the descriptor
        // whose number it was given.
        fcntl(ready[1], F_SETFD, 0);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, a child that exits, for instance when exec fails, gives
    // end of file, and the loop stops without waiting out the poll.
    close(ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    // Each character may wait up to 10 s. The loop stops at a newline, end of file or timeout; for
    // example "99\n" gives ":99".
    while (poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    // Without the closing newline the number may be cut short, so the name stays empty.
    if (!number.empty() && c == '\n')
        _name = ":" + number;
}

void PrivateDisplay::end()
{
    if (_server <= 0)
        return;
    kill(_server, SIGTERM);
    waitpid(_server, nullptr, 0);
    _server = -1;
}

} // namespace programtest
