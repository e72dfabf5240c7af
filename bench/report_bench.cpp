// Writing the site-evaluation PDF: one Letter page with both fonts embedded
// and a 960 x 640 screenshot of the graphs, as Save does it. Goal: at most
// 0.5 s a report. The counter "bytes" is the size of the written file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/stat.h>
#include <vector>

#include "BenchScratch.h"
#include "SiteEvaluationPdfWriter.h"
#include "cocos2d.h"

namespace {

SiteEvaluationReport benchReport()
{
    SiteEvaluationReport r;
    r.createdDate = "4/3/2021 12:05:09 AM";
    r.accountName = "ACME Corp";
    r.address = "1 Main Street, Springfield";
    r.ssid = "Office Net";
    r.rssi = -61.5f;
    r.snr = 33.0f;
    r.sinr = 18.5f;
    r.utilizationScore = 84.0f;
    r.gradeReady = 1;
    r.channel = 36;
    r.band = SiteEvaluationReport::Band5GHz;
    r.centerFrequency = 5210.0f;
    r.coChannelCount = 3;
    r.adjacentChannelCount = 2;
    r.maxDataRate = 866700;
    return r;
}

// A screenshot with varied pixels, as graphs are (a flat colour would
// compress to nothing).
bool writeScreenshot(const std::string& path)
{
    const int width = 960, height = 640;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    unsigned seed = 1;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = static_cast<unsigned char>(seed >> 24);
        pixels[i + 1] = static_cast<unsigned char>((i / 4) % width * 255 / width);
        pixels[i + 2] = static_cast<unsigned char>((i / 4) / width * 255 / height);
        pixels[i + 3] = 255;
    }
    cocos2d::Image image;
    return image.initWithRawData(pixels.data(), pixels.size(), width, height) && image.saveToFile(path, true);
}

void BM_WritePdf(benchmark::State& state)
{
    static BenchScratch scratch("report-bench");
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    if (!std::getenv("TREVALO_RESOURCE_ROOT"))
        files->setDefaultResourceRootPath(TREVALO_BENCH_RESOURCE_DIR);
    files->setSearchPaths({"res", ""});
    SiteEvaluationPdfWriter::Assets assets = SiteEvaluationPdfWriter::defaultAssets();
    assets.screenshot = scratch.path() + "/__TMP.png";
    if (!writeScreenshot(assets.screenshot)) {
        state.SkipWithError("screenshot not written");
        return;
    }
    const SiteEvaluationReport report = benchReport();
    const std::string path = scratch.path() + "/report.pdf";
    for (auto _ : state) {
        if (!SiteEvaluationPdfWriter::write(report, path, assets)) {
            state.SkipWithError("report not written");
            return;
        }
    }
    struct stat info {};
    stat(path.c_str(), &info);
    state.counters["bytes"] = static_cast<double>(info.st_size);
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
