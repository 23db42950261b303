// The hardware cursor as a VGA draws it in its 16-line text cells: the lines a BIOS
// cursor shape lights, in the foreground colour of the cell it stands on, blinking at
// the rate of platform/pc/VgaBlink.h.
#pragma once

#include <optional>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/GlyphCell.h"
#include "platform/pc/PcTypes.h"
#include "platform/pc/ScreenSnapshot.h"

namespace oxu::platform {

// The lines of a cell that the cursor lights, top line 0.
struct CursorLines {
    int first = 0;
    int last = 0;
    friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// The lines a BIOS cursor shape lights in a 16-line cell: none when the shape hides the
// cursor. Shapes within lines 0-7 are the 8-line shapes the BIOS keeps for the colour
// text modes, and the VGA stretches them to its 16-line cells; the two-line underline
// 6-7 lands on lines 13 and 14, where the VGA's own underline cursor stands.
std::optional<CursorLines> cursorLinesOf(CursorShape shape);

// The register the cursor falls back on: 7, light grey, the colour DOS writes in.
inline constexpr std::uint8_t cursorFallbackIndex = 7;

// The palette register whose colour the cursor shows on a cell of `attribute`: its
// foreground, or register 7 where the foreground's colour is the background's (as on a
// cleared screen of attribute 00h), so that the cursor can be seen there.
constexpr std::uint8_t cursorColourIndex(std::uint8_t attribute, const PaletteRegisters& palette) {
    const CellColours colours = decodeAttribute(attribute);
    return palette[colours.foreground] == palette[colours.background] ? cursorFallbackIndex
                                                                      : colours.foreground;
}

}  // namespace oxu::platform
