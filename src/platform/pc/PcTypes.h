// Value types shared by the stand-in PC's services.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace oxu::platform {

// BIOS video mode numbers the system cares about.
namespace videomode {
constexpr std::uint8_t text80x25 = 3;
constexpr std::uint8_t monoText80x25 = 7;
}  // namespace videomode

constexpr bool isTextMode(std::uint8_t mode) {
    return mode <= 3 || mode == 7;
}
constexpr std::uint8_t columnsOfTextMode(std::uint8_t mode) {
    return mode <= 1 ? 40 : 80;
}

// Result of "get current video state".
struct VideoState {
    std::uint8_t mode = videomode::text80x25;
    std::uint8_t columns = 80;
    std::uint8_t activePage = 0;
};

// A screen position as the BIOS counts it: row and column from 0.
struct BiosPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    friend bool operator==(const BiosPosition&, const BiosPosition&) = default;
};

// Hardware cursor shape: the scan lines it starts and ends on (bits 0-4), and in the
// start byte bit 5, which hides the cursor. The default is the colour modes' underline.
struct CursorShape {
    static constexpr std::uint8_t lineBits = 0x1F;
    static constexpr std::uint8_t hiddenBit = 0x20;

    std::uint8_t startLine = 6;
    std::uint8_t endLine = 7;

    constexpr std::uint16_t word() const { return std::uint16_t(startLine << 8 | endLine); }
    static constexpr CursorShape fromWord(std::uint16_t w) {
        return {std::uint8_t(w >> 8), std::uint8_t(w & 0xFF)};
    }
    // Hidden when bit 5 of the start is set or the start lies below the end.
    constexpr bool visible() const { return (startLine & hiddenBit) == 0 && startLine <= endLine; }
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// The underline cursor that a mode set gives: the two lines at the bottom of the 8-line
// cell of the colour text modes, and of the 14-line cell of the monochrome mode 7.
inline constexpr CursorShape colourUnderline{0x06, 0x07};
inline constexpr CursorShape monoUnderline{0x0B, 0x0C};

struct CursorInfo {
    BiosPosition position;
    CursorShape shape;
};

// A real-mode address.
struct FarAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    constexpr std::uint32_t linear() const { return std::uint32_t(segment) * 16u + offset; }
};

// One key as the BIOS keyboard service delivers it.
struct BiosKey {
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
    friend bool operator==(const BiosKey&, const BiosKey&) = default;
};

// The DOS time of day.
struct DosTime {
    static constexpr std::int32_t hundredthsPerDay = 24 * 60 * 60 * 100;

    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;

    // The hundredths since midnight.
    constexpr std::int32_t hundredthsOfDay() const {
        return ((std::int32_t(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    }
    // The time of day `hundredths` after a midnight (whole days are dropped).
    static constexpr DosTime fromHundredths(std::int64_t hundredths) {
        const std::int64_t h =
            (hundredths % hundredthsPerDay + hundredthsPerDay) % hundredthsPerDay;
        return {std::uint8_t(h / 360000), std::uint8_t(h / 6000 % 60), std::uint8_t(h / 100 % 60),
                std::uint8_t(h % 100)};
    }
    friend bool operator==(const DosTime&, const DosTime&) = default;
};

// A difference of two times of day (in any unit, `perDay` of them a day) taken the
// nearer way round the clock: negative when the later time lies up to half a day before
// the earlier, so that a time just passed is not taken for the same time tomorrow.
constexpr std::int64_t nearerWayRound(std::int64_t difference, std::int64_t perDay) {
    if (difference > perDay / 2) difference -= perDay;
    if (difference <= -perDay / 2) difference += perDay;
    return difference;
}

// The hundredths from `from` to `until`, the nearer way round the clock.
constexpr std::int32_t hundredthsUntil(const DosTime& from, const DosTime& until) {
    return std::int32_t(nearerWayRound(until.hundredthsOfDay() - from.hundredthsOfDay(),
                                       DosTime::hundredthsPerDay));
}

struct DosVersion {
    std::uint8_t major = 5;
    std::uint8_t minor = 0;
    constexpr int combined() const { return major * 100 + minor; }
};

enum class StdHandle : std::uint8_t { Input = 0, Output = 1 };

// DOS device information of a handle (IOCTL 4400h), reduced to what the program asks.
struct DeviceInfo {
    bool characterDevice = true;
    bool consoleInput = true;
    bool consoleOutput = true;
};

// DOS error codes as the file services report them (extended error codes).
enum class DosError : std::uint16_t {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    SharingViolation = 0x20,
    LockViolation = 0x21,
};

// Critical (interrupt 24h) error kinds, as DOS passes them to the handler.
enum class CriticalError : std::uint8_t {
    WriteProtect = 0x00,
    UnknownUnit = 0x01,
    DriveNotReady = 0x02,
    UnknownCommand = 0x03,
    CrcError = 0x04,
    BadRequestLength = 0x05,
    SeekError = 0x06,
    UnknownMedia = 0x07,
    SectorNotFound = 0x08,
    WriteFault = 0x0A,
    ReadFault = 0x0B,
    GeneralFailure = 0x0C,
    SharingViolation = 0x0D,
    LockViolation = 0x0E,
};

struct FileHandle {
    std::uint16_t value = 0;
    friend bool operator==(const FileHandle&, const FileHandle&) = default;
};

// Handles 0-4 are the standard ones (input, output, error, auxiliary, printer); a file
// opened gets a number from 5 on.
inline constexpr FileHandle standardInput{0};
inline constexpr std::uint16_t firstFileHandle = 5;

// How a file is opened for reading with respect to other programs.
enum class ShareMode : std::uint8_t {
    Compatibility,  // no sharing mode (DOS 2.x)
    DenyWrite,      // others may read but not write while it is open
};

// Outcome of a file service: the error DOS returned, or the critical error that
// the critical-error handler was given instead.
struct FileFault {
    DosError error = DosError::None;
    std::optional<CriticalError> critical;
    constexpr bool failed() const { return error != DosError::None || critical.has_value(); }
};

struct OpenResult {
    std::optional<FileHandle> handle;
    FileFault fault;
};

struct ReadResult {
    std::size_t count = 0;
    FileFault fault;
};

// What the lowest start-up layer finds before the program proper runs.
enum class LowestLayerFault : std::uint8_t { None, StackOverflow, FloatingPointMissing };

// The 16 palette registers and the border (overscan) register, as loaded in one call.
using PaletteTable = std::array<std::uint8_t, 17>;

}  // namespace oxu::platform
