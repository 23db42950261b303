// The terminal renderer fed screen edits and palette changes that the input chooses, in
// every colour mode and option, on terminals of many sizes: after every update libvterm
// shows the display cell for cell (see tests/terminal/RendererTrial.h).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "terminal/RendererTrial.h"

using namespace oxu::platform::terminal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    static constexpr std::pair<int, int> sizes[] = {{80, 25}, {100, 30}, {70, 20}, {130, 40},
                                                    {1, 1},   {81, 26},  {79, 24}, {2, 40}};
    RendererOptions o;
    // Monochrome shows attributes alone; the glyph test covers it.
    o.colours = test::allModes[input.ConsumeIntegralInRange(0, 3)];
    o.utf8 = input.ConsumeBool();
    o.synchronizedOutput = input.ConsumeBool();
    o.borderSlot = input.ConsumeBool();
    o.backgroundColourErase = input.ConsumeBool();
    o.repeat = input.ConsumeBool();
    o.trustGlyphWidths = input.ConsumeBool();
    if (o.colours == ColourMode::Palette && input.ConsumeBool()) {
        o.paletteSequence = PaletteSequence::LinuxConsole;
        o.borderSlot = false;
    }
    const auto start = sizes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(sizes) - 1)];
    const int steps = input.ConsumeIntegralInRange(1, 16);
    const auto difference = test::rendererTrial(
        o, start, sizes, steps, [&input](int n) { return input.ConsumeIntegralInRange(0, n - 1); });
    if (difference) {
        std::fprintf(stderr, "renderer: %s\n", difference->c_str());
        std::abort();
    }
    return 0;
}
