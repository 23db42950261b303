// Many viewers of the intro served over SSH at once, measured: `serve` on a free port of
// 127.0.0.1, N `ssh` clients started at a steady rate, each from an address of its own
// (127.1.x.y, all of them the loopback) and on a pseudo-terminal of its own that answers
// like xterm. Once every session is in the marquee, each is measured for a while: the
// processor time of the intro, of its two sshd processes and of `timeout` (nanoseconds,
// from /proc/PID/schedstat) and the time they waited for a processor, their proportional
// memory (Pss of smaps_rollup), the bytes a second on the wire; then twenty viewers more
// one at a time, and Esc to all. Besides: the time from the start of `ssh` to the login
// and to the first frame, the logins under way at once, what sshd refused, and the
// totals of the server, of the viewers' side and of the machine. Needs root (serve does).
//   ssh_sessions_profile [--sessions N] [--rate PER_SECOND] [--window SECONDS] [--each]
//                        [--pixels]
// --each prints a line per session besides the summary. --pixels makes every other
// viewer's terminal answer the pixel questions as kitty does (TERM=xterm-kitty, a window
// of 720 x 400 pixels), so that its session draws the VGA's dots, and sets the two kinds
// of session side by side: their processor time and the bytes a second on the wire. Exits
// 1 when a goal is missed: every session draws and ends cleanly, 99% of first frames
// within 300 ms, each session in text under 0.1% of a core and every session under 4 MiB
// of proportional memory in all; with --pixels, the intro in kitty within 1.5 times the
// processor time of the intro in text (medians).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PictureRows.h"
#include "ProcessTree.h"
#include "ProcessUsage.h"
#include "SshServe.h"

namespace {

using namespace std::chrono_literals;
using oxu::bench::ProcessUsage;
using oxu::test::Clock;

constexpr double cpuGoal = 0.1;           // % of one core, a session in all
constexpr double memoryGoal = 4.0;        // MiB a session, proportional set size in all
constexpr double firstFrameGoal = 300;    // ms from the start of ssh
constexpr double firstFrameShare = 0.99;  // of the sessions
constexpr int lateViewers = 20;           // one at a time once all sessions are in
constexpr double pixelCpuGoal = 1.5;      // the intro in kitty against in text, medians

// The processes of one session on the server.
enum Part { intro, monitor, network, wrapper, parts };
const char* const partNames[parts] = {"the intro", "sshd, the root monitor",
                                      "sshd, the session's process", "timeout"};

struct Viewer {
    bool kitty = false;  // its terminal draws the kitty protocol's images
    Clock::time_point started;
    double forkMs = 0;                // how long starting ssh took the rig
    std::atomic<double> loginMs{-1};  // when ssh said it had logged in
    std::atomic<double> firstFrameMs{-1};
    std::unique_ptr<oxu::test::SshViewer> ssh;
    pid_t pids[parts] = {};
    ProcessUsage before[parts], after[parts];
    bool endedWhileMeasured = false;  // a process of its session gone before the window's end
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Summary {
    double median = 0, p95 = 0, max = 0;
};
Summary summarise(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    return {at(0.5), at(0.95), v.back()};
}

long readNumber(const char* file) {
    long n = 0;
    std::ifstream(file) >> n;
    return n;
}

// The whole machine: processor time busy on all cores (clock ticks) and memory in use.
struct MachineUsage {
    double busySeconds = 0;
    double usedGiB = 0;
};
MachineUsage machineUsage() {
    MachineUsage m;
    std::ifstream stat("/proc/stat");
    std::string cpu;
    double user, nice, system, idle, iowait, irq, softirq, steal;
    if (stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal)
        m.busySeconds =
            (user + nice + system + irq + softirq + steal) / double(::sysconf(_SC_CLK_TCK));
    const long total = oxu::bench::procField("/proc/meminfo", "MemTotal:");
    const long available = oxu::bench::procField("/proc/meminfo", "MemAvailable:");
    m.usedGiB = double(total - available) / (1024.0 * 1024.0);
    return m;
}

// The sum over processes that still run, and how many there were.
struct Total {
    double cpu = 0;
    double proportionalMiB = 0;
    int processes = 0;
};
Total totalOf(const std::vector<pid_t>& pids) {
    Total t;
    for (const pid_t p : pids) {
        const ProcessUsage u = oxu::bench::usageOf(p);
        t.cpu += u.cpu;
        t.proportionalMiB += double(u.proportionalKiB) / 1024;
        t.processes += u.cpu > 0;
    }
    return t;
}

// How often `what` occurs in `text`.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    int sessions = 200;
    double rate = 50, window = 60;
    bool each = false, pixels = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
        if (a == "--sessions") {
            sessions = int(value());
        } else if (a == "--rate") {
            rate = value();
        } else if (a == "--window") {
            window = value();
        } else if (a == "--each") {
            each = true;
        } else if (a == "--pixels") {
            pixels = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--sessions N] [--rate PER_SECOND] [--window SECONDS] "
                         "[--each] [--pixels]\n",
                         argv[0]);
            return 2;
        }
    }
    if (sessions < 1 || sessions > 60000 || rate <= 0 || window <= 0) return 2;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "ssh_sessions_profile: needs root, as serve does\n");
        return 2;
    }
    // What this machine must have for the run, viewers and server on one machine: two
    // pseudo-terminals a session (the viewer's and the one sshd gives the session),
    // four descriptors a viewer here, six processes or threads a session.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const long ptys = readNumber("/proc/sys/kernel/pty/max"),
               ptysUsed = readNumber("/proc/sys/kernel/pty/nr");
    const long pids = readNumber("/proc/sys/kernel/pid_max");
    bool fits = true;
    if (ptys - ptysUsed < 2L * sessions + 16) {
        std::fprintf(stderr,
                     "%d sessions need %d pseudo-terminals here (a viewer's and its session's); "
                     "the kernel has %ld (kernel.pty.max) of which %ld are in use\n",
                     sessions, 2 * sessions, ptys, ptysUsed);
        fits = false;
    }
    if (files.rlim_cur < rlim_t(4L * sessions + 256)) {
        std::fprintf(stderr, "%d viewers need %d descriptors here; the hard limit is %lu\n",
                     sessions, 4 * sessions + 256, static_cast<unsigned long>(files.rlim_cur));
        fits = false;
    }
    if (pids < 6L * sessions + 4096) {
        std::fprintf(stderr, "%d sessions need %d process numbers here; kernel.pid_max is %ld\n",
                     sessions, 6 * sessions, pids);
        fits = false;
    }
    if (!fits) return 2;
    ::signal(SIGPIPE, SIG_IGN);

    const auto picture = oxu::test::pictureRows(OXU_PICTURE_PATH);
    if (picture.empty()) {
        std::fprintf(stderr, "cannot read %s\n", OXU_PICTURE_PATH);
        return 2;
    }
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    const MachineUsage idleMachine = machineUsage();
    std::printf("The machine: %ld cores, %.1f GiB, %.1f GiB in use, a load of %.1f\n",
                ::sysconf(_SC_NPROCESSORS_ONLN),
                double(oxu::bench::procField("/proc/meminfo", "MemTotal:")) / (1024.0 * 1024.0),
                idleMachine.usedGiB, load);
    oxu::test::ServeProcess server(
        {OXU_SERVE_SCRIPT,
         OXU_INTRO_PATH,
         OXU_PICTURE_PATH,
         {"--seats", std::to_string(sessions + lateViewers), "--limit", "86400"}});
    std::printf("%d sessions on 127.0.0.1 port %d, %.0f a second\n", sessions, server.port(), rate);
    std::fflush(stdout);
    const std::string accepted = "Accepted none for intro from ";

    // Viewer `i`, from 127.1.x.y; with --pixels, every other one in kitty.
    const oxu::test::ImagesDrawn kitty{oxu::test::ImagesDrawn::Kitty, 80, 25, 9, 16};
    auto startViewer = [&](int i) {
        auto v = std::make_unique<Viewer>();
        Viewer* self = v.get();
        v->kitty = pixels && i % 2 == 0;
        const std::string from =
            "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        v->started = Clock::now();
        v->ssh = std::make_unique<oxu::test::SshViewer>(
            server.port(), std::vector<std::string>{"-b", from, "-o", "LogLevel=VERBOSE"},
            std::vector<std::string>{},
            v->kitty ? std::vector<std::string>{"TERM=xterm-kitty"} : std::vector<std::string>{},
            [self, &picture](const oxu::test::XtermScreen& s) {
                if (self->firstFrameMs >= 0) return;
                const double now = 1000 * seconds(Clock::now() - self->started);
                // ssh's line once the server has let it in, until the intro clears it.
                for (int row = 1; row <= 25 && self->loginMs < 0; ++row)
                    if (s.row(row).find(U"Authenticated to") != std::u32string::npos)
                        self->loginMs = now;
                // In kitty, the first frame is whole once the layer beneath the picture
                // has come, the last of its images.
                const bool drawn = self->kitty ? s.images()->kittyImages() >= 2
                                               : oxu::test::showsPicture(s, picture);
                if (drawn) self->firstFrameMs = now;
            },
            v->kitty ? kitty : oxu::test::ImagesDrawn{});
        v->forkMs = 1000 * seconds(Clock::now() - v->started);
        return v;
    };
    std::vector<std::unique_ptr<Viewer>> viewers;
    int loginsAtOnce = 0;  // the most connections that had not logged in yet, at once
    const auto begin = Clock::now();
    for (int i = 0; i < sessions; ++i) {
        const auto due = begin + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(i / rate));
        for (;;) {
            const int loggedIn = count(server.process().transcript(), accepted);
            loginsAtOnce = std::max(loginsAtOnce, i - loggedIn);
            if (Clock::now() >= due) break;
            std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), 20ms));
        }
        viewers.push_back(startViewer(i));
    }
    const double arriving = seconds(Clock::now() - begin);
    const MachineUsage arrived = machineUsage();
    // Every session draws, or has ended without.
    const auto drawLimit = Clock::now() + 60s;
    auto undrawn = [&] {
        int n = 0;
        for (auto& v : viewers)
            n += v->firstFrameMs < 0 && !v->ssh->process().waitEnd(0s);
        return n;
    };
    while (undrawn() > 0 && Clock::now() < drawLimit) {
        int ended = 0;
        for (auto& v : viewers)
            ended += v->ssh->process().waitEnd(0s).has_value();
        const int loggedIn = count(server.process().transcript(), accepted);
        loginsAtOnce = std::max(loginsAtOnce, sessions - loggedIn - ended);
        std::this_thread::sleep_for(100ms);
    }
    // The marquee, where a session spends nearly all its time, runs from 12.95 s after
    // the first frame on.
    auto lastFirstFrame = begin;
    for (auto& v : viewers)
        if (v->firstFrameMs >= 0)
            lastFirstFrame =
                std::max(lastFirstFrame, v->started + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double, std::milli>(
                                                              v->firstFrameMs.load())));
    std::this_thread::sleep_until(lastFirstFrame + 14s);

    std::vector<pid_t> clients;
    for (auto& v : viewers)
        clients.push_back(v->ssh->process().pid());
    const auto sessionsFound = server.sessionsOf(clients);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        Viewer* v = viewers[i].get();
        const auto& session = sessionsFound[i];
        for (const pid_t p : session) {
            const std::string exe = oxu::test::executableOf(p);
            if (p == session.front()) {
                v->pids[monitor] = p;
            } else if (exe == "/usr/sbin/sshd") {
                v->pids[network] = p;
            } else if (exe.ends_with("/timeout")) {
                v->pids[wrapper] = p;
            } else if (exe.ends_with("/intro/oxu-intro")) {
                v->pids[intro] = p;
            }
        }
    }
    // The server's processes in all (its listener too), and the rig's: the ssh clients
    // and this program with its readers.
    std::vector<pid_t> serverSide = server.processes();
    serverSide.push_back(server.listener());
    std::vector<pid_t> rigSide = clients;
    rigSide.push_back(::getpid());

    auto measure = [&](bool first) {
        for (auto& v : viewers)
            for (int k = 0; k < parts; ++k)
                if (v->pids[k]) {
                    (first ? v->before : v->after)[k] = oxu::bench::usageOf(v->pids[k]);
                    // A pid read again after its process ended reads as nothing used.
                    if (!first && ::kill(v->pids[k], 0) != 0) v->endedWhileMeasured = true;
                }
    };
    const MachineUsage machineBefore = machineUsage();
    const Total serverBefore = totalOf(serverSide), rigBefore = totalOf(rigSide);
    measure(true);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    measure(false);
    const double measured = seconds(Clock::now() - from);
    const Total serverAfter = totalOf(serverSide), rigAfter = totalOf(rigSide);
    const MachineUsage machineAfter = machineUsage();

    // A few more viewers, one at a time, with all the sessions in: whether it is the
    // sessions already running or the others arriving at once that slow a start.
    std::vector<std::unique_ptr<Viewer>> late;
    for (int i = 0; i < lateViewers; ++i) {
        late.push_back(startViewer(sessions + i));
        for (const auto end = Clock::now() + 10s; late.back()->firstFrameMs < 0 &&
                                                  !late.back()->ssh->process().waitEnd(0s) &&
                                                  Clock::now() < end;)
            std::this_thread::sleep_for(10ms);
    }

    for (auto& v : late)
        v->ssh->process().type("\x1b");
    for (auto& v : viewers)
        v->ssh->process().type("\x1b");
    int clean = 0;
    for (auto& v : viewers) {
        const auto status = v->ssh->process().waitEnd(60s);
        clean += status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    std::vector<double> firstFrame, forks, cpu[parts], pss[parts], cpuAll, pssAll, rssIntro,
        rssSshd, wire, wakeUps[parts], waited[parts];
    // By kind, text and kitty: the intro's processor time, all of the session's, the wire.
    std::vector<double> kindIntro[2], kindAll[2], kindWire[2], kindFirstFrame[2];
    int drawn = 0, found = 0, endedEarly = 0;
    if (each)
        std::printf("%7s %9s %9s %9s %9s %9s %9s\n", "session", "1st frame", "intro %", "sshd %",
                    "all %", "all PSS", "wire B/s");
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        const Viewer& v = *viewers[i];
        forks.push_back(v.forkMs);
        if (v.firstFrameMs >= 0) {
            ++drawn;
            firstFrame.push_back(v.firstFrameMs);
            kindFirstFrame[v.kitty].push_back(v.firstFrameMs);
        }
        if (!v.pids[intro] || !v.pids[monitor] || !v.pids[network] || !v.pids[wrapper]) continue;
        if (v.endedWhileMeasured) {
            ++endedEarly;
            continue;
        }
        ++found;
        double all = 0, allPss = 0;
        for (int k = 0; k < parts; ++k) {
            cpu[k].push_back(100 * (v.after[k].cpu - v.before[k].cpu) / measured);
            pss[k].push_back(double(v.after[k].proportionalKiB) / 1024);
            const long wokeUp = v.after[k].wakeUps - v.before[k].wakeUps;
            wakeUps[k].push_back(double(wokeUp) / measured);
            waited[k].push_back(1e6 * (v.after[k].waitedForCpu - v.before[k].waitedForCpu) /
                                double(std::max(1L, wokeUp)));
            all += cpu[k].back();
            allPss += pss[k].back();
        }
        cpuAll.push_back(all);
        pssAll.push_back(allPss);
        rssIntro.push_back(double(v.after[intro].residentKiB) / 1024);
        rssSshd.push_back(double(v.after[monitor].residentKiB + v.after[network].residentKiB) /
                          1024);
        wire.push_back(double(v.after[network].writtenBytes - v.before[network].writtenBytes) /
                       measured);
        kindIntro[v.kitty].push_back(cpu[intro].back());
        kindAll[v.kitty].push_back(all);
        kindWire[v.kitty].push_back(wire.back());
        if (each)
            std::printf("%7zu %6.0f ms %9.4f %9.4f %9.4f %5.2f MiB %9.0f\n", i + 1,
                        v.firstFrameMs.load(), cpu[intro].back(),
                        cpu[monitor].back() + cpu[network].back(), all, allPss, wire.back());
    }
    int undrawnShown = 0;
    for (std::size_t i = 0; i < viewers.size() && undrawnShown < 5; ++i)
        if (viewers[i]->firstFrameMs < 0) {
            ++undrawnShown;
            std::fprintf(stderr, "session %zu did not draw; it showed:\n%s\n", i + 1,
                         viewers[i]->ssh->process().transcript().substr(0, 400).c_str());
        }
    const std::string said = server.process().transcript();
    const int pastStartups = count(said, "past MaxStartups"),
              pastPerSource = count(said, "past PerSourceMaxStartups");

    std::printf("\n%d of %d sessions drew, %d measured over %.1f s, %d ended cleanly after Esc\n",
                drawn, sessions, found, measured, clean);
    std::printf(
        "arrivals: %d in %.1f s; at most %d logins under way at once; sshd refused %d "
        "past MaxStartups and %d past PerSourceMaxStartups\n",
        sessions, arriving, loginsAtOnce, pastStartups, pastPerSource);
    std::printf("%-68s %9s %9s %9s\n", "per session", "median", "95%", "max");
    auto line = [](const std::string& what, const std::vector<double>& v, const char* format) {
        const Summary s = summarise(v);
        std::printf("%-68s", what.c_str());
        for (const double x : {s.median, s.p95, s.max}) {
            std::printf(" ");
            std::printf(format, x);
        }
        std::printf("\n");
    };
    std::vector<double> lateFirstFrames;
    for (const auto& v : late)
        if (v->firstFrameMs >= 0) lateFirstFrames.push_back(v->firstFrameMs);
    const auto withinGoal = std::count_if(firstFrame.begin(), firstFrame.end(),
                                          [](double ms) { return ms < firstFrameGoal; });
    line("time to the first frame (ms)", firstFrame, "%9.0f");
    std::vector<double> login, afterLogin;
    for (const auto& v : viewers)
        if (v->loginMs >= 0 && v->firstFrameMs >= 0) {
            login.push_back(v->loginMs);
            afterLogin.push_back(v->firstFrameMs - v->loginMs);
        }
    line("  of which to the login (ms)", login, "%9.0f");
    line("  and from the login (ms)", afterLogin, "%9.0f");
    // The same for the first and the last quarter of the arrivals: whether the start slows
    // as the sessions already in take the machine.
    for (const bool last : {false, true}) {
        std::vector<double> quarter;
        const std::size_t n = viewers.size() / 4;
        for (std::size_t i = last ? viewers.size() - n : 0; i < (last ? viewers.size() : n); ++i)
            if (viewers[i]->firstFrameMs >= 0) quarter.push_back(viewers[i]->firstFrameMs);
        line(last ? "  the last quarter of arrivals" : "  the first quarter of arrivals", quarter,
             "%9.0f");
    }
    std::printf("%-68s %9ld of %zu\n", "first frames within 300 ms", long(withinGoal),
                firstFrame.size());
    line("  " + std::to_string(late.size()) + " more, one at a time, all sessions in (ms)",
         lateFirstFrames, "%9.0f");
    for (int k = 0; k < parts; ++k)
        line(std::string("processor, ") + partNames[k] + " (% of a core)", cpu[k], "%9.4f");
    line("processor, in all (% of a core)", cpuAll, "%9.4f");
    for (const int k : {intro, network})
        line(std::string("wake-ups a second, ") + partNames[k], wakeUps[k], "%9.1f");
    for (const int k : {intro, network})
        line(std::string("waiting for a processor, ") + partNames[k] + " (us a wake-up)", waited[k],
             "%9.0f");
    for (int k = 0; k < parts; ++k)
        line(std::string("proportional memory, ") + partNames[k] + " (MiB)", pss[k], "%9.2f");
    line("proportional memory, in all (MiB)", pssAll, "%9.2f");
    line("resident memory, the intro (MiB)", rssIntro, "%9.2f");
    line("resident memory, its two sshd processes (MiB)", rssSshd, "%9.2f");
    line("bytes a second on the wire (SSH, to the viewer)", wire, "%9.0f");
    line("the rig: starting an ssh (ms)", forks, "%9.1f");
    if (pixels) {
        std::printf("\nby kind of terminal (%zu in text, %zu in kitty)\n", kindAll[0].size(),
                    kindAll[1].size());
        for (const int k : {0, 1}) {
            const std::string kind = k ? "kitty" : "text";
            line("time to the first frame, " + kind + " (ms)", kindFirstFrame[k], "%9.0f");
            line("processor, the intro, " + kind + " (% of a core)", kindIntro[k], "%9.4f");
            line("processor, in all, " + kind + " (% of a core)", kindAll[k], "%9.4f");
            line("bytes a second on the wire, " + kind, kindWire[k], "%9.0f");
        }
    }

    const double busyCores = (machineAfter.busySeconds - machineBefore.busySeconds) / measured;
    const double arrivingCores = (arrived.busySeconds - idleMachine.busySeconds) / arriving;
    std::printf("\nin all, during the marquee:\n");
    std::printf("  the server (%d processes): %.2f cores, %.2f GiB proportional memory\n",
                serverAfter.processes, (serverAfter.cpu - serverBefore.cpu) / measured,
                serverAfter.proportionalMiB / 1024);
    std::printf("  the viewers' side (ssh clients and this program): %.2f cores, %.2f GiB\n",
                (rigAfter.cpu - rigBefore.cpu) / measured, rigAfter.proportionalMiB / 1024);
    std::printf(
        "  the machine: %.2f of %ld cores busy (%.2f while the viewers arrived), %.1f GiB "
        "in use (%.1f before)\n",
        busyCores, ::sysconf(_SC_NPROCESSORS_ONLN), arrivingCores, machineAfter.usedGiB,
        idleMachine.usedGiB);

    // The processor goal is text's; kitty's is against text.
    const Summary cpuAllS = summarise(pixels ? kindAll[0] : cpuAll), memory = summarise(pssAll);
    std::vector<std::string> missed;
    if (drawn < sessions) missed.push_back(std::to_string(sessions - drawn) + " did not draw");
    if (endedEarly > 0)
        missed.push_back(std::to_string(endedEarly) +
                         " ended while they were measured (not counted in the figures)");
    if (clean < sessions)
        missed.push_back(std::to_string(sessions - clean) + " did not end cleanly");
    if (found + endedEarly < sessions)
        missed.push_back(std::to_string(sessions - found - endedEarly) +
                         " not found on the server");
    if (double(withinGoal) < firstFrameShare * sessions)
        missed.push_back("first frames within 300 ms: " + std::to_string(withinGoal) + " of " +
                         std::to_string(sessions));
    char buf[160];
    if (cpuAllS.max >= cpuGoal) {
        const std::vector<double>& text = pixels ? kindAll[0] : cpuAll;
        const auto over =
            std::count_if(text.begin(), text.end(), [](double c) { return c >= cpuGoal; });
        std::snprintf(buf, sizeof buf,
                      "processor: %ld sessions at %.1f%% of a core or more (max %.4f%%)",
                      long(over), cpuGoal, cpuAllS.max);
        missed.push_back(buf);
    }
    if (memory.max >= memoryGoal) {
        std::snprintf(buf, sizeof buf, "memory: up to %.2f MiB a session", memory.max);
        missed.push_back(buf);
    }
    if (pixels) {
        const double text = summarise(kindIntro[0]).median,
                     kittyCpu = summarise(kindIntro[1]).median;
        std::printf("\nthe intro in kitty against in text: %.2f times the processor time\n",
                    kittyCpu / std::max(text, 1e-9));
        if (kittyCpu > pixelCpuGoal * text) {
            std::snprintf(buf, sizeof buf,
                          "kitty: the intro at %.2f times the processor time of text",
                          kittyCpu / std::max(text, 1e-9));
            missed.push_back(buf);
        }
    }
    std::printf(
        "\ngoals: every session draws and ends cleanly, %.0f%% of first frames within %.0f ms, "
        "each session under %.1f%% of a core and %.0f MiB in all: %s\n",
        100 * firstFrameShare, firstFrameGoal, cpuGoal, memoryGoal,
        missed.empty() ? "met" : "missed");
    for (const std::string& m : missed)
        std::printf("  missed: %s\n", m.c_str());
    return missed.empty() ? 0 : 1;
}
