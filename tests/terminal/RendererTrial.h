// The renderer's trials against libvterm, for the renderer's tests and its fuzz target:
// the emulated display a trial draws, the comparison of every cell libvterm shows with
// it, the check that the bytes between control sequences are glyphs, and a run of
// edits of every kind, each followed by one update.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VtermTerminal.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal::test {

constexpr std::array<std::uint8_t, 16> defaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// The emulated display a test draws: 80 x 25 cells, palette, border and cursor.
struct Display {
    int columns = 80;
    int rows = 25;
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(80 * 25 * 2);
    std::array<std::uint8_t, 16> palette = defaultPalette;
    std::uint8_t border = 0;
    BiosPosition cursor{};
    bool cursorVisible = false;

    Display() {
        for (std::size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ' ';
            cells[i + 1] = 0x07;
        }
    }
    void set(int row, int column, std::uint8_t glyph, std::uint8_t attribute) {
        cells[std::size_t(row * columns + column) * 2] = glyph;
        cells[std::size_t(row * columns + column) * 2 + 1] = attribute;
    }
    std::uint8_t glyph(int row, int column) const {
        return cells[std::size_t(row * columns + column) * 2];
    }
    std::uint8_t attribute(int row, int column) const {
        return cells[std::size_t(row * columns + column) * 2 + 1];
    }
    ScreenSnapshot image() const {
        ScreenSnapshot s;
        s.columns = columns;
        s.rows = rows;
        for (std::size_t i = 0; i + 1 < cells.size(); i += 2)
            s.cells.push_back({cells[i], cells[i + 1]});
        s.palette = palette;
        s.border = border;
        s.cursor = cursor;
        s.cursorShape =
            cursorVisible ? platform::colourUnderline : CursorShape{CursorShape::hiddenBit, 0};
        return s;
    }
};

constexpr ColourMode allModes[] = {ColourMode::Palette, ColourMode::Direct, ColourMode::Colours256,
                                   ColourMode::Colours16, ColourMode::Monochrome};

// Every glyph with a spread of attributes: cell i holds glyph i mod 256, and the
// attributes run through all 256 values.
Display everyGlyph();

// The colour a cell shows on the emulated terminal, as RGB.
std::optional<Rgb> shownColour(const VtermTerminal& vt, const VTermColor& c, ColourMode mode);

// Compares every cell of the emulated terminal with the display: glyph, colours, blink,
// and the border colour around it; a blank shows only its background. The first
// difference, or nothing.
std::optional<std::string> displayDifference(const VtermTerminal& vt, const Display& d,
                                             const RendererOptions& o, int width, int height);

// Bytes outside control sequences are glyphs only: no control character but the
// carriage return and backspace of cursor moves, and after every glyph beyond ASCII
// the next glyph is placed by an absolute cursor position. The first fault, or nothing.
std::optional<std::string> unsafeGlyph(std::string_view bytes);

// Chooses a whole number in [0, n).
using Pick = std::function<int(int)>;

// From every glyph on a terminal of `size`, `steps` steps of one to four edits of
// every kind (cells, runs, rows moved sideways, palette, border, cursor, rows cleared, a
// resize to one of `sizes`), each step followed by one update fed to libvterm and held
// against the display cell for cell. The first difference, with its step, or nothing.
std::optional<std::string> rendererTrial(const RendererOptions& o, std::pair<int, int> size,
                                         std::span<const std::pair<int, int>> sizes, int steps,
                                         const Pick& pick);

}  // namespace oxu::platform::terminal::test
