// The video BIOS as the console calls it, and the memory it keeps: display memory
// (segments B000h-BFFFh) and the BIOS data area.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/DisplayKinds.h"
#include "platform/pc/PcTypes.h"

namespace oxu::platform {

class VideoBios {
  public:
    virtual ~VideoBios() = default;

    virtual VideoState videoState() = 0;
    // The kind of display, as the BIOS tells it.
    virtual DisplayKind displayKind() = 0;
    // Character generator information: the last row number (rows - 1). A BIOS that
    // does not know the call leaves the given value unchanged.
    virtual std::uint8_t lastRowNumber(std::uint8_t assumed) = 0;
    virtual void setVideoMode(std::uint8_t mode) = 0;
    virtual void setCursorShape(CursorShape shape) = 0;
    virtual void setCursorPosition(std::uint8_t page, BiosPosition position) = 0;
    virtual CursorInfo cursor(std::uint8_t page) = 0;
    virtual void showPage(std::uint8_t page) = 0;
    // Scrolls the window up by `lines` on the active page; 0 blanks the whole window.
    virtual void scrollUp(std::uint8_t lines, BiosPosition topLeft, BiosPosition bottomRight,
                          std::uint8_t fillAttribute) = 0;
    // Writes `count` copies of a glyph and attribute from the page's cursor on,
    // without moving the cursor.
    virtual void writeCharacters(std::uint8_t page, std::uint8_t glyph, std::uint8_t attribute,
                                 std::uint16_t count) = 0;
    virtual void setBorderColor(std::uint8_t color) = 0;
    virtual void setPaletteRegister(std::uint8_t reg, std::uint8_t value) = 0;
    virtual void setAllPaletteRegisters(const PaletteTable& table) = 0;

    // Display memory and the BIOS data area: bytes aimed anywhere else are not stored;
    // reads from there give 0.
    virtual void writeMemory(FarAddress at, std::span<const std::uint8_t> bytes) = 0;
    virtual void readMemory(FarAddress at, std::span<std::uint8_t> bytes) = 0;
};

}  // namespace oxu::platform
