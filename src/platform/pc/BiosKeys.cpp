#include "platform/pc/BiosKeys.h"

#include <array>
#include <string_view>

#include "platform/pc/AsciiCase.h"
#include "platform/pc/Cp437.h"

namespace oxu::platform {
namespace {

// Scan codes of the cursor and editing keys: plain (Shift gives the same), Ctrl, Alt.
struct EditingCodes {
    std::uint8_t plain, ctrl, alt;
};
constexpr std::array<EditingCodes, 10> editingCodes = {{
    {0x47, 0x77, 0x97},  // Home
    {0x48, 0x8D, 0x98},  // Up
    {0x49, 0x84, 0x99},  // PgUp
    {0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x75, 0x9F},  // End
    {0x50, 0x91, 0xA0},  // Down
    {0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x93, 0xA3},  // Del
}};

// The function keys' first scan codes: F1-F10 run on from these, F11-F12 from the second.
struct FunctionCodes {
    std::uint8_t f1, f11;
};
constexpr FunctionCodes plainF{0x3B, 0x85}, shiftF{0x54, 0x87}, ctrlF{0x5E, 0x89}, altF{0x68, 0x8B};

// Scan code of the US-layout key that types a printable ASCII character.
std::uint8_t scanCodeOf(std::uint8_t c) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr std::uint8_t rowStart[] = {0x10, 0x1E, 0x2C};
    c = std::uint8_t(lowerAscii(char(c)));
    for (int r = 0; r < 3; ++r)
        if (const auto at = rows[r].find(char(c)); at != std::string_view::npos)
            return std::uint8_t(rowStart[r] + at);
    static constexpr std::string_view topRow = "1234567890-=";
    static constexpr std::string_view topRowShifted = "!@#$%^&*()_+";
    if (const auto at = topRow.find(char(c)); at != std::string_view::npos)
        return std::uint8_t(0x02 + at);
    if (const auto at = topRowShifted.find(char(c)); at != std::string_view::npos)
        return std::uint8_t(0x02 + at);
    switch (c) {
        case '[':
        case '{':
            return 0x1A;
        case ']':
        case '}':
            return 0x1B;
        case ';':
        case ':':
            return 0x27;
        case '\'':
        case '"':
            return 0x28;
        case '`':
        case '~':
            return 0x29;
        case '\\':
        case '|':
            return 0x2B;
        case ',':
        case '<':
            return 0x33;
        case '.':
        case '>':
            return 0x34;
        case '/':
        case '?':
            return 0x35;
        case ' ':
            return 0x39;
        default:
            return 0;
    }
}

bool isLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The keypad's keys: the character each types and its scan code.
struct KeypadCode {
    char typed;
    std::uint8_t scanCode;
};
constexpr std::array<KeypadCode, 17> keypadCodes = {{
    {'0', 0x52},
    {'1', 0x4F},
    {'2', 0x50},
    {'3', 0x51},
    {'4', 0x4B},
    {'5', 0x4C},
    {'6', 0x4D},
    {'7', 0x47},
    {'8', 0x48},
    {'9', 0x49},
    {'*', 0x37},
    {'+', 0x4E},
    {'-', 0x4A},
    {'.', 0x53},
    {'/', 0x35},
    {'=', 0x0D},
    {'\r', 0x1C},
}};

}  // namespace

Modifiers operator|(Modifiers a, Modifiers b) {
    return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl};
}

BiosKey specialKey(Special key, Modifiers mods) {
    const int k = int(key);
    if (key < Special::F1) {
        const EditingCodes& c = editingCodes[std::size_t(k)];
        return {0, mods.alt ? c.alt : mods.ctrl ? c.ctrl : c.plain};
    }
    const int f = k - int(Special::F1);  // 0-11
    const FunctionCodes& codes = mods.alt ? altF : mods.ctrl ? ctrlF : mods.shift ? shiftF : plainF;
    if (f >= 10) return {0, std::uint8_t(codes.f11 + f - 10)};
    return {0, std::uint8_t(codes.f1 + f)};
}

// A key that produces an ASCII character code (control codes included), with modifiers.
std::optional<BiosKey> characterKey(std::uint8_t c, Modifiers mods) {
    if (mods.ctrl && !mods.alt) {
        if (isLetter(c)) return characterKey(std::uint8_t(c & 0x1F), {});
        switch (c) {
            case 0x09:
                return BiosKey{0x00, 0x94};  // Ctrl-Tab
            case 0x0D:
                return BiosKey{0x0A, 0x1C};  // Ctrl-Enter
            case 0x7F:
                return BiosKey{0x7F, 0x0E};  // Ctrl-Backspace
            case 0x1B:
                return escKey;
            case '2':
            case '@':
            case ' ':
                return BiosKey{0x00, 0x03};
            default:
                return std::nullopt;
        }
    }
    if (mods.alt) {
        if (isLetter(c)) return BiosKey{0, scanCodeOf(c)};
        switch (c) {
            case 0x1B:
                return BiosKey{0, 0x01};
            case 0x7F:
            case 0x08:
                return BiosKey{0, 0x0E};
            case 0x0D:
                return BiosKey{0, 0x1C};
            case 0x09:
                return BiosKey{0, 0xA5};
            case ' ':
                return BiosKey{' ', 0x39};
            default:
                break;
        }
        if (c < 0x20 || c >= 0x7F) return std::nullopt;
        const std::uint8_t scan = scanCodeOf(c);
        if (scan >= 0x02 && scan <= 0x0D) return BiosKey{0, std::uint8_t(scan - 0x02 + 0x78)};
        if (scan == 0) return std::nullopt;
        return BiosKey{0, scan};
    }
    if (mods.shift && c == 0x09) return BiosKey{0, 0x0F};  // Shift-Tab
    switch (c) {
        case 0x00:
            return BiosKey{0x00, 0x03};  // Ctrl-2 / Ctrl-Space
        case 0x08:
            return BiosKey{0x08, 0x0E};  // Backspace
        case 0x09:
            return BiosKey{0x09, 0x0F};  // Tab
        case 0x0A:
            return BiosKey{0x0A, 0x1C};  // Ctrl-Enter (Ctrl-J)
        case 0x0D:
            return BiosKey{0x0D, 0x1C};  // Enter
        case 0x1B:
            return escKey;
        case 0x1C:
            return BiosKey{0x1C, 0x2B};  // Ctrl-Backslash
        case 0x1D:
            return BiosKey{0x1D, 0x1B};  // Ctrl-]
        case 0x1E:
            return BiosKey{0x1E, 0x07};  // Ctrl-6
        case 0x1F:
            return BiosKey{0x1F, 0x0C};  // Ctrl-minus
        case 0x7F:
            return BiosKey{0x08, 0x0E};  // Backspace as most terminals send it
        default:
            break;
    }
    if (c < 0x20) return BiosKey{c, scanCodeOf(std::uint8_t(c + 0x60))};  // Ctrl-letter
    if (c < 0x7F) return BiosKey{c, scanCodeOf(c)};
    return std::nullopt;
}

std::optional<BiosKey> keypadKey(char typed) {
    for (const KeypadCode& k : keypadCodes)
        if (k.typed == typed) return BiosKey{std::uint8_t(typed), k.scanCode};
    return std::nullopt;
}

// A key given as a Unicode code point with modifiers.
std::optional<BiosKey> codePointKey(int code, Modifiers mods) {
    if (code < 0) return std::nullopt;
    if (code < 0x80) return characterKey(std::uint8_t(code), mods);
    if (mods.alt || mods.ctrl || code > 0x10FFFF) return std::nullopt;
    if (const auto glyph = unicodeToCp437(char32_t(code))) return BiosKey{*glyph, 0};
    return std::nullopt;
}

std::optional<BiosKey> withAlt(BiosKey key) {
    if (key.character != 0) return std::nullopt;
    for (std::size_t k = 0; k < editingCodes.size(); ++k)
        if (editingCodes[k].plain == key.scanCode) return specialKey(Special(k), {.alt = true});
    const int f1ToF10 = key.scanCode - plainF.f1;
    if (f1ToF10 >= 0 && f1ToF10 < 10)
        return specialKey(Special(int(Special::F1) + f1ToF10), {.alt = true});
    const int f11ToF12 = key.scanCode - plainF.f11;
    if (f11ToF12 >= 0 && f11ToF12 < 2)
        return specialKey(Special(int(Special::F11) + f11ToF12), {.alt = true});
    return std::nullopt;
}

}  // namespace oxu::platform
