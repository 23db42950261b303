// The rasteriser on the intro's typical updates, with the character generator's compiled
// glyphs: the whole page drawn, a marquee frame (the row-21 text one column on and
// palette register 1 changed) drawn and its changed rectangles painted into an RGBA
// image as a page's canvas takes them, and a frame with nothing new. Counters give the
// dots each frame paints.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/pc/Cp437Glyphs.h"
#include "platform/pc/VgaRaster.h"

namespace {

using namespace oxu::platform;

// A page of block, shade and box glyphs in many colours, like the artwork.
ScreenSnapshot pictureLike() {
    ScreenSnapshot s;
    const std::uint8_t glyphs[] = {0xDB, 0xB2, 0xB1, 0xB0, 0xDC, 0xDF, 0xCD, 0xBA, ' ', 'o'};
    for (int i = 0; i < 80 * 25; ++i)
        s.cells.push_back(
            {glyphs[(i * 7 + i / 80) % 10], std::uint8_t(1 + (i / 80 + i % 80 / 20) % 15)});
    s.cursorShape = {0x20, 0};  // hidden
    return s;
}

const std::string marqueeText =
    "ochre xylem ushers  -  founder: fen mirow  -  senior staff: gulvane, tin heron, "
    "selwyna  -  aritsts: ombrelux, moss pilgrim, quartzpinto  -  ";

void setMarquee(ScreenSnapshot& s, std::size_t offset) {
    for (int c = 3; c < 76; ++c)
        s.cells[std::size_t(20 * 80 + c)] = {
            std::uint8_t(marqueeText[(std::size_t(c) + offset) % marqueeText.size()]), 0x01};
}

void WholePage(benchmark::State& state) {
    const ScreenSnapshot screen = pictureLike();
    VgaRaster raster(cp437Glyphs);
    for (auto _ : state) {
        raster.forget();
        benchmark::DoNotOptimize(raster.draw(screen).redrawn.size());
    }
}
BENCHMARK(WholePage);

// The marquee's frames; with range(0) the palette pulses too.
void MarqueeFrame(benchmark::State& state) {
    ScreenSnapshot screen = pictureLike();
    VgaRaster raster(cp437Glyphs);
    std::vector<std::uint8_t> rgba(std::size_t(80 * cellWidth) * 25 * cellHeight * 4);
    setMarquee(screen, 0);
    paintRgba(raster, raster.draw(screen).changed, screen.palette, rgba);
    const std::uint8_t pulse[] = {9, 3, 11, 15, 11, 3, 9, 1};
    std::size_t frame = 0;
    double dots = 0;
    for (auto _ : state) {
        ++frame;
        setMarquee(screen, frame);
        if (state.range(0) != 0) screen.palette[1] = pulse[frame % 8];
        const RasterChanges changes = raster.draw(screen);
        paintRgba(raster, changes.changed, screen.palette, rgba);
        for (const DotRectangle& r : changes.changed)
            dots += double(r.width) * double(r.height);
    }
    state.counters["dots_per_frame"] = dots / double(frame);
    state.SetLabel(state.range(0) != 0 ? "text and pulse" : "text");
}
BENCHMARK(MarqueeFrame)->DenseRange(0, 1);

void UnchangedFrame(benchmark::State& state) {
    const ScreenSnapshot screen = pictureLike();
    VgaRaster raster(cp437Glyphs);
    raster.draw(screen);
    for (auto _ : state)
        benchmark::DoNotOptimize(raster.draw(screen).changed.size());
}
BENCHMARK(UnchangedFrame);

}  // namespace

BENCHMARK_MAIN();
