#include "platform/terminal/TerminalCaps.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {
namespace {

constexpr char esc = '\x1b';

// The largest number a reply may hold: a terminal has at most 65535 rows and columns.
constexpr int largestReplyNumber = 0xFFFF;

// A number of a reply, decimal digits only; nothing for other bytes or a value beyond
// `largest`.
std::optional<int> replyNumber(std::string_view digits, int largest = largestReplyNumber) {
    if (digits.empty()) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > largest) return std::nullopt;
    }
    return value;
}

// "row;column", each a number within bounds.
std::optional<std::pair<int, int>> cursorReport(std::string_view body) {
    const auto semi = body.find(';');
    if (semi == body.npos) return std::nullopt;
    const auto row = replyNumber(body.substr(0, semi));
    const auto column = replyNumber(body.substr(semi + 1));
    if (!row || !column) return std::nullopt;
    return std::pair{*row, *column};
}

// One palette reply, "index;colour". The probed entry's reply after the glyphs'
// cursor reports (or its second reply) is the read-back; the replies before are the
// colours as found. tmux leaves the index out ("4;colour"): after the cursor reports
// only the probed entry was asked for, and before them such a reply cannot be placed.
// The probed entry found in the probe's colour was not found at all: alacritty answers
// with the colours as they are once it gets to the replies, after the probe.
void sortColourReply(std::string_view body, QueryReplies& r) {
    const bool afterGlyphs = r.cursorReports.size() >= 2;
    int index = probedEntry;
    std::string_view reported = body;
    if (body.empty() || body[0] < '0' || body[0] > '9') {
        if (!afterGlyphs) return;
    } else {
        const auto semi = body.find(';');
        if (semi == body.npos) return;
        const auto number = replyNumber(body.substr(0, semi), 16);
        if (!number) return;
        index = *number;
        reported = body.substr(semi + 1);
    }
    // Kept only in the one form it is sent back in: no byte of the reply goes back.
    const std::optional<std::string> colour = canonicalColour(reported);
    if (!colour) return;
    auto& found = r.palette[std::size_t(index)];
    if (index == probedEntry && (afterGlyphs || found)) {
        r.probeReadBack = colour;
    } else if (index != probedEntry || parseRgbColour(*colour) != probeColour) {
        found = colour;
    }
}

// Glyphs that terminals may draw two cells wide, one of each kind: a block element,
// which is of ambiguous width and drawn wide where ambiguous glyphs are taken as East
// Asian, and a smiley, which a terminal with emoji fonts may draw as a picture.
constexpr const char* measuredGlyphs[] = {"\u2591", "\u263a"};
// A glyph of the artwork's frames, whose runs the repeat draws.
constexpr const char* repeatedBoxGlyph = "\u2550";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One channel of "rgb:r/g/b": its value and the largest value its digits can hold.
struct Channel {
    unsigned value;
    unsigned largest;
    // In `bits` bits, rounded to the nearest.
    unsigned scaled(unsigned bits) const {
        const unsigned top = (1u << bits) - 1;
        return (value * top + largest / 2) / largest;
    }
};

// "rgb:r/g/b", each channel 1 to 4 hex digits.
std::optional<std::array<Channel, 3>> rgbChannels(std::string_view text) {
    if (!text.starts_with("rgb:")) return std::nullopt;
    text.remove_prefix(4);
    std::array<Channel, 3> channels{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t slash = k < 2 ? text.find('/') : text.size();
        if (slash == text.npos || slash == 0 || slash > 4) return std::nullopt;
        unsigned value = 0;
        for (std::size_t n = 0; n < slash; ++n) {
            const int digit = hexDigit(text[n]);
            if (digit < 0) return std::nullopt;
            value = value * 16 + unsigned(digit);
        }
        channels[k] = {value, (1u << (4 * slash)) - 1};
        text.remove_prefix(std::min(text.size(), slash + 1));
    }
    return channels;
}

}  // namespace

std::optional<ColourMode> colourModeFromName(std::string_view name) {
    for (const ColourMode m : {ColourMode::Palette, ColourMode::Direct, ColourMode::Colours256,
                               ColourMode::Colours16, ColourMode::Monochrome})
        if (name == colourModeName(m)) return m;
    return std::nullopt;
}

std::string colourModeNames() {
    constexpr ColourMode modes[] = {ColourMode::Palette, ColourMode::Direct, ColourMode::Colours256,
                                    ColourMode::Colours16, ColourMode::Monochrome};
    std::string names;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        if (i > 0) names += i + 1 < std::size(modes) ? ", " : " or ";
        names += colourModeName(modes[i]);
    }
    return names;
}

bool growsWindow(const TerminalDescription& d) {
    return !d.linuxConsole && d.window.columns > 0 && d.window.rows > 0 && d.screen.columns > 0 &&
           d.screen.rows > 0 && !d.window.holds(d.screen);
}

TerminalSize grownSize(const TerminalDescription& d) {
    return {std::max(d.window.columns, d.screen.columns), std::max(d.window.rows, d.screen.rows)};
}

std::string capabilityQuery(const TerminalDescription& d) {
    std::string q(vt::cursorPositionQuery);
    if (!d.linuxConsole)
        for (int i = 0; i <= vt::borderSlot; ++i)
            q += vt::paletteQuery(i);
    // From column 1 of the top row of the alternate screen, left right after, so that
    // what the screen shows (and a scrollback that a clear pushes it into) keeps no trace
    // of the tries: each measured glyph, then a glyph repeated twice where terminfo names
    // a repeat, each followed by a cursor report. Without either a cursor report alone
    // still marks where the colours as found end.
    const bool drawsTries = d.utf8 || d.repeat;
    const bool alternateScreen = drawsTries || d.pixelQuestions;
    if (alternateScreen) q += vt::alternateScreenOn;
    q += vt::cursorHome;
    if (d.utf8) {
        for (const char* glyph : measuredGlyphs) {
            q += glyph;
            q += vt::cursorPositionQuery;
        }
    }
    if (d.repeat) {
        q += '-';
        q += vt::repeat(2);
        q += vt::cursorPositionQuery;
        // Some terminals (tmux) repeat only ASCII: the repeat is tried on a box glyph too.
        if (d.utf8) {
            q += repeatedBoxGlyph;
            q += vt::repeat(2);
            q += vt::cursorPositionQuery;
        }
    }
    if (!drawsTries) q += vt::cursorPositionQuery;
    // What a terminal may draw of questions it does not know stays there too.
    if (d.pixelQuestions) q += pixelQuestions();
    if (alternateScreen) q += vt::alternateScreenOff;
    if (!d.linuxConsole) {
        // One entry set and read back: whether a palette change takes effect.
        q += vt::paletteSetReported(probedEntry, vt::colourText(probeColour));
        q += vt::paletteQuery(probedEntry);
        q += vt::synchronizedQuery;
        q += vt::kittyKeysQuery;
    }
    if (growsWindow(d)) {
        // Whether it grows shows in the window's size (a terminal may grow its window
        // after it has answered a size report).
        const TerminalSize grown = grownSize(d);
        q += vt::windowResize(grown.columns, grown.rows);
    }
    q += vt::deviceAttributesQuery;  // every terminal answers, last
    return q;
}

bool leftOnAlternateScreen(std::string_view question, std::size_t sent) {
    const std::size_t on = question.find(vt::alternateScreenOn);
    if (on == question.npos || sent < on + vt::alternateScreenOn.size()) return false;
    const std::size_t off = question.find(vt::alternateScreenOff, on);
    return off == question.npos || sent < off + vt::alternateScreenOff.size();
}

QueryReplies parseReplies(std::string_view b, bool final, std::size_t* unfinished) {
    QueryReplies r;
    if (unfinished) *unfinished = 0;
    std::size_t i = 0;
    auto stopUnfinished = [&] {
        if (final) {
            r.otherBytes.append(b.substr(i));
        } else if (unfinished) {
            *unfinished = b.size() - i;
        }
        i = b.size();
    };
    while (i < b.size()) {
        if (b[i] != esc) {
            r.otherBytes += b[i++];
            continue;
        }
        if (i + 1 >= b.size()) {
            stopUnfinished();
            break;
        }
        if (b[i + 1] != '[' && b[i + 1] != ']' && b[i + 1] != '_') {
            r.otherBytes += b[i++];
            continue;
        }
        if (b[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < b.size() && b[j] >= 0x20 && b[j] <= 0x3F)
                ++j;
            if (j >= b.size()) {
                stopUnfinished();
                break;
            }
            const char f = b[j];
            const std::string_view body = b.substr(i + 2, j - i - 2);
            const auto report = f == 'R' ? cursorReport(body) : std::nullopt;
            if (report) {
                r.cursorReports.push_back(*report);
            } else if (f == 'c' && body.starts_with('?')) {
                r.deviceAttributes = true;
                sortDeviceAttributes(body, r.pixels);
            } else if (f == 'y' && body.starts_with("?2026;") && body.ends_with('$')) {
                const auto value = replyNumber(body.substr(6, body.size() - 7));
                r.synchronizedOutput = value == 1 || value == 2 || value == 3;
            } else if (f == 'u' && body.starts_with('?')) {
                r.kittyKeyboard = true;
            } else if (!sortPixelReply(body, f, r.pixels)) {
                r.otherBytes.append(b.substr(i, j + 1 - i));
            }
            i = j + 1;
            continue;
        }
        // OSC or APC, ended by BEL, by ST, or by a lone ESC (rxvt-unicode ends its replies
        // so).
        const bool command = b[i + 1] == '_';
        std::size_t end = i + 2, endLength = 0;
        for (; end < b.size(); ++end) {
            if (b[end] == '\a') {
                endLength = 1;
                break;
            }
            if (b[end] == esc) {
                if (end + 1 < b.size()) {
                    endLength = b[end + 1] == '\\' ? 2 : 1;
                } else if (final) {
                    endLength = 1;
                }
                break;
            }
        }
        if (endLength == 0) {
            stopUnfinished();
            break;
        }
        const std::string_view body = b.substr(i + 2, end - i - 2);
        if (command) {
            // An APC that is no reply of the round's is no key either: dropped.
            sortKittyReply(body, r.pixels);
        } else if (body.starts_with("4;")) {
            sortColourReply(body.substr(2), r);
        }
        i = end + endLength;
    }
    return r;
}

std::optional<Rgb> parseRgbColour(std::string_view text) {
    const auto c = rgbChannels(text);
    if (!c) return std::nullopt;
    return Rgb{std::uint8_t((*c)[0].scaled(8)), std::uint8_t((*c)[1].scaled(8)),
               std::uint8_t((*c)[2].scaled(8))};
}

std::optional<std::string> canonicalColour(std::string_view text) {
    const auto c = rgbChannels(text);
    if (!c) return std::nullopt;
    char out[19];
    std::snprintf(out, sizeof out, "rgb:%04x/%04x/%04x", (*c)[0].scaled(16), (*c)[1].scaled(16),
                  (*c)[2].scaled(16));
    return std::string(out);
}

bool paletteChangeSeen(const QueryReplies& replies) {
    if (!replies.probeReadBack) return false;
    const auto readBack = parseRgbColour(*replies.probeReadBack);
    if (!readBack || *readBack != probeColour) return false;
    return true;
}

namespace {

// Whether the repeat tried before cursor report `at` drew its glyph twice more: three
// cells on from where the try began (the top left, or where the report before it left
// the cursor).
bool repeatTrySeen(const QueryReplies& replies, std::size_t at) {
    if (replies.cursorReports.size() <= at) return false;
    const auto [row, column] = at > 1 ? replies.cursorReports[at - 1] : std::pair{1, 1};
    return replies.cursorReports[at] == std::pair{row, column + 3};
}

// The cursor report after the ASCII repeat's try (the box glyph's follows it).
std::size_t asciiRepeatReport(const TerminalDescription& description) {
    return description.utf8 ? std::size(measuredGlyphs) + 1 : 1;
}

}  // namespace

bool repeatSeen(const TerminalDescription& description, const QueryReplies& replies) {
    return description.repeat && repeatTrySeen(replies, asciiRepeatReport(description));
}

bool repeatBeyondAsciiSeen(const TerminalDescription& description, const QueryReplies& replies) {
    return description.utf8 && repeatSeen(description, replies) &&
           repeatTrySeen(replies, asciiRepeatReport(description) + 1);
}

bool glyphWidthsSeenNarrow(const TerminalDescription& description, const QueryReplies& replies) {
    constexpr std::size_t glyphs = std::size(measuredGlyphs);
    if (!description.utf8 || replies.cursorReports.size() < glyphs + 1) return false;
    // The reports after the glyphs, from column 1: one column further for each.
    for (std::size_t k = 1; k <= glyphs; ++k)
        if (replies.cursorReports[k] != std::pair{1, int(k) + 1}) return false;
    return true;
}

TerminalCaps decideCaps(const TerminalDescription& description, const QueryReplies& replies,
                        std::optional<ColourMode> forced) {
    TerminalCaps caps;
    caps.answered = replies.deviceAttributes;
    if (!replies.cursorReports.empty()) caps.cursor = replies.cursorReports.front();
    caps.kittyKeyboard = replies.kittyKeyboard;
    caps.typedBytes = replies.otherBytes;
    // Without the palette, the mode the terminal's description allows.
    ColourMode described;
    const int colours = description.colours.value_or(caps.answered ? 8 : 0);
    if (description.directColour) {
        described = ColourMode::Direct;
    } else if (colours >= 256) {
        described = ColourMode::Colours256;
    } else if (colours >= 8) {
        described = ColourMode::Colours16;
    } else {
        described = ColourMode::Monochrome;
    }
    // A terminal's palette replies are trusted only once a change was seen to take
    // effect; the Linux console's palette is always settable.
    const bool settablePalette = description.linuxConsole || paletteChangeSeen(replies);
    ColourMode mode = settablePalette ? ColourMode::Palette : described;
    if (forced) mode = *forced;
    caps.renderer.colours = mode;
    if (mode == ColourMode::Palette) {
        if (description.linuxConsole) {
            caps.renderer.paletteSequence = PaletteSequence::LinuxConsole;
        } else {
            caps.savedPalette = replies.palette;
            caps.renderer.borderSlot = replies.palette[16].has_value();
        }
        caps.renderer.handBackColours =
            described == ColourMode::Monochrome ? ColourMode::Colours16 : described;
    }
    caps.renderer.utf8 = description.utf8;
    caps.renderer.synchronizedOutput = replies.synchronizedOutput.value_or(false);
    caps.renderer.backgroundColourErase = description.backgroundColourErase;
    caps.renderer.repeat = repeatSeen(description, replies);
    caps.renderer.repeatBeyondAscii = repeatBeyondAsciiSeen(description, replies);
    caps.renderer.trustGlyphWidths = glyphWidthsSeenNarrow(description, replies);
    if (growsWindow(description))
        caps.windowResize = WindowResize{description.window, grownSize(description)};
    return caps;
}

}  // namespace oxu::platform::terminal
