#pragma once
// Replaces PATH while it lives (a test that decides which programs the code
// under test finds), and puts the old value back.
#include <string>

namespace testsupport {

class PathOverride {
public:
    explicit PathOverride(const std::string& path);
    ~PathOverride();
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    std::string _saved;
};

} // namespace testsupport
