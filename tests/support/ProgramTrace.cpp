/*
 * callsTraced waits up to 10 s for strace's end line for the pid. It then parses each line that
 * starts with a thread number and a call name into a TracedCall. quoted pulls the double-quoted
 * strings out of one call's argument text.
 */
#include "ProgramTrace.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace programtest {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read on every poll, so the search sees all that strace has written so far.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::vector<TracedCall> callsTraced(const std::string& tracePath, pid_t pid)
{
    // "+++ killed by SIGKILL +++" or "+++ exited with 0 +++" on the
    // process's own line: no thread but the first has its number.
    const std::string end = "\n" + std::to_string(pid) + " +++ ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // If the end line never comes, parsing still goes on after 10 s with whatever has been
    // written.
    while (readFile(tracePath).find(end) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<TracedCall> calls;
    std::ifstream in(tracePath);
    // Resumed or signal lines do not match, since the name must be lowercase letters, digits or
    // underscores. Group 3 keeps everything after "(", including the result strace writes after
    // ")".
    const std::regex call(R"(^(\d+) +([a-z0-9_]+)\((.*)$)");
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, match, call))
            calls.push_back({std::stol(match[1]), match[2], match[3]});
    return calls;
}

std::vector<std::string> quoted(const std::string& arguments)
{
    std::vector<std::string> strings;
    // Escapes are kept as written: "a\"b" yields a\"b, not a"b.
    const std::regex string(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), string); it != std::sregex_iterator(); ++it)
        strings.push_back((*it)[1]);
    return strings;
}

} // namespace programtest
