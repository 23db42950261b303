// Many viewers of the intro served over SSH at once, measured: `serve` on a free port of
// 127.0.0.1, N `ssh` clients started at a steady rate, each on a pseudo-terminal of its
// own that answers like xterm, and per session the processor time of the intro and of
// its sshd processes, their memory, the bytes a second on the wire and the time from
// the start of `ssh` to the first frame. Needs root (serve does).
//   ssh_sessions_profile [--sessions N] [--rate PER_SECOND] [--window SECONDS] [--each]
// --each prints a line per session besides the summary. Exits 1 when a goal is missed:
// under 0.2% of a core and under 8 MiB a session, the first frame within 300 ms.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PictureRows.h"
#include "ProcessTree.h"
#include "SshServe.h"

namespace {

using namespace std::chrono_literals;
using oxu::test::Clock;
using oxu::test::ProcessUsage;

constexpr double cpuGoal = 0.2;         // % of one core, a session in all
constexpr double memoryGoal = 8.0;      // MiB a session (proportional set size in all)
constexpr double firstFrameGoal = 300;  // ms from the start of ssh

struct Viewer {
    Clock::time_point started;
    std::atomic<double> firstFrameMs{-1};
    std::unique_ptr<oxu::test::SshViewer> ssh;
    // The session's processes on the server, found once it draws.
    pid_t monitor = 0, network = 0, wrapper = 0, intro = 0;
    ProcessUsage before[4], after[4];
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Summary {
    double median, p95, max;
};
Summary summarise(std::vector<double> v) {
    if (v.empty()) return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };
    return {at(0.5), at(0.95), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    int sessions = 200;
    double rate = 50, window = 60;
    bool each = false;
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
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--sessions N] [--rate PER_SECOND] [--window SECONDS] [--each]\n",
                argv[0]);
            return 2;
        }
    }
    if (sessions < 1 || rate <= 0 || window <= 0) return 2;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "ssh_sessions_profile: needs root, as serve does\n");
        return 2;
    }
    // Each viewer holds a pseudo-terminal's two sides and a pipe.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::signal(SIGPIPE, SIG_IGN);

    const auto picture = oxu::test::pictureRows(OXU_PICTURE_PATH);
    if (picture.empty()) {
        std::fprintf(stderr, "cannot read %s\n", OXU_PICTURE_PATH);
        return 2;
    }
    oxu::test::ServeProcess server({OXU_SERVE_SCRIPT,
                                    OXU_INTRO_PATH,
                                    OXU_PICTURE_PATH,
                                    {"--seats", std::to_string(sessions), "--limit", "86400"}});
    std::printf("%d sessions on 127.0.0.1 port %d, %.0f a second\n", sessions, server.port(), rate);

    std::vector<std::unique_ptr<Viewer>> viewers;
    const auto begin = Clock::now();
    for (int i = 0; i < sessions; ++i) {
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(i / rate)));
        auto v = std::make_unique<Viewer>();
        Viewer* self = v.get();
        v->started = Clock::now();
        v->ssh = std::make_unique<oxu::test::SshViewer>(
            server.port(), std::vector<std::string>{}, std::vector<std::string>{},
            std::vector<std::string>{}, [self, &picture](const oxu::test::XtermScreen& s) {
                if (self->firstFrameMs < 0 && oxu::test::showsPicture(s, picture))
                    self->firstFrameMs = 1000 * seconds(Clock::now() - self->started);
            });
        viewers.push_back(std::move(v));
    }
    // Every session draws, or has ended without.
    const auto drawLimit = Clock::now() + 60s;
    auto undrawn = [&] {
        int n = 0;
        for (auto& v : viewers)
            n += v->firstFrameMs < 0 && !v->ssh->process().waitEnd(0s);
        return n;
    };
    while (undrawn() > 0 && Clock::now() < drawLimit)
        std::this_thread::sleep_for(100ms);
    // The marquee, where a session spends nearly all its time, runs from 12.95 s on.
    std::this_thread::sleep_until(viewers.back()->started + 15s);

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
                v->monitor = p;
            } else if (exe == "/usr/sbin/sshd") {
                v->network = p;
            } else if (exe.ends_with("/timeout")) {
                v->wrapper = p;
            } else if (exe.ends_with("/intro/oxu-intro")) {
                v->intro = p;
            }
        }
    }
    auto measure = [&](bool first) {
        for (auto& v : viewers) {
            const pid_t pids[4] = {v->intro, v->monitor, v->network, v->wrapper};
            for (int k = 0; k < 4; ++k) {
                const auto u = pids[k] ? oxu::test::usageOf(pids[k]) : std::nullopt;
                (first ? v->before : v->after)[k] = u.value_or(ProcessUsage{});
            }
        }
    };
    measure(true);
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(window));
    measure(false);
    const double measured = seconds(Clock::now() - from);

    for (auto& v : viewers)
        v->ssh->process().type("\x1b");
    int clean = 0;
    for (auto& v : viewers) {
        const auto status = v->ssh->process().waitEnd(60s);
        clean += status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    std::vector<double> firstFrame, cpuIntro, cpuSshd, cpuAll, rssIntro, rssSshd, pssAll, wire;
    int drawn = 0, found = 0;
    if (each)
        std::printf("%7s %9s %9s %9s %9s %9s %9s %9s %9s\n", "session", "1st frame", "intro %",
                    "sshd %", "all %", "intro RSS", "sshd RSS", "all PSS", "wire B/s");
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        const Viewer& v = *viewers[i];
        if (v.firstFrameMs >= 0) {
            ++drawn;
            firstFrame.push_back(v.firstFrameMs);
        }
        if (!v.intro || !v.monitor || !v.network) continue;
        ++found;
        auto cpu = [&](int k) {
            return 100 * (v.after[k].cpuSeconds - v.before[k].cpuSeconds) / measured;
        };
        const double intro = cpu(0), sshd = cpu(1) + cpu(2), all = intro + sshd + cpu(3);
        const double pss = v.after[0].proportionalMiB + v.after[1].proportionalMiB +
                           v.after[2].proportionalMiB + v.after[3].proportionalMiB;
        const double bytes = (v.after[2].writtenBytes - v.before[2].writtenBytes) / measured;
        cpuIntro.push_back(intro);
        cpuSshd.push_back(sshd);
        cpuAll.push_back(all);
        rssIntro.push_back(v.after[0].residentMiB);
        rssSshd.push_back(v.after[1].residentMiB + v.after[2].residentMiB);
        pssAll.push_back(pss);
        wire.push_back(bytes);
        if (each)
            std::printf("%7zu %6.0f ms %9.3f %9.3f %9.3f %5.1f MiB %5.1f MiB %5.2f MiB %9.0f\n",
                        i + 1, v.firstFrameMs.load(), intro, sshd, all, v.after[0].residentMiB,
                        rssSshd.back(), pss, bytes);
    }
    for (std::size_t i = 0; i < viewers.size(); ++i)
        if (viewers[i]->firstFrameMs < 0)
            std::fprintf(stderr, "session %zu did not draw; it showed:\n%s\n", i + 1,
                         viewers[i]->ssh->process().transcript().substr(0, 400).c_str());
    std::printf("\n%d of %d sessions drew, %d measured over %.1f s, %d ended cleanly after Esc\n",
                drawn, sessions, found, measured, clean);
    std::printf("%-44s %9s %9s %9s\n", "per session", "median", "95%", "max");
    auto line = [](const char* what, const std::vector<double>& v, const char* format) {
        const Summary s = summarise(v);
        std::printf("%-44s ", what);
        std::printf(format, s.median);
        std::printf(" ");
        std::printf(format, s.p95);
        std::printf(" ");
        std::printf(format, s.max);
        std::printf("\n");
    };
    line("time to the first frame (ms)", firstFrame, "%9.0f");
    std::printf("%-44s %9zu of %zu\n", "first frames within 300 ms",
                std::size_t(std::count_if(firstFrame.begin(), firstFrame.end(),
                                          [](double ms) { return ms < firstFrameGoal; })),
                firstFrame.size());
    line("processor, the intro (% of a core)", cpuIntro, "%9.3f");
    line("processor, its two sshd processes", cpuSshd, "%9.3f");
    line("processor, in all (with timeout)", cpuAll, "%9.3f");
    line("resident memory, the intro (MiB)", rssIntro, "%9.2f");
    line("resident memory, its sshd processes (MiB)", rssSshd, "%9.2f");
    line("proportional memory, in all (MiB)", pssAll, "%9.2f");
    line("bytes a second on the wire (SSH, to the viewer)", wire, "%9.0f");

    const Summary cpu = summarise(cpuAll), memory = summarise(pssAll),
                  first = summarise(firstFrame);
    const bool met = drawn == sessions && found == sessions && cpu.max < cpuGoal &&
                     memory.max < memoryGoal && first.max < firstFrameGoal;
    std::printf(
        "goal (every session under %.1f%% of a core and %.0f MiB, first frame within "
        "%.0f ms): %s\n",
        cpuGoal, memoryGoal, firstFrameGoal, met ? "met" : "missed");
    return met ? 0 : 1;
}
