// What the display shows at one moment, as the hardware model has it: the cells of the
// shown page, the palette registers and the border, the hardware cursor and its shape,
// and the phase of the VGA's blink. Every picture of the display is drawn from one: the
// terminal's updates, the web canvas, the recorder's pictures, GIF and cast.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/PcTypes.h"
#include "platform/pc/VgaBlink.h"

namespace oxu::platform {

// One cell of display memory: the code page 437 glyph, then its attribute. The default
// is what a text mode set leaves: a blank in light grey on black.
struct TextCell {
    std::uint8_t glyph = 0x20;
    std::uint8_t attribute = 0x07;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

// An attribute byte as the display reads it with blinking on (the console never turns
// it off): bits 0-3 the foreground index, bits 4-6 the background index, bit 7 blink.
struct CellColours {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool blinks = false;

    // Whether the glyph shows in a phase of the blink: a blinking cell shows only its
    // background in the hidden phase.
    constexpr bool glyphShown(const BlinkPhase& phase) const { return !blinks || phase.textShown; }
    // The index the glyph's pixels take in that phase.
    constexpr std::uint8_t shownForeground(const BlinkPhase& phase) const {
        return glyphShown(phase) ? foreground : background;
    }
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

constexpr CellColours decodeAttribute(std::uint8_t attribute) {
    return {std::uint8_t(attribute & 0x0F), std::uint8_t((attribute >> 4) & 0x07),
            (attribute & 0x80) != 0};
}

struct ScreenSnapshot {
    int columns = 80;
    int rows = 25;
    std::vector<TextCell> cells;  // row after row; a page that runs past memory is short
    PaletteRegisters palette = vgaDefaultPalette;
    std::uint8_t border = 0;  // the overscan register
    BiosPosition cursor;
    CursorShape cursorShape;
    // The phase of the blink this moment shows; the hardware model, which keeps no
    // time, gives the shown phase, and a machine that keeps the display's time sets it.
    BlinkPhase blink;

    // The cell at a row and column counted from 0, or nullptr outside the cells.
    const TextCell* cell(int row, int column) const {
        if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
        const std::size_t at = std::size_t(row) * std::size_t(columns) + std::size_t(column);
        return at < cells.size() ? &cells[at] : nullptr;
    }
    bool cursorVisible() const { return cursorShape.visible(); }
    // Whether any cell has the blink bit.
    bool anyCellBlinks() const {
        for (const TextCell& c : cells)
            if (decodeAttribute(c.attribute).blinks) return true;
        return false;
    }
    friend bool operator==(const ScreenSnapshot&, const ScreenSnapshot&) = default;
};

}  // namespace oxu::platform
