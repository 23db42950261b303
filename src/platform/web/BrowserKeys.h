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

// The BIOS key for a browser key: Esc, letters, digits and the other characters, Enter,
// Backspace, Tab, the cursor and editing keys, F1-F12, the keypad, each with Shift,
// Ctrl or Alt as the BIOS gives them. Nothing for a modifier alone, a key held with
// the system's Meta key, and keys the BIOS has no code for.
std::optional<BiosKey> biosKeyFor(const BrowserKey& key);

// Whether the browser keeps a key's own meaning (reload, close, developer tools, zoom,
// its menus): keys held with Ctrl, Alt or Meta, and the function keys. The page takes
// every other key for the PC alone, so that none scrolls it or moves the focus.
bool browserKeepsKey(const BrowserKey& key);

}  // namespace oxu::platform::web
