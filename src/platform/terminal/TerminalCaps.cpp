#include "platform/terminal/TerminalCaps.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/TerminfoLookup.h"
#include "platform/terminal/TtyMode.h"

namespace oxu::platform::terminal {
namespace {

constexpr char esc = '\x1b';

bool localeIsUtf8() {
    if (const locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
        freelocale(loc);
        return utf8;
    }
    // The environment names a locale that is not installed: go by its name.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view v(value);
        return v.find("UTF-8") != v.npos || v.find("utf8") != v.npos || v.find("UTF8") != v.npos ||
               v.find("utf-8") != v.npos;
    }
    return false;
}

// A reported colour that can be sent back as it came: short, and printable ASCII only,
// so that the restore bytes (which the signal handlers keep in a fixed buffer) always
// fit and no control byte goes back to the terminal.
bool colourCanBeSentBack(std::string_view colour) {
    if (colour.empty() || colour.size() > 64 || colour == "?") return false;
    for (const char c : colour)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

bool allDigitsAndOneSemicolon(std::string_view s) {
    const auto semi = s.find(';');
    if (semi == s.npos || semi == 0 || semi + 1 == s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != semi && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

}  // namespace

std::optional<ColourMode> colourModeFromName(std::string_view name) {
    for (const ColourMode m : {ColourMode::Palette, ColourMode::Direct, ColourMode::Colours256,
                               ColourMode::Colours16, ColourMode::Monochrome})
        if (name == colourModeName(m)) return m;
    return std::nullopt;
}

std::string capabilityQuery() {
    std::string q = "\x1b[6n";  // cursor position
    for (int i = 0; i <= 16; ++i)
        q += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";  // palette colour i
    q += "\x1b[?2026$p";                                  // synchronized output mode
    q += "\x1b[?u";                                       // kitty keyboard protocol flags
    q += "\x1b[c";  // primary device attributes: every terminal answers, last
    return q;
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
        if (b[i] != esc || i + 1 >= b.size() || (b[i + 1] != '[' && b[i + 1] != ']')) {
            if (b[i] == esc && i + 1 >= b.size()) {
                stopUnfinished();
                break;
            }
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
            if (f == 'R' && !r.cursor && allDigitsAndOneSemicolon(body)) {
                const auto semi = body.find(';');
                r.cursor = {std::atoi(std::string(body.substr(0, semi)).c_str()),
                            std::atoi(std::string(body.substr(semi + 1)).c_str())};
            } else if (f == 'c' && body.starts_with('?')) {
                r.deviceAttributes = true;
            } else if (f == 'y' && body.starts_with("?2026;") && body.ends_with('$')) {
                const int value = std::atoi(std::string(body.substr(6)).c_str());
                r.synchronizedOutput = value == 1 || value == 2 || value == 3;
            } else if (f == 'u' && body.starts_with('?')) {
                r.kittyKeyboard = true;
            } else {
                r.otherBytes.append(b.substr(i, j + 1 - i));
            }
            i = j + 1;
            continue;
        }
        // OSC, ended by BEL or ST.
        const std::size_t bel = b.find('\a', i + 2);
        const std::size_t st = b.find("\x1b\\", i + 2);
        const std::size_t end = std::min(bel, st);
        if (end == b.npos) {
            stopUnfinished();
            break;
        }
        const std::string_view body = b.substr(i + 2, end - i - 2);
        if (body.starts_with("4;")) {
            const auto semi = body.find(';', 2);
            if (semi != body.npos) {
                const int index = std::atoi(std::string(body.substr(2, semi - 2)).c_str());
                const std::string_view colour = body.substr(semi + 1);
                if (index >= 0 && index <= 16 && colourCanBeSentBack(colour))
                    r.palette[std::size_t(index)] = std::string(colour);
            }
        }
        i = end + (end == bel ? 1 : 2);
    }
    return r;
}

TerminalDescription describeTerminal(const char* term, const char* colorTerm) {
    TerminalDescription d;
    if (const auto facts = lookUpTerminfo(term)) {
        d.colours = facts->colours;
        d.directColour = facts->directColour;
        d.backgroundColourErase = facts->backgroundColourErase;
    }
    if (colorTerm) {
        const std::string_view ct(colorTerm);
        if (ct == "truecolor" || ct == "24bit") d.directColour = true;
    }
    d.utf8 = localeIsUtf8();
    return d;
}

TerminalCaps decideCaps(const TerminalDescription& description, const QueryReplies& replies,
                        std::optional<ColourMode> forced) {
    TerminalCaps caps;
    caps.answered = replies.deviceAttributes;
    caps.cursor = replies.cursor;
    caps.kittyKeyboard = replies.kittyKeyboard;
    caps.typedBytes = replies.otherBytes;
    bool paletteReported = true;
    for (int i = 0; i < 16; ++i)
        paletteReported = paletteReported && replies.palette[std::size_t(i)].has_value();
    ColourMode mode;
    if (paletteReported) {
        mode = ColourMode::Palette;
    } else if (description.directColour) {
        mode = ColourMode::Direct;
    } else if (description.colours.value_or(caps.answered ? 8 : 0) >= 256) {
        mode = ColourMode::Colours256;
    } else if (description.colours.value_or(caps.answered ? 8 : 0) >= 8) {
        mode = ColourMode::Colours16;
    } else {
        mode = ColourMode::Monochrome;
    }
    if (forced) mode = *forced;
    caps.renderer.colours = mode;
    if (mode == ColourMode::Palette) {
        caps.savedPalette = replies.palette;
        caps.renderer.borderSlot = replies.palette[16].has_value();
    }
    caps.renderer.utf8 = description.utf8;
    caps.renderer.synchronizedOutput = replies.synchronizedOutput.value_or(false);
    caps.renderer.backgroundColourErase = description.backgroundColourErase;
    return caps;
}

TerminalCaps detectCaps(int fd, std::chrono::milliseconds timeout) {
    const TerminalDescription description =
        describeTerminal(std::getenv("TERM"), std::getenv("COLORTERM"));
    std::optional<ColourMode> forced;
    if (const char* name = std::getenv("OXU_TERMINAL_COLOURS")) forced = colourModeFromName(name);

    std::string received;
    if (writeAll(fd, capabilityQuery())) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0) continue;
            if (!(p.revents & POLLIN)) break;  // hang-up or error
            char buf[1024];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            received.append(buf, std::size_t(n));
            if (parseReplies(received, false).deviceAttributes) break;
        }
    }
    TerminalCaps caps = decideCaps(description, parseReplies(received, true), forced);
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        caps.columns = ws.ws_col;
        caps.rows = ws.ws_row;
    }
    return caps;
}

}  // namespace oxu::platform::terminal
