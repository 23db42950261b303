// The PC: display memory, the BIOS data area, the video BIOS (modes, pages, cursor,
// scrolling, palette), the teletype output that DOS uses on the console, the BIOS
// keyboard buffer, interrupt vectors, the break flag and the facts of the DOS it runs,
// and the DOS calls made of them. It owns no I/O: its host gives it the clock, the keys,
// the files and where the standard handles lead, and is told each change of the
// display. Each caller sees only its part: the video BIOS, the keyboard, the DOS clock,
// files, process state or console calls.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <vector>

#include "platform/pc/BiosKeyboard.h"
#include "platform/pc/DisplayKinds.h"
#include "platform/pc/DosClock.h"
#include "platform/pc/DosConsole.h"
#include "platform/pc/DosFiles.h"
#include "platform/pc/DosProcess.h"
#include "platform/pc/EgaPalette.h"
#include "platform/pc/PcHost.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/TextMemory.h"
#include "platform/pc/VideoBios.h"

namespace oxu::platform {

// The display a PC has and how it was left when the program started. The defaults are a VGA in
// colour text mode 3 as the BIOS leaves it after its start: page 0, the cursor at the top left, the
// two-line underline cursor.
struct DisplaySetup {
    DisplayKind kind = DisplayKind::Vga;
    std::uint8_t mode = videomode::text80x25;
    std::uint8_t rows = 25;  // 25, or 43/50 on EGA/VGA
    std::uint8_t activePage = 0;
    BiosPosition cursor{0, 0};
    CursorShape cursorShape = colourUnderline;
    bool knowsRowCount = true;  // the BIOS answers the character generator query
};

// The DOS that the PC runs, as the program finds it.
struct DosFacts {
    DosVersion version{5, 0};
    LowestLayerFault lowestLayerFault = LowestLayerFault::None;
    std::size_t grantedMemory = 640 * 1024;
    std::uint8_t currentDrive = 2;  // C:
    bool breakChecking = false;     // extended break checking as the program finds it
};

struct PcSetup {
    DisplaySetup display;
    DosFacts dos;
    bool extendedKeyboard = true;  // the BIOS keyboard flags' 101/102-key bit
};

class Pc final : public VideoBios,
                 public BiosKeyboard,
                 public DosClock,
                 public DosFiles,
                 public DosProcess,
                 public DosConsole {
  public:
    static constexpr std::uint32_t displayMemoryStart = std::uint32_t(monoTextSegment) * 16;
    static constexpr std::uint32_t displayMemorySize = 0x10000;
    static constexpr std::uint32_t biosDataStart = std::uint32_t(biosDataSegment) * 16;
    static constexpr std::uint32_t biosDataSize = 0x100;
    static constexpr std::size_t keyboardBufferCapacity = 15;

    Pc(const PcSetup& setup, PcHost& host);
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // --- Video BIOS -----------------------------------------------------------------
    VideoState videoState() override;
    DisplayKind displayKind() override { return kind_; }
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

    void writeMemory(FarAddress at, std::span<const std::uint8_t> bytes) override;
    void readMemory(FarAddress at, std::span<std::uint8_t> bytes) override;

    // --- BIOS keyboard: the buffer, filled by the host ---------------------------------
    bool extendedKeyboard() override { return extendedKeyboard_; }
    std::optional<BiosKey> peekKey(bool extendedFunctions) override;
    BiosKey takeKey(bool extendedFunctions) override;

    // --- DOS: the host's clock ----------------------------------------------------------
    DosTime timeOfDay() override { return host_.timeOfDay(); }
    void idle(DosTime until) override { host_.idle(until); }

    // --- DOS: files, from the host's file system; standard input from the host ---------
    std::uint8_t currentDrive() override { return dos_.currentDrive; }
    std::string currentDirectory(std::uint8_t drive) override;
    std::string joinPath(const std::string& directory, const std::string& name) override;
    OpenResult openForReading(const std::string& path, ShareMode share) override;
    ReadResult read(FileHandle handle, std::span<std::uint8_t> into) override;
    // A file read into memory: one read of the host's file system, then the bytes that
    // came stored from `at` on.
    ReadResult readIntoMemory(FileHandle handle, FarAddress at, std::uint16_t count) override;
    void close(FileHandle handle) override;
    void closeAllFiles() override;

    // --- DOS: the process's state and the DOS's facts -----------------------------------
    DosVersion dosVersion() override { return dos_.version; }
    LowestLayerFault lowestLayerFault() override { return dos_.lowestLayerFault; }
    std::size_t grantedMemory() override { return dos_.grantedMemory; }
    std::uint32_t interruptVector(std::uint8_t number) override;
    void setInterruptVector(std::uint8_t number, std::uint32_t handler) override;
    DeviceInfo deviceInfo(StdHandle handle) override { return host_.deviceInfo(handle); }
    bool extendedBreakChecking() override { return breakChecking_; }
    void setExtendedBreakChecking(bool on) override { breakChecking_ = on; }

    // --- DOS: console calls: output at the console goes through the teletype at the
    // active page's cursor; the key prompt drops every key typed so far, then waits. ----
    void writeCharacter(std::uint8_t byte) override;
    std::uint8_t flushAndReadKey() override;

    // --- For the host and tests: the display as it is shown -----------------------------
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
    // What the display shows now, blinking text and cursor in their shown phase; the
    // second form fills `into`, whose room for the cells it keeps.
    ScreenSnapshot snapshot() const;
    void snapshot(ScreenSnapshot& into) const;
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
    void setExtendedKeyboard(bool on) { extendedKeyboard_ = on; }

  private:
    // DOS console output: the teletype at the active page's cursor.
    void teletype(std::uint8_t byte);
    void displayChanged(const DisplayChange& change) { host_.displayChanged(change); }
    std::uint8_t* memoryAt(std::uint32_t linear);
    const std::uint8_t* memoryAt(std::uint32_t linear) const;
    void storeCell(std::uint32_t linear, std::uint8_t glyph, std::uint8_t attribute);
    void scrollPage(std::uint8_t page, std::uint8_t lines, BiosPosition topLeft,
                    BiosPosition bottomRight, std::uint8_t fillAttribute);
    void resetDisplay(std::uint8_t mode);

    PcHost& host_;
    DosFacts dos_;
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
