// The intro's timeline as a user measures it, beside the nominal one: when the marquee
// starts, how long a pass lasts, how long the closing sweep takes; and the bytes of a
// marquee frame, through the first 25 s and through a whole pass.
//   - on the simulated PC's exact clock (a reading every hundredth, each the
//     single-precision value of the time of day), for runs started at midnight, at
//     10:00 and at 20:00, where the readings step by finer or coarser parts of a second;
//   - in a real run of PROGRAM on a pseudo-terminal that answers as xterm does in palette
//     mode, read back through libvterm, Esc typed after ESC_AFTER seconds.
// The real run takes ESC_AFTER seconds and the sweep; where it is shows on standard error
// meanwhile (a line rewritten each second at a terminal, else a line every 10 s).
//   usage: intro_timeline PROGRAM [ESC_AFTER]   (in the directory that holds the picture)
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <vterm.h>

#include "PtyRead.h"
#include "XtermAnswers.h"
#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "intro/PictureFileName.h"
#include "simulation/SimulatedPc.h"

namespace {

constexpr double nominalMarquee = 12.95, nominalPass = 58.95, nominalSweep = 5.45;
constexpr int framesPerPass = 393;
constexpr int animationRow = 21;

struct Timeline {
    double marquee = 0;  // the marquee's first frame
    double pass = 0;     // from the first frame of one pass to the first of the next
    double sweep = 0;    // from the marquee's end to the credits
};

void print(const char* what, const Timeline& t) {
    std::printf("%-34s marquee from %6.2f s, a pass %6.2f s, sweep %5.2f s\n", what, t.marquee,
                t.pass, t.sweep);
}

// On the simulated PC: the marquee's frames are the settings of palette register 1;
// the sweep begins with the first change of row 21 after the last of them and ends
// when the credits are written on row 1.
Timeline simulatedRun(const std::vector<std::uint8_t>& picture, std::int64_t startHundredths) {
    oxu::simulation::SimulatedPcConfig config;
    config.clockGrain = oxu::simulation::ClockGrain::Hundredths;
    config.startHundredths = startHundredths;
    config.timeLimit = 120;
    oxu::simulation::SimulatedPc machine(config);
    machine.addFile(
        machine.pc().joinPath(machine.pc().currentDirectory(machine.pc().currentDrive()),
                              std::string(oxu::intro::pictureFileName)),
        picture);
    machine.typeKey(100.0, {0x1B, 0x01});  // Esc, during the second pass
    oxu::frame::runProgram(machine.pc(), &oxu::intro::IntroSequence);
    std::vector<double> frames;
    for (const auto& e : machine.record().eventsOf(oxu::platform::DisplayChangeKind::Palette))
        if (e.reg == 1) frames.push_back(e.time);
    Timeline t;
    if (frames.size() <= std::size_t(framesPerPass)) return t;
    t.marquee = frames.front();
    t.pass = frames[framesPerPass] - frames.front();
    double sweepStart = 0, credits = 0;
    for (const auto& s : machine.record().rowHistory(animationRow))
        if (s.start > frames.back() && sweepStart == 0) sweepStart = s.start;
    for (const auto& s : machine.record().rowHistory(1))
        if (credits == 0 && s.text(1, 10) == "artwork by") credits = s.start;
    t.sweep = credits - sweepStart;
    return t;
}

struct Update {
    double at;
    std::size_t bytes;
};

// Where the real run is, on standard error: at a terminal one line rewritten in place,
// else a line every 10 s, so a log shows it too.
class Progress {
  public:
    explicit Progress(double expected) : expected_(expected), terminal_(::isatty(2) == 1) {}
    void show(double at, const std::string& stage) {
        const double every = terminal_ ? 1.0 : 10.0;
        if (at < next_) return;
        next_ = at + every;
        std::fprintf(stderr, "%sreal run: %3.0f s of about %.0f s: %s%s",
                     terminal_ ? "\r\x1b[K" : "", at, expected_, stage.c_str(),
                     terminal_ ? "" : "\n");
        std::fflush(stderr);
    }
    // Clears the line at a terminal, before the results.
    void end() {
        if (terminal_) std::fprintf(stderr, "\r\x1b[K");
    }

  private:
    double expected_;
    bool terminal_;
    double next_ = 0;
};

// In a real run: the marquee's frames are the updates that set palette entry 1 (the
// pulse; the first frame's window is blank); a pass ends when the roster's first
// letter has entered alone at column 76 again; the sweep begins when the frame end at column 3
// first changes after Esc, and ends when row 1 shows the credits.
void realRun(const char* program, double escAfter) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int master = -1;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::time_t startedAt = std::time(nullptr);
    const pid_t child = forkpty(&master, nullptr, nullptr, &ws);
    if (child < 0) return;
    if (child == 0) {
        oxu::bench::runOnXterm(program);
    }
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    auto cell = [&](int row, int column) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, {row, column}, &c);
        return c;
    };
    auto rowText = [&](int row, int first, int last) {
        std::string s;
        for (int column = first; column <= last; ++column) {
            const std::uint32_t ch = cell(row, column).chars[0];
            s += ch >= 0x20 && ch < 0x7F ? char(ch) : ' ';
        }
        return s;
    };
    std::string all;
    std::vector<Update> marqueeFrames;
    std::vector<double> letterEntries;  // the roster's first letter at column 76
    bool answered = false, escSent = false, letterShown = false;
    std::optional<double> firstFrame, sweepStart, credits;
    std::optional<VTermScreenCell> frameEnd;  // column 3 of row 21 as Esc was typed
    int status = 0;
    Progress progress(escAfter + nominalSweep + 0.5);
    auto stage = [&]() -> std::string {
        if (credits) return "the credits";
        if (escSent) return "Esc typed, the closing sweep";
        if (!marqueeFrames.empty())
            return "the marquee, pass " +
                   std::to_string(std::max<std::size_t>(letterEntries.size(), 1)) + ", Esc at " +
                   std::to_string(int(escAfter)) + " s";
        if (firstFrame) return "the title and the spinners";
        return "the start";
    };
    for (;;) {
        progress.show(now(), stage());
        if (const std::string bytes = oxu::bench::readWithin(master, 5); !bytes.empty()) {
            const double at = now();
            all += bytes;
            vterm_input_write(vt, bytes.data(), bytes.size());
            if (answered && !firstFrame && bytes.find("\x1b[2J") != std::string::npos)
                firstFrame = at;
            if (firstFrame && at > *firstFrame + 5 && !escSent &&
                bytes.find("\x1b]4;1;") != std::string::npos)
                marqueeFrames.push_back({at, bytes.size()});
            const bool letter =
                !marqueeFrames.empty() && rowText(20, 3, 75) == std::string(72, ' ') + "o";
            if (letter && !letterShown) letterEntries.push_back(at);
            letterShown = letter;
            if (escSent && !sweepStart && frameEnd) {
                const VTermScreenCell c = cell(20, 2);
                if (c.chars[0] != frameEnd->chars[0] || !vterm_color_is_equal(&c.fg, &frameEnd->fg))
                    sweepStart = at;
            }
            if (!credits && rowText(0, 0, 25) == "artwork by fen mirow [oxu]") credits = at;
        }
        if (!answered && all.find(oxu::bench::lastQuestion) != std::string::npos) {
            const std::string r = oxu::bench::xtermAnswers(true);
            if (::write(master, r.data(), r.size()) < 0) return;
            answered = true;
        }
        if (!escSent && now() >= escAfter) {
            frameEnd = cell(20, 2);
            if (::write(master, "\x1b", 1) < 0) return;
            escSent = true;
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    progress.end();
    vterm_free(vt);
    char when[32];
    std::strftime(when, sizeof when, "%H:%M:%S", std::localtime(&startedAt));
    if (!firstFrame || marqueeFrames.empty()) {
        std::printf("real run (started %s): no marquee seen\n", when);
        return;
    }
    Timeline t;
    t.marquee = marqueeFrames.front().at - *firstFrame;
    t.pass = letterEntries.size() >= 2 ? letterEntries[1] - letterEntries[0] : 0;
    t.sweep = sweepStart && credits ? *credits - *sweepStart : 0;
    const std::string what = std::string("real run, started ") + when;
    print(what.c_str(), t);
    std::size_t early = 0, whole = 0, inPass = 0, passBytes = 0;
    for (const Update& u : marqueeFrames) {
        if (u.at - *firstFrame < 25) early = std::max(early, u.bytes);
        if (u.at < marqueeFrames.front().at + t.pass) {
            whole = std::max(whole, u.bytes);
            passBytes += u.bytes;
            ++inPass;
        }
    }
    std::printf(
        "a marquee frame, palette mode      %zu B at most until 25 s; in the whole first "
        "pass (%zu frames) %.1f B on average, %zu B at most\n",
        early, inPass, inPass ? double(passBytes) / double(inPass) : 0.0, whole);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ESC_AFTER]\n", argv[0]);
        return 2;
    }
    std::ifstream in(std::string(oxu::intro::pictureFileName), std::ios::binary);
    const std::vector<std::uint8_t> picture{std::istreambuf_iterator<char>(in), {}};
    if (picture.empty()) {
        std::fprintf(stderr, "no %s here\n", std::string(oxu::intro::pictureFileName).c_str());
        return 2;
    }
    print("nominal", {nominalMarquee, nominalPass, nominalSweep});
    print("simulated PC, exact clock, 00:00", simulatedRun(picture, 0));
    print("simulated PC, exact clock, 10:00", simulatedRun(picture, 3'600'000));
    print("simulated PC, exact clock, 20:00", simulatedRun(picture, 7'200'000));
    std::fflush(stdout);  // before the real run's progress on standard error
    realRun(argv[1], argc > 2 ? std::atof(argv[2]) : 80.0);
    return 0;
}
