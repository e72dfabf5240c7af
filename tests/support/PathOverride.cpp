/*
 * Saves PATH on construction, with an unset PATH kept as empty, and writes the saved value back on
 * destruction, so PATH is always set afterwards.
 */
#include "PathOverride.h"

#include <cstdlib>

namespace testsupport {

PathOverride::PathOverride(const std::string& path) : _saved(std::getenv("PATH") ? std::getenv("PATH") : "")
{
    setenv("PATH", path.c_str(), 1);
}

PathOverride::~PathOverride()
{
    setenv("PATH", _saved.c_str(), 1);
}

} // namespace testsupport
