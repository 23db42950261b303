// The built program as a process, started the ways a hostile user starts it: without a
// controlling terminal, with closed standard handles, with input from another terminal,
// on a terminal that takes no more output, with its output into a pipe that nobody
// reads; and ended by signals, whose bound is measured on the real clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRuns.h"
#include "WaitFor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using oxu::test::programPath;

bool waitFor(const std::function<bool()>& done, Clock::duration limit) {
    return oxu::test::waitFor(done, limit, 10ms);
}

const std::string codeCredit = "coded by ombrelux [oxu]";
const std::string keyPrompt = "Hit any key to return to system";
const std::string missingPicture = "File not found";

constexpr auto endBound = 100ms;  // from an ending signal to the end of the process

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A pseudo-terminal that a thread reads as a terminal window would, into a transcript,
// until it is told to stop reading.
class Terminal {
  public:
    Terminal() {
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        char name[128];
        if (::openpty(&master_, &slave_, name, nullptr, &ws) != 0)
            throw std::runtime_error("openpty");
        path_ = name;
        if (::pipe(stop_) != 0) throw std::runtime_error("pipe");
        reader_ = std::thread([this] { readAll(); });
    }
    ~Terminal() {
        ::tcflow(slave_, TCOON);
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
        reader_.join();
        for (const int fd : {master_, slave_, stop_[0], stop_[1]})
            ::close(fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    int slave() const { return slave_; }
    const std::string& path() const { return path_; }
    termios settings() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    void type(std::string_view bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string transcript() const {
        std::lock_guard lock(mutex_);
        return transcript_;
    }
    bool shows(const std::string& text) const {
        return transcript().find(text) != std::string::npos;
    }
    // Waits until the program has drawn something like a screen.
    bool waitForDrawing() const {
        return waitFor([&] { return transcript().size() >= 2000; }, 20s);
    }

    void stopReading() { reading_ = false; }
    // Fills what the terminal buffers until it takes no more, writing from the program's
    // side as another program on the terminal would.
    void fillBuffer() const {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, '.');
        std::size_t total = 0;
        for (;;) {
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n <= 0) break;
            total += std::size_t(n);
        }
        ::close(fd);
        EXPECT_GT(total, 0u);
    }
    // As Ctrl-S at a terminal with flow control, or a terminal window that is suspended.
    void suspendOutput() const { ASSERT_EQ(::tcflow(slave_, TCOOFF), 0); }
    // As a window (or a remote client) resizes: the program in front is told by SIGWINCH.
    void resize(int columns, int rows) const {
        winsize ws{};
        ws.ws_col = std::uint16_t(columns);
        ws.ws_row = std::uint16_t(rows);
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
    }

  private:
    void readAll() {
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {master_, POLLIN, 0}};
            const nfds_t n = reading_ ? 2 : 1;
            if (::poll(fds, n, 20) < 0) continue;
            if (fds[0].revents) return;
            if (n < 2 || !(fds[1].revents & POLLIN)) continue;
            char buf[8192];
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got <= 0) continue;
            std::lock_guard lock(mutex_);
            transcript_.append(buf, std::size_t(got));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};
    std::string path_;
    std::atomic<bool> reading_{true};
    mutable std::mutex mutex_;
    std::string transcript_;
    std::thread reader_;
};

constexpr int closedHandle = -1;

struct Launch {
    const Terminal* controlling = nullptr;  // none: the process has no controlling terminal
    std::array<int, 3> handles{closedHandle, closedHandle, closedHandle};  // become 0, 1, 2
    fs::path directory = OXU_BUILD_DIR;                                    // where the picture is
};

// The program in a session of its own, as `setsid` starts it; killed at the end of the
// test if it still runs.
class Process {
  public:
    explicit Process(const Launch& launch) {
        const std::string program = programPath();
        const std::string directory = launch.directory.string();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) child(launch, program, directory);
    }
    ~Process() {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // The wait status once the process has ended, waiting at most `limit`.
    std::optional<int> waitEnd(Clock::duration limit) {
        const auto end = Clock::now() + limit;
        while (!status_) {
            int status;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                status_ = status;
            } else if (Clock::now() >= end) {
                break;
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        return status_;
    }
    // Sends `signal` (twice: `times` 2) and measures how long the process takes to end.
    std::optional<Clock::duration> endBy(int signal, int times = 1) {
        const auto sent = Clock::now();
        for (int i = 0; i < times; ++i) {
            ::kill(pid_, signal);
            if (i + 1 < times) std::this_thread::sleep_for(2ms);
        }
        if (!waitEnd(10s)) return std::nullopt;
        return Clock::now() - sent;
    }
    // What a standard handle of the running process leads to.
    std::string handleTarget(int fd) const {
        std::error_code ec;
        const auto target =
            fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), ec);
        return ec ? "(closed)" : target.string();
    }
    // Whether the process has opened something of its own beyond the standard handles.
    bool openedMoreThanStandardHandles() const {
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
            if (std::stoi(entry.path().filename().string()) > 2) return true;
        }
        return false;
    }

  private:
    // After fork: only async-signal-safe calls until exec.
    [[noreturn]] static void child(const Launch& launch, const std::string& program,
                                   const std::string& directory) {
        ::setsid();
        if (launch.controlling && ::ioctl(launch.controlling->slave(), TIOCSCTTY, 0) != 0)
            _exit(126);
        int moved[3];
        for (int i = 0; i < 3; ++i)
            moved[i] = launch.handles[i] >= 0 ? ::fcntl(launch.handles[i], F_DUPFD, 100 + i) : -1;
        for (int i = 0; i < 3; ++i) {
            if (moved[i] >= 0) {
                ::dup2(moved[i], i);
            } else {
                ::close(i);
            }
        }
        ::close_range(3, ~0U, 0);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE})
            ::signal(sig, SIG_DFL);
        if (::chdir(directory.c_str()) != 0) _exit(126);
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, environ);
        _exit(127);
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

int devNull() {
    static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

// A folder without the picture, removed at the end.
struct EmptyFolder {
    fs::path path;
    EmptyFolder() {
        std::string name = (fs::temp_directory_path() / "oxu-process-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~EmptyFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

testing::AssertionResult endedNormally(const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "the run did not end";
    if (!WIFEXITED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    return testing::AssertionSuccess() << "exit code " << WEXITSTATUS(*status);
}

testing::AssertionResult endedBy(int signal, const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "the run did not end";
    if (WIFSIGNALED(*status) && WTERMSIG(*status) == signal) return testing::AssertionSuccess();
    if (WIFSIGNALED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    return testing::AssertionFailure() << "exited with " << WEXITSTATUS(*status);
}

// A terminal that is only standard input and output, not the controlling terminal (there
// is none): it is redirected. Esc typed there is read as a byte of input, and the report
// of a missing picture goes there with no key prompt after it.
TEST(ProcessEndToEnd, ATerminalOnTheHandlesWithoutAControllingTerminalIsRedirected) {
    Terminal escRun, reportRun;
    EmptyFolder empty;
    Process esc({nullptr, {escRun.slave(), escRun.slave(), devNull()}});
    Process report({nullptr, {reportRun.slave(), reportRun.slave(), devNull()}, empty.path});
    escRun.type("\x1b\n");  // the terminal's line discipline hands the line on at Enter

    EXPECT_TRUE(endedNormally(report.waitEnd(10s)));
    EXPECT_TRUE(waitFor([&] { return reportRun.shows(missingPicture); }, 5s))
        << reportRun.transcript();
    EXPECT_FALSE(reportRun.shows(keyPrompt));

    const auto status = esc.waitEnd(60s);
    ASSERT_TRUE(endedNormally(status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(waitFor([&] { return escRun.shows(codeCredit); }, 5s)) << "the credits as text";
}

// With a controlling terminal that draws, standard input from a second terminal and
// standard output to a third: both handles are redirected. Esc comes from the second,
// the texts go to the third, the screen shows no text, and a failure gives no prompt.
TEST(ProcessEndToEnd, HandlesOnOtherTerminalsThanTheControllingOneAreRedirected) {
    Terminal screen, input, output;
    Terminal reportScreen, reportInput, reportOutput;
    EmptyFolder empty;
    const termios before = screen.settings();
    Process run({&screen, {input.slave(), output.slave(), devNull()}});
    Process report(
        {&reportScreen, {reportInput.slave(), reportOutput.slave(), devNull()}, empty.path});
    input.type("\x1b\n");

    EXPECT_TRUE(endedNormally(report.waitEnd(10s)));
    EXPECT_TRUE(waitFor([&] { return reportOutput.shows(missingPicture); }, 5s));
    EXPECT_FALSE(reportOutput.shows(keyPrompt));
    EXPECT_FALSE(reportScreen.shows(missingPicture)) << "the report is not drawn";

    const auto status = run.waitEnd(60s);
    ASSERT_TRUE(endedNormally(status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(waitFor([&] { return output.shows(codeCredit); }, 5s));
    EXPECT_TRUE(screen.waitForDrawing()) << "the intro is drawn on the controlling terminal";
    EXPECT_FALSE(screen.shows(codeCredit)) << "the credits went to standard output only";
    EXPECT_TRUE(sameSettings(screen.settings(), before));
}

// Standard handles closed at the start stay recognisable as closed: nothing the program
// opens takes their numbers, a closed input reads as its end (the marquee's first poll
// ends the run) and a closed output discards.
TEST(ProcessEndToEnd, ClosedStandardHandlesAreNotReusedAndReadAsAnEnd) {
    Terminal screen;
    const termios before = screen.settings();
    struct Case {
        const char* name;
        const Terminal* controlling;
        std::array<int, 3> handles;
    };
    const Case cases[] = {
        {"input closed, no terminal", nullptr, {closedHandle, devNull(), devNull()}},
        {"all closed, no terminal", nullptr, {closedHandle, closedHandle, closedHandle}},
        {"input and output closed, on a terminal",
         &screen,
         {closedHandle, closedHandle, screen.slave()}},
    };
    std::vector<std::unique_ptr<Process>> runs;
    for (const Case& k : cases)
        runs.push_back(std::make_unique<Process>(Launch{k.controlling, k.handles}));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Process& p = *runs[i];
        waitFor([&] { return p.openedMoreThanStandardHandles(); }, 5s);
        for (int fd = 0; fd < 3; ++fd) {
            if (cases[i].handles[std::size_t(fd)] == closedHandle) {
                EXPECT_EQ(p.handleTarget(fd), "/dev/null") << "handle " << fd;
            }
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto status = runs[i]->waitEnd(60s);
        ASSERT_TRUE(endedNormally(status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
    EXPECT_TRUE(screen.waitForDrawing()) << "the terminal is still the screen";
    EXPECT_TRUE(sameSettings(screen.settings(), before));
}

struct SignalCase {
    int signal;
    int times = 1;
};
const SignalCase endingSignals[] = {{SIGTERM}, {SIGHUP}, {SIGINT}, {SIGQUIT}, {SIGTERM, 2}};

std::string describe(const SignalCase& k) {
    return std::string(strsignal(k.signal)) + (k.times > 1 ? " twice" : "");
}

// The terminal stops taking output: its reader stalls and its buffer fills, or its
// output is suspended. An ending signal still ends the run within the bound, by that
// signal, with the terminal's settings put back.
TEST(ProcessEndToEnd, AnEndingSignalEndsARunWhoseTerminalTakesNoOutput) {
    struct Stall {
        const char* name;
        void (*apply)(Terminal&);
    };
    const Stall stalls[] = {
        {"reader stalls", [](Terminal& t) { t.stopReading(), t.fillBuffer(); }},
        {"output suspended", [](Terminal& t) { t.suspendOutput(); }},
    };
    struct Run {
        std::string name;
        SignalCase signal;
        std::unique_ptr<Terminal> screen;
        termios before;
        std::unique_ptr<Process> process;
    };
    std::vector<Run> runs;
    for (const Stall& stall : stalls) {
        for (const SignalCase& k : endingSignals) {
            Run r{std::string(stall.name) + ", " + describe(k),
                  k,
                  std::make_unique<Terminal>(),
                  {},
                  nullptr};
            r.before = r.screen->settings();
            const int tty = r.screen->slave();
            r.process = std::make_unique<Process>(Launch{r.screen.get(), {tty, tty, devNull()}});
            runs.push_back(std::move(r));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].name);
        ASSERT_TRUE(runs[i].screen->waitForDrawing());
        stalls[i / std::size(endingSignals)].apply(*runs[i].screen);
    }
    std::this_thread::sleep_for(1500ms);  // the title's frames meet the stalled terminal
    for (Run& r : runs) {
        SCOPED_TRACE(r.name);
        const auto took = r.process->endBy(r.signal.signal, r.signal.times);
        ASSERT_TRUE(took.has_value()) << "the run did not end";
        EXPECT_LT(*took, endBound);
        EXPECT_TRUE(endedBy(r.signal.signal, r.process->waitEnd(0s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
    }
}

// Standard output into a pipe that is full and that nobody reads: the program waits to
// write its text, and an ending signal ends that wait and the run within the bound, with
// the terminal given back.
TEST(ProcessEndToEnd, AnEndingSignalEndsARunWhoseOutputPipeIsFull) {
    struct Run {
        SignalCase signal;
        std::unique_ptr<Terminal> screen;
        termios before;
        int pipe[2];
        std::unique_ptr<Process> process;
    };
    std::vector<Run> runs;
    for (const SignalCase& k : endingSignals) {
        Run r{k, std::make_unique<Terminal>(), {}, {-1, -1}, nullptr};
        r.before = r.screen->settings();
        ASSERT_EQ(::pipe(r.pipe), 0);
        // Full before the program starts, and blocking again for the program.
        ::fcntl(r.pipe[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, '.');
        while (::write(r.pipe[1], chunk.data(), chunk.size()) > 0) {
        }
        ::fcntl(r.pipe[1], F_SETFL, 0);
        const int tty = r.screen->slave();
        r.process = std::make_unique<Process>(Launch{r.screen.get(), {tty, r.pipe[1], devNull()}});
        runs.push_back(std::move(r));
    }
    for (Run& r : runs) {
        SCOPED_TRACE(describe(r.signal));
        ASSERT_TRUE(r.screen->waitForDrawing());
    }
    std::this_thread::sleep_for(1500ms);  // the title's first text waits for the pipe
    for (Run& r : runs) {
        SCOPED_TRACE(describe(r.signal));
        const std::size_t drawn = r.screen->transcript().size();
        const auto took = r.process->endBy(r.signal.signal, r.signal.times);
        ASSERT_TRUE(took.has_value()) << "the run did not end";
        EXPECT_LT(*took, endBound);
        EXPECT_TRUE(endedBy(r.signal.signal, r.process->waitEnd(0s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
        EXPECT_TRUE(waitFor(
            [&] { return r.screen->transcript().find("\x1b[?25h", drawn) != std::string::npos; },
            5s))
            << "the cursor is shown again";
        ::close(r.pipe[0]);
        ::close(r.pipe[1]);
    }
}

// The program on a terminal of its own, its controlling terminal and its standard input
// and output, of `columns` x `rows`; with the terminal's settings from before the run.
struct OwnTerminalRun {
    std::unique_ptr<Terminal> screen = std::make_unique<Terminal>();
    termios before{};
    std::unique_ptr<Process> process;

    explicit OwnTerminalRun(int columns = 80, int rows = 25) {
        screen->resize(columns, rows);
        before = screen->settings();
        const int tty = screen->slave();
        process = std::make_unique<Process>(Launch{screen.get(), {tty, tty, devNull()}});
    }
};

// A terminal may claim any size, as a remote client chooses its window's. At the start
// and during the run, the largest sizes are drawn as the screen and its border, at the
// cost of a screen, and the run ends as it should.
TEST(ProcessEndToEnd, HugeTerminalSizesAreDrawnAsTheScreenAndItsBorder) {
    struct Case {
        const char* name;
        std::pair<int, int> atStart;
        std::optional<std::pair<int, int>> duringTheRun;
    };
    const Case cases[] = {
        {"40000 x 40000 at the start", {40000, 40000}, {}},
        {"65535 x 65535 at the start", {65535, 65535}, {}},
        {"40000 x 40000 during the run", {80, 25}, {{40000, 40000}}},
    };
    std::vector<OwnTerminalRun> runs;
    for (const Case& k : cases)
        runs.emplace_back(k.atStart.first, k.atStart.second);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Terminal& screen = *runs[i].screen;
        ASSERT_TRUE(screen.waitForDrawing());
        if (const auto size = cases[i].duringTheRun) {
            const std::size_t drawn = screen.transcript().size();
            screen.resize(size->first, size->second);
            EXPECT_TRUE(waitFor(
                [&] { return screen.transcript().find("\x1b[2J", drawn) != std::string::npos; },
                10s))
                << "redrawn at the new size";
        }
        screen.type("\x1b");  // an early Esc ends the marquee at its first poll
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto status = runs[i].process->waitEnd(60s);
        ASSERT_TRUE(endedNormally(status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        const Terminal& screen = *runs[i].screen;
        EXPECT_TRUE(waitFor([&] { return screen.shows(codeCredit); }, 5s));
        EXPECT_TRUE(sameSettings(screen.settings(), runs[i].before));
        EXPECT_LT(screen.transcript().size(), 4'000'000u) << "the bytes of a whole run";
    }
}

// Every other signal whose default action ends the process, sent by someone else: the
// run ends by it with the terminal given back (its settings, the cursor shown, autowrap
// on), as after SIGTERM; the faults' signals from bytes made ready in advance.
TEST(ProcessEndToEnd, EverySignalThatWouldEndTheProcessGivesTheTerminalBackFirst) {
    const std::vector<int> signals = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,      SIGXCPU,
                                      SIGXFSZ, SIGPWR,  SIGIO,   SIGSTKFLT, SIGTRAP,      SIGSYS,
                                      SIGBUS,  SIGFPE,  SIGILL,  SIGRTMIN,  SIGRTMIN + 7, SIGRTMAX};
    std::vector<OwnTerminalRun> runs(signals.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int sig = signals[i];
        OwnTerminalRun& r = runs[i];
        SCOPED_TRACE(strsignal(sig));
        ASSERT_TRUE(r.screen->waitForDrawing());
        const std::size_t drawn = r.screen->transcript().size();
        ::kill(r.process->pid(), sig);
        EXPECT_TRUE(endedBy(sig, r.process->waitEnd(10s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
        EXPECT_TRUE(waitFor(
            [&] {
                const std::string after = r.screen->transcript().substr(drawn);
                return after.find("\x1b[?25h") != std::string::npos &&
                       after.find("\x1b[?7h") != std::string::npos;
            },
            5s))
            << "the cursor shown again and autowrap on";
    }
}

}  // namespace
