/*
 * Makes a unique folder with mkdtemp and aborts if it cannot; the destructor removes it
 * recursively.
 */
#include "BenchScratch.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

BenchScratch::BenchScratch(const std::string& prefix)
{
    const char* base = std::getenv("TREVALO_TEST_TMP");
    // An empty TREVALO_TEST_TMP counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    _path = pattern;
}

BenchScratch::~BenchScratch()
{
    std::error_code error;
    // The error_code form keeps the destructor from throwing; failures are ignored.
    std::filesystem::remove_all(_path, error);
}
