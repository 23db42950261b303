// Key presses as a browser reports them (the keydown event), turned into the keys the
// PC keyboard BIOS delivers: character code and scan code.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc/PcTypes.h"

namespace oxu::platform::web {

// What a keydown event tells: `code` names the physical key by its place on a US
// keyboard ("KeyA", "Digit1", "Escape", "Numpad7"), `key` what it means on the
// user's layout with the modifiers held ("a", "A", "é", "Escape", "Home").
struct BrowserKey {
    std::string_view code;
    std::string_view key;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool altGraph = false;  // AltGr; some systems report it as Ctrl and Alt as well
    bool meta = false;
};

// A key as the page hands it over: the event's code and key, and the modifiers held as
// the bits of KeyModifiers.h.
BrowserKey browserKeyOf(std::string_view code, std::string_view key, int modifierBits);

// The BIOS key for a browser key: Esc, letters, digits and the other characters, Enter,
// Backspace, Tab, the cursor and editing keys, F1-F12, the keypad, each with Shift,
// Ctrl or Alt as the BIOS gives them. Nothing for a modifier alone, a key held with
// the system's Meta key, and keys the BIOS has no code for.
std::optional<BiosKey> biosKeyFor(const BrowserKey& key);

// Whether the browser keeps a key's own meaning. The page takes a key from it (the PC
// gets every key either way) only where the browser would otherwise act on it over the
// intro: Esc, which the intro ends its marquee with, and the keys that type characters
// (with AltGr too), which a browser may take to start a search in the page. The browser
// keeps every other key: Tab and Shift-Tab move the focus, the cursor and editing keys,
// Enter, Backspace and the function keys, and keys held with Ctrl, Alt or Meta (reload,
// close, developer tools, zoom, its menus).
bool browserKeepsKey(const BrowserKey& key);

}  // namespace oxu::platform::web
