/*
 * Wraps the renderer's output in the sequences that open and close a run. The constructor fixes
 * the signal handlers' end from the capabilities alone, while the other ends are built from the
 * last screen and the renderer's cursor state. They all share closing, so the palette, modes and
 * cursor go back the same way.
 */
#include "platform/terminal/TerminalSession.h"

#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {

TerminalSession::TerminalSession(const TerminalCaps& caps)
    : caps_(caps), renderer_(caps.renderer, caps.columns, caps.rows) {
    if (caps_.renderer.synchronizedOutput) interruptedEnd_ = vt::synchronizedEnd;
    // Whether the cursor will be shown when a signal lands cannot be known here, so this end shows
    // it in any case.
    interruptedEnd_ += closing(false) + belowScreen();
}

std::string TerminalSession::probeGiveBack(const TerminalDescription& description,
                                           const QueryReplies& replies) {
    if (description.linuxConsole) return "";
    if (const auto& found = replies.palette[std::size_t(probedEntry)])
        return vt::paletteSetReported(probedEntry, *found);
    return vt::paletteReset(probedEntry);
}

std::string TerminalSession::start() const {
    std::string s(vt::autowrapOff);
    if (caps_.kittyKeyboard) s += vt::kittyKeysPush;
    return s;
}

std::string TerminalSession::resume() {
    // Unlike a resize, this also forgets the palette, pen and cursor visibility, so the next
    // update sends them again.
    renderer_.invalidate();
    return start();
}

void TerminalSession::resize(int columns, int rows) {
    renderer_.resize(columns, rows);
}

std::string TerminalSession::update(const ScreenSnapshot& screen) {
    return renderer_.update(screen);
}

std::string TerminalSession::end(const ScreenSnapshot* screen) {
    std::string out;
    // Before closing, as the hand-back settles whether the cursor is shown.
    if (screen) out = renderer_.handBack(*screen);
    return out + closing(screen && renderer_.cursorShown());
}

std::string TerminalSession::endBySignal(const ScreenSnapshot* screen) {
    return end(screen) + belowScreen();
}

std::string TerminalSession::belowScreen() {
    return std::string(vt::cursorToBottomLine) + "\r\n";
}

std::string TerminalSession::closing(bool cursorShown) const {
    std::string s(vt::attributesReset);
    const RendererOptions& r = caps_.renderer;
    if (r.colours == ColourMode::Palette) {
        if (r.paletteSequence == PaletteSequence::LinuxConsole) {
            s += vt::linuxPaletteReset;  // the console's own palette
        } else {
            // The same bound as in the renderer's updatePalette, so each entry it may have set is
            // put back.
            for (int i = 0; i < paletteSlots(r); ++i) {
                const auto& saved = caps_.savedPalette[std::size_t(i)];
                s += saved ? vt::paletteSetReported(i, *saved) : vt::paletteReset(i);
            }
        }
    }
    s += vt::autowrapOn;
    if (!cursorShown) s += vt::cursorShow;
    // Under the same condition as the push in start, so the terminal's stack of flags stays
    // balanced.
    if (caps_.kittyKeyboard) s += vt::kittyKeysPop;
    return s;
}

}  // namespace oxu::platform::terminal
