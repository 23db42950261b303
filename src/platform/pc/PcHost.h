// What the PC asks of the world it runs in. A host (the terminal, the web page, the
// simulated PC of the tests) owns a Pc and gives it its clock, its keys, its files and
// where its standard handles lead, and is told each change of what the display shows;
// it reads the display and puts typed keys into the keyboard buffer through the Pc.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/FileSystem.h"
#include "platform/pc/PcTypes.h"

namespace oxu::platform {

// What changed on the display, as the host is told after each change.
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

class PcHost {
  public:
    virtual ~PcHost() = default;

    // --- The clock ----------------------------------------------------------------------
    // The time of day as DOS reports it.
    virtual DosTime timeOfDay() = 0;
    // Sleeps until the time of day reads `until`, or sooner when something comes (a key,
    // a resize, a signal); what changed on the display is shown first. The simulated
    // host moves its clock on to that reading.
    virtual void idle(DosTime until) = 0;

    // --- The keyboard -------------------------------------------------------------------
    // Puts the keys typed by now into the keyboard buffer, without waiting.
    virtual void takeTypedKeys() = 0;
    // Waits until a key is in the buffer (a key read on an empty buffer).
    virtual void waitForKey() = 0;
    // Forgets the keys typed so far that have not reached the buffer yet.
    virtual void discardTypedKeys() = 0;

    // --- Files and standard handles -----------------------------------------------------
    virtual FileSystem& files() = 0;
    // Whether each standard handle is the console, as found at the start.
    virtual DeviceInfo deviceInfo(StdHandle handle) = 0;
    // Reads standard input (handle 0) when it is not the console.
    virtual ReadResult readStandardInput(std::span<std::uint8_t> into) = 0;
    // One byte to standard output when it is not the console.
    virtual void writeStandardOutput(std::uint8_t byte) = 0;

    // --- The display --------------------------------------------------------------------
    // Told after every change to what the display shows.
    virtual void displayChanged(const DisplayChange& change) = 0;
};

}  // namespace oxu::platform
