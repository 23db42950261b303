// Runs the intro on a pseudo-terminal that answers its queries as a terminal with a
// settable palette does, presses Esc after a while, and reports what the run cost:
// processor time and wake-ups (voluntary context switches), in all and while the marquee
// runs, the time to the first frame, the bytes of the marquee frames and the largest
// resident memory; on an 80 x 25 terminal, or one of the size given.
//   usage: terminal_run_profile PROGRAM [SECONDS_BEFORE_ESC] [palette|direct|256] [COLUMNSxROWS]
// Run it in the directory that holds the picture file.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProcessUsage.h"
#include "PtyRead.h"
#include "XtermAnswers.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    double at;  // seconds since the start
    std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [SECONDS_BEFORE_ESC] [MODE] [COLUMNSxROWS]\n",
                     argv[0]);
        return 2;
    }
    const double escAfter = argc > 2 ? std::atof(argv[2]) : 25.0;
    const std::string mode = argc > 3 ? argv[3] : "palette";
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    if (argc > 4) {
        unsigned columns = 0, rows = 0;
        if (std::sscanf(argv[4], "%ux%u", &columns, &rows) != 2 || columns < 1 || rows < 1 ||
            columns > 65535 || rows > 65535) {
            std::fprintf(stderr, "terminal_run_profile: a size is COLUMNSxROWS, not %s\n", argv[4]);
            return 2;
        }
        ws.ws_col = static_cast<unsigned short>(columns);
        ws.ws_row = static_cast<unsigned short>(rows);
    }
    int master = -1;
    const auto start = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &ws);
    if (child < 0) return 2;
    if (child == 0) {
        oxu::bench::runOnXterm(argv[1], mode == "direct");
    }
    auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<Chunk> chunks;
    std::string all;
    bool answered = false, escSent = false;
    double firstFrame = -1, escAt = 0;
    // The marquee's measured stretch: from 2 s after the spinners have come to rest
    // (12.95 s after the first frame) until Esc.
    bool marqueeStarted = false;
    oxu::bench::ProcessUsage atMarquee, atEsc;
    int status = 0;
    rusage usage{};
    for (;;) {
        if (std::string bytes = oxu::bench::readWithin(master, 5); !bytes.empty()) {
            all += bytes;
            chunks.push_back({now(), std::move(bytes)});
            if (firstFrame < 0 && answered &&
                chunks.back().bytes.find("\x1b[2J") != std::string::npos)
                firstFrame = chunks.back().at;
        }
        if (!answered && all.find(oxu::bench::lastQuestion) != std::string::npos) {
            const std::string r = oxu::bench::xtermAnswers(mode == "palette");
            if (::write(master, r.data(), r.size()) < 0) return 2;
            answered = true;
        }
        if (!marqueeStarted && firstFrame >= 0 && now() >= firstFrame + 15.0) {
            atMarquee = oxu::bench::usageOf(child);
            marqueeStarted = true;
        }
        if (!escSent && now() >= escAfter) {
            atEsc = oxu::bench::usageOf(child);
            if (::write(master, "\x1b", 1) < 0) return 2;
            escSent = true;
            escAt = now();
        }
        if (wait4(child, &status, WNOHANG, &usage) == child) break;
    }
    const double wall = now();
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const double from = firstFrame + 15.0;
    std::size_t frameBytes = 0, frames = 0, largest = 0;
    for (const Chunk& c : chunks) {
        if (c.at < from || c.at >= escAt) continue;
        frameBytes += c.bytes.size();
        ++frames;
        largest = std::max(largest, c.bytes.size());
    }
    std::printf("exit status        %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("colour mode        %s (terminal answers %s)\n", mode.c_str(),
                mode == "palette" ? "palette queries" : "no palette queries");
    std::printf("terminal           %u x %u\n", unsigned(ws.ws_col), unsigned(ws.ws_row));
    std::printf("wall time          %.2f s\n", wall);
    std::printf("processor time     %.3f s (%.3f%% of one core)\n", cpu, 100.0 * cpu / wall);
    std::printf("wake-ups           %ld (voluntary context switches), %.1f a second\n",
                long(usage.ru_nvcsw), double(usage.ru_nvcsw) / wall);
    std::printf("time to 1st frame  %.2f ms\n", firstFrame * 1000.0);
    std::printf("largest resident   %ld KiB\n", long(usage.ru_maxrss));
    std::printf("bytes sent         %zu\n", all.size());
    // The picture: the first update, written at once, 0.1 s before the title's first frame.
    std::size_t pictureBytes = 0;
    for (const Chunk& c : chunks)
        if (c.at >= firstFrame && c.at < firstFrame + 0.05) pictureBytes += c.bytes.size();
    std::printf("first frame        %zu bytes\n", pictureBytes);
    if (frames > 0) {
        std::printf("marquee frames     %zu updates, %.1f bytes average, %zu largest\n", frames,
                    double(frameBytes) / double(frames), largest);
        const double span = escAt - from;
        const long wakeUps = atEsc.wakeUps - atMarquee.wakeUps;
        std::printf("marquee            %.3f%% of one core, %ld wake-ups in %.1f s: %.2f a frame\n",
                    100.0 * (atEsc.cpu - atMarquee.cpu) / span, wakeUps, span,
                    double(wakeUps) / double(frames));
    }
    return 0;
}
