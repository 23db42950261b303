// What the terminal can do, decided once at the start from its description (its
// terminfo entry, COLORTERM, the locale's character set) and the replies to one round of
// queries read within a short time-out. The round asks for the cursor position, the
// palette colours, the width of glyphs that terminals may draw two cells wide and
// whether the repeat that terminfo names works (both tried on the alternate screen, so
// that nothing of what the primary screen shows is touched), whether a palette change
// takes effect (one entry set and read back), synchronized output and the kitty keyboard
// protocol; it asks a window smaller than the screen to grow to the screen's size; last
// come the device attributes, which every terminal answers. Here are the pure
// decisions: the questions, the reading of the replies and the choice of the mode;
// TerminalProbe reads the description and asks the terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/EgaPalette.h"
#include "platform/terminal/PixelMode.h"
#include "platform/terminal/PixelReplies.h"
#include "platform/terminal/VtRenderer.h"

namespace oxu::platform::terminal {

// A size in cells.
struct TerminalSize {
    int columns = 0;
    int rows = 0;
    // Whether a window of this size shows all of `screen`.
    bool holds(const TerminalSize& screen) const {
        return columns >= screen.columns && rows >= screen.rows;
    }
    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What the terminfo entry and the environment say, and the sizes at the start.
struct TerminalDescription {
    std::optional<int> colours;  // nothing: no terminfo entry

    bool directColour = false;
    bool backgroundColourErase = false;
    bool repeat = false;  // terminfo's "rep": the last glyph drawn again n times
    bool utf8 = false;
    // The Linux virtual console: its palette is set with "ESC ] P", put back with
    // "ESC ] R", and cannot be queried.
    bool linuxConsole = false;
    // The window's size as the kernel gives it at the start (0 x 0: unknown), and the
    // screen that the run shows on it: a window too small for the screen is asked to
    // grow.
    TerminalSize window;
    TerminalSize screen;
    // The round asks whether the terminal draws images (see PixelReplies).
    bool pixelQuestions = false;
};

// Whether the round asks a window so described to grow to the screen's size: a window
// known to be smaller than the screen, but for the Linux console, whose size its
// display mode sets.
bool growsWindow(const TerminalDescription& description);
// The size the round asks for: the screen's, or the window's where that is larger.
TerminalSize grownSize(const TerminalDescription& description);

// The palette entry the query round sets and reads back, and the colour it sets: close
// to the usual red of entry 1, so that a round cut short by the time-out, on a
// terminal that cannot reset one entry, leaves hardly a visible change.
inline constexpr int probedEntry = 1;
inline constexpr Rgb probeColour{0xcd, 0x01, 0x00};

// The replies found in the bytes a terminal sent back.
struct QueryReplies {
    // Row, column from 1, in order; a report with a number beyond 65535 is none.
    std::vector<std::pair<int, int>> cursorReports;
    // Colours as reported before the probe, in their canonical form (canonicalColour).
    std::array<std::optional<std::string>, 17> palette;
    std::optional<std::string> probeReadBack;  // the probed entry after it was set
    std::optional<bool> synchronizedOutput;    // DEC mode 2026 known (and usable)
    bool kittyKeyboard = false;
    bool deviceAttributes = false;  // the reply that ends the round came
    PixelReplies pixels;            // the replies to the pixel questions
    std::string otherBytes;         // bytes that were no reply: keys typed meanwhile
};

// The query for a terminal so described, as one write.
std::string capabilityQuery(const TerminalDescription& description);
// Whether a question cut short after its first `sent` bytes has left the terminal on
// the alternate screen: it entered it and did not leave.
bool leftOnAlternateScreen(std::string_view question, std::size_t sent);

// Sorts what the terminal sent into replies and other bytes. A string reply (OSC) may
// end with BEL, with ST (ESC \) or with a lone ESC that the next reply's ESC follows. An
// unfinished sequence at the end is left out and its length returned in `unfinished`,
// unless `final`.
QueryReplies parseReplies(std::string_view bytes, bool final, std::size_t* unfinished = nullptr);

// Watches the terminal's input a byte at a time for the round's last reply, the device
// attributes ("ESC [ ? ... c"), wherever the reads split it: it sees it wherever
// parseReplies does. Allocates nothing and calls nothing, for the signal handlers.
class LastReplyWatch {
  public:
    constexpr void feed(char byte) {
        const auto b = std::uint8_t(byte);
        if (b == 0x1B) {
            state_ = State::Escape;
        } else if (state_ == State::Escape) {
            state_ = b == '[' ? State::Csi : State::None;
        } else if (state_ == State::Csi) {
            state_ = b == '?' ? State::Private : State::None;
        } else if (state_ == State::Private) {
            if (b == 'c') seen_ = true;
            if (b < 0x20 || b > 0x3F) state_ = State::None;
        }
    }
    constexpr bool seen() const { return seen_; }

  private:
    enum class State : std::uint8_t { None, Escape, Csi, Private };
    State state_ = State::None;
    bool seen_ = false;
};

// A colour of the form "rgb:r/g/b", each part 1 to 4 hex digits, in 8 bits a channel.
std::optional<Rgb> parseRgbColour(std::string_view text);
// The same colour in the one form that is sent back to a terminal, "rgb:rrrr/gggg/bbbb"
// (16 bits a channel, lower-case hex); nothing for any other text.
std::optional<std::string> canonicalColour(std::string_view text);

// Whether the palette change that the round made was seen: the probed entry read back
// in the colour that was set.
bool paletteChangeSeen(const QueryReplies& replies);
// Whether the repeat that terminfo names drew its glyph again (the round tries it on an
// ASCII glyph, and in UTF-8 on a box glyph too: tmux repeats only ASCII).
bool repeatSeen(const TerminalDescription& description, const QueryReplies& replies);
bool repeatBeyondAsciiSeen(const TerminalDescription& description, const QueryReplies& replies);
// Whether the glyphs that the round measured each took one cell.
bool glyphWidthsSeenNarrow(const TerminalDescription& description, const QueryReplies& replies);

// The window asked at the start to grow to the screen's size: the size to give back at
// the end (unless the window has another size by then, which someone else chose), and
// the one asked for (again after a stop and continue).
struct WindowResize {
    TerminalSize from;
    TerminalSize to;
    friend bool operator==(const WindowResize&, const WindowResize&) = default;
};

struct TerminalCaps {
    RendererOptions renderer;
    bool kittyKeyboard = false;
    int columns = 80;  // the window's size
    int rows = 25;
    TerminalSize screen{80, 25};                // the screen the run shows on it
    std::optional<std::pair<int, int>> cursor;  // row, column from 1
    // Palette mode: the user's colours 0-16 as the terminal reported them, to put back;
    // an entry it did not report is reset.
    std::array<std::optional<std::string>, 17> savedPalette;
    std::string typedBytes;                    // input that came with the replies
    bool answered = false;                     // the terminal answered the round of queries
    std::optional<WindowResize> windowResize;  // the window asked to grow
    // The colour mode setting named none of the modes, and was left out.
    bool colourSettingUnknown = false;
    PixelCaps pixels;  // the screen drawn as an image, or as text
    // The pixel setting named none of the settings, and was left out.
    bool pixelSettingUnknown = false;
};

// Chooses the colour mode and the renderer's options from the description and replies.
TerminalCaps decideCaps(const TerminalDescription& description, const QueryReplies& replies,
                        std::optional<ColourMode> forced);

std::optional<ColourMode> colourModeFromName(std::string_view name);
// The names colourModeFromName takes, in one line: "palette, direct, 256, 16 or
// monochrome".
std::string colourModeNames();

}  // namespace oxu::platform::terminal
