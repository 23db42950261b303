// The picture loader through the DOS file services, on a file of any length and header:
// only the colour text memory may change, each byte that arrived at its own place; the
// load fails exactly when the file is shorter than its header says; no file stays open
// and the console's cursor and colours are as the clearing left them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/Console.h"
#include "fatal/FatalError.h"
#include "simulation/SimulatedPc.h"

namespace {

using oxu::platform::Pc;

constexpr std::uint32_t colourTextStart = 0xB8000;
constexpr std::uint32_t colourTextEnd = 0xC0000;

// Display memory B0000h-BFFFFh followed by the BIOS data area.
std::vector<std::uint8_t> memoryOf(oxu::simulation::SimulatedPc& machine) {
    std::vector<std::uint8_t> all(Pc::displayMemorySize + Pc::biosDataSize);
    for (std::uint32_t i = 0; i < Pc::displayMemorySize; ++i)
        all[i] = machine.pc().displayByte(Pc::displayMemoryStart + i);
    machine.pc().readMemory({0x40, 0}, std::span(all).subspan(Pc::displayMemorySize));
    return all;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "picture loader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    oxu::simulation::SimulatedPc machine;
    oxu::console::Console console(machine.pc());
    console.screen().probeDisplay();
    console.clearScreen();
    machine.addFile("C:\\OXU\\ZOVIVAV.DAT", file);
    std::vector<std::uint8_t> model = memoryOf(machine);

    bool failed = false;
    try {
        console.loadPicture("ZOVIVAV.DAT");
    } catch (const oxu::fatal::FatalError&) {
        failed = true;
    }

    const std::size_t length = size >= 7 ? std::size_t(file[5] | file[6] << 8) : 0;
    if (failed != (size < 7 || size - 7 < length)) fail("fails unlike its header");
    if (size >= 7) {
        const std::uint32_t target =
            std::uint32_t(file[1] | file[2] << 8) * 16 + std::uint32_t(file[3] | file[4] << 8);
        for (std::size_t k = 0; k < std::min(length, size - 7); ++k) {
            const std::uint32_t linear = target + std::uint32_t(k);
            if (linear >= colourTextStart && linear < colourTextEnd)
                model[linear - Pc::displayMemoryStart] = file[7 + k];
        }
    }
    if (memoryOf(machine) != model) fail("memory beyond the bytes' places changed");
    if (machine.openFiles() != 0) fail("a file stays open");
    const auto& screen = console.screen();
    if (screen.cursorRow() != 1 || screen.cursorColumn() != 1 || screen.foreground() != 7)
        fail("the console's cursor or colour changed");
    return 0;
}
