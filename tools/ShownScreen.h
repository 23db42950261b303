// What the display showed from one moment of a run until the next: the cells of the
// shown page, the palette registers and the border, and the hardware cursor.
#pragma once

#include "platform/EgaPalette.h"
#include "platform/PcTypes.h"
#include "tools/Hundredths.h"
#include "tools/PictureFile.h"

namespace oxu::tools {

using platform::PaletteRegisters;

struct ShownScreen {
    Hundredths time;
    ScreenCells cells;
    PaletteRegisters palette{};
    std::uint8_t border = 0;
    platform::BiosPosition cursor;
    bool cursorVisible = false;
};

}  // namespace oxu::tools
