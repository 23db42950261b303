// The served intro end to end: `serve` on a pseudo-terminal of its own, and viewers, each
// an `ssh` client on a pseudo-terminal that answers like xterm.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TerminalSettings.h"
#include "XtermScreen.h"

namespace oxu::test {

using Clock = std::chrono::steady_clock;

// A program on a pseudo-terminal that is its controlling terminal, read by a thread into
// a transcript; what `answer` returns to the bytes read is typed back at once.
class PtyProcess {
  public:
    using Answer = std::function<std::string(std::string_view)>;
    PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               Answer answer = {});
    ~PtyProcess();  // kills the program if it still runs
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    pid_t pid() const { return pid_; }
    void type(std::string_view bytes) const;
    std::string transcript() const;
    bool shows(std::string_view text) const { return transcript().find(text) != std::string::npos; }
    termios settings() const;
    // The settings before the program started.
    const termios& settingsBefore() const { return before_; }
    // The wait status once the program has ended and all it wrote has been taken in,
    // waiting at most `limit`.
    std::optional<int> waitEnd(Clock::duration limit);
    // Runs `f` while nothing is read, for a look at what `answer` keeps.
    template <class F>
    auto whileStill(F&& f) const {
        std::lock_guard lock(mutex_);
        return f();
    }

  private:
    void readAll();
    bool allRead() const;

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int stop_[2] = {-1, -1};
    termios before_{};
    Answer answer_;
    mutable std::mutex mutex_;
    std::string transcript_;
    std::optional<int> status_;
    std::thread reader_;
};

struct ServeOptions {
    std::string script;                // ssh/serve
    std::string intro;                 // the program it serves
    std::string picture;               // and its picture
    std::vector<std::string> options;  // --limit, --seats, --all
};

// `serve` with a state folder of its own on a free port of 127.0.0.1, ready to take
// viewers once constructed; stopped by SIGTERM at the end if it still runs.
class ServeProcess {
  public:
    // `hostKeys`: a state folder's keys/ to start with, else serve makes its own.
    explicit ServeProcess(const ServeOptions& options, const std::filesystem::path& hostKeys = {});
    ~ServeProcess();

    int port() const { return port_; }
    const std::filesystem::path& state() const { return state_; }
    PtyProcess& process() { return *process_; }
    pid_t listener() const { return listener_; }
    // The server's processes now: every descendant of its sshd.
    std::vector<pid_t> processes() const;
    // The intros running under it.
    std::vector<pid_t> intros() const;
    // The processes of the session of each ssh client: its connection's sshd and all
    // below, empty where none is found.
    std::vector<std::vector<pid_t>> sessionsOf(const std::vector<pid_t>& clients) const;
    std::vector<pid_t> sessionOf(pid_t client) const { return sessionsOf({client}).front(); }

  private:
    std::filesystem::path state_;
    int port_ = 0;
    pid_t listener_ = 0;
    std::unique_ptr<PtyProcess> process_;
};

// An `ssh` client on a pseudo-terminal of 80 x 25 that answers like xterm (TERM=xterm,
// a UTF-8 locale), given its options (which win over its own) and the command it asks
// for; `watch` looks at the screen after each piece of output.
class SshViewer {
  public:
    using Watch = std::function<void(const XtermScreen&)>;
    SshViewer(int port, const std::vector<std::string>& options = {},
              const std::vector<std::string>& command = {},
              const std::vector<std::string>& environment = {}, Watch watch = {});

    PtyProcess& process() { return *process_; }
    const PtyProcess& process() const { return *process_; }
    template <class F>
    auto onScreen(F&& f) const {
        return process_->whileStill([&] { return f(screen_); });
    }

  private:
    XtermScreen screen_;
    std::unique_ptr<PtyProcess> process_;
};

// A TCP port of 127.0.0.1 that nothing listens on just now.
int freePort();
bool haveSshd();
bool haveSsh();

}  // namespace oxu::test
