/*
 * Runs a helper program in a child process and talks to it over two pipes: SQL lines go to its
 * standard input, and a one-line reply comes back from its standard output. The constructor forks
 * and starts the program named by TREVALO_OTHER_WRITER with the path and SQL, then waits for the
 * first reply. run sends one more line and waits for the next reply. end closes the input and
 * waits for the child to exit, and kill sends SIGKILL at once. Both finish in drop, so a later end
 * finds no child and no pipes.
 */
#include "OtherWriter.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

OtherWriter::OtherWriter(const std::string& path, const std::string& sql)
{
    int input[2];
    int output[2];
    // Because of O_CLOEXEC, the child keeps only the ends that dup2 copies onto descriptors 0 and
    // 1.
    if (::pipe2(input, O_CLOEXEC) != 0)
        return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    const char* program = TREVALO_OTHER_WRITER;
    // If fork fails, pid_ stays negative, listen is skipped and said() stays empty.
    pid_ = ::fork();
    if (pid_ == 0) {
        // Nothing but calls safe after a fork of a threaded process.
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::execl(program, program, path.c_str(), sql.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // The parent keeps the write end of the child's input and the read end of its output.
    input_ = input[1];
    output_ = output[0];
    if (pid_ > 0)
        listen();
}

OtherWriter::~OtherWriter()
{
    end();
}

void OtherWriter::listen()
{
    said_.clear();
    pollfd waiting{output_, POLLIN, 0};
    char byte = 0;
    // Each byte gets its own 10-second wait; the loop stops at a newline, which is not kept, or at
    // end of file, an error or a timeout.
    while (output_ >= 0 && ::poll(&waiting, 1, 10'000) == 1 && ::read(output_, &byte, 1) == 1 && byte != '\n')
        said_ += byte;
}

const std::string& OtherWriter::run(const std::string& sql)
{
    const std::string line = sql + "\n";
    if (input_ < 0 || ::write(input_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        said_.clear();
        return said_;
    }
    listen();
    return said_;
}

int OtherWriter::end()
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    int status = -1;
    if (pid_ > 0) {
        // It ends once its input does; one that does not within 10 s is
        // killed.
        pid_t ended = 0;
        // 1000 polls at 10 ms each is about 10 seconds.
        for (int waited = 0; waited < 1000 && (ended = ::waitpid(pid_, &status, WNOHANG)) == 0; ++waited)
            ::usleep(10'000);
        if (ended == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    drop();
    // A child that was killed or never started gives -1, since it did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void OtherWriter::kill()
{
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0)
        ::waitpid(pid_, nullptr, 0);
    drop();
}

void OtherWriter::drop()
{
    pid_ = -1;
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    if (output_ >= 0)
        ::close(output_);
    output_ = -1;
}
