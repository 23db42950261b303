// Draws the emulated text display on a VT-compatible terminal. It keeps a copy of what
// the terminal shows and sends only what changed, with as few cursor moves and
// attribute changes as it can, as the bytes of one write.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/PcTypes.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/terminal/Colours.h"

namespace oxu::platform::terminal {

enum class ColourMode : std::uint8_t {
    Palette,     // indexed colours 0-15, the terminal's palette set to the registers (OSC 4)
    Direct,      // 24-bit colour
    Colours256,  // nearest colours of the 256-colour cube and grey ramp
    Colours16,   // nearest of the 16 standard colours
    Monochrome,  // no colours: reverse, bold and blink only
};

const char* colourModeName(ColourMode mode);

// How palette mode sets a colour of the terminal's palette.
enum class PaletteSequence : std::uint8_t {
    Osc4,          // "OSC 4 ; n ; rgb:rr/gg/bb BEL", colours 0-16
    LinuxConsole,  // "ESC ] P n rrggbb", colours 0-15; bright foregrounds by bold
};

struct RendererOptions {
    ColourMode colours = ColourMode::Direct;
    bool utf8 = true;                   // glyphs as UTF-8, else ASCII stand-ins
    bool synchronizedOutput = false;    // bracket each update in DEC mode 2026
    bool backgroundColourErase = true;  // erasing fills with the current background
    bool borderSlot = false;            // palette mode: colour 16 may be set for the border
    // Every non-ASCII glyph is known to take one cell: no cursor placing after it.
    bool trustGlyphWidths = false;
    PaletteSequence paletteSequence = PaletteSequence::Osc4;
    bool repeat = false;  // REP (CSI n b) may draw a run of one ASCII glyph in one colour
    bool repeatBeyondAscii = false;  // ... and of any other glyph (with trusted widths)
    // Palette mode: the mode in which the last update shows the colours it keeps, as
    // the terminal's own palette comes back right after it.
    ColourMode handBackColours = ColourMode::Direct;
    friend bool operator==(const RendererOptions&, const RendererOptions&) = default;
};

// The palette entries that palette mode sets: 0-15, and 16 for the border where the
// terminal has that entry (OSC 4 only).
constexpr int paletteSlots(const RendererOptions& options) {
    return options.borderSlot && options.paletteSequence == PaletteSequence::Osc4 ? 17 : 16;
}

class VtRenderer {
  public:
    VtRenderer(const RendererOptions& options, int terminalColumns, int terminalRows);

    // The bytes that bring the terminal from what it shows to `screen`; empty when
    // nothing changed. Blinking cells blink by the terminal's own blink. They stand until
    // the next update, in room that the updates keep: an update allocates nothing once
    // the room has grown.
    const std::string& update(const ScreenSnapshot& screen);
    // The last update, as the terminal is handed back: the cursor shown at the hardware
    // cursor whatever its shape, blanks on black, text in grey on black and a black
    // border (the DOS console's colours) in the terminal's own default colours, every
    // other colour kept as a colour value that the terminal's palette, put back right
    // after, does not change.
    std::string handBack(const ScreenSnapshot& screen);
    // Whether the terminal shows its cursor after the last update.
    bool cursorShown() const { return cursorShown_ == true; }
    // Whether the hand-back of `screen` shows nothing but the terminal's own blanks from
    // row `row` (from 0) to the screen's last: a cursor on such a row stands on a fresh
    // line below all that the run left.
    bool handsBackBlankFrom(const ScreenSnapshot& screen, int row) const;

    // The terminal has a new size; its contents are unknown and the next update
    // redraws everything. Whatever size a terminal claims, the renderer keeps only the
    // cells the display and its border need (see fitCells).
    void resize(int terminalColumns, int terminalRows);
    // The terminal's contents, attributes, palette and cursor are unknown (after a stop
    // and continue): the next update redraws everything.
    void invalidate();

  private:
    // A colour as the terminal is told it: an index, an RGB value or its default.
    using Colour = std::uint32_t;
    static constexpr Colour defaultColour = 0xFFFF'FFFF;
    static constexpr Colour rgbFlag = 0x0100'0000;

    struct Pen {
        Colour fg = defaultColour;
        Colour bg = defaultColour;
        bool blink = false;
        bool bold = false;
        bool reverse = false;
        friend bool operator==(const Pen&, const Pen&) = default;
    };

    struct Cell {
        char32_t glyph = ' ';
        Pen pen;
        bool known = false;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    // The colour mode of this update's cells.
    ColourMode cellColours() const;
    Colour colourOf(std::uint8_t index, const ScreenSnapshot& image) const;
    // The terminal colour that shows a 6-bit EGA value outside palette mode.
    Colour colourOfValue(std::uint8_t egaValue) const;
    Cell borderCell(const ScreenSnapshot& image) const;
    Cell desiredCell(std::uint8_t glyph, std::uint8_t attribute, const ScreenSnapshot& image) const;
    // Sizes the cells kept for `image`: the display and one column and row of border
    // beyond it, the rest of a larger terminal given the border by erasing; or, on a
    // terminal that erases to its own default background, as much border as the
    // terminal has, drawn cell by cell, up to a bound.
    void fitCells(const ScreenSnapshot& image);
    // Whether the terminal extends right of, or below, the cells kept.
    bool clippedRight() const { return terminalColumns_ > width_; }
    bool clippedBelow() const { return terminalRows_ > height_; }
    void buildDesired(const ScreenSnapshot& image);
    bool looksAlike(const Cell& shown, const Cell& wanted) const;
    // The glyph a cell's byte is drawn as.
    char32_t shownGlyph(std::uint8_t glyph) const;
    // At the hand-back, whether a cell in the DOS console's blank is the terminal's own
    // (a blank on black).
    static bool ownBlank(char32_t glyph, std::uint8_t paper) { return glyph == U' ' && paper == 0; }
    static bool isBlank(const Cell& c) { return c.glyph == ' '; }
    // A blank shows only its background, but a blank in the default colours at the
    // hand-back carries the default foreground too, which some terminals draw the
    // cursor in.
    bool onlyBackgroundShows(const Cell& c) const {
        return isBlank(c) && !(handingBack_ && c.pen == Pen{});
    }

    void clearAll(const ScreenSnapshot& image);
    void updatePalette(const ScreenSnapshot& image);
    void shiftRowIfCheaper(int row, int rowWidth);
    void drawRow(int row);
    void placeCursor(const ScreenSnapshot& image);

    void moveTo(int row, int column);
    void setPen(const Pen& pen, bool blank);
    void appendColour(std::string& sgr, Colour colour, bool background) const;
    void drawCell(int row, int column, const Cell& cell);
    // Draws `cell` and the `more` like it that follow with one REP.
    void drawRun(int row, int column, const Cell& cell, int more);
    // The bytes of a glyph in UTF-8, and their count.
    void appendGlyph(char32_t glyph);
    static int glyphLength(char32_t glyph);

    Cell& shown(int row, int column) { return shown_[std::size_t(row * width_ + column)]; }
    const Cell& wanted(int row, int column) const {
        return desired_[std::size_t(row * width_ + column)];
    }

    RendererOptions options_;
    int terminalColumns_ = 1;
    int terminalRows_ = 1;
    int width_ = 0;  // the cells kept, at most the terminal's
    int height_ = 0;
    std::vector<Cell> shown_;
    std::vector<Cell> desired_;
    // What the last update's cells were made from, and which rows this update keeps as
    // that one left them.
    std::vector<TextCell> drawnCells_;
    int drawnColumns_ = 0;
    int drawnRows_ = 0;
    std::array<Colour, 16> drawnColours_{};
    PaletteRegisters drawnPalette_{};
    Cell drawnBorder_;
    bool drawnKnown_ = false;
    std::vector<bool> rowKept_;
    bool contentsKnown_ = false;
    bool handingBack_ = false;
    std::array<Colour, 16> colours_{};            // the colour of each index in this update
    std::array<std::optional<Rgb>, 17> slots_{};  // palette mode: colours 0-16 as set
    Pen pen_;
    bool penKnown_ = false;
    int cursorRow_ = -1;     // -1: unknown
    int cursorColumn_ = -1;  // -1: unknown
    std::optional<bool> cursorShown_;
    std::string out_;
    std::string sgr_;               // the parameters of the attributes being set
    std::vector<Cell> shiftedRow_;  // the cells of a row as they stood before its shift
};

}  // namespace oxu::platform::terminal
