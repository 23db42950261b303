// The built program as a process for end-to-end tests: a pseudo-terminal read as a
// terminal window would read it, and the program started on it in a session of its own,
// with the handles, folder and environment a test chooses.
#pragma once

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

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <vterm.h>

#include "ProgramRuns.h"
#include "TerminalSettings.h"
#include "WaitFor.h"

extern char** environ;

namespace oxu::test {

namespace process {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
}  // namespace process
using namespace process;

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
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        vterm_screen_reset(vterm_obtain_screen(vt_), 1);
        reader_ = std::thread([this] { readAll(); });
    }
    ~Terminal() {
        ::tcflow(slave_, TCOON);
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
        reader_.join();
        vterm_free(vt_);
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
    // Waits until the screen, as a terminal shows what it was sent, has shown the
    // artwork (its caption), now or at some moment before.
    bool waitForArtwork() const {
        return waitFor([&] { return artworkShown_.load(); }, 20s);
    }

    // Replies a terminal sends once the program's query of its capabilities has come
    // (its last part, the device attributes' "ESC [ c"), `late` after it; set before the
    // program starts.
    void answerQueryWith(std::string replies, Clock::duration late = {}) {
        std::lock_guard lock(mutex_);
        replies_ = std::move(replies);
        late_ = late;
    }
    bool repliesSent() const { return repliesSent_; }
    // The bytes typed at the terminal that nothing has read, a line begun included (read
    // for a moment without line editing).
    std::string unreadInput() const {
        const termios saved = settings();
        termios raw = saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(slave_, TCSANOW, &raw);
        const int flags = ::fcntl(slave_, F_GETFL);
        ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
        std::string unread;
        char buf[4096];
        for (ssize_t n; (n = ::read(slave_, buf, sizeof buf)) > 0;)
            unread.append(buf, std::size_t(n));
        ::fcntl(slave_, F_SETFL, flags);
        ::tcsetattr(slave_, TCSANOW, &saved);
        return unread;
    }
    // The screen's text as a terminal shows it now, row after row.
    std::string screenText() const {
        std::lock_guard lock(mutex_);
        return textOf(vt_);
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
    void answerWhenDue() {
        if (!replyAt_ || Clock::now() < *replyAt_) return;
        [[maybe_unused]] const ssize_t n = ::write(master_, replies_.data(), replies_.size());
        replies_.clear();
        replyAt_.reset();
        repliesSent_ = true;
    }
    void readAll() {
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {master_, POLLIN, 0}};
            const nfds_t n = reading_ ? 2 : 1;
            int timeout = 20;
            {
                std::lock_guard lock(mutex_);
                answerWhenDue();
                if (replyAt_)
                    timeout = int(std::clamp<std::int64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(*replyAt_ -
                                                                              Clock::now())
                                .count() +
                            1,
                        0, 20));
            }
            if (::poll(fds, n, timeout) < 0) continue;
            if (fds[0].revents) return;
            if (n < 2 || !(fds[1].revents & POLLIN)) continue;
            char buf[8192];
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got <= 0) continue;
            std::lock_guard lock(mutex_);
            transcript_.append(buf, std::size_t(got));
            vterm_input_write(vt_, buf, std::size_t(got));
            if (!artworkShown_)
                artworkShown_ = textOf(vt_).find(artworkCaption) != std::string::npos;
            if (!replies_.empty() && !replyAt_ && transcript_.find("\x1b[c") != std::string::npos) {
                replyAt_ = Clock::now() + late_;
                answerWhenDue();
            }
        }
    }
    static std::string textOf(VTerm* vt) {
        std::string text(25 * 81 * 4, '\0');
        const VTermRect all{0, 25, 0, 80};
        text.resize(vterm_screen_get_text(vterm_obtain_screen(vt), text.data(), text.size(), all));
        return text;
    }

    static constexpr std::string_view artworkCaption = "ochre xylem ushers";

    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};
    std::string path_;
    std::atomic<bool> reading_{true};
    std::atomic<bool> artworkShown_{false};
    mutable std::mutex mutex_;  // for what follows
    VTerm* vt_ = nullptr;
    std::string transcript_;
    std::string replies_;
    Clock::duration late_{};
    std::optional<Clock::time_point> replyAt_;
    std::atomic<bool> repliesSent_{false};
    std::thread reader_;
};

constexpr int closedHandle = -1;

struct Launch {
    const Terminal* controlling = nullptr;  // none: the process has no controlling terminal
    std::array<int, 3> handles{closedHandle, closedHandle, closedHandle};  // become 0, 1, 2
    fs::path directory = OXU_BUILD_DIR;                                    // where the picture is
    // Changes to the environment: "NAME=value" sets, "NAME" alone takes it out. They
    // apply to the caller's environment with what the program reads of it stated:
    // TERM=xterm-256color, LANG=C.UTF-8, no other locale variable, no COLORTERM and no
    // colour mode setting.
    std::vector<std::string> environment = {};
    // Started as an interactive shell starts a job (in a process group of its own that
    // owns the terminal, below a parent in the session), so that a stop signal stops it.
    bool asJob = false;
};

// The program in a session of its own, as `setsid` starts it; killed at the end of the
// test if it still runs.
class Process {
  public:
    explicit Process(const Launch& launch) {
        // Everything the child needs, made before the fork.
        std::vector<std::string> arguments{programPath()};
        if (launch.asJob) {
            std::string folder = (fs::temp_directory_path() / "oxu-job-XXXXXX").string();
            if (!::mkdtemp(folder.data())) throw std::runtime_error("mkdtemp");
            jobFolder_ = folder;
            arguments.insert(arguments.begin(),
                             {OXU_FOREGROUND_RUNNER, (jobFolder_ / "pid").string()});
        }
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            const std::string_view name = entry.substr(0, entry.find('='));
            if (name == "TERM" || name == "COLORTERM" || name == "LANG" || name == "LANGUAGE" ||
                name.starts_with("LC_") || name == "OXU_TERMINAL_COLOURS")
                continue;
            environment_.emplace_back(entry);
        }
        environment_.insert(environment_.end(), {"TERM=xterm-256color", "LANG=C.UTF-8"});
        for (const std::string& change : launch.environment) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(environment_, [&](const std::string& entry) {
                return entry.substr(0, entry.find('=')) == name;
            });
            if (change.find('=') != std::string::npos) environment_.push_back(change);
        }
        std::vector<char*> argv, envp;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : environment_)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string directory = launch.directory.string();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) child(launch, argv.data(), envp.data(), directory);
    }
    ~Process() {
        if (!status_) {
            if (const pid_t job = programPid(); job > 0 && job != pid_) ::kill(job, SIGKILL);
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        if (!jobFolder_.empty()) fs::remove_all(jobFolder_, ignored);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // The program's own process: started as a job, the one below the first (0 until it
    // is known).
    pid_t programPid() const {
        if (jobFolder_.empty()) return pid_;
        const std::string s = oxu::test::readFile(jobFolder_ / "pid");
        return s.empty() ? 0 : pid_t(std::stoi(s));
    }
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
    // The write calls the process has made so far, refused ones included.
    std::optional<long> writeCalls() const { return procNumber("io", "syscw:"); }
    // Waits until the process has slept for `quiet` without waking: it waits for
    // something that does not come. A run wakes at every hundredth of a second of its
    // clock while it waits for that alone.
    bool waitUntilAsleep(Clock::duration quiet, Clock::duration limit) const {
        std::optional<std::pair<long, Clock::time_point>> since;  // sleeps, from when
        return waitFor(
            [&] {
                const bool asleep = procValue("status", "State:").value_or("").starts_with('S');
                const auto sleeps = procNumber("status", "voluntary_ctxt_switches:");
                const auto now = Clock::now();
                if (!asleep || !sleeps || !since || since->first != *sleeps) {
                    since.emplace(sleeps.value_or(-1), now);
                    return false;
                }
                return now - since->second >= quiet;
            },
            limit);
    }
    // The program's state as the kernel tells it ('S' sleeping, 'T' stopped, ...); 0 when
    // it is not known.
    char programState() const {
        const auto state = procValue("status", "State:", programPid());
        return state && !state->empty() ? (*state)[0] : 0;
    }
    // What a standard handle of the running process leads to.
    std::string handleTarget(int fd) const {
        std::error_code ec;
        const auto target =
            fs::read_symlink("/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), ec);
        return ec ? "(closed)" : target.string();
    }

  private:
    // What follows `key` on its line of /proc/PID/`file`, without the blanks before it.
    std::optional<std::string> procValue(const char* file, std::string_view key,
                                         pid_t pid = 0) const {
        std::istringstream text(oxu::test::readFile("/proc/" + std::to_string(pid ? pid : pid_) +
                                                    "/" + std::string(file)));
        for (std::string line; std::getline(text, line);) {
            if (!line.starts_with(key)) continue;
            const auto value = line.find_first_not_of(" \t", key.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
        return std::nullopt;
    }
    std::optional<long> procNumber(const char* file, std::string_view key) const {
        const auto value = procValue(file, key);
        if (!value || value->empty() || !std::isdigit(std::uint8_t((*value)[0])))
            return std::nullopt;
        return std::stol(*value);
    }

    // After fork: only async-signal-safe calls until exec.
    [[noreturn]] static void child(const Launch& launch, char* const* argv, char* const* envp,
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
        ::execve(argv[0], argv, envp);
        _exit(127);
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
    fs::path jobFolder_;
    std::vector<std::string> environment_;
};

inline int devNull() {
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

inline testing::AssertionResult endedNormally(const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "the run did not end";
    if (!WIFEXITED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    return testing::AssertionSuccess() << "exit code " << WEXITSTATUS(*status);
}

inline testing::AssertionResult endedBy(int signal, const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "the run did not end";
    if (WIFSIGNALED(*status) && WTERMSIG(*status) == signal) return testing::AssertionSuccess();
    if (WIFSIGNALED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    return testing::AssertionFailure() << "exited with " << WEXITSTATUS(*status);
}

}  // namespace oxu::test
