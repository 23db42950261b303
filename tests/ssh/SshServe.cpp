#include "SshServe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "ProcessTree.h"
#include "ProgramRuns.h"

namespace oxu::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// What a process object's end does when the test has not waited for the process: kill and
// reap it, wake its reader thread through the stop pipe and join it.
void endUnwaited(pid_t pid, const std::optional<int>& status, const int stop[2],
                 std::thread& reader) {
    if (!status) {
        ::kill(pid, SIGKILL);
        int ignored;
        ::waitpid(pid, &ignored, 0);
    }
    [[maybe_unused]] const ssize_t n = ::write(stop[1], "x", 1);
    reader.join();
}

}  // namespace

PtyProcess::PtyProcess(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment, Answer answer, PtyWindow window)
    : answer_(std::move(answer)) {
    winsize ws{};
    ws.ws_col = std::uint16_t(window.columns);
    ws.ws_row = std::uint16_t(window.rows);
    ws.ws_xpixel = std::uint16_t(window.width);
    ws.ws_ypixel = std::uint16_t(window.height);
    if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0)
        throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &before_);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = argv, env = environment;
    const auto argp = pointers(args), envp = pointers(env);
    // Spawned rather than forked: a fork copies the page tables of this process, which in
    // a profile of thousands of viewers took tens of milliseconds a viewer. The child
    // leads a session of its own; opening the terminal's side then makes it the session's
    // controlling terminal, and it becomes the standard handles.
    char slaveName[64];
    if (::ptsname_r(master_, slaveName, sizeof slaveName) != 0) throw std::runtime_error("ptsname");
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, slaveName, O_RDWR, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 0, 1);
    ::posix_spawn_file_actions_adddup2(&actions, 0, 2);
    ::posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, sig);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error =
        ::posix_spawn(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
    reader_ = std::thread([this] { readAll(); });
}

PtyProcess::~PtyProcess() {
    endUnwaited(pid_, status_, stop_, reader_);
    for (const int fd : {master_, slave_, stop_[0], stop_[1]})
        ::close(fd);
}

void PtyProcess::readAll() {
    for (;;) {
        pollfd fds[2] = {{stop_[0], POLLIN, 0}, {master_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) return;
        if (!(fds[1].revents & POLLIN)) continue;
        std::string answer;
        {
            // Read and taken in under the lock, so that once the lock is free and nothing
            // waits to be read, the transcript holds everything written so far.
            std::lock_guard lock(mutex_);
            char buf[16384];
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got <= 0) continue;
            transcript_.append(buf, std::size_t(got));
            if (answer_) answer = answer_(std::string_view(buf, std::size_t(got)));
        }
        if (!answer.empty()) type(answer);
    }
}

bool PtyProcess::allRead() const {
    std::lock_guard lock(mutex_);
    pollfd p{master_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

void PtyProcess::type(std::string_view bytes) const {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(std::size_t(n));
    }
}

std::string PtyProcess::transcript() const {
    std::lock_guard lock(mutex_);
    return transcript_;
}

termios PtyProcess::settings() const {
    termios t{};
    ::tcgetattr(slave_, &t);
    return t;
}

std::optional<int> PtyProcess::waitEnd(Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!status_) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // What it wrote last is taken in before its end is told.
            while (!allRead())
                std::this_thread::sleep_for(1ms);
            status_ = status;
        } else if (Clock::now() >= end) {
            break;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    return status_;
}

PipeProcess::PipeProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = argv, env = environment;
    const auto argp = pointers(args), envp = pointers(env);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        ::setsid();
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        sigset_t all;
        sigemptyset(&all);
        ::sigprocmask(SIG_SETMASK, &all, nullptr);
        ::execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    ::close(fds[1]);
    pipe_ = fds[0];
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    reader_ = std::thread([this] {
        char buf[4096];
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {pipe_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[0].revents) return;
            const ssize_t n = ::read(pipe_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            std::lock_guard lock(mutex_);
            if (n <= 0) {
                closed_ = true;
                return;
            }
            output_.append(buf, std::size_t(n));
        }
    });
}

PipeProcess::~PipeProcess() {
    endUnwaited(pid_, status_, stop_, reader_);
    for (const int fd : {pipe_, stop_[0], stop_[1]})
        ::close(fd);
}

std::string PipeProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::optional<int> PipeProcess::waitEnd(Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (!status_ && Clock::now() < end) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    // Its output, up to the pipe's end or a moment after its end.
    while (status_ && Clock::now() < end) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) break;
        }
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

ServeProcess::ServeProcess(const ServeOptions& options, const fs::path& hostKeys) {
    if (options.state.empty()) {
        std::string name = (fs::temp_directory_path() / "oxu-serve-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        // The account serve makes reaches the state folder through this one.
        fs::permissions(name, fs::perms(0755));
        state_ = fs::path(name) / "state";
    } else {
        state_ = options.state;
        ownState_ = false;
    }
    if (!hostKeys.empty()) {
        fs::create_directories(state_ / "keys");
        fs::permissions(state_, fs::perms(0755));
        fs::permissions(state_ / "keys", fs::perms(0700));
        fs::copy(hostKeys, state_ / "keys", fs::copy_options::recursive);
    }
    // A port found free may be taken before sshd binds it; then serve says so and ends,
    // and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = freePort();
        std::vector<std::string> argv = {"/bin/bash", options.script, "--state",   state_.string(),
                                         "--intro",   options.intro,  "--picture", options.picture};
        argv.insert(argv.end(), options.options.begin(), options.options.end());
        argv.push_back(std::to_string(port_));
        process_ = std::make_unique<PtyProcess>(
            argv, std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LANG=C.UTF-8"});
        const auto end = Clock::now() + 60s;
        while (Clock::now() < end && !process_->shows("A viewer types:") && !process_->waitEnd(0s))
            std::this_thread::sleep_for(10ms);
        if (process_->shows("A viewer types:")) {
            std::ifstream(state_ / "sshd.pid") >> listener_;
            return;
        }
        if (!process_->waitEnd(0s) || !process_->shows("did not start")) break;
    }
    const std::string said = process_->transcript();
    process_.reset();
    std::error_code ignored;
    if (ownState_) fs::remove_all(state_.parent_path(), ignored);
    throw std::runtime_error("serve did not start:\n" + said);
}

ServeProcess::~ServeProcess() {
    stop();
    std::error_code ignored;
    if (ownState_) fs::remove_all(state_.parent_path(), ignored);
}

std::optional<int> ServeProcess::stop() {
    if (process_ && !process_->waitEnd(0s)) {
        ::kill(process_->pid(), SIGTERM);
        return process_->waitEnd(30s);
    }
    return process_ ? process_->waitEnd(0s) : std::nullopt;
}

std::vector<pid_t> ServeProcess::processes() const {
    return descendants(listener_);
}

std::vector<pid_t> ServeProcess::intros() const {
    std::vector<pid_t> found;
    for (const pid_t p : processes())
        if (executableOf(p) == (state_ / "intro" / "oxu-intro").string() && processRuns(p))
            found.push_back(p);
    return found;
}

std::vector<std::vector<pid_t>> ServeProcess::sessionsOf(const std::vector<pid_t>& clients) const {
    const ProcessTable table;
    // Each connection's first sshd, a child of the listener.
    std::vector<pid_t> monitors;
    for (const pid_t p : table.descendants(listener_))
        if (parentOf(p) == listener_) monitors.push_back(p);
    std::vector<pid_t> all = monitors;
    all.insert(all.end(), clients.begin(), clients.end());
    const auto connections = tcpConnections(all);
    // Viewers may come from several addresses, so a viewer's end is its address and port.
    std::map<std::pair<std::string, int>, pid_t> monitorByViewer;
    for (const pid_t m : monitors)
        for (const auto& c : connections.at(m))
            if (c.localPort == port_) monitorByViewer[{c.remoteAddress, c.remotePort}] = m;
    std::vector<std::vector<pid_t>> sessions;
    for (const pid_t client : clients) {
        std::vector<pid_t> session;
        for (const auto& c : connections.at(client)) {
            const auto m = monitorByViewer.find({c.localAddress, c.localPort});
            if (c.remotePort != port_ || m == monitorByViewer.end()) continue;
            session = table.descendants(m->second);
            session.insert(session.begin(), m->second);
        }
        sessions.push_back(std::move(session));
    }
    return sessions;
}

SshViewer::SshViewer(int port, const std::vector<std::string>& options,
                     const std::vector<std::string>& command,
                     const std::vector<std::string>& environment, Watch watch,
                     const ImagesDrawn& images)
    : screen_(images) {
    // The caller's options first: of two values for one option, ssh takes the first.
    std::vector<std::string> argv = {"/usr/bin/ssh", "-F", "/dev/null"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-p", std::to_string(port), "-o", "StrictHostKeyChecking=no", "-o",
                             "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-o",
                             "BatchMode=yes", "-o", "SendEnv=LANG LC_* COLORTERM"});
    argv.push_back("intro@127.0.0.1");
    argv.insert(argv.end(), command.begin(), command.end());
    // The environment given, and of the usual one what it does not set.
    std::vector<std::string> env = environment;
    for (const std::string usual :
         {"PATH=/usr/bin:/bin", "HOME=/root", "TERM=xterm", "LANG=C.UTF-8"}) {
        const std::string name = usual.substr(0, usual.find('=') + 1);
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& e) { return e.starts_with(name); }))
            env.push_back(usual);
    }
    PtyWindow window;
    if (images.protocol != ImagesDrawn::None)
        window = {images.columns, images.rows, images.columns * images.cellWidth,
                  images.rows * images.cellHeight};
    process_ = std::make_unique<PtyProcess>(
        argv, env,
        [this, watch = std::move(watch)](std::string_view bytes) {
            std::string answer = screen_.show(bytes);
            if (watch) watch(screen_);
            return answer;
        },
        window);
}

Finished runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  Clock::duration limit) {
    std::string outName = (fs::temp_directory_path() / "oxu-out-XXXXXX").string();
    std::string errName = (fs::temp_directory_path() / "oxu-err-XXXXXX").string();
    const int out = ::mkstemp(outName.data()), err = ::mkstemp(errName.data());
    if (out < 0 || err < 0) throw std::runtime_error("mkstemp");
    std::vector<std::string> args = argv, env = environment;
    const auto argp = pointers(args), envp = pointers(env);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setsid();  // no controlling terminal
        ::execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    Finished f;
    const auto end = Clock::now() + limit;
    int status;
    while (!f.status) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            f.status = status;
        } else if (Clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    ::close(out);
    ::close(err);
    f.out = readFile(outName);
    f.err = readFile(errName);
    fs::remove(outName);
    fs::remove(errName);
    return f;
}

std::vector<std::string> asNobody(std::vector<std::string> argv) {
    argv.insert(argv.begin(),
                {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return argv;
}

ReadableCopies::ReadableCopies(const Files& files) {
    std::string name = (fs::temp_directory_path() / "oxu-copies-XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
    dir_ = name;
    fs::permissions(dir_, fs::perms(0755));
    for (const auto& [source, to] : files) {
        fs::create_directories((dir_ / to).parent_path());
        fs::copy_file(source, dir_ / to);
        fs::permissions(dir_ / to, fs::perms(0755));
    }
    for (auto p = fs::recursive_directory_iterator(dir_); p != fs::recursive_directory_iterator();
         ++p)
        if (p->is_directory()) fs::permissions(p->path(), fs::perms(0755));
}

ReadableCopies::~ReadableCopies() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(s);
    return ntohs(a.sin_port);
}

bool haveSshd() {
    return ::access("/usr/sbin/sshd", X_OK) == 0;
}

bool haveSsh() {
    return ::access("/usr/bin/ssh", X_OK) == 0;
}

}  // namespace oxu::test
