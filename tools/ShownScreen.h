// What the display showed from one moment of a run until the next: the cells of the
// shown page, the palette registers and the border, and the hardware cursor.
#pragma once

#include <optional>

#include "platform/EgaPalette.h"
#include "platform/PcTypes.h"
#include "platform/VgaCursor.h"
#include "tools/Hundredths.h"
#include "tools/PictureFile.h"
#include "tools/PictureRenderer.h"

namespace oxu::tools {

using platform::PaletteRegisters;

struct ShownScreen {
    Hundredths time;
    ScreenCells cells;
    PaletteRegisters palette{};
    std::uint8_t border = 0;
    platform::BiosPosition cursor;
    platform::CursorShape cursorShape;
    bool cursorVisible = false;
};

// The cursor of a screen as the VGA draws it when the blink shows it: on its cell, the
// lines of its shape (the BIOS's underline for a cursor shown at the end of a run with a
// shape that hides it).
inline std::optional<ShownCursor> shownCursor(const ShownScreen& screen, bool blinkShowsIt) {
    if (!screen.cursorVisible || !blinkShowsIt) return std::nullopt;
    const std::optional<platform::CursorLines> lines = platform::cursorLinesOf(screen.cursorShape);
    return ShownCursor{screen.cursor.row + 1, screen.cursor.column + 1,
                       lines.value_or(*platform::cursorLinesOf(platform::CursorShape{}))};
}

}  // namespace oxu::tools
