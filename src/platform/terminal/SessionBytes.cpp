#include "platform/terminal/SessionBytes.h"

namespace oxu::platform::terminal {

std::string sessionStartBytes(const TerminalCaps& caps) {
    std::string s = "\x1b[?7l";  // no autowrap: a glyph drawn too wide cannot wrap the row
    if (caps.kittyKeyboard) s += "\x1b[>1u";  // Esc as an unambiguous sequence
    return s;
}

std::string sessionEndBytes(const TerminalCaps& caps) {
    std::string s = "\x1b[0m";
    if (caps.renderer.colours == ColourMode::Palette) {
        if (caps.renderer.paletteSequence == PaletteSequence::LinuxConsole) {
            s += "\x1b]R";  // the console's own palette
        } else {
            const int slots = caps.renderer.borderSlot ? 17 : 16;
            for (int i = 0; i < slots; ++i) {
                const auto& saved = caps.savedPalette[std::size_t(i)];
                s += saved ? "\x1b]4;" + std::to_string(i) + ";" + *saved + "\x1b\\"
                           : "\x1b]104;" + std::to_string(i) + "\x1b\\";
            }
        }
    }
    s += "\x1b[?7h\x1b[?25h";
    if (caps.kittyKeyboard) s += "\x1b[<u";
    return s;
}

std::string interruptedSessionEndBytes(const TerminalCaps& caps) {
    return (caps.renderer.synchronizedOutput ? "\x1b[?2026l" : "") + sessionEndBytes(caps);
}

}  // namespace oxu::platform::terminal
