// The PC hardware that the machines share: display memory, the BIOS data area, the
// video BIOS (modes, pages, cursor, scrolling, palette), the teletype output that DOS
// uses on the console, the BIOS keyboard buffer, interrupt vectors and the break flag,
// and the DOS calls made of them (files served by the machine's DosFiles, console
// output, the key prompt's wait). A machine derives from it and adds its clock, its
// keys, its files and where its standard handles lead.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <vector>

#include "platform/DisplayKinds.h"
#include "platform/DosFiles.h"
#include "platform/EgaPalette.h"
#include "platform/Pc.h"
#include "platform/ScreenSnapshot.h"
#include "platform/TextMemory.h"

namespace oxu::platform {

// What changed on the display, as a machine is told after each change.
enum class DisplayChangeKind : std::uint8_t {
    Memory,        // display memory bytes [linear, linear + size)
    Palette,       // one palette register
    WholePalette,  // all 16 registers and the border
    Border,
    CursorPosition,  // the hardware cursor
    CursorShape,
    ShownPage,
    Mode,  // a mode set: everything may have changed
};

struct DisplayChange {
    DisplayChangeKind kind;
    std::uint32_t linear = 0;  // Memory
    std::uint32_t size = 0;    // Memory
    std::uint8_t reg = 0;      // Palette
};

// How a machine is built: the display it has and how it was left when the program
// started. The defaults are a VGA in colour text mode 3 as the BIOS leaves it after its
// start: page 0, the cursor at the top left, the two-line underline cursor.
struct DisplaySetup {
    DisplayKind kind = DisplayKind::Vga;
    std::uint8_t mode = videomode::text80x25;
    std::uint8_t rows = 25;  // 25, or 43/50 on EGA/VGA
    std::uint8_t activePage = 0;
    BiosPosition cursor{0, 0};
    CursorShape cursorShape = colourUnderline;
    bool knowsRowCount = true;  // the BIOS answers the character generator query
};

// The DOS that the machines stand in for, as the program finds it.
namespace standInDos {
inline constexpr DosVersion version{5, 0};
inline constexpr std::size_t grantedMemory = 640 * 1024;
inline constexpr std::uint8_t currentDrive = 2;  // C:
}  // namespace standInDos

class EmulatedPc : public Pc {
  public:
    static constexpr std::uint32_t displayMemoryStart = std::uint32_t(monoTextSegment) * 16;
    static constexpr std::uint32_t displayMemorySize = 0x10000;
    static constexpr std::uint32_t biosDataStart = std::uint32_t(biosDataSegment) * 16;
    static constexpr std::uint32_t biosDataSize = 0x100;
    static constexpr std::size_t keyboardBufferCapacity = 15;

    explicit EmulatedPc(const DisplaySetup& setup);

    // Video BIOS
    VideoState videoState() override;
    DisplayKind videoAdapter() override { return kind_; }
    std::uint8_t lastRowNumber(std::uint8_t assumed) override;
    void setVideoMode(std::uint8_t mode) override;
    void setCursorShape(CursorShape shape) override;
    void setCursorPosition(std::uint8_t page, BiosPosition position) override;
    CursorInfo cursor(std::uint8_t page) override;
    void showPage(std::uint8_t page) override;
    void scrollUp(std::uint8_t lines, BiosPosition topLeft, BiosPosition bottomRight,
                  std::uint8_t fillAttribute) override;
    void writeCharacters(std::uint8_t page, std::uint8_t glyph, std::uint8_t attribute,
                         std::uint16_t count) override;
    void setBorderColor(std::uint8_t color) override;
    void setPaletteRegister(std::uint8_t reg, std::uint8_t value) override;
    void setAllPaletteRegisters(const PaletteTable& table) override;

    // Memory
    void writeMemory(FarAddress at, std::span<const std::uint8_t> bytes) override;
    void readMemory(FarAddress at, std::span<std::uint8_t> bytes) override;
    // A file read into memory: one read of the machine's file service, then the bytes
    // that came stored from `at` on.
    ReadResult readIntoMemory(FileHandle handle, FarAddress at, std::uint16_t count) override;

    // Keyboard
    bool extendedKeyboard() override { return extendedKeyboard_; }
    std::optional<BiosKey> peekKey(bool extendedFunctions) override;
    BiosKey takeKey(bool extendedFunctions) override;

    // DOS process state kept in the PC; the stand-in DOS's facts
    DosVersion dosVersion() override { return standInDos::version; }
    LowestLayerFault lowestLayerFault() override { return LowestLayerFault::None; }
    std::size_t grantedMemory() override { return standInDos::grantedMemory; }
    std::uint8_t currentDrive() override { return standInDos::currentDrive; }
    std::uint32_t interruptVector(std::uint8_t number) override;
    void setInterruptVector(std::uint8_t number, std::uint32_t handler) override;
    bool extendedBreakChecking() override { return breakChecking_; }
    void setExtendedBreakChecking(bool on) override { breakChecking_ = on; }

    // DOS files, from the machine's file services; standard input from the machine.
    std::string currentDirectory(std::uint8_t drive) override;
    std::string joinPath(const std::string& directory, const std::string& name) override;
    OpenResult openForReading(const std::string& path, ShareMode share) override;
    ReadResult read(FileHandle handle, std::span<std::uint8_t> into) override;
    void close(FileHandle handle) override;
    void closeAllFiles() override;

    // DOS standard handles: output at the console goes through the teletype at the
    // active page's cursor; the key prompt drops every key typed so far, then waits.
    void writeCharacter(std::uint8_t byte) override;
    std::uint8_t flushAndReadKey() override;

    // --- For machines and tests: the display as it is shown -------------------------
    std::uint8_t mode() const { return mode_; }
    std::uint8_t columns() const { return columns_; }
    std::uint8_t rows() const { return rows_; }
    std::uint8_t activePage() const { return activePage_; }
    std::uint16_t textSegment() const;
    // The linear address of a page's first cell in the current mode.
    std::uint32_t pageStart(std::uint8_t page) const;
    // The cells of the shown page, glyph and attribute bytes, row after row.
    std::span<const std::uint8_t> shownCells() const;
    std::uint8_t paletteRegister(std::uint8_t reg) const { return palette_.at(reg); }
    // Registers 0-15 as they stand.
    PaletteRegisters paletteRegisters() const;
    // What the display shows now, blinking text and cursor in their shown phase.
    ScreenSnapshot snapshot() const;
    std::uint8_t border() const { return border_; }
    BiosPosition hardwareCursor() const { return hardwareCursor_; }
    CursorShape cursorShape() const { return cursorShape_; }
    bool textModeShown() const { return isTextMode(mode_); }
    // The display memory byte at a linear address in B0000h-BFFFFh.
    std::uint8_t displayByte(std::uint32_t linear) const;
    std::size_t keysWaiting() const { return keyboard_.size(); }

    // Puts a key into the BIOS buffer as the keyboard interrupt would; false when the
    // buffer is full and the key is lost.
    bool pushKey(BiosKey key);
    void clearKeyboardBuffer() { keyboard_.clear(); }
    void setExtendedKeyboard(bool on) { extendedKeyboard_ = on; }

  protected:
    // Told after every change to what the display shows.
    virtual void displayChanged(const DisplayChange& change) = 0;
    // Waits until a key is in the buffer (takeKey on an empty buffer).
    virtual void waitForKey() = 0;
    // The machine's file services.
    virtual DosFiles& files() = 0;
    // Reads standard input (handle 0) when it is not the console.
    virtual ReadResult readStandardInput(std::span<std::uint8_t> into) = 0;
    // Whether standard output is the console.
    virtual bool outputIsConsole() = 0;
    // One byte to standard output when it is not the console.
    virtual void writeRedirectedOutput(std::uint8_t byte) = 0;
    // Forgets the keys typed so far that have not reached the keyboard buffer yet.
    virtual void discardTypedKeys() = 0;
    // DOS console output: the teletype at the active page's cursor.
    void teletype(std::uint8_t byte);

  private:
    std::uint8_t* memoryAt(std::uint32_t linear);
    const std::uint8_t* memoryAt(std::uint32_t linear) const;
    void storeCell(std::uint32_t linear, std::uint8_t glyph, std::uint8_t attribute);
    void scrollPage(std::uint8_t page, std::uint8_t lines, BiosPosition topLeft,
                    BiosPosition bottomRight, std::uint8_t fillAttribute);
    void resetDisplay(std::uint8_t mode);

    DisplayKind kind_;
    bool knowsRowCount_;
    std::uint8_t mode_ = videomode::text80x25;
    std::uint8_t columns_ = 80;
    std::uint8_t rows_ = 25;
    std::uint8_t activePage_ = 0;
    BiosPosition hardwareCursor_{};
    CursorShape cursorShape_{};
    PaletteTable palette_{};
    std::uint8_t border_ = 0;
    std::vector<std::uint8_t> displayMemory_;
    std::array<std::uint8_t, biosDataSize> biosData_{};
    std::deque<BiosKey> keyboard_;
    bool extendedKeyboard_ = true;
    bool breakChecking_ = false;
    std::map<std::uint8_t, std::uint32_t> vectors_;
};

}  // namespace oxu::platform
