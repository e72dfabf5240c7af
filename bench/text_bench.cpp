// Laying text out as a label does on every change of its text: a long alert
// message wrapped at the alert's width (where each line may break is
// worked out by the Unicode and Japanese rules), in Japanese and in
// English, and a one-line readout that fits without wrapping. Goal: a
// wrapped message in well under 0.1 ms, a readout in about a microsecond,
// so that labels changing every frame cost nothing to notice.
#include <benchmark/benchmark.h>

#include <string>

#include "cocos2d/FontFreeType.h"
#include "cocos2d/TextLayout.h"

namespace {

// The alert's message width and size on the desktop.
constexpr float kAlertWidth = 354;
constexpr float kMessageSize = 16;

const char* const kTexts[] = {
    "このユーザーにはアクセサリーを使う権限がありません。README.md の「What it needs」に権限を与える udev "
    "ルールがあります。ルールを追加してから、アクセサリーを接続し直してください。",
    "This user may not use the accessory. README.md's \"What it needs\" has a udev rule that gives the "
    "permission. Add the rule, then connect the accessory again.",
    "-84.5dBm",
};

void BM_LayOutText(benchmark::State& state)
{
    cocos2d::FontFreeType* font = cocos2d::FontFreeType::getFont(
        TREVALO_BENCH_RESOURCE_DIR "fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf", kMessageSize);
    if (!font) {
        state.SkipWithError("the regular font is missing: build the resources first");
        return;
    }
    const std::u32string text = cocos2d::TextLayout::decodeUtf8(kTexts[state.range(0)]);
    cocos2d::TextLayout layout;
    cocos2d::TextLayout::Options options;
    options.wrapWidth = kAlertWidth;
    options.boxWidth = kAlertWidth;
    options.hAlign = cocos2d::TextLayout::HAlign::CENTER;
    layout.layout(text, *font, options); // the glyph advances are read once
    for (auto _ : state) {
        layout.layout(text, *font, options);
        benchmark::DoNotOptimize(layout.getGlyphs().data());
    }
    state.counters["lines"] = static_cast<double>(layout.getLineWidths().size());
}
BENCHMARK(BM_LayOutText)->ArgName("text")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
