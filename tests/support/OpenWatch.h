#pragma once

#include <string>

namespace testsupport {

// Tells whether the file at a path is opened, or read, from now on, by
// any process (inotify): a link's target that must never be.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool opened() const;

private:
    int fd_;
};

} // namespace testsupport
