// The console's one 80 x 25 colour text screen: cursor, current colours, text window
// and the EGA/VGA palette registers, drawn straight into display memory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/DisplayPlan.h"
#include "platform/pc/DosConsole.h"
#include "platform/pc/VideoBios.h"

namespace oxu::console {

// Attribute byte for a foreground (0-31) and background (0-15) index: foregrounds
// 16-31 set the blink bit, backgrounds 8-15 act as 0-7.
constexpr std::uint8_t composeAttribute(int foreground, int background) {
    return std::uint8_t(((background & 7) << 4) | (foreground & 15) |
                        (foreground >= 16 ? 0x80 : 0));
}

class TextScreen {
  public:
    // The shape the cursor has while the program runs: start line 7 with the hiding bit.
    static constexpr platform::CursorShape hiddenCursor{platform::CursorShape::hiddenBit | 7, 7};

    // Draws through the video BIOS; text for a redirected standard output goes to DOS.
    TextScreen(platform::VideoBios& video, platform::DosConsole& dos) : video_(video), dos_(dos) {}

    // Takes stock of the display, once, before the first screen operation. Changes nothing.
    void probeDisplay();
    // Whether writes go to the screen (standard output is the console) or to DOS.
    void setOutputIsConsole(bool console) { outputIsConsole_ = console; }

    void clearScreen();
    void setForeground(int index);
    void moveCursor(int row, int column);
    void writeText(std::string_view text);
    void writeLine(std::string_view text);
    void setPaletteRegister(std::uint8_t reg, std::int32_t value);

    // The screen side of the program's end: the display as it was found, the cells as left.
    void endScreen();
    // Keeps the console cursor where DOS output goes after a line end of the error report.
    void followReportLineEnd();

    // State, for the frame and for tests.
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int windowBottom() const { return windowBottom_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    std::uint8_t attribute() const { return attribute_; }
    bool hasPalette() const { return palette_ != nullptr; }
    // -1 without palette registers.
    int maxPaletteValue() const { return palette_ ? palette_->maxValue() : -1; }
    std::uint8_t displayPage() const { return displayPage_; }
    std::uint16_t textSegment() const { return textSegment_; }
    bool prepared() const { return prepared_; }
    bool modeResetPending() const { return modeResetPending_; }
    bool scrollPending() const { return scrollPending_; }

  private:
    void prepareIfNeeded();
    void prepareScreen();
    void lineEnd();
    void placeCursor(int row, int column);
    void storeCells(std::string_view glyphs);
    void scrollWindowUp();
    void loadDefaultPalette();
    [[noreturn]] void fail();

    platform::VideoBios& video_;
    platform::DosConsole& dos_;
    int columns_ = 80;
    int rows_ = 25;
    int windowTop_ = 1;
    int windowBottom_ = 24;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    int border_ = 0;
    std::uint8_t attribute_ = 0x07;
    bool cursorShown_ = false;
    platform::CursorShape startCursorShape_{};
    std::uint8_t displayPage_ = 0;
    std::uint16_t textSegment_ = platform::colourTextSegment;
    std::uint8_t textMode_ = platform::videomode::text80x25;
    platform::DisplayKind kind_ = platform::DisplayKind::Vga;
    // The registers' values and defaults; none: the display has no palette registers.
    const platform::PaletteModel* palette_ = &platform::vgaPalette;
    bool prepared_ = false;
    bool modeResetPending_ = false;
    bool modeWasSet_ = false;
    bool scrollPending_ = false;
    bool outputIsConsole_ = true;
    std::vector<std::uint8_t> cellBytes_;  // the cells a write stores, their room kept
};

}  // namespace oxu::console
