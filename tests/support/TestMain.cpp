// Every test process gets its own temporary writable folder, so nothing a
// test writes (key-value store, data folder, capture databases) can touch
// the developer's own files in $HOME, and parallel tests never share files.
// A GUI test process (TREVALO_TEST_OWN_SCREEN set) gets a virtual screen of
// its own too, so that parallel tests never see each other's windows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PrivateDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

std::string makeTempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/trevalo-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    return pattern;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = makeTempFolder();
    setenv("TREVALO_WRITABLE_PATH", (folder + "/writable").c_str(), 1);
    setenv("TREVALO_TEST_TMP", folder.c_str(), 1);
    setenv("HOME", (folder + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/home/.local/share").c_str(), 1);
    if (!std::getenv("TREVALO_RESOURCE_ROOT"))
        setenv("TREVALO_RESOURCE_ROOT", TREVALO_TEST_RESOURCE_DIR, 1);
    setenv("TREVALO_SOURCE_DIR", TREVALO_TEST_SOURCE_DIR, 1);

    // Ended after the tests, and with the process however it ends.
    std::unique_ptr<programtest::PrivateDisplay> screen;
    if (const char* own = std::getenv("TREVALO_TEST_OWN_SCREEN"); own && *own) {
        screen = std::make_unique<programtest::PrivateDisplay>();
        if (screen->name().empty()) {
            std::fprintf(stderr, "cannot start a virtual screen (Xvfb) for the test\n");
            return 2;
        }
        setenv("DISPLAY", screen->name().c_str(), 1);
    }

    ::testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();

    if (!std::getenv("TREVALO_KEEP_TEST_TMP")) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return result;
}
