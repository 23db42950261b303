// Many viewers of the intro on one machine: N runs, each on a pseudo-terminal of its own
// that answers the start's questions as xterm does and types nothing, all read by one
// reader. Once every marquee runs, each run is measured for a while: processor time,
// wake-ups (voluntary context switches), bytes written, resident memory (and its
// proportional share, as the runs share their libraries); then Esc ends every run.
//   usage: many_viewers PROGRAM [VIEWERS (200)] [SECONDS (10)]
// Run it in the directory that holds the picture file. Exits 1 when the viewers take more
// than 0.05% of a core each on average during the marquee, or one of them 4 MiB of
// resident memory.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ProcessUsage.h"
#include "XtermAnswers.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// From the start of the last run: the marquee comes 12.95 s after the first frame; the
// measuring starts a little after that.
constexpr auto marqueeRuns = 15s;
constexpr double mostOfACore = 0.0005;      // 0.05% of a core a viewer
constexpr long mostResidentKiB = 4 * 1024;  // 4 MiB
constexpr auto endLimit = 30s;              // for every run to end after Esc

struct Viewer {
    pid_t pid = -1;
    int master = -1;
    std::string start;  // what it wrote until the round's last question
    bool answered = false;
    bool ended = false;
    long bytes = 0;
    long bytesAtStart = 0, bytesAtEnd = 0;
    oxu::bench::ProcessUsage atStart, atEnd;
};

// A run on a new pseudo-terminal, which is its controlling terminal and its standard
// handles, as in a terminal window.
bool startViewer(Viewer& v, const char* program) {
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int slave = -1;
    if (openpty(&v.master, &slave, nullptr, nullptr, &ws) != 0) return false;
    ::fcntl(v.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(v.master, F_SETFL, ::fcntl(v.master, F_GETFL) | O_NONBLOCK);
    v.pid = ::fork();
    if (v.pid < 0) return false;
    if (v.pid == 0) {
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(slave, fd);
        if (slave > 2) ::close(slave);
        oxu::bench::runOnXterm(program);
    }
    ::close(slave);
    return true;
}

// Reads what every run wrote; answers each start's questions once they have come.
void readAll(std::vector<Viewer>& viewers, std::vector<pollfd>& fds, int timeoutMs) {
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    const std::string answers = oxu::bench::xtermAnswers(true);
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Viewer& v = viewers[i];
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(v.master, buf, sizeof buf);
            if (n <= 0) {
                if (n == 0 || errno == EIO) fds[i].fd = -1;  // the run has gone
                break;
            }
            v.bytes += n;
            if (!v.answered) {
                v.start.append(buf, std::size_t(n));
                if (v.start.find(oxu::bench::lastQuestion) != std::string::npos) {
                    [[maybe_unused]] const ssize_t w =
                        ::write(v.master, answers.data(), answers.size());
                    v.answered = true;
                    v.start.clear();
                }
            }
        }
    }
}

void readFor(std::vector<Viewer>& viewers, std::vector<pollfd>& fds, Clock::duration d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until)
        readAll(viewers, fds, 20);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [VIEWERS] [SECONDS]\n", argv[0]);
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 200;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<Viewer> viewers(std::size_t(std::max(count, 1)));
    std::vector<pollfd> fds;
    for (Viewer& v : viewers) {
        if (!startViewer(v, argv[1])) {
            std::fprintf(stderr, "many_viewers: cannot start viewer %zu\n", fds.size() + 1);
            for (const Viewer& started : viewers)
                if (started.pid > 0) ::kill(started.pid, SIGKILL);
            return 2;
        }
        fds.push_back({v.master, POLLIN, 0});
        readAll(viewers, fds, 0);
    }
    readFor(viewers, fds, marqueeRuns);

    const auto from = Clock::now();
    for (Viewer& v : viewers) {
        v.atStart = oxu::bench::usageOf(v.pid);
        v.bytesAtStart = v.bytes;
    }
    readFor(viewers, fds,
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    for (Viewer& v : viewers) {
        v.atEnd = oxu::bench::usageOf(v.pid);
        v.bytesAtEnd = v.bytes;
    }
    const double span = std::chrono::duration<double>(Clock::now() - from).count();

    for (Viewer& v : viewers)
        [[maybe_unused]] const ssize_t w = ::write(v.master, "\x1b", 1);
    const auto endBy = Clock::now() + endLimit;
    std::size_t running = viewers.size();
    int failed = 0;
    while (running > 0 && Clock::now() < endBy) {
        readAll(viewers, fds, 20);
        for (Viewer& v : viewers) {
            int status = 0;
            if (!v.ended && ::waitpid(v.pid, &status, WNOHANG) == v.pid) {
                v.ended = true;
                --running;
                failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
        }
    }
    for (Viewer& v : viewers) {
        if (!v.ended) {
            ::kill(v.pid, SIGKILL);
            ::waitpid(v.pid, nullptr, 0);
        }
        ::close(v.master);
    }

    std::printf("%d viewers, measured for %.1f s during the marquee\n", count, span);
    std::printf("viewer  %% of a core  wake-ups/s  bytes/s  resident KiB  proportional KiB\n");
    double totalCpu = 0, totalWakeUps = 0, totalBytes = 0;
    long largestResident = 0, totalProportional = 0;
    std::vector<double> cpus;
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        const Viewer& v = viewers[i];
        const double cpu = (v.atEnd.cpu - v.atStart.cpu) / span;
        const double wakeUps = double(v.atEnd.wakeUps - v.atStart.wakeUps) / span;
        const double bytes = double(v.bytesAtEnd - v.bytesAtStart) / span;
        std::printf("%6zu  %11.4f  %10.2f  %7.0f  %12ld  %16ld\n", i + 1, cpu * 100, wakeUps, bytes,
                    v.atEnd.residentKiB, v.atEnd.proportionalKiB);
        totalCpu += cpu;
        cpus.push_back(cpu);
        totalWakeUps += wakeUps;
        totalBytes += bytes;
        largestResident = std::max(largestResident, v.atEnd.residentKiB);
        totalProportional += v.atEnd.proportionalKiB;
    }
    const double n = double(viewers.size());
    std::printf("total   %11.4f  %10.2f  %7.0f  %12s  %16ld\n", totalCpu * 100, totalWakeUps,
                totalBytes, "", totalProportional);
    std::printf("each    %11.4f  %10.2f  %7.0f  %12ld  %16.0f   (average; resident: largest)\n",
                totalCpu / n * 100, totalWakeUps / n, totalBytes / n, largestResident,
                double(totalProportional) / n);
    std::sort(cpus.begin(), cpus.end());
    auto share = [&cpus](double q) { return cpus[std::size_t(q * double(cpus.size() - 1))] * 100; };
    std::printf(
        "processor time of a viewer: median %.4f%%, 95th percentile %.4f%%, largest %.4f%%\n",
        share(0.5), share(0.95), share(1.0));
    if (failed > 0 || running > 0)
        std::printf("%d runs failed, %zu did not end after Esc\n", failed, running);
    const bool cpuMet = totalCpu / n <= mostOfACore;
    const bool memoryMet = largestResident < mostResidentKiB;
    std::printf("goal: at most %.2f%% of a core a viewer on average: %s (%.4f%%)\n",
                mostOfACore * 100, cpuMet ? "met" : "MISSED", totalCpu / n * 100);
    std::printf("goal: each viewer under %ld KiB resident: %s (largest %ld KiB)\n", mostResidentKiB,
                memoryMet ? "met" : "MISSED", largestResident);
    std::printf("goal: every run ends cleanly after Esc: %s\n",
                failed == 0 && running == 0 ? "met" : "MISSED");
    return cpuMet && memoryMet && failed == 0 && running == 0 ? 0 : 1;
}
