// A run on a terminal as the bytes it is sent over the run's life, made from the
// display's snapshots: the give-back of what the start's round changed, the opening
// modes, each update, the hand-back of the last screen in the terminal's own colours,
// the terminal's palette, modes, cursor and window size as they were, and the same end
// prepared for the signal handlers. Pure: the terminal machine writes what it returns,
// and the recorder's cast holds the same bytes in the same order.
#pragma once

#include <optional>
#include <string>

#include "platform/pc/ScreenSnapshot.h"
#include "platform/terminal/PixelSession.h"
#include "platform/terminal/TerminalCaps.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

class TerminalSession {
  public:
    explicit TerminalSession(const TerminalCaps& caps);

    // The give-back after the start's round, whatever it found: the probed entry's
    // colour as reported, or its reset where the terminal reported none (nothing on the
    // Linux console, whose palette the round does not touch); first the primary screen
    // again where the round's question was cut short on the alternate screen.
    static std::string probeGiveBack(const TerminalDescription& description,
                                     const QueryReplies& replies,
                                     bool leaveAlternateScreen = false);

    // Whether the screen is drawn as an image (TerminalCaps::pixels): then the updates
    // are the pixel session's, its blinking text and cursor drawn in the snapshots'
    // phase, and every end deletes the images first, the last screen handed back as
    // text.
    bool drawsPixels() const { return pixels_.has_value(); }

    // The opening: no autowrap (a glyph drawn too wide cannot wrap the row), and Esc as
    // an unambiguous sequence where the terminal has the kitty keyboard protocol; with
    // pixels, the terminal's cursor hidden (the image has the VGA's).
    std::string start() const;
    // After a stop and continue, which gave the terminal back: the opening again, the
    // window asked to grow again, and the next update draws everything, as what the
    // terminal shows is unknown.
    std::string resume();
    // The terminal has a new size: the next update draws everything.
    void resize(int columns, int rows);

    // The bytes that bring the terminal from what it shows to `screen`, until the next
    // update (VtRenderer::update).
    const std::string& update(const ScreenSnapshot& screen);
    // Every end: `screen` handed back as it stands (nothing: the display shows no text)
    // with the cursor shown, the terminal's palette, attributes and modes back, the
    // cursor on a fresh line below the picture, so that what the shell writes next comes
    // below it rather than across it (where the cursor stands on one already, as below
    // the credits, it stays), and the window's size as it was.
    std::string end(const ScreenSnapshot* screen);
    // The same end for the signal handlers, fixed (the screen as the terminal shows it
    // already) until the size changes: it may follow a write cut short inside a
    // synchronized update, which it ends first.
    const std::string& interruptedEnd() const { return interruptedEnd_; }

  private:
    // The palette, attributes and modes back; the cursor shown unless it shows already.
    std::string closing(bool cursorShown) const;
    // The cursor to the start of a fresh line below the picture: below its last row, or
    // on a terminal no taller than it, below its bottom row, which moves the picture up.
    std::string belowPicture() const;
    // The window's size as it was, where the start's round asked it to grow and it has
    // the size asked for, or still the one it had.
    std::string windowGiveBack() const;
    void prepareInterruptedEnd();

    TerminalCaps caps_;
    VtRenderer renderer_;
    std::optional<PixelSession> pixels_;
    std::string pixelUpdate_;  // drawn as an image: the last update, in its frame
    std::string interruptedEnd_;
};

}  // namespace oxu::platform::terminal
