#pragma once
// Reads what strace wrote of a program a test started traced
// (StartOptions::tracePath): the system calls each thread made.
#include <string>
#include <vector>

#include <sys/types.h>

namespace programtest {

// A system call of a traced program: the thread that made it, its name and
// its arguments as strace wrote them (up to "<unfinished ...>" when another
// thread's call came in between).
struct TracedCall {
    long thread = 0;
    std::string name;
    std::string arguments;
};

// The calls strace wrote to `tracePath` for the program `pid`, once it has
// written that the program ended, killed or exited (within 10 s).
std::vector<TracedCall> callsTraced(const std::string& tracePath, pid_t pid);

// The quoted strings among a call's arguments (paths), in order.
std::vector<std::string> quoted(const std::string& arguments);

} // namespace programtest
