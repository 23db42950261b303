#include "console/ExtendedKeys.h"

#include <array>

namespace oxu::console {
namespace {

struct ScanRange {
    std::uint8_t first;
    std::uint8_t last;
    const char* keys;
};

constexpr std::array<ScanRange, 14> knownKeys = {{
    {0x03, 0x03, "Ctrl-2"},
    {0x0F, 0x0F, "Shift-Tab"},
    {0x10, 0x19, "Alt-Q to Alt-P"},
    {0x1E, 0x26, "Alt-A to Alt-L"},
    {0x2C, 0x32, "Alt-Z to Alt-M"},
    {0x3B, 0x44, "F1 to F10"},
    {0x47, 0x49, "Home, Up, PgUp"},
    {0x4B, 0x4B, "Left"},
    {0x4D, 0x4D, "Right"},
    {0x4F, 0x53, "End, Down, PgDn, Ins, Del"},
    {0x54, 0x71, "F1 to F10 with Shift, Ctrl and Alt"},
    {0x72, 0x77, "Ctrl-PrtSc, Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home"},
    {0x78, 0x84, "Alt-1 to Alt-=, Ctrl-PgUp"},
    {0x85, 0x8C, "F11 and F12, alone and with Shift, Ctrl and Alt"},
}};

}  // namespace

bool isKnownExtendedKey(std::uint8_t scanCode) {
    for (const ScanRange& range : knownKeys)
        if (scanCode >= range.first && scanCode <= range.last) return true;
    return false;
}

}  // namespace oxu::console
