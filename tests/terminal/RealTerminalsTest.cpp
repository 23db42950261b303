// The built program in real terminal emulators (xterm, rxvt-unicode, st, xfce4-terminal
// on VTE, mlterm), each in an X server of its own (Xvfb), drawing text: screenshots of
// the terminal's window at chosen moments, pixels checked at chosen cells. The artwork in
// the default palette, the title on row 21, the marquee's colour following the pulse, and
// at the end the credits in the terminal's own colours with its palette and settings as
// before.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "platform/pc/EgaPalette.h"

#include "ProgramRuns.h"
#include "WaitFor.h"

namespace {

using oxu::test::programPath;
using oxu::test::readFile;
using oxu::test::run;
using oxu::test::waitFor;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::platform::egaToRgb;
using oxu::platform::Rgb;
using oxu::platform::vgaDefaultPalette;
using Clock = std::chrono::steady_clock;

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

int distance(Rgb a, Rgb b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

std::string text(Rgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red, c.green, c.blue);
    return buf;
}

// A screenshot: the X server's screen as Xvfb keeps it in a file (XWD format, 32 bits a
// pixel).
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Keeps a screenshot as a PPM file in the folder that OXU_SCREENSHOTS names, if any, to
// look at.
void keep(const std::optional<Screenshot>& s, const std::string& name) {
    const char* folder = std::getenv("OXU_SCREENSHOTS");
    if (!s || !folder || !*folder) return;
    std::ofstream out(fs::path(folder) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << s->width << " " << s->height << "\n255\n";
    for (const Rgb& p : s->pixels)
        out << char(p.red) << char(p.green) << char(p.blue);
}

std::optional<Screenshot> readXwd(const fs::path& file) {
    const std::string b = readFile(file);
    auto card = [&b](std::size_t field) {
        const std::size_t at = field * 4;
        return std::uint32_t(std::uint8_t(b[at])) << 24 |
               std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
    };
    if (b.size() < 100 || card(11) != 32) return std::nullopt;
    Screenshot s;
    s.width = int(card(4));
    s.height = int(card(5));
    const bool lsbFirst = card(7) == 0;
    const std::size_t bytesPerLine = card(12);
    const std::size_t data = card(0) + card(19) * 12;
    if (b.size() < data + bytesPerLine * std::size_t(s.height)) return std::nullopt;
    s.pixels.resize(std::size_t(s.width * s.height));
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(
                b.data() + data + std::size_t(y) * bytesPerLine + std::size_t(x) * 4);
            const std::uint32_t v =
                lsbFirst
                    ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                    : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16;
            s.pixels[std::size_t(y * s.width + x)] = {std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                                                      std::uint8_t(v)};
        }
    }
    return s;
}

// The colour of a reply "ESC ] n ; rgb:rrrr/gggg/bbbb" (10: default foreground).
std::optional<Rgb> reportedColour(const std::string& replies, const std::string& what) {
    const auto at = replies.find("\x1b]" + what + ";rgb:");
    if (at == std::string::npos) return std::nullopt;
    unsigned r, g, b;
    if (std::sscanf(replies.c_str() + at + what.size() + 7, "%4x/%4x/%4x", &r, &g, &b) != 3)
        return std::nullopt;
    return Rgb{std::uint8_t(r >> 8), std::uint8_t(g >> 8), std::uint8_t(b >> 8)};
}

// The artwork's cells of one colour whatever the font: blanks (their background) and
// full blocks (their foreground), by colour index.
struct SampleCell {
    int row, column;  // from 0
    int index;
};

std::vector<SampleCell> solidCells() {
    const std::string picture = readFile(fs::path(OXU_BUILD_DIR) / "ZOVIVAV.DAT");
    std::vector<SampleCell> cells;
    if (picture.size() < 7 + 4000) return cells;
    for (int i = 0; i < 2000; ++i) {
        const auto glyph = std::uint8_t(picture[std::size_t(7 + 2 * i)]);
        const auto attribute = std::uint8_t(picture[std::size_t(8 + 2 * i)]);
        if (i / 80 == 20) continue;  // the animation row
        if (glyph == 0x20 || glyph == 0x00 || glyph == 0xFF)
            cells.push_back({i / 80, i % 80, (attribute >> 4) & 7});
        else if (glyph == 0xDB && !(attribute & 0x80))
            cells.push_back({i / 80, i % 80, attribute & 15});
    }
    return cells;
}

// Every `n`-th, for a few dozen spread over the picture.
std::vector<SampleCell> spread(const std::vector<SampleCell>& cells, std::size_t count) {
    std::vector<SampleCell> out;
    for (std::size_t i = 0; i < cells.size(); i += std::max<std::size_t>(1, cells.size() / count))
        out.push_back(cells[i]);
    return out;
}

// The pulse of palette register 1 through the marquee.
const std::set<std::uint8_t> pulseValues = {9, 3, 11, 15, 1};

// The cells of the terminal's window in a screenshot.
struct Grid {
    int x0 = 0, y0 = 0;  // the top left of the first cell
    int cellWidth = 0, cellHeight = 0;
    int left(int column) const { return x0 + column * cellWidth; }
    int top(int row) const { return y0 + row * cellHeight; }
    Rgb centre(const Screenshot& s, int row, int column) const {
        return s.at(left(column) + cellWidth / 2, top(row) + cellHeight / 2);
    }
    // Calls `f` for every pixel of a cell, but for `inset` pixels at its left and right
    // edges (where a glyph may reach over from its neighbour) and one at its top and
    // bottom (where the window's inner border may have left the grid a pixel off).
    template <typename F>
    void eachPixel(int row, int column, F f, int inset = 0) const {
        const int rim = inset > 0 ? 1 : 0;
        for (int y = top(row) + rim; y < top(row) + cellHeight - rim; ++y)
            for (int x = left(column) + inset; x < left(column) + cellWidth - inset; ++x)
                f(x, y);
    }
};

struct TerminalKind {
    const char* name;
    const char* program;  // the executable its package installs
    std::string command;  // "{script}": the script it runs; "{rows}": the window's rows
};

// One X server with one terminal window at its top left (80 x 25 unless told), running
// a script that notes the terminal's settings, size and colours before and after the
// program, which it starts once the test says so, with its standard error into a file.
class XRun {
  public:
    explicit XRun(const TerminalKind& kind, int rows = 25) {
        dir_ = fs::temp_directory_path() /
               ("oxu-x-" + std::string(kind.name) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string d = dir_.string();
        xvfb_ = std::stoi("0" + run("Xvfb -displayfd 3 -screen 0 1280x800x24 -fbdir " + d +
                                    " -nolisten tcp -noreset 3>" + d + "/display >" + d +
                                    "/xvfb.log 2>&1 & echo $!"));
        if (!waitFor([&] { return readFile(dir_ / "display").find('\n') != std::string::npos; },
                     10s))
            return;
        const std::string number = readFile(dir_ / "display");
        display_ = ":" + number.substr(0, number.find('\n'));
        // The settings and colours before are taken once the test has seen the window,
        // just before the run: by then the terminal has set up its pseudo-terminal.
        const std::string script =
            "cd " + std::string(OXU_BUILD_DIR) + "; touch " + d + "/ready; while [ ! -e " + d +
            "/go ]; do sleep 0.05; done; tty > " + d + "/tty; stty -g > " + d + "/before; " +
            OXU_PALETTE_REPORT + " " + d + "/palette-before; " + OXU_FOREGROUND_RUNNER + " " + d +
            "/pid " + programPath() + " 2>" + d + "/stderr; code=$?; stty -g > " + d + "/after; " +
            OXU_PALETTE_REPORT + " " + d + "/palette-after; echo $code > " + d +
            "/status.new; mv " + d + "/status.new " + d + "/status; exec sleep 600";
        std::ofstream(dir_ / "run.sh") << script << "\n";
        std::string command = kind.command;
        command.replace(command.find("{script}"), 8, d + "/run.sh");
        command.replace(command.find("{rows}"), 6, std::to_string(rows));
        terminal_ = std::stoi("0" + run(environment() + " setsid sh -c \"exec " + command + "\" >" +
                                        d + "/terminal.log 2>&1 </dev/null & echo $!"));
    }
    ~XRun() {
        if (terminal_ > 0) ::kill(-terminal_, SIGKILL);
        if (xvfb_ > 0) ::kill(xvfb_, SIGTERM);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Text, also where the terminal draws images (mlterm): the pixel test has those.
    std::string environment() const {
        return "env -u COLORTERM -u OXU_TERMINAL_COLOURS -u TMUX -u TERM_PROGRAM "
               "OXU_TERMINAL_PIXELS=off DISPLAY=" +
               display_ + " LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 HOME=" + dir_.string();
    }
    bool ready() const {
        return !display_.empty() && waitFor([&] { return fs::exists(dir_ / "ready"); }, 20s);
    }
    void go() const { std::ofstream(dir_ / "go") << "\n"; }
    std::optional<int> status() const {
        const std::string s = readFile(dir_ / "status");
        if (s.empty()) return std::nullopt;
        return std::stoi(s);
    }
    std::string file(const std::string& name) const { return readFile(dir_ / name); }
    // The terminal's settings ("-g") or size ("size": "rows columns") now; empty before
    // the script has started the run.
    std::string terminalNow(const std::string& what) const {
        const std::string tty = oxu::test::trimmed(file("tty"));
        if (tty.empty()) return "";
        return run("stty " + what + " -F " + tty + " 2>/dev/null");
    }
    std::optional<Screenshot> screenshot() const { return readXwd(dir_ / "Xvfb_screen0"); }
    std::string xdotool(const std::string& args) const {
        return run(environment() + " xdotool " + args + " 2>/dev/null");
    }

    // Where the cells may lie: for each window shown (the terminal's, and those inside
    // it), 80 x 25 cells with the rest shared out evenly as an inner border. The
    // artwork tells which is right.
    std::vector<Grid> grids() const {
        std::vector<Grid> out;
        std::stringstream ids(xdotool("search --onlyvisible --name '.*'"));
        for (std::string id; ids >> id;) {
            const std::string g = xdotool("getwindowgeometry " + id);
            int x = 0, y = 0, w = 0, h = 0;
            const auto p = g.find("Position: "), s = g.find("Geometry: ");
            if (p == std::string::npos || s == std::string::npos ||
                std::sscanf(g.c_str() + p, "Position: %d,%d", &x, &y) != 2 ||
                std::sscanf(g.c_str() + s, "Geometry: %dx%d", &w, &h) != 2)
                continue;
            if (w < 400 || h < 200 || w >= 1280) continue;
            const int cw = w / 80, ch = h / 25;
            out.push_back({x + (w - 80 * cw) / 2, y + (h - 25 * ch) / 2, cw, ch});
        }
        return out;
    }

  private:
    fs::path dir_;
    std::string display_;
    pid_t xvfb_ = 0;
    pid_t terminal_ = 0;
};

void PrintTo(const TerminalKind& kind, std::ostream* os) {
    *os << kind.name;
}

class RealTerminal : public ::testing::TestWithParam<TerminalKind> {};

TEST_P(RealTerminal, ShowsTheIntroAndGivesTheTerminalBack) {
    const TerminalKind& kind = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", kind.program})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::vector<SampleCell> solid = solidCells();
    ASSERT_GT(solid.size(), 100u) << "the picture file";
    std::vector<SampleCell> logo;  // cells in colour index 1, which the pulse recolours
    for (const SampleCell& c : solid)
        if (c.index == 1) logo.push_back(c);
    ASSERT_GT(logo.size(), 10u);
    const std::vector<SampleCell> samples = spread(solid, 40);

    XRun x(kind);
    ASSERT_TRUE(x.ready()) << "the terminal did not start:\n" << x.file("terminal.log");
    x.xdotool("mousemove --sync 1279 799");  // the pointer's sprite shows in the screenshots
    // The window as it stands before the run: drawn, empty, every cell in the colour of
    // the one in its middle (but for the cursor's, and a cell's rim where a cursor drawn
    // beside it may reach).
    std::vector<Grid> grids;
    std::optional<Screenshot> before;
    const bool drawn = waitFor(
        [&] {
            grids = x.grids();
            before = x.screenshot();
            if (!before || grids.empty()) return false;
            for (const Grid& g : grids) {
                const Rgb paper = g.centre(*before, 12, 40);
                bool empty = true;
                for (int r = 0; r < 25 && empty; ++r)
                    for (int c = 0; c < 80 && empty; ++c)
                        if (r > 0 || c > 0)
                            g.eachPixel(
                                r, c,
                                [&](int px, int py) {
                                    empty = empty && before->at(px, py) == paper;
                                },
                                2);
                if (empty) return true;
            }
            return false;
        },
        20s, 100ms);
    keep(before, std::string(kind.name) + "-before");
    ASSERT_TRUE(drawn) << (grids.empty() ? "no terminal window" : "the window is not drawn empty");
    x.go();

    // The artwork in the default palette, before the marquee changes register 1; the
    // grid of cells on which it shows.
    const auto start = Clock::now();
    Grid grid;
    std::string mismatch;
    const bool artwork = waitFor(
        [&] {
            const auto s = x.screenshot();
            keep(s, std::string(kind.name) + "-artwork");
            if (!s) return false;
            std::size_t fewest = samples.size() + 1;
            for (const Grid& g : grids) {
                std::string wrong;
                std::size_t wrongCells = 0;
                for (const SampleCell& c : samples) {
                    const Rgb want = egaToRgb(vgaDefaultPalette[std::size_t(c.index)]);
                    const Rgb got = g.centre(*s, c.row, c.column);
                    if (distance(got, want) <= 8) continue;
                    ++wrongCells;
                    wrong += "row " + std::to_string(c.row + 1) + " column " +
                             std::to_string(c.column + 1) + ": " + text(got) + " not " +
                             text(want) + "\n";
                }
                if (wrongCells < fewest) {
                    fewest = wrongCells;
                    grid = g;
                    mismatch = wrong;
                }
            }
            return fewest == 0;
        },
        8s, 100ms);
    EXPECT_TRUE(artwork) << mismatch;
    EXPECT_LT(Clock::now() - start, 9s) << "the artwork showed only after the title";

    // "ombrelux presents" in white in columns 32-48 of row 21.
    const bool title = waitFor(
        [&] {
            const auto s = x.screenshot();
            keep(s, std::string(kind.name) + "-title");
            if (!s) return false;
            int lettered = 0;
            for (int c = 31; c < 48; ++c) {
                bool white = false;
                grid.eachPixel(20, c, [&](int px, int py) {
                    white = white || distance(s->at(px, py), Rgb{255, 255, 255}) <= 16;
                });
                lettered += white;
            }
            return lettered >= 12;
        },
        10s, 100ms);
    EXPECT_TRUE(title) << "the title on row 21";

    // The marquee: the cells of colour index 1 all in one colour of the pulse, which the
    // roster's text on row 21 shows too; two frames in different colours.
    std::set<std::uint8_t> seen;
    const bool pulse = waitFor(
        [&] {
            const auto s = x.screenshot();
            keep(s, std::string(kind.name) + "-marquee");
            if (!s) return false;
            const Rgb first = grid.centre(*s, logo[0].row, logo[0].column);
            for (const SampleCell& c : logo)
                if (distance(grid.centre(*s, c.row, c.column), first) > 8)
                    return false;  // mid-update
            for (const std::uint8_t v : pulseValues) {
                if (distance(first, egaToRgb(v)) > 8 || v == 1) continue;
                bool inText = false;
                for (int c = 3; c < 76 && !inText; ++c)
                    grid.eachPixel(20, c, [&](int px, int py) {
                        inText = inText || distance(s->at(px, py), first) <= 24;
                    });
                if (inText) seen.insert(v);
            }
            return seen.size() >= 2;
        },
        30s, 40ms);
    EXPECT_TRUE(pulse) << "pulse colours seen in the logo and the text: " << seen.size();

    // The pointer over the window gives it the keyboard, then goes out of the way.
    x.xdotool("mousemove 20 20 key Escape mousemove 1279 799");
    ASSERT_TRUE(waitFor([&] { return x.status().has_value(); }, 20s)) << "the run did not end";
    EXPECT_EQ(x.status(), 0);
    EXPECT_EQ(x.file("after"), x.file("before")) << "the terminal's settings";
    const std::string palette = x.file("palette-before");
    EXPECT_NE(palette.find("\x1b]4;15;"), std::string::npos) << "the terminal reports its palette";
    EXPECT_EQ(x.file("palette-after"), palette) << "the terminal's palette and colours";

    // The credits in the terminal's own colours, the rest as before the run: the
    // terminal's own background, as a blank cell showed it before the run, and its
    // foreground as it reports it.
    const std::string credits[] = {"artwork by fen mirow [oxu]", "coded by ombrelux [oxu]"};
    auto creditCell = [&](int r, int c) {
        return r < 2 && c < int(credits[r].size()) && credits[r][std::size_t(c)] != ' ';
    };
    const Rgb paper = grid.centre(*before, 12, 40);
    const auto foreground = reportedColour(palette, "10").value_or(paper);
    std::string unlike;  // how the screen differs from that, "" when it does not
    const bool handedBack = waitFor(
        [&] {
            const auto after = x.screenshot();
            keep(after, std::string(kind.name) + "-after");
            if (!after) return false;
            int changed = 0;
            std::string where;
            for (int r = 0; r < 25; ++r) {
                for (int c = 0; c < 80; ++c) {
                    if (creditCell(r, c) || (c == 0 && (r == 0 || r == 2)))
                        continue;  // the cursor's
                    bool same = true;
                    grid.eachPixel(
                        r, c,
                        [&](int px, int py) {
                            same = same && after->at(px, py) == before->at(px, py);
                        },
                        2);
                    if (!same && changed++ == 0)
                        where = "row " + std::to_string(r + 1) + " column " +
                                std::to_string(c + 1) + ": " + text(grid.centre(*after, r, c)) +
                                " not " + text(grid.centre(*before, r, c));
                }
            }
            unlike.clear();
            if (changed > 0)
                unlike +=
                    std::to_string(changed) + " cells not as before the run, first " + where + "\n";
            int inks = 0, letters = 0, paperLess = 0;
            for (int r = 0; r < 2; ++r) {
                for (int c = 0; c < 80; ++c) {
                    if (!creditCell(r, c)) continue;
                    ++letters;
                    bool ink = false;
                    grid.eachPixel(r, c, [&](int px, int py) {
                        ink = ink || distance(after->at(px, py), foreground) <= 40;
                    });
                    inks += ink;
                    int background = 0;
                    grid.eachPixel(
                        r, c, [&](int px, int py) { background += after->at(px, py) == paper; });
                    if (2 * background < grid.cellWidth * grid.cellHeight && paperLess++ == 0)
                        where = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
                }
            }
            if (paperLess > 0)
                unlike +=
                    "credit cells not on the terminal's own background, first " + where + "\n";
            if (foreground != paper && inks * 10 < letters * 8)
                unlike += "the credits not in the terminal's foreground " + text(foreground) + "\n";
            return unlike.empty();
        },
        5s, 100ms);
    EXPECT_TRUE(handedBack) << unlike;
    // The cursor shows at row 3, column 1 (a blinking one within a second), on its cell
    // or around it: VTE draws the outline of an unfocused cursor just outside the cell.
    const bool cursor = waitFor(
        [&] {
            const auto s = x.screenshot();
            keep(s, std::string(kind.name) + "-cursor");
            if (!s) return false;
            bool differs = false;
            for (int py = grid.top(2) - 1; py <= grid.top(3); ++py)
                for (int px = std::max(0, grid.left(0) - 1); px <= grid.left(1); ++px)
                    differs = differs || s->at(px, py) != before->at(px, py);
            return differs;
        },
        3s, 100ms);
    EXPECT_TRUE(cursor) << "the cursor at row 3, column 1";
}

const TerminalKind xterm{
    "xterm", "xterm", "xterm -geometry 80x{rows}+0+0 -fa 'DejaVu Sans Mono' -fs 11 -e sh {script}"};
const TerminalKind rxvtUnicode{
    "rxvt_unicode", "urxvt",
    "urxvt +sb -geometry 80x{rows}+0+0 -fn 'xft:DejaVu Sans Mono:pixelsize=15' -e sh {script}"};
const TerminalKind st{"st", "st",
                      "st -g 80x{rows}+0+0 -f 'DejaVu Sans Mono:pixelsize=15' -e sh {script}"};
const TerminalKind xfce4Terminal{
    "xfce4_terminal", "xfce4-terminal",
    "dbus-run-session -- xfce4-terminal --disable-server --geometry=80x{rows}+0+0 --hide-menubar "
    "--hide-toolbar --hide-scrollbar --font='DejaVu Sans Mono 11' -x sh {script}"};

// mlterm's default colours follow palette entries 0 and 7 (set, its background shows
// the colour set): the end has to give them back too.
const TerminalKind mlterm{"mlterm", "mlterm",
                          "mlterm -g 80x{rows}+0+0 -w 16 --sb=false -e sh {script}"};

const TerminalKind kinds[] = {xterm, rxvtUnicode, st, xfce4Terminal, mlterm};

INSTANTIATE_TEST_SUITE_P(UnderXvfb, RealTerminal, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

struct SmallWindow {
    TerminalKind kind;
    bool grows;  // the terminal lets a program ask its window to grow
};

void PrintTo(const SmallWindow& w, std::ostream* os) {
    *os << w.kind.name;
}

class RealTerminalAt80By24 : public ::testing::TestWithParam<SmallWindow> {};

// A window of 80 x 24, as most terminals open. One that lets a program grow its window
// (xterm with its window operations allowed, rxvt-unicode, VTE) shows all 25 rows while
// the run lasts and has its 24 back at the end, and nothing is said; one that does not
// (xterm as it comes, st) keeps its 24, and once the run is over it says so on standard
// error.
TEST_P(RealTerminalAt80By24, GrowsForTheRunOrTheRunSaysSo) {
    const SmallWindow& w = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", w.kind.program})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    XRun x(w.kind, 24);
    ASSERT_TRUE(x.ready()) << "the terminal did not start:\n" << x.file("terminal.log");
    x.go();
    // Raw mode on: the start's round is on its way, and an Esc typed now ends the
    // marquee at its first poll.
    ASSERT_TRUE(waitFor(
        [&] {
            const std::string before = x.file("before"), now = x.terminalNow("-g");
            return !before.empty() && !now.empty() && now != before;
        },
        20s))
        << "the run did not start";
    if (w.grows) {
        EXPECT_TRUE(waitFor([&] { return x.terminalNow("size") == "25 80\n"; }, 10s))
            << "the window did not grow: " << x.terminalNow("size");
    } else {
        EXPECT_EQ(x.terminalNow("size"), "24 80\n");
    }
    x.xdotool("mousemove 20 20 key Escape mousemove 1279 799");
    ASSERT_TRUE(waitFor([&] { return x.status().has_value(); }, 60s)) << "the run did not end";
    EXPECT_EQ(x.status(), 0);
    EXPECT_TRUE(waitFor([&] { return x.terminalNow("size") == "24 80\n"; }, 10s))
        << "the window's size not given back: " << x.terminalNow("size");
    EXPECT_EQ(x.file("after"), x.file("before")) << "the terminal's settings";
    EXPECT_EQ(x.file("stderr"),
              w.grows ? ""
                      : "oxu-intro: the terminal showed 24 of 25 rows; a window of 80 x 25 shows "
                        "them all\n");
}

const SmallWindow smallWindows[] = {
    {xterm, false},
    {{"xterm_window_ops", "xterm",
      "xterm -xrm '*allowWindowOps: true' -geometry 80x{rows}+0+0 -fa 'DejaVu Sans Mono' -fs 11 "
      "-e sh {script}"},
     true},
    {rxvtUnicode, true},
    {st, false},
    {xfce4Terminal, true},
};

INSTANTIATE_TEST_SUITE_P(UnderXvfb, RealTerminalAt80By24, ::testing::ValuesIn(smallWindows),
                         [](const auto& info) { return std::string(info.param.kind.name); });

}  // namespace
