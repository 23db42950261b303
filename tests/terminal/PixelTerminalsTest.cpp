// The built program in the real terminals that draw images (kitty, xterm as a VT340,
// mlterm), each in an X server of its own (Xvfb): screenshots of the terminal's
// window compared, pixel for pixel, with the recorder's snapshots of the same screens at
// the same scale: at the picture and in the marquee at two steps of the pulse; and the
// end leaves no image behind, the terminal's settings and palette as before. (kitty's colours are
// exact; a sixel's are percentages, within 2 of each channel.)
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/IntroRecording.h"
#include "tools/PictureRenderer.h"
#include "tools/RecordSupport.h"

#include "ProgramRuns.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::platform::Rgb;
using oxu::test::readFile;
using oxu::test::run;
using oxu::test::waitFor;
using oxu::tools::RecordedRun;
using oxu::tools::RecordedScreen;
using oxu::tools::RgbImage;

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The X server's screen as Xvfb keeps it in a file (XWD, 32 bits a pixel).
struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

std::optional<Shot> readXwd(const fs::path& file) {
    const std::string b = readFile(file);
    auto card = [&b](std::size_t field) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(b.data() + field * 4);
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    };
    if (b.size() < 100 || card(11) != 32) return std::nullopt;
    Shot s;
    s.width = int(card(4));
    s.height = int(card(5));
    const std::size_t perLine = card(12), data = card(0) + card(19) * 12;
    if (b.size() < data + perLine * std::size_t(s.height)) return std::nullopt;
    const bool lsbFirst = card(7) == 0;
    s.pixels.resize(std::size_t(s.width * s.height));
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const auto* p =
                reinterpret_cast<const std::uint8_t*>(b.data() + data + y * perLine + x * 4);
            s.pixels[std::size_t(y * s.width + x)] =
                lsbFirst ? Rgb{p[2], p[1], p[0]} : Rgb{p[1], p[2], p[3]};
        }
    return s;
}

void keep(const std::optional<Shot>& s, const std::string& name) {
    const char* folder = std::getenv("OXU_SCREENSHOTS");
    if (!s || !folder || !*folder) return;
    std::ofstream out(fs::path(folder) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << s->width << " " << s->height << "\n255\n";
    for (const Rgb& p : s->pixels)
        out << char(p.red) << char(p.green) << char(p.blue);
}

struct ImageTerminalKind {
    const char* name;
    const char* program;
    std::string command;  // "{script}": the script it runs; "{rows}": its rows
    int slack;            // the most a channel may differ: 0 for kitty, 2 for sixel
};

// One X server, one terminal running a script that notes the terminal's settings and
// palette before and after the program, which it starts once told to.
class XTerminal {
  public:
    XTerminal(const ImageTerminalKind& kind, int rows) {
        dir_ = fs::temp_directory_path() /
               ("oxu-px-" + std::string(kind.name) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string d = dir_.string();
        xvfb_ = std::stoi(std::string("0").append(
            run("Xvfb -displayfd 3 -screen 0 1700x1000x24 -fbdir " + d +
                " -nolisten tcp -noreset 3>" + d + "/display >" + d + "/xvfb.log 2>&1 & echo $!")));
        if (!waitFor([&] { return readFile(dir_ / "display").find('\n') != std::string::npos; },
                     10s))
            return;
        const std::string number = readFile(dir_ / "display");
        display_ = std::string(":").append(number, 0, number.find('\n'));
        const std::string script =
            "cd " + std::string(OXU_BUILD_DIR) + "; touch " + d + "/ready; while [ ! -e " + d +
            "/go ]; do sleep 0.05; done; stty -g > " + d + "/before; " + OXU_PALETTE_REPORT + " " +
            d + "/palette-before; " + OXU_FOREGROUND_RUNNER + " " + d + "/pid " + OXU_INTRO_PATH +
            " 2>" + d + "/stderr; code=$?; stty -g > " + d + "/after; " + OXU_PALETTE_REPORT + " " +
            d + "/palette-after; echo $code > " + d + "/status.new; mv " + d + "/status.new " + d +
            "/status; exec sleep 600";
        std::ofstream(dir_ / "run.sh") << script << "\n";
        std::string command = kind.command;
        command.replace(command.find("{script}"), 8, d + "/run.sh");
        if (const auto at = command.find("{rows}"); at != std::string::npos)
            command.replace(at, 6, std::to_string(rows));
        terminal_ = std::stoi(
            std::string("0").append(run(environment() + " setsid sh -c \"exec " + command + "\" >" +
                                        d + "/terminal.log 2>&1 </dev/null & echo $!")));
    }
    ~XTerminal() {
        if (terminal_ > 0) ::kill(-terminal_, SIGKILL);
        if (xvfb_ > 0) ::kill(xvfb_, SIGTERM);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string environment() const {
        return "env -u COLORTERM -u OXU_TERMINAL_COLOURS -u OXU_TERMINAL_PIXELS -u TMUX -u STY "
               "-u TERM_PROGRAM -u KONSOLE_VERSION DISPLAY=" +
               display_ + " LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 HOME=" + dir_.string();
    }
    bool ready() const {
        return !display_.empty() && waitFor([&] { return fs::exists(dir_ / "ready"); }, 30s);
    }
    void go() const { std::ofstream(dir_ / "go") << "\n"; }
    std::optional<int> status() const {
        const std::string s = readFile(dir_ / "status");
        if (s.empty()) return std::nullopt;
        return std::stoi(s);
    }
    std::string file(const std::string& name) const { return readFile(dir_ / name); }
    std::optional<Shot> shot() const { return readXwd(dir_ / "Xvfb_screen0"); }
    std::string xdotool(const std::string& args) const {
        return run(environment() + " xdotool " + args + " 2>/dev/null");
    }

  private:
    fs::path dir_;
    std::string display_;
    pid_t xvfb_ = 0, terminal_ = 0;
};

// A recorded screen as the recorder draws it, at a scale, in the blink's two phases.
struct Candidate {
    const RecordedScreen* screen;
    RgbImage picture;
};

std::vector<Candidate> candidates(const RecordedRun& run, std::int64_t from, std::int64_t to,
                                  int scale) {
    std::vector<Candidate> out;
    for (const RecordedScreen& s : run.screens) {
        if (s.time.count < from || s.time.count > to) continue;
        for (const bool shown : {true, false}) {
            oxu::platform::ScreenSnapshot screen = s;
            screen.blink = {shown, shown};
            if (!shown && !screen.anyCellBlinks()) continue;
            out.push_back(
                {&s, oxu::tools::renderScreen(screen, oxu::tools::testing::unifont(), scale)});
        }
    }
    return out;
}

bool alike(Rgb a, Rgb b, int slack) {
    return std::abs(a.red - b.red) <= slack && std::abs(a.green - b.green) <= slack &&
           std::abs(a.blue - b.blue) <= slack;
}

// Whether the shot shows `picture` with its top left at (x0, y0); `rows` of cells of 16
// dots at most (the artwork above the animation row, to find the place).
bool shows(const Shot& s, const RgbImage& picture, int x0, int y0, int slack, int step = 1,
           int height = -1) {
    if (x0 < 0 || y0 < 0 || x0 + picture.width() > s.width || y0 + picture.height() > s.height)
        return false;
    const int h = height < 0 ? picture.height() : height;
    for (int y = 0; y < h; y += step)
        for (int x = 0; x < picture.width(); x += step)
            if (!alike(s.at(x0 + x, y0 + y), picture.at(x, y), slack)) return false;
    return true;
}

struct Place {
    int x = -1, y = -1, scale = 0;
};

// The first screen as the recorder draws it, at each scale the window may show and in
// both blink phases: what the picture is looked for as.
struct PictureCandidate {
    RgbImage picture;
    int scale;
    int keyX = 0, keyY = 0;  // the first dot unlike the top left one, to rule places out fast
};
std::vector<PictureCandidate> pictureCandidates(const RecordedRun& run) {
    std::vector<PictureCandidate> list;
    for (const int scale : {1, 2}) {
        oxu::platform::ScreenSnapshot first = run.screens.front();
        for (const bool shown : {true, false}) {
            first.blink = {shown, shown};
            PictureCandidate c{
                oxu::tools::renderScreen(first, oxu::tools::testing::unifont(), scale), scale};
            const Rgb corner = c.picture.at(0, 0);
            for (int y = 0; y < c.picture.height() && c.keyX == 0 && c.keyY == 0; ++y)
                for (int x = 0; x < c.picture.width(); ++x)
                    if (!alike(c.picture.at(x, y), corner, 0)) {
                        c.keyX = x, c.keyY = y;
                        break;
                    }
            list.push_back(std::move(c));
        }
    }
    return list;
}

// Where the picture stands in the shot, at the scale it has: the artwork above the
// animation row, as the first screen shows it.
Place findPicture(const Shot& s, const std::vector<PictureCandidate>& candidates, int slack) {
    for (const PictureCandidate& c : candidates) {
        const RgbImage& p = c.picture;
        const int artwork = 20 * 16 * c.scale;
        const Rgb key = p.at(c.keyX, c.keyY);
        for (int y = 0; y + p.height() <= s.height; ++y)
            for (int x = 0; x + p.width() <= s.width; ++x)
                if (alike(s.at(x + c.keyX, y + c.keyY), key, slack) &&
                    shows(s, p, x, y, slack, 7, artwork) && shows(s, p, x, y, slack, 1, artwork))
                    return {x, y, c.scale};
    }
    return {};
}

class PixelTerminal : public ::testing::TestWithParam<ImageTerminalKind> {};

void PrintTo(const ImageTerminalKind& kind, std::ostream* os) {
    *os << kind.name;
}

TEST_P(PixelTerminal, ShowsTheRecordersPicturesAndEndsInText) {
    const ImageTerminalKind& kind = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", kind.program})
        if (!installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const RecordedRun& recorded = oxu::tools::testing::shippedRun();
    const std::vector<PictureCandidate> firstScreens = pictureCandidates(recorded);
    XTerminal x(kind, 25);
    ASSERT_TRUE(x.ready()) << "the terminal did not start:\n" << x.file("terminal.log");
    x.xdotool("mousemove --sync 1699 999");
    std::optional<Shot> before;
    ASSERT_TRUE(waitFor([&] { return (before = x.shot()).has_value(); }, 10s));
    x.go();

    // The picture, found where it stands; then each stage's screens, each shot equal to
    // one of the recorder's.
    Place at;
    std::optional<Shot> shot;
    ASSERT_TRUE(waitFor(
        [&] {
            shot = x.shot();
            if (!shot) return false;
            at = findPicture(*shot, firstScreens, kind.slack);
            return at.scale > 0;
        },
        15s, 200ms))
        << "the picture did not show";
    keep(shot, std::string(kind.name) + "-picture");
    auto showsOneOf = [&](const std::vector<Candidate>& list, const std::string& name,
                          std::chrono::milliseconds within) -> const Candidate* {
        const Candidate* found = nullptr;
        waitFor(
            [&] {
                shot = x.shot();
                if (!shot) return false;
                for (const Candidate& c : list)
                    if (shows(*shot, c.picture, at.x, at.y, kind.slack)) found = &c;
                return found != nullptr;
            },
            within, 20ms);
        keep(shot, std::string(kind.name) + "-" + name);
        return found;
    };
    const auto title = candidates(recorded, 0, 940, at.scale);
    EXPECT_TRUE(showsOneOf(title, "title", 10s)) << "no screen of the picture and the title";
    // The marquee, at two steps of the pulse: register 1 in two colours.
    const auto marquee = candidates(recorded, 1290, 4000, at.scale);
    std::set<int> pulse;
    for (int tries = 0; tries < 60 && pulse.size() < 2; ++tries)
        if (const Candidate* c = showsOneOf(marquee, "marquee-" + std::to_string(pulse.size()), 3s))
            pulse.insert(c->screen->palette[1]);
    EXPECT_GE(pulse.size(), 2u) << "the marquee at two steps of the pulse";

    // Esc, and the end.
    x.xdotool("mousemove 200 200 key Escape mousemove 1699 999");
    ASSERT_TRUE(waitFor([&] { return x.status().has_value(); }, 30s)) << "the run did not end";
    EXPECT_EQ(x.status(), 0);
    EXPECT_EQ(x.file("after"), x.file("before")) << "the terminal's settings";
    EXPECT_EQ(x.file("palette-after"), x.file("palette-before")) << "the terminal's palette";
    EXPECT_EQ(x.file("stderr"), "");
    // Nothing of the picture left: no pixel of its place in any of the artwork's colours
    // but the terminal's own background and text.
    const std::optional<Shot> after = x.shot();
    keep(after, std::string(kind.name) + "-after");
    ASSERT_TRUE(after);
    std::set<std::uint32_t> terminalOwn;
    for (const Rgb& p : before->pixels)
        terminalOwn.insert(std::uint32_t(p.red) << 16 | p.green << 8 | p.blue);
    int foreign = 0;
    for (int yy = at.y; yy < at.y + 400 * at.scale; ++yy)
        for (int xx = at.x; xx < at.x + 720 * at.scale; ++xx) {
            const Rgb p = after->at(xx, yy);
            // The credits' text is drawn in the terminal's foreground, antialiased.
            if (yy < at.y + 60 ||
                terminalOwn.count(std::uint32_t(p.red) << 16 | p.green << 8 | p.blue))
                continue;
            ++foreign;
        }
    EXPECT_EQ(foreign, 0) << "pixels of the picture left behind";
}

const ImageTerminalKind kinds[] = {
    {"kitty", "kitty",
     "kitty -o font_size=11 -o remember_window_size=no -o initial_window_width=80c "
     "-o initial_window_height={rows}c -o window_padding_width=0 -o cursor_blink_interval=0 "
     "sh {script}",
     0},
    {"xterm_vt340", "xterm",
     "xterm -ti vt340 -geometry 80x{rows}+0+0 -fa 'DejaVu Sans Mono' -fs 11 -e sh {script}", 2},
    {"mlterm", "mlterm", "mlterm -g 80x{rows}+0+0 -w 16 --sb=false -e sh {script}", 2},
    // Not here: Konsole (22.12), which under Xvfb draws the marquee's sixel images (some
    // 18 KB each) too slowly for two steps of the pulse to be seen whole.
};

INSTANTIATE_TEST_SUITE_P(UnderXvfb, PixelTerminal, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
