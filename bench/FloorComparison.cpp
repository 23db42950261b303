// The intro's marquee beside its floor, in one run: marquee_floor does no more than a
// marquee must (it sleeps to each frame's end and writes the frame's bytes), so the
// intro's processor time over the floor's is what the intro's own work costs. First one
// intro and one floor alone, then VIEWERS of each at once. Each process has a
// pseudo-terminal of its own that answers the intro's questions as xterm does, all read
// by one reader. The floor writes a marquee frame of the first intro's, at the rate that
// intro's frames come. Once every marquee runs, all are measured for a while: processor
// time from /proc/PID/schedstat (nanoseconds), wake-ups and writes a frame; where strace
// is installed, the first intro's system calls a frame too.
//   usage: floor_comparison INTRO FLOOR [VIEWERS (500)] [SECONDS (20)]
// Run it in the directory that holds the picture file. Exits 1 when a goal is missed:
// the intro within 1.2 times the floor's processor time, alone and at VIEWERS; one
// wake-up and one write a marquee frame, and (where strace counts them) two system calls.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessUsage.h"
#include "XtermAnswers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// From the start of the last intro: the marquee comes 12.95 s after the first frame.
constexpr auto marqueeRuns = 15s;
constexpr auto rateWindow = 3s;  // over which the first intro's frames are counted
constexpr double mostTimesTheFloor = 1.2;
constexpr auto endLimit = 30s;

struct Run {
    pid_t pid = -1;
    int master = -1;
    bool intro = false;
    bool answered = false;
    bool gone = false;
    std::string start;  // an intro's output until its last question
    std::string last;   // the last read's bytes
    oxu::bench::ProcessUsage atStart, atEnd;
    long writesAtStart = 0, writesAtEnd = 0;
};

long writeCalls(pid_t pid) {
    return oxu::bench::procField("/proc/" + std::to_string(pid) + "/io", "syscw:");
}

// A process on a new pseudo-terminal, which is its controlling terminal and its
// standard handles, as in a terminal window.
bool start(Run& r, const std::vector<std::string>& command, bool intro) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int slave = -1;
    if (openpty(&r.master, &slave, nullptr, nullptr, &ws) != 0) return false;
    ::fcntl(r.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(r.master, F_SETFL, ::fcntl(r.master, F_GETFL) | O_NONBLOCK);
    r.intro = intro;
    r.pid = ::fork();
    if (r.pid < 0) return false;
    if (r.pid == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(slave, fd);
        if (slave > 2) ::close(slave);
        if (intro) oxu::bench::runOnXterm(command[0].c_str());
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ::close(slave);
    return true;
}

// Reads what every process wrote; answers each intro's questions once they have come.
void readAll(std::vector<Run>& runs, int timeoutMs) {
    std::vector<pollfd> fds;
    for (const Run& r : runs)
        fds.push_back({r.gone ? -1 : r.master, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    static const std::string answers = oxu::bench::xtermAnswers(true);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Run& r = runs[i];
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(r.master, buf, sizeof buf);
            if (n <= 0) {
                if (n == 0 || errno == EIO) r.gone = true;
                break;
            }
            r.last.assign(buf, std::size_t(n));
            if (r.intro && !r.answered) {
                r.start.append(buf, std::size_t(n));
                if (r.start.find(oxu::bench::lastQuestion) != std::string::npos) {
                    [[maybe_unused]] const ssize_t w =
                        ::write(r.master, answers.data(), answers.size());
                    r.answered = true;
                    r.start.clear();
                }
            }
        }
    }
}

void readFor(std::vector<Run>& runs, Clock::duration d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until)
        readAll(runs, 20);
}

void endAll(std::vector<Run>& runs) {
    for (Run& r : runs) {
        if (r.intro) {
            [[maybe_unused]] const ssize_t w = ::write(r.master, "\x1b", 1);
        } else {
            ::kill(r.pid, SIGTERM);
        }
    }
    const auto endBy = Clock::now() + endLimit;
    for (Run& r : runs) {
        while (::waitpid(r.pid, nullptr, WNOHANG) == 0) {
            if (Clock::now() >= endBy) {
                ::kill(r.pid, SIGKILL);
                ::waitpid(r.pid, nullptr, 0);
                break;
            }
            readAll(runs, 20);
        }
        ::close(r.master);
    }
    runs.clear();
}

// The system calls `pid` makes while `runs` are read for `d`, by name, as strace counts
// them; nothing without strace.
std::vector<std::pair<std::string, long>> systemCalls(pid_t pid, std::vector<Run>& runs,
                                                      Clock::duration d) {
    const char* strace = "/usr/bin/strace";
    if (::access(strace, X_OK) != 0) return {};
    char output[] = "/tmp/oxu-floor-strace-XXXXXX";
    const int fd = ::mkstemp(output);
    if (fd < 0) return {};
    ::close(fd);
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        const std::string target = std::to_string(pid);
        ::execl(strace, strace, "-q", "-c", "-o", output, "-p", target.c_str(), nullptr);
        _exit(127);
    }
    readFor(runs, d);
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    std::vector<std::pair<std::string, long>> calls;
    std::ifstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // % time, seconds, usecs/call, calls, [errors,] syscall
        if ((w.size() != 5 && w.size() != 6) || w.back() == "total" || w[0].starts_with("%"))
            continue;
        if (w[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        calls.emplace_back(w.back(), std::atol(w[3].c_str()));
    }
    ::unlink(output);
    return calls;
}

struct Measured {
    double cpu = 0;  // of a core
    double wakeUpsAFrame = 0;
    double writesAFrame = 0;
};

// The average of the intros' or the floors' use over the window.
Measured average(const std::vector<Run>& runs, bool intros, double span, double framesASecond) {
    Measured m;
    int n = 0;
    for (const Run& r : runs) {
        if (r.intro != intros) continue;
        ++n;
        m.cpu += (r.atEnd.cpu - r.atStart.cpu) / span;
        const double frames = framesASecond * span;
        m.wakeUpsAFrame += double(r.atEnd.wakeUps - r.atStart.wakeUps) / frames;
        m.writesAFrame += double(r.writesAtEnd - r.writesAtStart) / frames;
    }
    if (n > 0) {
        m.cpu /= n;
        m.wakeUpsAFrame /= n;
        m.writesAFrame /= n;
    }
    return m;
}

struct Scenario {
    int viewers = 0;
    Measured intro{}, floor{};
    double ratio() const { return floor.cpu > 0 ? intro.cpu / floor.cpu : 0; }
};

// `viewers` intros and as many floors, all at once, measured for `seconds` in the marquee.
bool measure(Scenario& s, const std::string& intro, const std::string& floor,
             const std::string& frameFile, long periodMicros, double framesASecond,
             double seconds) {
    std::vector<Run> runs(std::size_t(2 * s.viewers));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool isIntro = i % 2 == 0;
        const std::vector<std::string> command =
            isIntro ? std::vector<std::string>{intro}
                    : std::vector<std::string>{floor, frameFile, std::to_string(periodMicros)};
        if (!start(runs[i], command, isIntro)) {
            std::fprintf(stderr, "floor_comparison: cannot start process %zu\n", i + 1);
            runs.resize(i);
            endAll(runs);
            return false;
        }
        readAll(runs, 0);
    }
    readFor(runs, marqueeRuns);
    const auto from = Clock::now();
    for (Run& r : runs) {
        r.atStart = oxu::bench::usageOf(r.pid);
        r.writesAtStart = writeCalls(r.pid);
    }
    readFor(runs,
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    for (Run& r : runs) {
        r.atEnd = oxu::bench::usageOf(r.pid);
        r.writesAtEnd = writeCalls(r.pid);
    }
    const double span = std::chrono::duration<double>(Clock::now() - from).count();
    s.intro = average(runs, true, span, framesASecond);
    s.floor = average(runs, false, span, framesASecond);
    endAll(runs);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INTRO FLOOR [VIEWERS] [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string intro = argv[1], floor = argv[2];
    const int viewers = argc > 3 ? std::max(1, std::atoi(argv[3])) : 500;
    const double seconds = argc > 4 ? std::atof(argv[4]) : 20.0;
    ::signal(SIGPIPE, SIG_IGN);

    // The frame and its rate, from one intro in the marquee.
    std::vector<Run> first(1);
    if (!start(first[0], {intro}, true)) return 2;
    readFor(first, marqueeRuns);
    const long writesBefore = writeCalls(first[0].pid);
    const auto from = Clock::now();
    readFor(first, rateWindow);
    const double framesASecond = double(writeCalls(first[0].pid) - writesBefore) /
                                 std::chrono::duration<double>(Clock::now() - from).count();
    const std::string frame = first[0].last;
    const auto traced = Clock::now();
    const auto calls = systemCalls(first[0].pid, first, rateWindow);
    const double tracedFrames =
        framesASecond * std::chrono::duration<double>(Clock::now() - traced).count();
    endAll(first);
    if (framesASecond <= 0 || frame.empty()) {
        std::fprintf(stderr, "floor_comparison: the intro drew no marquee\n");
        return 2;
    }
    char frameFile[] = "/tmp/oxu-floor-frame-XXXXXX";
    const int fd = ::mkstemp(frameFile);
    if (fd < 0 || ::write(fd, frame.data(), frame.size()) != ssize_t(frame.size())) return 2;
    ::close(fd);
    const long periodMicros = std::lround(1e6 / framesASecond);
    std::printf("a marquee frame: %zu bytes, every %.1f ms (%.2f frames a second)\n", frame.size(),
                periodMicros / 1000.0, framesASecond);
    long callsInAll = 0;
    std::string callNames;
    for (const auto& [name, count] : calls) {
        callsInAll += count;
        char each[64];
        std::snprintf(each, sizeof each, "%s%s %.2f", callNames.empty() ? "" : ", ", name.c_str(),
                      double(count) / tracedFrames);
        callNames += each;
    }
    if (!calls.empty())
        std::printf("system calls of an intro a marquee frame (strace): %.2f (%s)\n",
                    double(callsInAll) / tracedFrames, callNames.c_str());

    std::vector<Scenario> scenarios{{1}, {viewers}};
    for (Scenario& s : scenarios) {
        if (!measure(s, intro, floor, frameFile, periodMicros, framesASecond, seconds)) {
            ::unlink(frameFile);
            return 2;
        }
    }
    ::unlink(frameFile);

    std::printf("\nmeasured for %.0f s in the marquee; per process, on average:\n", seconds);
    std::printf("%-9s %-6s %12s %14s %16s %14s\n", "viewers", "", "% of a core", "ns a frame",
                "wake-ups a frame", "writes a frame");
    for (const Scenario& s : scenarios) {
        for (const auto& [name, m] : {std::pair{"intro", s.intro}, std::pair{"floor", s.floor}})
            std::printf("%-9d %-6s %12.4f %14.0f %16.2f %14.2f\n", s.viewers, name, m.cpu * 100,
                        m.cpu / framesASecond * 1e9, m.wakeUpsAFrame, m.writesAFrame);
        std::printf("%-9d %-6s %12.2fx\n", s.viewers, "ratio", s.ratio());
    }
    bool met = true;
    for (const Scenario& s : scenarios) {
        const bool near = s.ratio() <= mostTimesTheFloor;
        std::printf("goal: the intro within %.1fx of the floor's processor time, %s: %s (%.2fx)\n",
                    mostTimesTheFloor, s.viewers == 1 ? "alone" : "at many viewers",
                    near ? "met" : "MISSED", s.ratio());
        met = met && near;
    }
    const Scenario& alone = scenarios.front();
    const bool oneWake = alone.intro.wakeUpsAFrame <= 1.05;
    const bool oneWrite = alone.intro.writesAFrame <= 1.05;
    std::printf("goal: one wake-up a marquee frame: %s (%.2f)\n", oneWake ? "met" : "MISSED",
                alone.intro.wakeUpsAFrame);
    std::printf("goal: one write a marquee frame: %s (%.2f)\n", oneWrite ? "met" : "MISSED",
                alone.intro.writesAFrame);
    bool twoCalls = true;
    if (!calls.empty()) {
        const double each = double(callsInAll) / tracedFrames;
        twoCalls = each <= 2.05;
        std::printf("goal: one wait and one write, two system calls a marquee frame: %s (%.2f)\n",
                    twoCalls ? "met" : "MISSED", each);
    }
    return met && oneWake && oneWrite && twoCalls ? 0 : 1;
}
