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

// A terminal's window: its cells, and its size in pixels (0 x 0: unknown, as most
// terminals leave it).
struct PtyWindow {
    int columns = 80, rows = 25;
    int width = 0, height = 0;
};

// A program on a pseudo-terminal that is its controlling terminal, read by a thread into
// a transcript; what `answer` returns to the bytes read is typed back at once.
class PtyProcess {
  public:
    using Answer = std::function<std::string(std::string_view)>;
    PtyProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               Answer answer = {}, PtyWindow window = {});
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

// A program without a terminal, as a service manager runs it: standard input
// /dev/null, standard output and error into one pipe that a thread reads.
class PipeProcess {
  public:
    PipeProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~PipeProcess();  // kills the program if it still runs
    PipeProcess(const PipeProcess&) = delete;
    PipeProcess& operator=(const PipeProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const;
    bool shows(std::string_view text) const { return output().find(text) != std::string::npos; }
    // The wait status once it has ended and its output is all read, waiting at most `limit`.
    std::optional<int> waitEnd(Clock::duration limit);

  private:
    pid_t pid_ = -1;
    int pipe_ = -1;
    int stop_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::string output_;
    bool closed_ = false;
    std::optional<int> status_;
    std::thread reader_;
};

struct ServeOptions {
    std::string script;                // ssh/serve
    std::string intro;                 // the program it serves
    std::string picture;               // and its picture
    std::vector<std::string> options;  // --limit, --seats, --all
    std::filesystem::path state = {};  // a state folder to use and keep; else one of its own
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

    // Stops it with SIGTERM and waits for its end: its exit status, if it ended.
    std::optional<int> stop();

  private:
    std::filesystem::path state_;
    bool ownState_ = true;
    int port_ = 0;
    pid_t listener_ = 0;
    std::unique_ptr<PtyProcess> process_;
};

// An `ssh` client on a pseudo-terminal of 80 x 25 that answers like xterm (TERM=xterm,
// a UTF-8 locale), given its options (which win over its own) and the command it asks
// for; `watch` looks at the screen after each piece of output. A terminal that draws
// images (`images`) has the window they tell of, its size in pixels known to the kernel.
class SshViewer {
  public:
    using Watch = std::function<void(const XtermScreen&)>;
    SshViewer(int port, const std::vector<std::string>& options = {},
              const std::vector<std::string>& command = {},
              const std::vector<std::string>& environment = {}, Watch watch = {},
              const ImagesDrawn& images = {});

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

// What a program said, its standard output and error apart, and its wait status (none
// when it had not ended within the limit given; it is killed then).
struct Finished {
    std::optional<int> status;
    std::string out, err;
};
// Runs a program (not through a shell) with the environment given and /dev/null as its
// standard input, until it ends.
Finished runToEnd(
    const std::vector<std::string>& argv,
    const std::vector<std::string>& environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"},
    Clock::duration limit = std::chrono::seconds(60));
// The command line that runs `argv` as the user nobody.
std::vector<std::string> asNobody(std::vector<std::string> argv);

// Copies of files (source, name in the folder) in a new folder that every user may
// enter and read, for what a test runs as another user: the checkout may be in a folder
// that only its owner enters. The folder goes at the end.
class ReadableCopies {
  public:
    using Files = std::vector<std::pair<std::filesystem::path, std::string>>;
    explicit ReadableCopies(const Files& files);
    ReadableCopies() : ReadableCopies(Files{}) {}
    ~ReadableCopies();
    ReadableCopies(const ReadableCopies&) = delete;
    ReadableCopies& operator=(const ReadableCopies&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    std::filesystem::path dir_;
};

// A TCP port of 127.0.0.1 that nothing listens on just now.
int freePort();
bool haveSshd();
bool haveSsh();

}  // namespace oxu::test
