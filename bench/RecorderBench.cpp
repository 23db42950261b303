// The recorder on a whole run of the intro with the shipped picture and Esc at its
// default moment (one full marquee pass): the run on the simulated PC alone, then each
// recording made of it. Counters give the size of what is written.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "tools/CastRecording.h"
#include "tools/GifAnimation.h"
#include "tools/IntroRecording.h"
#include "tools/Snapshot.h"
#include "tools/ToolFiles.h"
#include "tools/UnifontFont.h"

namespace {

using namespace oxu::tools;

const RunSettings& shippedSettings() {
    static const RunSettings settings{readFileBytes(OXU_PICTURE_PATH), defaultEsc};
    return settings;
}

const RecordedRun& shippedRun() {
    static const RecordedRun run = recordIntro(shippedSettings());
    return run;
}

const Cp437Font& font() {
    static const Cp437Font font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
    return font;
}

void BM_RunOnTheSimulatedPc(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(recordIntro(shippedSettings()));
    state.counters["screens"] = double(shippedRun().screens.size());
}
BENCHMARK(BM_RunOnTheSimulatedPc)->Unit(benchmark::kMillisecond);

void BM_Gif(benchmark::State& state) {
    const int scale = int(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string gif = animatedGif(shippedRun(), font(), {scale, false});
        bytes = gif.size();
        benchmark::DoNotOptimize(gif);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Gif)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Cast(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = castText(shippedRun());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_Cast)->Unit(benchmark::kMillisecond);

void BM_Snapshot(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotAt(shippedRun(), Hundredths{4000}, font()));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
