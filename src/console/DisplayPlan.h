// How the console uses the display it finds at start: the decisions of taking stock,
// made from what the video BIOS reported and nothing else.
#pragma once

#include <cstdint>

#include "platform/pc/DisplayKinds.h"
#include "platform/pc/EgaPalette.h"
#include "platform/pc/PcTypes.h"
#include "platform/pc/TextMemory.h"

namespace oxu::console {

// What the BIOS reports when the console takes stock.
struct BiosDisplayReport {
    platform::VideoState state;  // mode, columns, active page
    platform::DisplayKind kind = platform::DisplayKind::Vga;
    int rows = 25;  // from the character generator query
};

struct DisplayPlan {
    // The kind the display acts as in `textMode`.
    platform::DisplayKind kind = platform::DisplayKind::Vga;
    // The start mode is not one the console keeps: the first screen operation sets
    // `textMode`, and the end sets it again.
    bool modeResetPending = false;
    std::uint8_t textMode = platform::videomode::text80x25;
    int columns = 80;
    int rows = 25;
    std::uint8_t displayPage = 0;  // the page found active, written and shown
    std::uint16_t textSegment = platform::colourTextSegment;
    // The palette registers in `textMode`; none: the display has none.
    const platform::PaletteModel* palette = &platform::vgaPalette;
};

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
