// The terminal renderer on the intro's typical updates: the first full frame, a
// marquee frame (the row-21 text one column on, palette register 1 changed), and a
// frame with nothing new. Counters give the bytes each update sends.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/terminal/VtRenderer.h"

namespace {

using namespace oxu::platform::terminal;

constexpr std::array<std::uint8_t, 16> defaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// A screen of block and box glyphs in many colours, like the artwork.
std::vector<std::uint8_t> pictureLike() {
    std::vector<std::uint8_t> cells(80 * 25 * 2);
    const std::uint8_t glyphs[] = {0xDB, 0xB2, 0xB1, 0xB0, 0xDC, 0xDF, 0xCD, 0xBA, ' ', ' '};
    for (int i = 0; i < 80 * 25; ++i) {
        cells[std::size_t(i) * 2] = glyphs[(i * 7 + i / 80) % 10];
        cells[std::size_t(i) * 2 + 1] = std::uint8_t(1 + (i / 80 + i % 80 / 20) % 15);
    }
    return cells;
}

const std::string marqueeText =
    "ochre xylem ushers  -  founder: fen mirow  -  senior staff: gulvane, tin heron, "
    "selwyna  -  aritsts: ombrelux, moss pilgrim, quartzpinto  -  ";

void setMarquee(std::vector<std::uint8_t>& cells, std::size_t offset) {
    for (int c = 3; c < 76; ++c) {
        const std::size_t at = std::size_t(20 * 80 + c) * 2;
        cells[at] = std::uint8_t(marqueeText[(std::size_t(c) + offset) % marqueeText.size()]);
        cells[at + 1] = 0x01;
    }
}

oxu::platform::ScreenSnapshot imageOf(const std::vector<std::uint8_t>& cells,
                                      const std::array<std::uint8_t, 16>& palette) {
    oxu::platform::ScreenSnapshot s;
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2)
        s.cells.push_back({cells[i], cells[i + 1]});
    s.palette = palette;
    s.cursorShape = {0x20, 0};  // hidden
    return s;
}

void FirstFrame(benchmark::State& state) {
    RendererOptions o;
    o.colours = ColourMode(state.range(0));
    const auto cells = pictureLike();
    std::size_t bytes = 0;
    for (auto _ : state) {
        VtRenderer r(o, 80, 25);
        bytes = r.update(imageOf(cells, defaultPalette)).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.SetLabel(colourModeName(o.colours));
}
BENCHMARK(FirstFrame)->DenseRange(0, 3);

// Marquee frames on a terminal of `columns` x `rows`.
void marqueeFrames(benchmark::State& state, const RendererOptions& o, int columns, int rows) {
    auto cells = pictureLike();
    auto palette = defaultPalette;
    VtRenderer r(o, columns, rows);
    setMarquee(cells, 0);
    r.update(imageOf(cells, palette));
    const std::uint8_t pulse[] = {9, 3, 11, 15, 11, 3, 9, 1};
    std::size_t frame = 0, bytes = 0;
    for (auto _ : state) {
        ++frame;
        setMarquee(cells, frame);
        palette[1] = pulse[frame % 8];
        bytes += r.update(imageOf(cells, palette)).size();
    }
    state.counters["bytes_per_frame"] = double(bytes) / double(frame);
}

void MarqueeFrame(benchmark::State& state) {
    RendererOptions o;
    o.colours = ColourMode(state.range(0));
    marqueeFrames(state, o, 80, 25);
    state.SetLabel(colourModeName(o.colours));
}
BENCHMARK(MarqueeFrame)->DenseRange(0, 3);

// A terminal that claims 4000 x 4000 cells, erasing in the background colour or not:
// about the cost of 80 x 25.
void HugeTerminalMarqueeFrame(benchmark::State& state) {
    RendererOptions o;
    o.colours = ColourMode::Palette;
    o.backgroundColourErase = state.range(0) != 0;
    marqueeFrames(state, o, 4000, 4000);
    state.SetLabel(o.backgroundColourErase ? "erase" : "no erase");
}
BENCHMARK(HugeTerminalMarqueeFrame)->DenseRange(0, 1);

void UnchangedFrame(benchmark::State& state) {
    const auto cells = pictureLike();
    VtRenderer r({}, 80, 25);
    r.update(imageOf(cells, defaultPalette));
    for (auto _ : state)
        benchmark::DoNotOptimize(r.update(imageOf(cells, defaultPalette)));
}
BENCHMARK(UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
