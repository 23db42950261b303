// Browser key events as BIOS keys, and which keys the browser keeps.
#include "platform/web/BrowserKeys.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/web/KeyModifiers.h"

namespace oxu::platform::web {
namespace {

enum Mods : int { none = 0, shift = 1, ctrl = 2, alt = 4, altGr = 8, meta = 16 };

BrowserKey pressed(std::string_view code, std::string_view key, int mods = none) {
    return {code,
            key,
            (mods & shift) != 0,
            (mods & ctrl) != 0,
            (mods & alt) != 0,
            (mods & altGr) != 0,
            (mods & meta) != 0};
}

TEST(BrowserKeys, KeysBecomeTheBiosKeysOfAPcKeyboard) {
    struct Case {
        const char* name;
        BrowserKey key;
        std::optional<BiosKey> bios;
    };
    const Case cases[] = {
        {"Esc", pressed("Escape", "Escape"), BiosKey{0x1B, 0x01}},
        {"a", pressed("KeyA", "a"), BiosKey{'a', 0x1E}},
        {"Shift-A", pressed("KeyA", "A", shift), BiosKey{'A', 0x1E}},
        {"Ctrl-C", pressed("KeyC", "c", ctrl), BiosKey{0x03, 0x2E}},
        {"Alt-X", pressed("KeyX", "x", alt), BiosKey{0x00, 0x2D}},
        {"Ctrl goes by the key, not the layout", pressed("KeyY", "z", ctrl), BiosKey{0x19, 0x15}},
        {"digit 7", pressed("Digit7", "7"), BiosKey{'7', 0x08}},
        {"Shift-7 on a US layout", pressed("Digit7", "&", shift), BiosKey{'&', 0x08}},
        {"Alt-1", pressed("Digit1", "1", alt), BiosKey{0x00, 0x78}},
        {"Ctrl-2", pressed("Digit2", "2", ctrl), BiosKey{0x00, 0x03}},
        {"Ctrl-6", pressed("Digit6", "6", ctrl), BiosKey{0x1E, 0x07}},
        {"space", pressed("Space", " "), BiosKey{' ', 0x39}},
        {"Enter", pressed("Enter", "Enter"), BiosKey{0x0D, 0x1C}},
        {"Ctrl-Enter", pressed("Enter", "Enter", ctrl), BiosKey{0x0A, 0x1C}},
        {"keypad Enter", pressed("NumpadEnter", "Enter"), BiosKey{0x0D, 0x1C}},
        {"Backspace", pressed("Backspace", "Backspace"), BiosKey{0x08, 0x0E}},
        {"Ctrl-Backspace", pressed("Backspace", "Backspace", ctrl), BiosKey{0x7F, 0x0E}},
        {"Tab", pressed("Tab", "Tab"), BiosKey{0x09, 0x0F}},
        {"Shift-Tab", pressed("Tab", "Tab", shift), BiosKey{0x00, 0x0F}},
        {"Up", pressed("ArrowUp", "ArrowUp"), BiosKey{0x00, 0x48}},
        {"Ctrl-Left", pressed("ArrowLeft", "ArrowLeft", ctrl), BiosKey{0x00, 0x73}},
        {"Alt-Down", pressed("ArrowDown", "ArrowDown", alt), BiosKey{0x00, 0xA0}},
        {"Home", pressed("Home", "Home"), BiosKey{0x00, 0x47}},
        {"PgDn", pressed("PageDown", "PageDown"), BiosKey{0x00, 0x51}},
        {"Ins", pressed("Insert", "Insert"), BiosKey{0x00, 0x52}},
        {"Del", pressed("Delete", "Delete"), BiosKey{0x00, 0x53}},
        {"keypad 7 without NumLock is Home", pressed("Numpad7", "Home"), BiosKey{0x00, 0x47}},
        {"keypad 7 with NumLock", pressed("Numpad7", "7"), BiosKey{'7', 0x47}},
        {"keypad plus", pressed("NumpadAdd", "+"), BiosKey{'+', 0x4E}},
        {"F1", pressed("F1", "F1"), BiosKey{0x00, 0x3B}},
        {"Shift-F1", pressed("F1", "F1", shift), BiosKey{0x00, 0x54}},
        {"Ctrl-F10", pressed("F10", "F10", ctrl), BiosKey{0x00, 0x67}},
        {"Alt-F10", pressed("F10", "F10", alt), BiosKey{0x00, 0x71}},
        {"F11", pressed("F11", "F11"), BiosKey{0x00, 0x85}},
        {"Alt-F12", pressed("F12", "F12", alt), BiosKey{0x00, 0x8C}},
        {"a character beyond ASCII types its code page 437 glyph", pressed("Quote", "é"),
         BiosKey{0x82, 0x00}},
        {"AltGr with its Ctrl and Alt types the layout's character",
         pressed("KeyQ", "@", ctrl | alt | altGr), BiosKey{'@', 0x03}},
        {"Ctrl-Break", pressed("Pause", "Cancel", ctrl), BiosKey{0x00, 0x00}},
        {"a modifier alone", pressed("ShiftLeft", "Shift", shift), std::nullopt},
        {"a dead key", pressed("BracketLeft", "Dead"), std::nullopt},
        {"F13", pressed("F13", "F13"), std::nullopt},
        {"held with Meta", pressed("KeyR", "r", meta), std::nullopt},
        {"a character code page 437 lacks", pressed("KeyA", "\xE2\x82\xAC"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(biosKeyFor(c.key), c.bios);
    }
}

TEST(BrowserKeys, ThePageTakesEscAndTheKeysThatTypeCharactersAndTheBrowserKeepsTheRest) {
    struct Case {
        const char* name;
        BrowserKey key;
        bool kept;
    };
    const Case cases[] = {
        {"reload", pressed("KeyR", "r", ctrl), true},
        {"close", pressed("KeyW", "w", ctrl), true},
        {"developer tools", pressed("KeyI", "I", ctrl | shift), true},
        {"zoom", pressed("Equal", "=", ctrl), true},
        {"back", pressed("ArrowLeft", "ArrowLeft", alt), true},
        {"F5", pressed("F5", "F5"), true},
        {"F12", pressed("F12", "F12"), true},
        {"held with Meta", pressed("KeyL", "l", meta), true},
        {"Tab moves the focus", pressed("Tab", "Tab"), true},
        {"Shift-Tab moves it back", pressed("Tab", "Tab", shift), true},
        {"a cursor key", pressed("ArrowDown", "ArrowDown"), true},
        {"Enter works a focused control", pressed("Enter", "Enter"), true},
        {"Backspace", pressed("Backspace", "Backspace"), true},
        {"Esc ends the marquee", pressed("Escape", "Escape"), false},
        {"a letter would start a search", pressed("KeyA", "A", shift), false},
        {"a slash opens quick find", pressed("Slash", "/"), false},
        {"space", pressed("Space", " "), false},
        {"a character beyond ASCII", pressed("Quote", "\xC3\xA9"), false},
        {"AltGr with its Ctrl and Alt types a character", pressed("KeyQ", "@", ctrl | alt | altGr),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browserKeepsKey(c.key), c.kept);
    }
}

// The one number the page hands over holds each modifier in a bit of its own.
TEST(BrowserKeys, EachModifierBitReadsAsItsOwnKeyAlone) {
    namespace bit = modifierbit;
    struct Case {
        int bits;
        BrowserKey expected;
    };
    const Case cases[] = {
        {bit::shift, pressed("KeyA", "a", shift)}, {bit::ctrl, pressed("KeyA", "a", ctrl)},
        {bit::alt, pressed("KeyA", "a", alt)},     {bit::altGraph, pressed("KeyA", "a", altGr)},
        {bit::meta, pressed("KeyA", "a", meta)},   {0, pressed("KeyA", "a")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        const BrowserKey read = browserKeyOf("KeyA", "a", c.bits);
        EXPECT_EQ(std::tuple(read.shift, read.ctrl, read.alt, read.altGraph, read.meta),
                  std::tuple(c.expected.shift, c.expected.ctrl, c.expected.alt, c.expected.altGraph,
                             c.expected.meta));
    }
}

}  // namespace
}  // namespace oxu::platform::web
