// The pixel mode's goals measured in one run beside text mode: the intro on three
// pseudo-terminals at once, one answering like xterm (text), one like kitty (its pixel
// questions answered, its cell 9 x 16) and one like xterm as a VT340 (sixel, 80 x 27
// cells of 9 x 16, so that the picture keeps off the last row at its own size). All three
// answer that they have synchronized updates, which marks where each update begins and
// ends. Esc after a while. For each: the first frame (its bytes, and the time from the
// answers to its last byte), the marquee's updates (their bytes, and for kitty the
// the part of each that changes the pulsing register's colour; for sixel its images and
// the cells they cover), and the processor time of the marquee, against text's.
//   cd <build dir> && bench/pixel_run_profile ./oxu-intro [SECONDS_BEFORE_ESC]
// Exits 1 when a goal is missed: kitty at most 1 KB a marquee update and 100 bytes a
// change of the register, the marquee's processor time in either protocol within
// 1.5 times text's, and every first frame within 20 ms of the answers.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessUsage.h"
#include "XtermAnswers.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double frameGoal = 1024;     // bytes, a kitty marquee update
constexpr double registerGoal = 100;   // bytes, a kitty change of the pulsing register
constexpr double processorGoal = 1.5;  // the marquee's processor time against text's
constexpr double firstFrameGoal = 20;  // ms from the answers
constexpr std::string_view syncBegin = "\x1b[?2026h";
constexpr std::string_view syncEnd = "\x1b[?2026l";

struct Kind {
    const char* name;
    std::string pixelAnswers;  // before the device attributes
    std::string attributes;    // the device attributes' reply
    unsigned short rows;
};

struct Update {
    double at;  // seconds since the start, when its end came
    std::string bytes;
};

struct Run {
    const Kind* kind;
    pid_t pid = -1;
    int master = -1;
    std::string unread;  // bytes since the last update's end
    bool answered = false, escSent = false, ended = false;
    double answeredAt = 0, escAt = 0;
    std::vector<Update> updates;
    oxu::bench::ProcessUsage atMarquee, atEsc;
    bool marqueeStarted = false;
    int status = 0;
};

// The answers as xterm gives them, but that synchronized updates are known (2), with
// the kind's pixel answers and device attributes.
std::string answersOf(const Kind& k) {
    std::string r = oxu::bench::xtermAnswers(true);
    const std::string unknown = "\x1b[?2026;0$y";
    const auto at = r.find(unknown);
    r = r.substr(0, at) + "\x1b[?2026;2$y" + k.pixelAnswers + k.attributes;
    return r;
}

int count(const std::string& s, std::string_view what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

// The cells a sixel update's images cover, from their raster attributes.
double sixelCells(const std::string& s) {
    double cells = 0;
    for (auto at = s.find("q\"1;1;"); at != std::string::npos; at = s.find("q\"1;1;", at + 1)) {
        int width = 0, height = 0;
        if (std::sscanf(s.c_str() + at + 6, "%d;%d", &width, &height) == 2)
            cells += double(width) * double(height) / (9.0 * 16.0);
    }
    return cells;
}

struct Figures {
    double average = 0, largest = 0;
    std::size_t n = 0;
};
Figures figuresOf(const std::vector<double>& v) {
    Figures f;
    for (const double x : v) {
        f.average += x;
        f.largest = std::max(f.largest, x);
    }
    f.n = v.size();
    if (f.n) f.average /= double(f.n);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [SECONDS_BEFORE_ESC]\n", argv[0]);
        return 2;
    }
    const double escAfter = argc > 2 ? std::atof(argv[2]) : 45.0;
    const Kind kinds[] = {
        {"text", "", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 25},
        // kitty 0.26: both graphics questions answered, its text area and cell reported.
        {"kitty", "\x1b_Gi=28536;OK\x1b\\\x1b_Gi=28537,r=1;OK\x1b\\\x1b[4;400;720t\x1b[6;16;9t",
         "\x1b[?62;c", 25},
        // xterm 379 as a VT340: its colour registers and its sixel geometry, its text area.
        {"sixel", "\x1b[?1;0;1024S\x1b[?2;0;720;432S", "\x1b[?63;1;2;4;6;9;15;16;22;28c", 27},
    };
    const auto start = Clock::now();
    auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<Run> runs;
    for (const Kind& k : kinds) {
        Run r;
        r.kind = &k;
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = k.rows;
        ws.ws_xpixel = 80 * 9;
        ws.ws_ypixel = static_cast<unsigned short>(k.rows * 16);
        r.pid = forkpty(&r.master, nullptr, nullptr, &ws);
        if (r.pid < 0) return 2;
        if (r.pid == 0) oxu::bench::runOnXterm(argv[1]);
        runs.push_back(std::move(r));
    }
    while (std::any_of(runs.begin(), runs.end(), [](const Run& r) { return !r.ended; })) {
        std::vector<pollfd> fds;
        for (const Run& r : runs)
            fds.push_back({r.master, short(r.ended ? 0 : POLLIN), 0});
        ::poll(fds.data(), fds.size(), 5);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& r = runs[i];
            if (r.ended) continue;
            if (fds[i].revents & POLLIN) {
                char buf[65536];
                const ssize_t n = ::read(r.master, buf, sizeof buf);
                if (n > 0) r.unread.append(buf, std::size_t(n));
            }
            const double t = now();
            if (!r.answered && r.unread.find(oxu::bench::lastQuestion) != std::string::npos) {
                const std::string a = answersOf(*r.kind);
                if (::write(r.master, a.data(), a.size()) < 0) return 2;
                r.answered = true;
                r.answeredAt = now();
                r.unread.clear();
            }
            // Each whole update, its markers left out.
            for (;;) {
                const auto begin = r.unread.find(syncBegin);
                const auto end = r.unread.find(syncEnd, begin == std::string::npos ? 0 : begin);
                if (!r.answered || begin == std::string::npos || end == std::string::npos) break;
                r.updates.push_back(
                    {t, r.unread.substr(begin + syncBegin.size(), end - begin - syncBegin.size())});
                r.unread.erase(0, end + syncEnd.size());
            }
            if (!r.updates.empty()) {
                const double first = r.updates.front().at;
                if (!r.marqueeStarted && t >= first + 15.0) {
                    r.atMarquee = oxu::bench::usageOf(r.pid);
                    r.marqueeStarted = true;
                }
            }
            if (!r.escSent && t >= escAfter) {
                r.atEsc = oxu::bench::usageOf(r.pid);
                if (::write(r.master, "\x1b", 1) < 0) return 2;
                r.escSent = true;
                r.escAt = t;
            }
            if (::waitpid(r.pid, &r.status, WNOHANG) == r.pid) r.ended = true;
        }
    }

    std::vector<std::string> missed;
    char buf[200];
    double textProcessor = 0;
    std::printf("%-6s %11s %9s %9s %11s %11s %13s %11s %9s\n", "", "1st frame", "after the",
                "marquee", "bytes an", "largest", "register's", "processor", "against");
    std::printf("%-6s %11s %9s %9s %11s %11s %13s %11s %9s\n", "", "bytes", "answers", "updates",
                "update", "update", "part (bytes)", "an update", "text");
    for (Run& r : runs) {
        const std::string name = r.kind->name;
        if (r.updates.empty() || !r.marqueeStarted) {
            missed.push_back(name + ": no marquee measured");
            continue;
        }
        const Update& first = r.updates.front();
        const double firstMs = 1000 * (first.at - r.answeredAt);
        const double from = first.at + 15.0;
        std::vector<double> bytes, registerAlone, images, cells;
        for (const Update& u : r.updates) {
            if (u.at < from || u.at >= r.escAt) continue;
            bytes.push_back(double(u.bytes.size()));
            // The pulse's register changes with the row's moves: its part is the layer's
            // pixel, sent again (the cursor's move to it before).
            if (const auto layer = u.bytes.find("\x1b_Ga=T,f=24");
                name == "kitty" && layer != std::string::npos) {
                const auto move = u.bytes.rfind("\x1b[", layer);
                const auto from =
                    move != std::string::npos && u.bytes.find('H', move) < layer ? move : layer;
                registerAlone.push_back(double(u.bytes.find("\x1b\\", layer) + 2 - from));
            }
            if (name == "sixel") {
                images.push_back(count(u.bytes, "\x1bP"));
                cells.push_back(sixelCells(u.bytes));
            }
        }
        const Figures f = figuresOf(bytes), alone = figuresOf(registerAlone);
        const double span = r.escAt - from;
        const double processor =
            (r.atEsc.cpu - r.atMarquee.cpu) / double(std::max<std::size_t>(1, f.n));
        if (name == "text") textProcessor = processor;
        const double against = textProcessor > 0 ? processor / textProcessor : 0;
        char aloneText[32] = "-";
        if (alone.n)
            std::snprintf(aloneText, sizeof aloneText, "%.0f / %.0f", alone.average, alone.largest);
        std::printf("%-6s %11zu %6.1f ms %9zu %11.0f %11.0f %13s %8.1f us %8.2fx\n", name.c_str(),
                    first.bytes.size(), firstMs, f.n, f.average, f.largest, aloneText,
                    1e6 * processor, against);
        if (name == "sixel") {
            const Figures i = figuresOf(images), c = figuresOf(cells);
            std::printf(
                "       sixel: %.1f images an update (at most %.0f), covering %.1f cells "
                "(at most %.0f); the marquee %.3f%% of a core over %.0f s\n",
                i.average, i.largest, c.average, c.largest,
                100 * (r.atEsc.cpu - r.atMarquee.cpu) / span, span);
        } else {
            std::printf("       the marquee %.3f%% of a core over %.0f s\n",
                        100 * (r.atEsc.cpu - r.atMarquee.cpu) / span, span);
        }
        if (firstMs > firstFrameGoal) {
            std::snprintf(buf, sizeof buf, "%s: the first frame %.1f ms after the answers",
                          name.c_str(), firstMs);
            missed.push_back(buf);
        }
        if (name != "text" && against > processorGoal) {
            std::snprintf(buf, sizeof buf, "%s: %.2f times text's processor time an update",
                          name.c_str(), against);
            missed.push_back(buf);
        }
        if (name == "kitty" && f.largest > frameGoal) {
            std::snprintf(buf, sizeof buf, "kitty: an update of %.0f bytes", f.largest);
            missed.push_back(buf);
        }
        if (name == "kitty" && alone.largest > registerGoal) {
            std::snprintf(buf, sizeof buf, "kitty: the register's change in %.0f bytes",
                          alone.largest);
            missed.push_back(buf);
        }
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
            missed.push_back(name + ": not a clean end");
    }
    std::printf(
        "\ngoals: kitty at most %.0f bytes an update and %.0f for the register's change, "
        "processor time within %.1fx of text's, first frames within %.0f ms: %s\n",
        frameGoal, registerGoal, processorGoal, firstFrameGoal, missed.empty() ? "met" : "missed");
    for (const std::string& m : missed)
        std::printf("  missed: %s\n", m.c_str());
    return missed.empty() ? 0 : 1;
}
