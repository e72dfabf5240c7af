// Writes the demo recordings into a resource folder.
//
// Usage: make_demo_recordings <resource-root>
// Every file of every recording set is (re)written under <resource-root>.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DemoRecordings.h"

// Returns 2 on wrong usage and 1 at the first file that cannot be written, keeping the files
// already written; otherwise it returns 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resource-root>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    int written = 0;
    for (int model = 0; model < DemoRecordings::kModelCount; ++model) {
        for (const DemoRecordings::File& file : DemoRecordings::build(model)) {
            const std::filesystem::path path = root / file.name;
            std::error_code error;
            // A failure here is not reported by itself: the stream then fails to open, and the
            // check after the write catches that.
            std::filesystem::create_directories(path.parent_path(), error);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
            // Testing the stream after the write means that both a file that could not be opened
            // and a failed write end the run.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d demo recordings written\n", written);
    return 0;
}
