/*
 * Opens the io file of /proc for the process and scans its name and value pairs until the rchar
 * field appears.
 */
#include "BytesRead.h"

#include <fstream>
#include <string>

namespace testsupport {

long long bytesReadBy(pid_t pid)
{
    std::ifstream io(pid == 0 ? std::string("/proc/self/io") : "/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return -1;
}

} // namespace testsupport
