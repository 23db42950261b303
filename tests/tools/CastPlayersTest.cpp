// The default cast played as terminals and players that the recorder never asked
// anything play it: libvterm, which draws every sequence the cast could hold; the same
// terminal without REP, as rxvt-unicode is; and tmux, which repeats only ASCII. After
// each of the cast's moments every one shows the record's screen of that moment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "CastReading.h"
#include "RecordSupport.h"
#include "platform/pc/Cp437.h"
#include "terminal/VtermTerminal.h"
#include "tools/CastRecording.h"
#include "tools/CodePointName.h"

namespace oxu::tools {
namespace {

using namespace testing;
using platform::terminal::test::VtermTerminal;

// A cell as a player shows it; a colour of nothing is the terminal's own.
struct PlayedCell {
    char32_t glyph = 0;  // 0: nothing drawn there
    std::optional<platform::Rgb> fg, bg;
    // False where the player cannot tell the colours (tmux keeps no glyph in a cell
    // that was only erased, and tells no colours of it).
    bool coloursKnown = true;
};

class CastPlayer {
  public:
    virtual ~CastPlayer() = default;
    virtual void play(std::string_view bytes) = 0;
    // The screen's cells, row after row from the top left.
    virtual std::vector<PlayedCell> screen() = 0;
    virtual std::pair<int, int> cursor() = 0;  // row, column from 0
    virtual bool cursorVisible() = 0;
};

std::optional<platform::Rgb> rgbOf(const VTermColor& colour) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour) ||
        !VTERM_COLOR_IS_RGB(&colour))
        return std::nullopt;
    return platform::Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

std::vector<PlayedCell> cellsOf(const VtermTerminal& terminal, bool erasedCellsKnown) {
    std::vector<PlayedCell> cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const auto shown = terminal.cell(row, column);
            cells.push_back({shown.glyph, rgbOf(shown.fg), rgbOf(shown.bg),
                             erasedCellsKnown || shown.glyph != 0});
        }
    return cells;
}

// libvterm, as it stands, or without REP: a terminal that does not know the sequence
// passes over it, as it passes over any control sequence it does not know.
class VtermPlayer : public CastPlayer {
  public:
    explicit VtermPlayer(bool repeats) : repeats_(repeats) {}
    void play(std::string_view bytes) override {
        terminal_.feed(repeats_ ? std::string(bytes) : withoutRepeats(bytes));
    }
    std::vector<PlayedCell> screen() override { return cellsOf(terminal_, true); }
    std::pair<int, int> cursor() override { return terminal_.cursor(); }
    bool cursorVisible() override { return terminal_.cursorVisible(); }

  private:
    // The bytes without any REP (CSI n b); the cast's events hold whole sequences.
    static std::string withoutRepeats(std::string_view bytes) {
        std::string out;
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes.substr(i, 2) != "\x1b[") {
                out += bytes[i++];
                continue;
            }
            std::size_t end = i + 2;
            while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F)
                ++end;
            if (end < bytes.size() && bytes[end] == 'b' &&
                bytes.find_first_not_of("0123456789", i + 2) == end) {
                i = end + 1;
                continue;
            }
            out += bytes.substr(i, end + 1 - i);
            i = end + 1;
        }
        return out;
    }

    bool repeats_;
    VtermTerminal terminal_{80, 25};
};

// Runs a shell command; its standard output.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

bool tmuxInstalled() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// An 80 x 25 tmux pane whose terminal the test writes to itself. Once tmux has answered
// a cursor report asked after the bytes, it has taken all of them: the pane's cells are
// then read with their colours and put on a fresh libvterm screen to be looked at.
class TmuxPlayer : public CastPlayer {
  public:
    TmuxPlayer() : socket_("oxu-cast-" + std::to_string(::getpid())) {
        tmux("new-session -d -x 80 -y 25 -s cast 'exec sleep 3600'");
        std::string tty = tmux("display-message -p -t cast '#{pane_tty}'");
        while (!tty.empty() && tty.back() == '\n')
            tty.pop_back();
        fd_ = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return;
        termios mode{};
        ::tcgetattr(fd_, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(fd_, TCSANOW, &mode);
    }
    ~TmuxPlayer() override {
        if (fd_ >= 0) ::close(fd_);
        tmux("kill-server");
    }
    bool ready() const { return fd_ >= 0; }

    void play(std::string_view bytes) override {
        const std::string written = std::string(bytes) + "\x1b[6n";
        for (std::size_t at = 0; at < written.size();) {
            const ssize_t n = ::write(fd_, written.data() + at, written.size() - at);
            ASSERT_GT(n, 0) << "the pane's terminal took nothing";
            at += std::size_t(n);
        }
        // The report, ESC [ row ; column R.
        std::string reply;
        while (reply.empty() || reply.back() != 'R') {
            pollfd p{fd_, POLLIN, 0};
            ASSERT_GT(::poll(&p, 1, 10000), 0) << "tmux gave no cursor report";
            char c;
            ASSERT_EQ(::read(fd_, &c, 1), 1);
            reply += c;
        }
    }
    std::vector<PlayedCell> screen() override {
        // Each row's cells with the sequences of their attributes, in which a row goes
        // on from the attributes the row before it ended with.
        std::istringstream rows(tmux("capture-pane -p -e -N -t cast"));
        VtermTerminal shown(80, 25);
        shown.feed("\x1b[?7l");
        int row = 0;
        for (std::string line; row < 25 && std::getline(rows, line); ++row)
            shown.feed("\x1b[" + std::to_string(row + 1) + "H" + line);
        return cellsOf(shown, false);
    }
    std::pair<int, int> cursor() override {
        int row = -1, column = -1;
        std::sscanf(tmux("display-message -p -t cast '#{cursor_y} #{cursor_x}'").c_str(), "%d %d",
                    &row, &column);
        return {row, column};
    }
    bool cursorVisible() override {
        return tmux("display-message -p -t cast '#{cursor_flag}'") == "1\n";
    }

  private:
    std::string tmux(const std::string& args) const {
        return run("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }

    std::string socket_;
    int fd_ = -1;
};

// The first cell in which the player shows other than the state: a glyph, a background,
// or the foreground of a cell with a glyph to show it.
std::optional<std::string> difference(const std::vector<PlayedCell>& shown,
                                      const RecordedState& state) {
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const TextCell& cell = state.cells[cellIndex(row, column)];
            const PlayedCell& played = shown[std::size_t((row - 1) * 80 + column - 1)];
            const char32_t want = platform::cp437ToUnicode(cell.glyph);
            const bool blank = want == U' ' || cell.glyph == 0 || cell.glyph == 0xFF;
            const std::string at = std::to_string(row) + "," + std::to_string(column) + ": ";
            if ((played.glyph == 0 ? U' ' : played.glyph) != (blank ? U' ' : want))
                return at + "glyph " + codePointName(played.glyph) + " for " + codePointName(want);
            if (!played.coloursKnown) continue;
            if (played.bg != platform::egaToRgb(state.palette[(cell.attribute >> 4) & 7]))
                return at + "background";
            if (!blank && played.fg != platform::egaToRgb(state.palette[cell.attribute & 0x0F]))
                return at + "foreground";
        }
    return std::nullopt;
}

enum class Player { Libvterm, WithoutRepeat, Tmux };

class CastPlayed : public ::testing::TestWithParam<Player> {};

TEST_P(CastPlayed, ShowsTheRecordAtEveryMomentAndEndsOnTheCredits) {
    std::unique_ptr<CastPlayer> player;
    if (GetParam() == Player::Tmux) {
        if (!tmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
        auto tmux = std::make_unique<TmuxPlayer>();
        ASSERT_TRUE(tmux->ready()) << "no terminal of the tmux pane";
        player = std::move(tmux);
    } else {
        player = std::make_unique<VtermPlayer>(GetParam() == Player::Libvterm);
    }
    const RecordedRun& run = shippedRun();
    const Cast cast = parseCast(castText(run));
    const std::vector<RecordedState> states = replayRecord(run.record);
    ASSERT_GE(cast.events.size(), 2u);

    // Every moment but the last, once all its events are played: the last event is
    // the end, which hands the screen back.
    int moments = 0;
    for (std::size_t i = 0; i + 1 < cast.events.size(); ++i) {
        ASSERT_NO_FATAL_FAILURE(player->play(cast.events[i].bytes));
        if (cast.events[i + 1].time == cast.events[i].time) continue;
        const std::int64_t moment = std::llround(cast.events[i].time * 100);
        const auto fault = difference(player->screen(), stateAt(states, moment));
        ASSERT_FALSE(fault) << "at " << moment << " (event " << i << "): " << *fault;
        ++moments;
    }
    EXPECT_GT(moments, 500);

    // The end: the credits at the top of a blank screen, in the terminal's own colours
    // as the screen is handed back, the cursor shown below them.
    ASSERT_NO_FATAL_FAILURE(player->play(cast.events.back().bytes));
    const ScreenCells credits = creditsScreen();
    const std::vector<PlayedCell> shown = player->screen();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const PlayedCell& played = shown[std::size_t((row - 1) * 80 + column - 1)];
            const std::uint8_t glyph = credits[cellIndex(row, column)].glyph;
            ASSERT_EQ(played.glyph == 0 ? U' ' : played.glyph, char32_t(glyph))
                << row << "," << column;
            if (!played.coloursKnown) continue;
            ASSERT_FALSE(played.bg) << row << "," << column;
            if (glyph != ' ') {
                ASSERT_FALSE(played.fg) << row << "," << column;
            }
        }
    EXPECT_TRUE(player->cursorVisible());
    EXPECT_EQ(player->cursor(), (std::pair<int, int>{2, 0}));
}

INSTANTIATE_TEST_SUITE_P(Players, CastPlayed,
                         ::testing::Values(Player::Libvterm, Player::WithoutRepeat, Player::Tmux),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Player::Libvterm:
                                     return "Libvterm";
                                 case Player::WithoutRepeat:
                                     return "WithoutRepeat";
                                 case Player::Tmux:
                                     return "Tmux";
                             }
                             return "";
                         });

}  // namespace
}  // namespace oxu::tools
