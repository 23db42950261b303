#include "platform/web/BrowserKeys.h"

#include <array>
#include <utility>

#include "platform/pc/BiosKeys.h"

namespace oxu::platform::web {
namespace {

using std::string_view_literals::operator""sv;

// The character a key types on a US keyboard without Shift, by its code.
std::optional<std::uint8_t> usCharacterOf(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return std::uint8_t(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return std::uint8_t(code[5]);
    static constexpr std::array<std::pair<std::string_view, char>, 12> punctuation = {{
        {"Minus"sv, '-'},
        {"Equal"sv, '='},
        {"BracketLeft"sv, '['},
        {"BracketRight"sv, ']'},
        {"Semicolon"sv, ';'},
        {"Quote"sv, '\''},
        {"Backquote"sv, '`'},
        {"Backslash"sv, '\\'},
        {"Comma"sv, ','},
        {"Period"sv, '.'},
        {"Slash"sv, '/'},
        {"Space"sv, ' '},
    }};
    for (const auto& [name, c] : punctuation)
        if (code == name) return std::uint8_t(c);
    return std::nullopt;
}

// The number of a function key, "F1" to "F12".
std::optional<int> functionKeyNumber(std::string_view key) {
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
    int n = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 12 || key[1] == '0') return std::nullopt;
    return n;
}

std::optional<Special> specialOf(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, Special>, 10> editing = {{
        {"Home"sv, Special::Home},
        {"ArrowUp"sv, Special::Up},
        {"PageUp"sv, Special::PageUp},
        {"ArrowLeft"sv, Special::Left},
        {"ArrowRight"sv, Special::Right},
        {"End"sv, Special::End},
        {"ArrowDown"sv, Special::Down},
        {"PageDown"sv, Special::PageDown},
        {"Insert"sv, Special::Insert},
        {"Delete"sv, Special::Delete},
    }};
    for (const auto& [name, special] : editing)
        if (key == name) return special;
    if (const std::optional<int> f = functionKeyNumber(key))
        return Special(int(Special::F1) + *f - 1);
    return std::nullopt;
}

// The one Unicode character of a `key` that types a character, if it is one.
std::optional<char32_t> singleCharacter(std::string_view key) {
    if (key.empty()) return std::nullopt;
    const auto lead = std::uint8_t(key[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
    if (key.size() != length) return std::nullopt;
    if (length == 1) return char32_t(lead);
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (std::uint8_t(key[i]) & 0x3F);
    return c;
}

// Ctrl with the keys that type the control codes 1Bh-1Fh.
std::optional<BiosKey> controlPunctuation(std::uint8_t c) {
    constexpr std::string_view keys = "[\\]6-";
    const auto at = keys.find(char(c));
    if (at == std::string_view::npos) return std::nullopt;
    return characterKey(std::uint8_t(0x1B + at), {});
}

}  // namespace

std::optional<BiosKey> biosKeyFor(const BrowserKey& key) {
    if (key.meta) return std::nullopt;
    // AltGr types a character of the layout; the Ctrl and Alt that come with it on some
    // systems are not the user's.
    const Modifiers mods{key.shift, key.alt && !key.altGraph, key.ctrl && !key.altGraph};
    if (key.code == "Pause" && mods.ctrl) return BiosKey{0, 0};  // Ctrl-Break
    if (key.key == "Escape") return characterKey(0x1B, mods);
    if (key.key == "Enter") {
        if (key.code == "NumpadEnter" && !mods.ctrl && !mods.alt) return keypadKey('\r');
        return characterKey(0x0D, mods);
    }
    if (key.key == "Backspace") return characterKey(mods.ctrl ? 0x7F : 0x08, mods);
    if (key.key == "Tab") return characterKey(0x09, mods);
    if (const std::optional<Special> special = specialOf(key.key))
        return specialKey(*special, mods);

    const std::optional<char32_t> typed = singleCharacter(key.key);
    if (!typed) return std::nullopt;  // a modifier alone, a dead key, a key with no code
    if (key.code.starts_with("Numpad") && !mods.ctrl && !mods.alt && *typed < 0x80)
        if (const auto keypad = keypadKey(char(*typed))) return keypad;
    if (mods.ctrl || mods.alt) {
        // The BIOS codes of Ctrl and Alt go by the key, not by what the layout types.
        const std::optional<std::uint8_t> us = usCharacterOf(key.code);
        const std::uint8_t c = us ? *us : *typed < 0x80 ? std::uint8_t(*typed) : 0;
        if (c == 0) return std::nullopt;
        if (const auto bios = characterKey(c, mods)) return bios;
        if (mods.ctrl && !mods.alt) return controlPunctuation(c);
        return std::nullopt;
    }
    return codePointKey(int(*typed), {});
}

bool browserKeepsKey(const BrowserKey& key) {
    return ((key.ctrl || key.alt) && !key.altGraph) || key.meta ||
           functionKeyNumber(key.key).has_value();
}

}  // namespace oxu::platform::web
