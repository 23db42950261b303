// The keys of a PC keyboard as the BIOS keyboard service delivers them: the character
// code and the scan code of each key, alone and with Shift, Ctrl or Alt, on the US
// layout. The machines turn what their keyboards report into these.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc/PcTypes.h"

namespace oxu::platform {

// Esc: character 27, scan code 1.
inline constexpr BiosKey escKey{0x1B, 0x01};

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

Modifiers operator|(Modifiers a, Modifiers b);

// The cursor and editing keys, then the function keys.
enum class Special : std::uint8_t {
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

// An editing or function key with modifiers. Cursor and editing keys come as the
// keypad's keys do (character 0, then the scan code), which both BIOS read functions
// return unchanged.
BiosKey specialKey(Special key, Modifiers mods);

// A key that produces an ASCII character code (control codes included), with
// modifiers; nothing for a combination the BIOS gives no key for.
std::optional<BiosKey> characterKey(std::uint8_t c, Modifiers mods);

// A key of the numeric keypad, by the character it types ('0'-'9', '*', '+', '-', '.',
// '/', '=', and '\r' for its Enter).
std::optional<BiosKey> keypadKey(char typed);

// A key given as a Unicode code point with modifiers; a character beyond ASCII is the
// key that types its code page 437 glyph.
std::optional<BiosKey> codePointKey(int code, Modifiers mods);

// The same editing or function key with Alt held, as the BIOS gives it; nothing for a
// key that is neither.
std::optional<BiosKey> withAlt(BiosKey key);

}  // namespace oxu::platform
