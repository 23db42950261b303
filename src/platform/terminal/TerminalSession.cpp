#include "platform/terminal/TerminalSession.h"

#include <algorithm>

#include "platform/pc/Cp437Glyphs.h"
#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {

TerminalSession::TerminalSession(const TerminalCaps& caps)
    : caps_(caps), renderer_(caps.renderer, caps.columns, caps.rows) {
    if (caps.pixels.protocol != PixelProtocol::None)
        pixels_.emplace(caps.pixels, caps.columns, caps.rows, cp437Glyphs);
    prepareInterruptedEnd();
}

void TerminalSession::prepareInterruptedEnd() {
    interruptedEnd_.clear();
    if (pixels_) {
        // A write cut short may have left a sixel image or a kitty command unfinished:
        // the string terminator ends it, then the images go. The text area is cleared,
        // the cursor at its top.
        interruptedEnd_ = vt::stringTerminator;
        if (caps_.renderer.synchronizedOutput) interruptedEnd_ += vt::synchronizedEnd;
        interruptedEnd_ += pixels_->end() + closing(false) + windowGiveBack();
        return;
    }
    if (caps_.renderer.synchronizedOutput) interruptedEnd_ = vt::synchronizedEnd;
    interruptedEnd_ += closing(false) + belowPicture() + windowGiveBack();
}

std::string TerminalSession::probeGiveBack(const TerminalDescription& description,
                                           const QueryReplies& replies, bool leaveAlternateScreen) {
    std::string s;
    if (leaveAlternateScreen) s = vt::alternateScreenOff;
    if (description.linuxConsole) return s;
    if (const auto& found = replies.palette[std::size_t(probedEntry)])
        return s + vt::paletteSetReported(probedEntry, *found);
    return s + vt::paletteReset(probedEntry);
}

std::string TerminalSession::start() const {
    std::string s(vt::autowrapOff);
    if (caps_.kittyKeyboard) s += vt::kittyKeysPush;
    if (pixels_) s += vt::cursorHide;
    return s;
}

std::string TerminalSession::resume() {
    renderer_.invalidate();
    if (pixels_) pixels_->invalidate();
    std::string s = start();
    if (const auto& grown = caps_.windowResize)
        s += vt::windowResize(grown->to.columns, grown->to.rows);
    return s;
}

void TerminalSession::resize(int columns, int rows) {
    renderer_.resize(columns, rows);
    if (pixels_) pixels_->resize(columns, rows);
    caps_.columns = columns;
    caps_.rows = rows;
    prepareInterruptedEnd();
}

const std::string& TerminalSession::update(const ScreenSnapshot& screen) {
    if (!pixels_) return renderer_.update(screen);
    const std::string& bytes = pixels_->update(screen);
    pixelUpdate_.clear();
    if (bytes.empty()) return pixelUpdate_;
    if (caps_.renderer.synchronizedOutput) pixelUpdate_ += vt::synchronizedBegin;
    pixelUpdate_ += bytes;
    if (caps_.renderer.synchronizedOutput) pixelUpdate_ += vt::synchronizedEnd;
    return pixelUpdate_;
}

std::string TerminalSession::end(const ScreenSnapshot* screen) {
    std::string out;
    bool onFreshLine = false;
    if (pixels_) {
        // The images go and the text area is cleared (the cursor at its top): the last
        // screen is handed back as text, from nothing known.
        out = pixels_->end();
        renderer_.invalidate();
        onFreshLine = !screen;
    }
    if (screen) {
        out += renderer_.handBack(*screen);
        onFreshLine =
            renderer_.cursorShown() && renderer_.handsBackBlankFrom(*screen, screen->cursor.row);
    }
    out += closing(screen && renderer_.cursorShown());
    if (!onFreshLine) out += belowPicture();
    return out + windowGiveBack();
}

std::string TerminalSession::belowPicture() const {
    // From the picture's last row (the terminal's, where that is shorter), a line end.
    return vt::cursorToRow(std::max(1, std::min(caps_.rows, caps_.screen.rows))) + "\r\n";
}

std::string TerminalSession::windowGiveBack() const {
    const auto& asked = caps_.windowResize;
    const TerminalSize now{caps_.columns, caps_.rows};
    // Grown, or not yet (the terminal may still grow it): its size back. A window of
    // another size has been given it since, by someone else.
    if (!asked || (now != asked->from && now != asked->to)) return "";
    return vt::windowResize(asked->from.columns, asked->from.rows);
}

std::string TerminalSession::closing(bool cursorShown) const {
    std::string s(vt::attributesReset);
    const RendererOptions& r = caps_.renderer;
    // Drawn as an image, the run set no palette entry: none is put back (a terminal may
    // take an entry set to its own colour for a change, as mlterm takes entry 7 for its
    // background's).
    if (r.colours == ColourMode::Palette && !pixels_) {
        if (r.paletteSequence == PaletteSequence::LinuxConsole) {
            s += vt::linuxPaletteReset;  // the console's own palette
        } else {
            for (int i = 0; i < paletteSlots(r); ++i) {
                const auto& saved = caps_.savedPalette[std::size_t(i)];
                s += saved ? vt::paletteSetReported(i, *saved) : vt::paletteReset(i);
            }
        }
    }
    s += vt::autowrapOn;
    if (!cursorShown) s += vt::cursorShow;
    if (caps_.kittyKeyboard) s += vt::kittyKeysPop;
    return s;
}

}  // namespace oxu::platform::terminal
