// The built program on a pseudo-terminal, read back as a terminal keeps what it is sent:
// the environment's say in how colours and glyphs are drawn (TERM, COLORTERM, the
// locale, the colour setting), and at every end the terminal's modes, keyboard protocol
// and colours as they were before the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ProgramProcess.h"

namespace {

using namespace oxu::test;

// What a terminal keeps of the settings that bytes change, as ECMA-48, DEC's private
// modes, xterm's colour controls, the Linux console's palette sequences and the kitty
// keyboard protocol describe them: modes, the pen, the scroll region, the character
// sets, the keypad, the keyboard protocol's stack and the colour table. It also notes
// the colour forms the bytes used.
class TerminalState {
  public:
    // `reported`: the colours the terminal's table holds at the start (its replies).
    explicit TerminalState(std::map<int, std::string> reported = {})
        : reported_(std::move(reported)) {}

    void feed(std::string_view b) {
        for (std::size_t i = 0; i < b.size();) {
            const char c = b[i];
            if (c == 0x0E || c == 0x0F) {
                shiftedOut_ = c == 0x0E;
                ++i;
                continue;
            }
            if (c != 0x1B || i + 1 >= b.size()) {
                ++i;
                continue;
            }
            const char kind = b[i + 1];
            if (kind == '[') {
                i = csi(b, i + 2);
            } else if (kind == ']') {
                i = osc(b, i + 2);
            } else if ((kind == '(' || kind == ')') && i + 2 < b.size()) {
                charsets_[kind == ')'] = b[i + 2];
                i += 3;
            } else if (kind == '=' || kind == '>') {
                applicationKeypad_ = kind == '=';
                i += 2;
            } else if (kind == 'c') {
                *this = TerminalState(reported_);
                i += 2;
            } else {
                i += 2;
            }
        }
    }

    // What is not as at the start, a line each; empty when everything is.
    std::string departures() const {
        std::string out;
        for (const auto& [mode, on] : privateModes_)
            if (on != privateModeDefault(mode))
                out += "DEC mode " + std::to_string(mode) + (on ? " set\n" : " reset\n");
        for (const auto& [mode, on] : ansiModes_)
            if (on) out += "mode " + std::to_string(mode) + " set\n";
        for (const std::string& a : pen_)
            out += "the pen keeps " + a + "\n";
        if (scrollRegion_) out += "a scroll region\n";
        if (cursorStyle_) out += "a cursor style\n";
        for (int g = 0; g < 2; ++g)
            if (charsets_[g] != 'B')
                out += "G" + std::to_string(g) + " charset " + charsets_[g] + "\n";
        if (shiftedOut_) out += "shifted out to G1\n";
        if (applicationKeypad_) out += "the keypad in application mode\n";
        if (keyboardStack_ != 0)
            out += "the keyboard protocol's stack " + std::to_string(keyboardStack_) +
                   " from where it was\n";
        if (baseKeyboardFlags_ != 0) out += "the keyboard protocol's flags changed\n";
        for (const auto& [slot, colour] : colours_)
            if (!colour.empty() && (!reported_.count(slot) || reported_.at(slot) != colour))
                out += "colour " + std::to_string(slot) + " is " + colour + "\n";
        if (linuxPaletteChanged_) out += "the console's palette changed\n";
        return out;
    }

    int keyboardStack() const { return keyboardStack_; }
    bool cursorHidden() const { return !privateMode(25); }
    bool autowrap() const { return privateMode(7); }

    // The colour forms the bytes used: "direct", "256", "16", "palette" (a colour table
    // entry set), "linux palette"; "reverse" for reverse video.
    const std::set<std::string>& forms() const { return forms_; }
    // The colours chosen: "38;2;r;g;b", "48;5;n", "34", ... as SGR gave them.
    const std::set<std::string>& coloursChosen() const { return chosen_; }
    // A colour table entry as last set, "" when reset or never set.
    std::string colour(int slot) const { return colours_.count(slot) ? colours_.at(slot) : ""; }

  private:
    static bool privateModeDefault(int mode) { return mode == 7 || mode == 25; }
    bool privateMode(int mode) const {
        return privateModes_.count(mode) ? privateModes_.at(mode) : privateModeDefault(mode);
    }

    // Parameters of a control sequence; -1 where one was left out.
    static std::vector<int> numbers(std::string_view s) {
        std::vector<int> out;
        std::size_t at = 0;
        for (;;) {
            const std::size_t end = std::min(s.find(';', at), s.size());
            const std::string_view p = s.substr(at, end - at);
            out.push_back(p.empty() ? -1 : std::atoi(std::string(p).c_str()));
            if (end >= s.size()) break;
            at = end + 1;
        }
        return out;
    }

    std::size_t csi(std::string_view b, std::size_t at) {
        std::size_t j = at;
        while (j < b.size() && b[j] >= 0x30 && b[j] <= 0x3F)
            ++j;
        std::size_t k = j;
        while (k < b.size() && b[k] >= 0x20 && b[k] <= 0x2F)
            ++k;
        if (k >= b.size()) return b.size();
        std::string_view params = b.substr(at, j - at);
        const std::string_view intermediates = b.substr(j, k - j);
        const char final = b[k];
        char marker = 0;
        if (!params.empty() && std::string_view("<=>?").find(params[0]) != std::string_view::npos) {
            marker = params[0];
            params.remove_prefix(1);
        }
        const std::vector<int> p = numbers(params);
        const auto first = [&](int otherwise) { return p[0] < 0 ? otherwise : p[0]; };
        if ((final == 'h' || final == 'l') && intermediates.empty()) {
            for (const int mode : p)
                (marker == '?' ? privateModes_ : ansiModes_)[mode] = final == 'h';
        } else if (final == 'u' && intermediates.empty()) {
            if (marker == '>') {
                ++keyboardStack_;
            } else if (marker == '<') {
                keyboardStack_ -= first(1);
            } else if (marker == '=' && keyboardStack_ == 0) {
                baseKeyboardFlags_ = first(0);
            }
        } else if (final == 'm' && marker == 0 && intermediates.empty()) {
            sgr(p);
        } else if (final == 'r' && marker == 0) {
            scrollRegion_ = !(p.size() == 1 && p[0] < 0) &&
                            !(p.size() == 2 && first(1) == 1 && (p[1] < 0 || p[1] == 25));
        } else if (final == 'q' && intermediates == " ") {
            cursorStyle_ = first(0) != 0;
        }
        return k + 1;
    }

    void sgr(const std::vector<int>& p) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            const int v = p[i] < 0 ? 0 : p[i];
            const auto set = [&](const char* a) { pen_.insert(a); };
            const auto clear = [&](std::initializer_list<const char*> as) {
                for (const char* a : as)
                    pen_.erase(a);
            };
            if (v == 0) {
                pen_.clear();
            } else if (v == 1 || v == 2) {
                set(v == 1 ? "bold" : "faint");
            } else if (v == 22) {
                clear({"bold", "faint"});
            } else if (v >= 3 && v <= 9) {
                static const char* names[] = {"italic",  "underline", "blink",      "blink",
                                              "reverse", "concealed", "crossed-out"};
                set(names[v - 3]);
                if (v == 7) forms_.insert("reverse");
            } else if (v >= 23 && v <= 29) {
                static const char* names[] = {"italic",  "underline", "blink",      "",
                                              "reverse", "concealed", "crossed-out"};
                clear({names[v - 23]});
            } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
                set("a foreground");
                forms_.insert("16");
                chosen_.insert(std::to_string(v));
            } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
                set("a background");
                forms_.insert("16");
                chosen_.insert(std::to_string(v));
            } else if (v == 39 || v == 49) {
                clear({v == 39 ? "a foreground" : "a background"});
            } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
                set(v == 38 ? "a foreground" : "a background");
                std::string chosen = std::to_string(v);
                const std::size_t n = p[i + 1] == 2 ? 4 : p[i + 1] == 5 ? 2 : 1;
                for (std::size_t k = 1; k <= n && i + k < p.size(); ++k)
                    chosen += ";" + std::to_string(p[i + k]);
                forms_.insert(p[i + 1] == 2 ? "direct" : p[i + 1] == 5 ? "256" : "?");
                chosen_.insert(chosen);
                i += n;
            }
        }
    }

    std::size_t osc(std::string_view b, std::size_t at) {
        if (at < b.size() && b[at] == 'P') {  // the Linux console: ESC ] P n rr gg bb
            linuxPaletteChanged_ = true;
            forms_.insert("linux palette");
            return std::min(b.size(), at + 8);
        }
        if (at < b.size() && b[at] == 'R') {
            linuxPaletteChanged_ = false;
            return at + 1;
        }
        std::size_t end = at, length = 0;
        for (; end < b.size(); ++end) {
            if (b[end] == '\a') {
                length = 1;
                break;
            }
            if (b[end] == 0x1B && end + 1 < b.size() && b[end + 1] == '\\') {
                length = 2;
                break;
            }
        }
        if (length == 0) return b.size();
        const std::string_view body = b.substr(at, end - at);
        std::vector<std::string> parts;
        for (std::size_t k = 0;;) {
            const std::size_t semi = std::min(body.find(';', k), body.size());
            parts.emplace_back(body.substr(k, semi - k));
            if (semi >= body.size()) break;
            k = semi + 1;
        }
        const std::string& command = parts[0];
        if (command == "4") {
            for (std::size_t k = 1; k + 1 < parts.size(); k += 2) {
                if (parts[k + 1] == "?") continue;
                colours_[std::atoi(parts[k].c_str())] = parts[k + 1];
                forms_.insert("palette");
            }
        } else if (command == "104") {
            if (parts.size() == 1 || (parts.size() == 2 && parts[1].empty())) colours_.clear();
            for (std::size_t k = 1; k < parts.size(); ++k)
                if (!parts[k].empty()) colours_[std::atoi(parts[k].c_str())] = "";
        } else if ((command == "10" || command == "11" || command == "12") && parts.size() > 1 &&
                   parts[1] != "?") {
            colours_[1000 + std::atoi(command.c_str())] = parts[1];
        } else if (command == "110" || command == "111" || command == "112") {
            colours_[1000 + std::atoi(command.c_str()) - 100] = "";
        }
        return end + length;
    }

    std::map<int, std::string> reported_;
    std::map<int, bool> privateModes_;
    std::map<int, bool> ansiModes_;
    std::set<std::string> pen_;
    bool scrollRegion_ = false;
    bool cursorStyle_ = false;
    char charsets_[2] = {'B', 'B'};
    bool shiftedOut_ = false;
    bool applicationKeypad_ = false;
    int keyboardStack_ = 0;
    int baseKeyboardFlags_ = 0;
    std::map<int, std::string> colours_;  // 1010-1012: the default colours and the cursor's
    bool linuxPaletteChanged_ = false;
    std::set<std::string> forms_;
    std::set<std::string> chosen_;
};

std::string describe(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& e : s)
        out += (out.empty() ? "" : ", ") + e;
    return "{" + out + "}";
}

// The bytes after the round of capability queries: after its last query (the device
// attributes, "ESC [ c") and the colour table entry that the round set and gives back.
std::string afterTheQueries(const std::string& bytes) {
    std::size_t at = bytes.find("\x1b[c");
    if (at == std::string::npos) return "";
    at += 3;
    if (bytes.compare(at, 2, "\x1b]") == 0) {
        const std::size_t bel = bytes.find('\a', at), st = bytes.find("\x1b\\", at);
        at = std::min(bel == std::string::npos ? bytes.size() : bel + 1,
                      st == std::string::npos ? bytes.size() : st + 2);
    }
    return bytes.substr(at);
}

// The settings every case starts from, which a case then changes.
const std::vector<std::string> plainEnvironment = {
    "TERM=xterm-256color", "COLORTERM", "OXU_TERMINAL_COLOURS",
    "LANG=C.UTF-8",        "LC_ALL",    "LC_CTYPE"};

// A terminal that answers the device attributes alone: it shows no palette change.
const std::string attributesOnly = "\x1b[?62;22c";

// How the environment chooses the colours and the glyphs a terminal is sent, on one
// that reports no palette: the colour form of the artwork's first frame (its border and
// frame are in colour 1, the VGA's blue 0,0,170), and UTF-8 glyphs or ASCII look-alikes.
TEST(TerminalSessionEndToEnd, TheEnvironmentChoosesHowColoursAndGlyphsAreSent) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::string form;            // the one colour form used
        std::set<std::string> blue;  // the VGA's blue as the form gives it, one of these
        bool utf8 = true;
    };
    // Blue 0,0,170 is 4 among the ANSI colours (30 + 4, 40 + 4), 19 in xterm's 256
    // colours (its cube's levels 0, 95, 135, 175, 215, 255: 0,0,175).
    const std::set<std::string> direct = {"38;2;0;0;170", "48;2;0;0;170"};
    const std::set<std::string> cube = {"38;5;19", "48;5;19"};
    const std::set<std::string> ansi = {"34", "44"};
    const Case cases[] = {
        {"COLORTERM=truecolor", {"COLORTERM=truecolor"}, "direct", direct},
        {"COLORTERM=24bit", {"COLORTERM=24bit"}, "direct", direct},
        {"COLORTERM of another value", {"COLORTERM=yes"}, "256", cube},
        {"terminfo RGB (xterm-direct)", {"TERM=xterm-direct"}, "direct", direct},
        {"terminfo 256 colours", {}, "256", cube},
        {"terminfo 8 colours (xterm)", {"TERM=xterm"}, "16", ansi},
        {"no colours in terminfo (dumb)", {"TERM=dumb"}, "", {}},
        {"no terminfo entry", {"TERM=oxu-no-such-terminal"}, "16", ansi},
        {"no TERM", {"TERM"}, "16", ansi},
        {"the Linux console", {"TERM=linux"}, "linux palette", {}},
        {"setting: palette", {"OXU_TERMINAL_COLOURS=palette"}, "palette", {}},
        {"setting: direct", {"TERM=xterm", "OXU_TERMINAL_COLOURS=direct"}, "direct", direct},
        {"setting: 256", {"TERM=xterm", "OXU_TERMINAL_COLOURS=256"}, "256", cube},
        {"setting: 16", {"COLORTERM=truecolor", "OXU_TERMINAL_COLOURS=16"}, "16", ansi},
        {"setting: monochrome", {"COLORTERM=truecolor", "OXU_TERMINAL_COLOURS=monochrome"}, "", {}},
        {"setting of no known mode", {"OXU_TERMINAL_COLOURS=sepia"}, "256", cube},
        {"LANG=C", {"LANG=C"}, "256", cube, false},
        {"LC_ALL=C over a UTF-8 LANG", {"LC_ALL=C"}, "256", cube, false},
        {"LC_CTYPE=C.UTF-8 over LANG=C", {"LANG=C", "LC_CTYPE=C.UTF-8"}, "256", cube},
        {"LC_ALL=C.UTF-8 over LC_CTYPE=C", {"LC_CTYPE=C", "LC_ALL=C.UTF-8"}, "256", cube},
    };
    struct Run {
        std::unique_ptr<Terminal> terminal;
        std::unique_ptr<Process> process;
    };
    std::vector<Run> runs;
    for (const Case& k : cases) {
        Run r{std::make_unique<Terminal>(), nullptr};
        r.terminal->answerQueryWith(attributesOnly);
        std::vector<std::string> environment = plainEnvironment;
        environment.insert(environment.end(), k.environment.begin(), k.environment.end());
        const int tty = r.terminal->slave();
        r.process = std::make_unique<Process>(
            Launch{r.terminal.get(), {tty, tty, devNull()}, OXU_BUILD_DIR, environment});
        runs.push_back(std::move(r));
    }
    const std::set<std::string> colourForms = {"direct", "256", "16", "palette", "linux palette"};
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(runs[i].terminal->waitForArtwork());
        const std::string bytes = afterTheQueries(runs[i].terminal->transcript());
        TerminalState state;
        state.feed(bytes);
        std::set<std::string> used;
        for (const std::string& f : state.forms())
            if (colourForms.count(f)) used.insert(f);
        if (k.form == "palette") {
            // Colour table entries, drawn through the sixteen colours that show them.
            EXPECT_EQ(used, (std::set<std::string>{"palette", "16"}));
        } else if (k.form.empty()) {
            EXPECT_EQ(used, std::set<std::string>{}) << "no colours";
            EXPECT_TRUE(state.forms().count("reverse")) << "reverse video for light colours";
        } else if (k.form == "linux palette") {
            EXPECT_TRUE(used.count("linux palette")) << describe(used);
            EXPECT_FALSE(used.count("palette")) << "no OSC 4 for the console";
        } else {
            EXPECT_EQ(used, std::set<std::string>{k.form});
        }
        if (!k.blue.empty()) {
            bool found = false;
            for (const std::string& c : k.blue)
                found = found || state.coloursChosen().count(c);
            EXPECT_TRUE(found) << "the VGA's blue as one of " << describe(k.blue) << " among "
                               << describe(state.coloursChosen());
        }
        bool beyondAscii = false;
        for (const char c : bytes)
            beyondAscii = beyondAscii || std::uint8_t(c) >= 0x80;
        if (k.utf8) {
            EXPECT_NE(bytes.find("\u2588"), std::string::npos) << "the artwork's full blocks";
        } else {
            EXPECT_FALSE(beyondAscii) << "ASCII look-alikes only";
        }
    }
    for (Run& r : runs)
        EXPECT_TRUE(r.process->endBy(SIGTERM).has_value());
}

// The replies of a terminal like kitty: the cursor, colours 0-16, both measured glyphs
// one cell wide, entry 1 read back as the round set it (a palette change takes effect),
// synchronized output, the kitty keyboard protocol and the device attributes.
std::map<int, std::string> kittyColours() {
    std::map<int, std::string> colours;
    for (int i = 0; i <= 16; ++i)
        colours[i] =
            "rgb:" + std::string(i % 2 ? "ffff" : "1111") + "/2222/" + std::to_string(3000 + i);
    return colours;
}
std::string kittyReplies() {
    std::string r = "\x1b[1;1R";
    for (const auto& [i, colour] : kittyColours())
        r += "\x1b]4;" + std::to_string(i) + ";" + colour + "\x1b\\";
    return r + "\x1b[1;2R\x1b[1;3R\x1b]4;1;rgb:cdcd/0101/0000\x1b\\\x1b[?2026;2$y\x1b[?0u" +
           attributesOnly;
}

// Every way a run ends leaves the terminal as it was: its modes, pen, keyboard protocol
// (one entry pushed at the start, popped at every end) and colour table, read from all
// the bytes it was sent. A stop gives it back too while the run stands.
TEST(TerminalSessionEndToEnd, EveryEndLeavesTheTerminalAsItWas) {
    enum class End { Esc, KeyAfterFailure, Terminate, Crash, StopContinueTerminate };
    struct Case {
        const char* name;
        End end;
        bool linuxConsole = false;  // else a terminal like kitty
        int stop = SIGTSTP;
    };
    const Case cases[] = {
        {"Esc", End::Esc},
        {"a failure and its key prompt", End::KeyAfterFailure},
        {"SIGTERM", End::Terminate},
        {"SIGSEGV", End::Crash},
        {"stopped, continued, SIGTERM", End::StopContinueTerminate},
        {"stopped by SIGTTIN, continued, SIGTERM", End::StopContinueTerminate, false, SIGTTIN},
        {"stopped by SIGTTOU, continued, SIGTERM", End::StopContinueTerminate, false, SIGTTOU},
        {"the Linux console, SIGTERM", End::Terminate, true},
    };
    struct Run {
        std::unique_ptr<EmptyFolder> folder;
        std::unique_ptr<Terminal> terminal;
        std::unique_ptr<Process> process;
        termios before;
    };
    std::vector<Run> runs;
    for (const Case& k : cases) {
        Run r{std::make_unique<EmptyFolder>(), std::make_unique<Terminal>(), nullptr, {}};
        r.before = r.terminal->settings();
        r.terminal->answerQueryWith(k.linuxConsole ? attributesOnly : kittyReplies());
        const int tty = r.terminal->slave();
        Launch launch{r.terminal.get(), {tty, tty, devNull()}};
        if (k.end == End::KeyAfterFailure) launch.directory = r.folder->path;
        launch.environment = plainEnvironment;
        if (k.linuxConsole) launch.environment.push_back("TERM=linux");
        launch.asJob = k.end == End::StopContinueTerminate;
        r.process = std::make_unique<Process>(launch);
        runs.push_back(std::move(r));
    }
    const auto stateOf = [](const Terminal& t) {
        TerminalState state(kittyColours());
        state.feed(t.transcript());
        return state;
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        Terminal& t = *runs[i].terminal;
        Process& p = *runs[i].process;
        const auto runsItsWay = [&](const TerminalState& state) {
            return state.keyboardStack() == (k.linuxConsole ? 0 : 1) && state.cursorHidden() &&
                   !state.autowrap();
        };
        if (k.end == End::KeyAfterFailure) {
            ASSERT_TRUE(waitFor(
                [&] {
                    return t.screenText().find("Hit any key to return to system") !=
                           std::string::npos;
                },
                10s))
                << t.screenText();
        } else {
            ASSERT_TRUE(t.waitForArtwork());
        }
        const TerminalState during = stateOf(t);
        EXPECT_TRUE(runsItsWay(during))
            << "the keyboard protocol pushed, the cursor hidden, no autowrap:\n"
            << during.departures();
        if (k.end != End::KeyAfterFailure) {
            EXPECT_NE(during.departures().find(k.linuxConsole ? "console's palette" : "colour 1 "),
                      std::string::npos)
                << "palette mode: the colour table set";
        }
        if (k.end == End::KeyAfterFailure) {
            t.type("a");
        } else if (k.end == End::StopContinueTerminate) {
            ASSERT_TRUE(waitFor([&] { return p.programPid() > 0; }, 10s));
            ::kill(p.programPid(), k.stop);
            EXPECT_TRUE(waitFor([&] { return p.programState() == 'T'; }, 10s)) << "not stopped";
            std::string left;
            EXPECT_TRUE(waitFor([&] { return (left = stateOf(t).departures()).empty(); }, 10s))
                << "while stopped:\n"
                << left;
            EXPECT_TRUE(sameSettings(t.settings(), runs[i].before)) << "settings while stopped";
            ::kill(p.programPid(), SIGCONT);
            EXPECT_TRUE(waitFor([&] { return runsItsWay(stateOf(t)); }, 10s))
                << "continued:\n"
                << stateOf(t).departures();
            ::kill(p.programPid(), SIGTERM);
        } else if (k.end == End::Esc) {
            t.type("\x1b[27u");  // Esc, as the kitty keyboard protocol sends it
        } else {
            ::kill(p.programPid(), k.end == End::Terminate ? SIGTERM : SIGSEGV);
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Terminal& t = *runs[i].terminal;
        ASSERT_TRUE(runs[i].process->waitEnd(60s)) << "the run did not end";
        std::string left;
        EXPECT_TRUE(waitFor([&] { return (left = stateOf(t).departures()).empty(); }, 10s)) << left;
    }
}

// A signal while the start's round waits for the replies, which come a little late: the
// round's palette change is given back (as its replies never came, by a reset), the
// settings too, and the replies that come after the signal are read and dropped before
// the settings go back: none is echoed, none left to what reads the terminal next. A
// fault's signal as much as an ending one.
TEST(TerminalSessionEndToEnd, ASignalDuringTheRoundGivesBackWhatTheRoundChanged) {
    struct Case {
        int signal;
        std::chrono::milliseconds after;  // the signal, after the questions
        std::chrono::milliseconds late;   // the replies, after the questions
    };
    std::vector<Case> cases;
    for (const int sig : {SIGTERM, SIGSEGV, SIGTRAP, SIGBUS, SIGABRT})
        for (const auto late : {5ms, 50ms})
            for (const auto after : {0ms, 10ms})
                cases.push_back({sig, after, std::max(late, after + 5ms)});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(strsignal(k.signal)) + " " + std::to_string(k.after.count()) +
                     " ms after the questions, the replies " + std::to_string(k.late.count()) +
                     " ms late");
        Terminal t;
        t.answerQueryWith(kittyReplies(), k.late);
        const termios before = t.settings();
        const int tty = t.slave();
        Process p({&t, {tty, tty, devNull()}, OXU_BUILD_DIR, plainEnvironment});
        ASSERT_TRUE(waitFor([&] { return t.shows("\x1b[c"); }, 10s, 1ms)) << "no questions";
        std::this_thread::sleep_for(k.after);
        ::kill(p.pid(), k.signal);
        EXPECT_TRUE(endedBy(k.signal, p.waitEnd(10s)));
        ASSERT_TRUE(waitFor([&] { return t.repliesSent(); }, 10s));
        EXPECT_TRUE(sameSettings(t.settings(), before));
        // A mark typed now comes back echoed after all the run wrote and after the echo
        // of anything typed before it, and stays unread behind anything left unread.
        t.type("#mark#");
        ASSERT_TRUE(waitFor([&] { return t.shows("#mark#"); }, 10s)) << "no echo";
        const std::string shown = t.transcript();
        EXPECT_EQ(shown.find("^["), std::string::npos) << "replies echoed";
        TerminalState state(kittyColours());
        state.feed(shown);
        EXPECT_EQ(state.departures(), "");
        EXPECT_EQ(t.unreadInput(), "#mark#") << "replies left to what reads the terminal next";
    }
}

}  // namespace
