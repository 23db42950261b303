// The services of the PC that the console and the program frame rely on: the video
// BIOS, display memory and the BIOS data area, the BIOS keyboard, and DOS.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/DisplayKinds.h"
#include "platform/PcTypes.h"

namespace oxu::platform {

class Pc {
  public:
    virtual ~Pc() = default;

    // --- Video BIOS -----------------------------------------------------------
    virtual VideoState videoState() = 0;
    // The kind of display, as the BIOS tells it.
    virtual DisplayKind videoAdapter() = 0;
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

    // --- Memory: display memory (segments B000h-BFFFh) and the BIOS data area ------
    // Bytes aimed anywhere else are not stored; reads from there give 0.
    virtual void writeMemory(FarAddress at, std::span<const std::uint8_t> bytes) = 0;
    virtual void readMemory(FarAddress at, std::span<std::uint8_t> bytes) = 0;

    // --- BIOS keyboard -----------------------------------------------------------
    // Whether the BIOS keyboard flags report an extended (101/102-key) keyboard.
    virtual bool extendedKeyboard() = 0;
    // The key waiting in the buffer, if any, left in place.
    virtual std::optional<BiosKey> peekKey(bool extendedFunctions) = 0;
    // Takes the next key from the buffer; waits for one when it is empty.
    virtual BiosKey takeKey(bool extendedFunctions) = 0;

    // --- DOS: process ----------------------------------------------------------
    virtual DosVersion dosVersion() = 0;
    virtual LowestLayerFault lowestLayerFault() = 0;
    // Bytes of memory that DOS grants the program.
    virtual std::size_t grantedMemory() = 0;
    virtual std::uint32_t interruptVector(std::uint8_t number) = 0;
    virtual void setInterruptVector(std::uint8_t number, std::uint32_t handler) = 0;
    virtual DeviceInfo deviceInfo(StdHandle handle) = 0;
    virtual bool extendedBreakChecking() = 0;
    virtual void setExtendedBreakChecking(bool on) = 0;

    // --- DOS: time ---------------------------------------------------------------
    virtual DosTime timeOfDay() = 0;
    // Called by a busy wait between two readings of the clock, while the time of day has
    // not yet reached `until`, the first reading that ends the wait: the machine shows
    // what changed on screen and may sleep until the clock reads `until`, or until
    // something else comes (a key, a resize, a signal); the simulated one advances its
    // clock to that reading. It may return sooner: the wait reads the clock again.
    virtual void idle(DosTime until) = 0;

    // --- DOS: files --------------------------------------------------------------
    virtual std::uint8_t currentDrive() = 0;  // 0 = A:
    // The current directory of a drive as the file services take it in a path.
    virtual std::string currentDirectory(std::uint8_t drive) = 0;
    // Joins a directory and a bare file name into a full path.
    virtual std::string joinPath(const std::string& directory, const std::string& name) = 0;
    virtual OpenResult openForReading(const std::string& path, ShareMode share) = 0;
    virtual ReadResult read(FileHandle handle, std::span<std::uint8_t> into) = 0;
    // Reads straight into memory at `at` (one read request).
    virtual ReadResult readIntoMemory(FileHandle handle, FarAddress at, std::uint16_t count) = 0;
    virtual void close(FileHandle handle) = 0;
    virtual void closeAllFiles() = 0;

    // --- DOS: standard handles ----------------------------------------------------
    // One byte to standard output (at the BIOS cursor when it is the console).
    virtual void writeCharacter(std::uint8_t byte) = 0;
    // Empties the keyboard buffer, then waits for one key and returns its character.
    virtual std::uint8_t flushAndReadKey() = 0;
};

}  // namespace oxu::platform
