// The built program in a real terminal emulator: an 80 x 25 tmux pane.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "ProgramRuns.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::test::programPath;
using oxu::test::run;
using oxu::test::trimmed;

// A file a run leaves, without its trailing line end.
std::string readFile(const fs::path& p) {
    return trimmed(oxu::test::readFile(p));
}

const std::string artworkCredit = "artwork by fen mirow [oxu]";
const std::string codeCredit = "coded by ombrelux [oxu]";
const std::string artworkCaption = "[ ochre xylem ushers ]";

// Rows as code points, to count columns.
std::u32string utf32(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = std::uint8_t(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k)
            c = c << 6 | (std::uint8_t(s[i + std::size_t(k)]) & 0x3F);
        out += c;
        i += std::size_t(n);
    }
    return out;
}

// Whether the process still runs: an ended one that nobody has reaped yet (its parent
// may have ended first, and not every container's first process reaps) does not.
bool running(pid_t pid) {
    if (::kill(pid, 0) != 0) return false;
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

bool tmuxAvailable() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// One detached tmux server with a pane (80 x 25 unless told) running the program as a
// shell runs a job, inside a small script that notes the terminal settings before and
// after, the program's pid and its exit status; the status file appears last, whole, so
// that once it is there the settings after the run are too. tmux and the program run
// in a UTF-8 locale (LC_ALL=C.UTF-8), with no COLORTERM and no colour mode setting,
// whatever the caller's environment.
class TmuxRun {
  public:
    // `redirections` apply to the program: "< /dev/null", "> {dir}/out" ({dir} is the
    // run's own folder); `before` runs in the pane before the program.
    explicit TmuxRun(const std::string& name, const std::string& environment = "",
                     std::string redirections = "", const std::string& before = "", int rows = 25) {
        socket_ = "oxu-e2e-" + name + "-" + std::to_string(::getpid());
        dir_ = fs::temp_directory_path() / socket_;
        fs::create_directories(dir_);
        const std::string d = dir_.string();
        if (const auto at = redirections.find("{dir}"); at != std::string::npos)
            redirections.replace(at, 5, d);
        const std::string script =
            "ulimit -c 0; cd " + std::string(OXU_BUILD_DIR) + "; stty -g > " + d + "/before; " +
            before + environment + " " + OXU_FOREGROUND_RUNNER + " " + d + "/pid " + programPath() +
            " " + redirections + "; code=$?; stty -g > " + d + "/after; echo $code > " + d +
            "/status.new; mv " + d + "/status.new " + d + "/status; exec sleep 600";
        std::ofstream(dir_ / "run.sh") << script << "\n";
        tmux("new-session -d -x 80 -y " + std::to_string(rows) + " -s main 'sh " + d + "/run.sh'");
    }
    ~TmuxRun() {
        tmux("kill-server");
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string tmux(const std::string& args) const {
        return run("env -u COLORTERM -u OXU_TERMINAL_COLOURS -u TMUX LC_ALL=C.UTF-8 tmux -L " +
                   socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    // The screen's rows, without colours.
    std::vector<std::string> screen() const {
        std::vector<std::string> rows;
        std::stringstream s(tmux("capture-pane -p -t main"));
        for (std::string line; std::getline(s, line);)
            rows.push_back(trimmed(line));
        return rows;
    }
    std::string screenWithColours() const { return tmux("capture-pane -e -p -t main"); }
    std::string row(std::size_t r) const {  // from 1
        const auto rows = screen();
        return r - 1 < rows.size() ? rows[r - 1] : "";
    }
    // Whether the screen shows `text`, read row after row (a text that wrapped from the
    // end of a row reads on).
    bool shows(const std::string& text) const {
        std::string all;
        for (const auto& r : screen())
            all += r;
        return all.find(text) != std::string::npos;
    }
    std::string paneFormat(const std::string& format) const {
        return trimmed(tmux("display-message -p -t main '" + format + "'"));
    }
    bool cursorShown() const { return paneFormat("#{cursor_flag}") == "1"; }
    std::pair<int, int> cursor() const {
        return {std::stoi(paneFormat("#{cursor_y}")), std::stoi(paneFormat("#{cursor_x}"))};
    }
    std::string settingsNow() const {
        return trimmed(run("stty -g -F " + paneFormat("#{pane_tty}") + " 2>/dev/null"));
    }
    std::string settingsBefore() const { return readFile(dir_ / "before"); }
    std::string file(const std::string& name) const { return readFile(dir_ / name); }
    std::string settingsAfter() const { return readFile(dir_ / "after"); }
    std::optional<int> status() const {
        if (!fs::exists(dir_ / "status")) return std::nullopt;
        const std::string s = readFile(dir_ / "status");
        if (s.empty()) return std::nullopt;
        return std::stoi(s);
    }
    pid_t pid() const {
        const std::string s = readFile(dir_ / "pid");
        return s.empty() ? 0 : pid_t(std::stoi(s));
    }
    void sendKey(const std::string& key) const { tmux("send-keys -t main " + key); }

    // Polls until `done` holds or `limit` passes.
    static bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
        return oxu::test::waitFor(done, limit, 50ms);
    }

    // The status file appears a moment after the program's last bytes went to the pane,
    // which tmux may not have drawn yet: checks of the screen after the end wait for it.
    bool waitForCursorShown() const {
        return waitFor([&] { return cursorShown(); }, 10s);
    }
    bool waitForCredits() const {
        return waitFor(
            [&] { return row(1) == artworkCredit && row(2) == codeCredit && cursorShown(); }, 10s);
    }

    // Waits until the program runs and shows the artwork (its caption); false when it
    // ended or did not show it.
    bool waitForPicture() const {
        return waitFor([&] { return status() || shows(artworkCaption); }, 25s) && !status();
    }

  private:
    std::string socket_;
    fs::path dir_;
};

#define REQUIRE_TMUX() \
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed"

#define REQUIRE_DRAWING(run)            \
    ASSERT_TRUE((run).waitForPicture()) \
        << "the program ended or did not draw; status " << (run).status().value_or(-1)

TEST(TmuxEndToEnd, EscEndsTheIntroWithTheCreditsAndTheTerminalAsBefore) {
    REQUIRE_TMUX();
    TmuxRun r("esc");
    REQUIRE_DRAWING(r);
    EXPECT_FALSE(r.cursorShown()) << "the cursor is hidden while the intro runs";
    EXPECT_NE(r.settingsNow(), r.settingsBefore()) << "raw mode while it runs";
    // The spinners come to rest as the frame ends at columns 3 and 77 of row 21, and the
    // roster scrolls between them.
    ASSERT_TRUE(TmuxRun::waitFor(
        [&] { return r.row(21).find("founder: fen mirow") != std::string::npos; }, 60s));
    const std::u32string row21 = utf32(r.row(21));
    ASSERT_GE(row21.size(), 77u);
    EXPECT_NE(row21[2], U' ') << "frame end at column 3";
    EXPECT_NE(row21[76], U' ') << "frame end at column 77";
    EXPECT_EQ(row21[2], row21[76]);
    const std::string frame1 = r.row(21);
    ASSERT_TRUE(TmuxRun::waitFor([&] { return r.row(21) != frame1; }, 5s)) << "the marquee moves";
    r.sendKey("Escape");
    ASSERT_TRUE(TmuxRun::waitFor([&] { return r.status().has_value(); }, 30s));
    EXPECT_EQ(r.status(), 0);
    EXPECT_TRUE(r.waitForCredits()) << r.row(1) << "\n" << r.row(2);
    for (std::size_t row = 3; row <= 25; ++row)
        EXPECT_EQ(r.row(row), "") << "row " << row;
    EXPECT_EQ(r.cursor(), (std::pair<int, int>{2, 0})) << "the shell goes on at row 3, column 1";
    EXPECT_EQ(r.settingsAfter(), r.settingsBefore());
    // Attributes are back to normal: nothing of the run's colours is left switched on.
    EXPECT_EQ(r.screenWithColours().find("\x1b[5m"), std::string::npos);
}

// The artwork's rows as its source text writes them (row 21 is the animated one), cell
// for cell in the pane whatever the terminal calls itself: tmux repeats only ASCII
// characters, so a run that took the name xterm-256color at its word and repeated the
// frame's box lines would leave them short.
TEST(TmuxEndToEnd, TheArtworkShowsCellForCellWhateverTheTerminalIsCalled) {
    REQUIRE_TMUX();
    std::vector<std::string> art;
    std::ifstream source(std::string(OXU_SOURCE_DIR) + "/art/zovivav.txt");
    for (std::string line; std::getline(source, line);)
        art.push_back(trimmed(line));
    ASSERT_EQ(art.size(), 25u);
    for (const char* term : {"", "TERM=xterm-256color", "TERM=xterm"}) {
        SCOPED_TRACE(term);
        TmuxRun r(std::string("art") + (*term ? term + 5 : "tmux"),
                  *term ? std::string("env ") + term : "");
        REQUIRE_DRAWING(r);
        std::vector<std::string> shown;
        const auto artworkShown = [&] {
            shown = r.screen();
            if (shown.size() != art.size()) return false;
            for (std::size_t row = 0; row < art.size(); ++row)
                if (row != 20 && shown[row] != art[row]) return false;
            return true;
        };
        if (TmuxRun::waitFor(artworkShown, 20s)) continue;
        for (std::size_t row = 0; row < std::min(art.size(), shown.size()); ++row) {
            if (row == 20) continue;
            EXPECT_EQ(shown[row], art[row])
                << "row " << row + 1 << ", " << utf32(shown[row]).size() << " columns";
        }
        ADD_FAILURE() << shown.size() << " rows shown";
    }
}

TEST(TmuxEndToEnd, EndingAndCrashSignalsRestoreTheTerminal) {
    REQUIRE_TMUX();
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT}) {
        TmuxRun r("sig" + std::to_string(sig));
        REQUIRE_DRAWING(r);
        ::kill(r.pid(), sig);
        ASSERT_TRUE(TmuxRun::waitFor([&] { return r.status().has_value(); }, 10s))
            << "signal " << sig;
        EXPECT_EQ(r.status(), 128 + sig) << "ended by the signal";
        EXPECT_EQ(r.settingsAfter(), r.settingsBefore()) << "signal " << sig;
        EXPECT_TRUE(r.waitForCursorShown()) << "signal " << sig;
        // The shell goes on below the picture, which moved up a row for it.
        EXPECT_TRUE(TmuxRun::waitFor(
            [&] {
                return r.cursor() == std::pair<int, int>{24, 0} &&
                       r.row(24).find("╡ " + artworkCredit + " ╞") != std::string::npos;
            },
            10s))
            << "signal " << sig << ": cursor " << r.cursor().first << "," << r.cursor().second
            << "\n"
            << r.tmux("capture-pane -p -t main");
    }
}

TEST(TmuxEndToEnd, StopRestoresAndContinueRedraws) {
    REQUIRE_TMUX();
    TmuxRun r("stop");
    REQUIRE_DRAWING(r);
    const std::string before = r.settingsBefore();
    ::kill(r.pid(), SIGTSTP);
    EXPECT_TRUE(TmuxRun::waitFor([&] { return r.settingsNow() == before; }, 10s))
        << "settings put back while stopped";
    EXPECT_TRUE(r.waitForCursorShown());
    r.tmux("send-keys -t main -l xyz");  // typed while stopped: not echoed once it goes on
    EXPECT_TRUE(TmuxRun::waitFor([&] { return r.shows("xyz"); }, 10s))
        << "echoed while stopped, in the terminal's own settings\n"
        << r.tmux("capture-pane -p -t main");
    r.tmux("clear-history -t main");
    ::kill(r.pid(), SIGCONT);
    EXPECT_TRUE(TmuxRun::waitFor([&] { return r.settingsNow() != before; }, 10s))
        << "raw mode again";
    // The whole screen drawn again, over what the terminal echoed while the run stood.
    EXPECT_TRUE(TmuxRun::waitFor(
        [&] { return !r.cursorShown() && r.shows(artworkCaption) && !r.shows("xyz"); }, 10s))
        << r.tmux("capture-pane -p -t main");
    r.sendKey("Escape");
    ASSERT_TRUE(TmuxRun::waitFor([&] { return r.status().has_value(); }, 60s));
    EXPECT_EQ(r.status(), 0);
    EXPECT_TRUE(r.waitForCredits()) << r.row(1);
    EXPECT_EQ(r.settingsAfter(), before);
}

// Runs that end with exit status 0 and the terminal's settings as before, whatever the
// handles and the moment of the keys.
TEST(TmuxEndToEnd, EachWayOfEndingGivesTheTerminalBack) {
    REQUIRE_TMUX();
    struct Case {
        const char* name;
        const char* environment;
        const char* redirections;
        const char* keys;  // sent as soon as the picture shows (tmux send-keys)
        std::function<void(const TmuxRun&)> check;
    };
    const Case cases[] = {
        {"early", "env OXU_TERMINAL_COLOURS=palette", "", "Escape",
         [](const TmuxRun& r) {
             EXPECT_TRUE(r.waitForCredits()) << "an early Esc waits for the marquee: " << r.row(1);
         }},
        {"stdin", "", "< /dev/null", "-l zqzqzq",
         [](const TmuxRun& r) {
             EXPECT_TRUE(r.waitForCursorShown());
             for (const auto& row : r.screen())
                 EXPECT_EQ(row.find("zqzqzq"), std::string::npos) << "echoed: " << row;
             // The end of the input ends the run mid-picture: the shell goes on below it,
             // which moved up a row for it.
             EXPECT_TRUE(TmuxRun::waitFor(
                 [&] {
                     return r.cursor() == std::pair<int, int>{24, 0} &&
                            r.row(24).find("╡ " + artworkCredit + " ╞") != std::string::npos;
                 },
                 10s))
                 << r.tmux("capture-pane -p -t main");
         }},
        {"stdout", "", "> {dir}/out", "Escape",
         [](const TmuxRun& r) {
             EXPECT_TRUE(r.waitForCursorShown());
             EXPECT_NE(r.file("out").find(artworkCredit), std::string::npos)
                 << "text goes to the file";
         }},
    };
    // All at once, each in a tmux server of its own.
    std::vector<std::unique_ptr<TmuxRun>> runs;
    for (const Case& k : cases)
        runs.push_back(std::make_unique<TmuxRun>(k.name, k.environment, k.redirections));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        REQUIRE_DRAWING(*runs[i]);
        runs[i]->tmux(std::string("send-keys -t main ") + cases[i].keys);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const TmuxRun& r = *runs[i];
        ASSERT_TRUE(TmuxRun::waitFor([&] { return r.status().has_value(); }, 60s));
        EXPECT_EQ(r.status(), 0);
        cases[i].check(r);
        EXPECT_EQ(r.settingsAfter(), r.settingsBefore());
    }
}

// What the pane showed before the run goes into tmux's history as it was when the
// first frame clears the screen: the start's tries of glyph widths left no trace on it.
TEST(TmuxEndToEnd, WhatThePaneShowedBeforeTheRunStaysIntactInItsHistory) {
    REQUIRE_TMUX();
    TmuxRun r("history", "", "",
              "i=1; while [ $i -le 40 ]; do printf 'line %03d of the scrollback\\n' $i; "
              "i=$((i+1)); done; ");
    REQUIRE_DRAWING(r);
    std::vector<std::string> history;
    const bool intact = TmuxRun::waitFor(
        [&] {
            history.clear();
            std::stringstream s(r.tmux("capture-pane -p -S - -E -1 -t main"));
            for (std::string line; std::getline(s, line);)
                if (!trimmed(line).empty()) history.push_back(trimmed(line));
            if (history.size() != 40) return false;
            for (std::size_t i = 0; i < history.size(); ++i) {
                char want[64];
                std::snprintf(want, sizeof want, "line %03zu of the scrollback", i + 1);
                if (history[i] != want) return false;
            }
            return true;
        },
        10s);
    std::string shown;
    for (const auto& line : history)
        shown += line + "\n";
    EXPECT_TRUE(intact) << shown;
}

// A pane of 24 rows, which tmux does not let a program grow: once the credits are on
// the screen the run says, below them, that it showed 24 of its 25 rows.
TEST(TmuxEndToEnd, AtTwentyFourRowsTheRunSaysSoBelowTheCredits) {
    REQUIRE_TMUX();
    TmuxRun r("rows24", "env OXU_TERMINAL_COLOURS=palette", "", "", 24);
    REQUIRE_DRAWING(r);
    r.sendKey("Escape");
    ASSERT_TRUE(TmuxRun::waitFor([&] { return r.status().has_value(); }, 60s));
    EXPECT_EQ(r.status(), 0);
    EXPECT_TRUE(r.waitForCredits()) << r.row(1);
    EXPECT_TRUE(TmuxRun::waitFor(
        [&] {
            return r.row(3) ==
                       "oxu-intro: the terminal showed 24 of 25 rows; a window of 80 x 25 shows "
                       "them all" &&
                   r.row(4).empty() && r.cursor() == std::pair<int, int>{3, 0};
        },
        10s))
        << r.tmux("capture-pane -p -t main");
    EXPECT_EQ(r.paneFormat("#{pane_height}"), "24");
    EXPECT_EQ(r.settingsAfter(), r.settingsBefore());
}

TEST(TmuxEndToEnd, ClosedTerminalEndsTheRunAtOnce) {
    REQUIRE_TMUX();
    TmuxRun r("hangup");
    REQUIRE_DRAWING(r);
    const pid_t pid = r.pid();
    ASSERT_GT(pid, 0);
    r.tmux("kill-pane -t main");
    EXPECT_TRUE(TmuxRun::waitFor([&] { return !running(pid); }, 10s)) << "the program is gone";
}

}  // namespace
