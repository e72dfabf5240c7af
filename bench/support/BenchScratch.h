#pragma once
// A private folder for one benchmark program's files: made on first use
// under $TREVALO_TEST_TMP (or /tmp) as "<prefix>-XXXXXX", removed with
// everything in it when the program ends.
#include <string>

class BenchScratch {
public:
    explicit BenchScratch(const std::string& prefix);
    ~BenchScratch();
    BenchScratch(const BenchScratch&) = delete;
    BenchScratch& operator=(const BenchScratch&) = delete;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};
