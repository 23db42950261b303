// How the console uses the display it finds at start: the decisions of taking stock,
// made from what the video BIOS reported and nothing else.
#pragma once

#include <cstdint>

#include "platform/EgaPalette.h"
#include "platform/PcTypes.h"
#include "platform/TextMemory.h"

namespace oxu::console {

// The display kinds the console tells apart; an EGA or VGA in mode 7 is a kind of its own.
enum class DisplayKind : std::uint8_t {
    Vga,
    Ega350,  // EGA with a 350-line colour display
    Ega200,  // EGA with a 200-line colour display
    Mono,    // EGA or VGA in the monochrome mode 7
    Mcga,
    Cga,
    Mda,
    Hercules,
};

// Which palette registers a display has and what values they take.
enum class PaletteKind : std::uint8_t {
    None,    // MCGA, CGA, MDA, Hercules: no palette registers
    Full,    // VGA, EGA with a 350-line colour display: values 0-63
    Ega200,  // EGA with a 200-line colour display: values 0-15, bit 3 doubled into bit 4
    Mono,    // EGA or VGA in mode 7: values 0-2 sent as 0, 8, 24
};

// What the BIOS reports when the console takes stock.
struct BiosDisplayReport {
    platform::VideoState state;  // mode, columns, active page
    platform::VideoAdapter adapter = platform::VideoAdapter::Vga;
    int rows = 25;  // from the character generator query
};

struct DisplayPlan {
    DisplayKind kind = DisplayKind::Vga;
    // The start mode is not one the console keeps: the first screen operation sets
    // `textMode`, and the end sets it again.
    bool modeResetPending = false;
    std::uint8_t textMode = platform::videomode::text80x25;
    int columns = 80;
    int rows = 25;
    std::uint8_t displayPage = 0;  // the page found active, written and shown
    std::uint16_t textSegment = platform::colourTextSegment;
    PaletteKind paletteKind = PaletteKind::Full;
    platform::PaletteRegisters defaultPalette{};
};

DisplayKind displayKindOf(platform::VideoAdapter adapter, std::uint8_t mode);
PaletteKind paletteKindOf(DisplayKind kind);
// Whether setting the foreground also sets the border through the BIOS: on every kind
// but VGA, MCGA and EGA with a 350-line colour display.
bool bordersFollowForeground(DisplayKind kind);

DisplayPlan planDisplay(const BiosDisplayReport& report);

// Where the console cursor starts, from the DOS cursor (counted from 0), and whether
// the first screen operation must scroll the window up a row to free the last one.
struct CursorStart {
    int row = 1;
    int column = 1;
    bool scrollPending = false;
};
CursorStart startCursor(const DisplayPlan& plan, platform::BiosPosition dosCursor);

}  // namespace oxu::console
