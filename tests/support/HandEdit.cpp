/*
 * Edits a file in place at the same length and restores its times. It stats the file first and
 * reads it whole, then replaces the first match. It rewrites the file without truncating it and
 * sets the saved access and modification times back.
 */
#include "HandEdit.h"

#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>

namespace testsupport {

std::string editInPlaceKeepingItsTimes(const std::string& path, const std::string& from, const std::string& to)
{
    struct stat before {};
    if (from.size() != to.size() || ::stat(path.c_str(), &before) != 0)
        return "";
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = text.find(from);
    if (at == std::string::npos)
        return "";
    text.replace(at, from.size(), to);
    {
        // Opening for both reading and writing keeps the file rather than truncating it; at the
        // same length every byte is overwritten.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        if (!(out << text) || !out.flush())
            return "";
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // The change time cannot be set by utimensat and still moves.
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? text : "";
}

} // namespace testsupport
