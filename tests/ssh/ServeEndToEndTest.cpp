// The intro served over SSH, end to end: `serve` (as root) with its private sshd, viewers
// that are `ssh` clients on pseudo-terminals answering like xterm, and what each gets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "PictureRows.h"
#include "ProcessTree.h"
#include "ProgramRuns.h"
#include "SshServe.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::test::Clock;
using oxu::test::PtyProcess;
using oxu::test::ServeProcess;
using oxu::test::SshViewer;
using oxu::test::XtermScreen;
using Rgb = oxu::platform::Rgb;

const std::u32string artworkCredit = U"artwork by fen mirow [oxu]";
const std::u32string codeCredit = U"coded by ombrelux [oxu]";
const fs::path picturePath = fs::path(OXU_BUILD_DIR) / "ZOVIVAV.DAT";

bool waitFor(const std::function<bool()>& done, Clock::duration limit) {
    return oxu::test::waitFor(done, limit, 10ms);
}

oxu::test::ServeOptions serveOptions(std::vector<std::string> options = {}) {
    return {OXU_SERVE_SCRIPT, oxu::test::programPath(), picturePath.string(), std::move(options)};
}

#define REQUIRE_SERVING()                                                                 \
    if (::geteuid() != 0) GTEST_SKIP() << "serving needs root";                           \
    if (!oxu::test::haveSshd()) GTEST_SKIP() << "sshd is not installed (openssh-server)"; \
    if (!oxu::test::haveSsh()) GTEST_SKIP() << "ssh is not installed (openssh-client)"

// The artwork fills every row but 21, where the animation runs.
bool showsArtwork(const XtermScreen& s) {
    static const auto picture = oxu::test::pictureRows(picturePath);
    return oxu::test::showsPicture(s, picture);
}

bool waitForArtwork(const SshViewer& v) {
    return waitFor([&] { return v.onScreen(showsArtwork); }, 30s);
}

testing::AssertionResult exitedWith(int code, const std::optional<int>& status) {
    if (!status) return testing::AssertionFailure() << "still runs";
    if (WIFSIGNALED(*status))
        return testing::AssertionFailure() << "ended by signal " << WTERMSIG(*status);
    if (WEXITSTATUS(*status) != code)
        return testing::AssertionFailure() << "exit status " << WEXITSTATUS(*status);
    return testing::AssertionSuccess();
}

// The viewer's terminal as before the connection: its settings, the cursor shown and
// palette entry 1 (the one that pulsed) as xterm had it or reset.
testing::AssertionResult givenBack(const SshViewer& v) {
    if (!oxu::test::sameSettings(v.process().settings(), v.process().settingsBefore()))
        return testing::AssertionFailure() << "the terminal's settings were not put back";
    return v.onScreen([](const XtermScreen& s) -> testing::AssertionResult {
        if (!s.terminal().cursorVisible()) return testing::AssertionFailure() << "cursor hidden";
        const auto one = s.terminal().slot(1);
        if (one && *one != Rgb{0xcd, 0, 0})
            return testing::AssertionFailure() << "palette entry 1 left changed";
        return testing::AssertionSuccess();
    });
}

std::string describe(const std::vector<std::string>& words) {
    std::string s;
    for (const auto& w : words)
        s += (s.empty() ? "" : " ") + w;
    return s.empty() ? "(nothing)" : s;
}

// Each viewer gets the intro on its terminal, whatever command it asks for and whatever
// environment it sends: the artwork, the pulse of palette entry 1, the marquee, Esc to
// the credits, the connection closed and the terminal as it was. The intro runs with
// the terminal type, the colour hint and the locale's character set of the viewer, and
// nothing else of the client's environment.
TEST(ServeEndToEnd, EachViewerGetsTheIntroAndItsTerminalBack) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions());
    struct Case {
        const char* name;
        std::vector<std::string> options, command, environment;
        std::map<std::string, std::string> introEnvironment;  // of the client's making
        bool utf8 = true;  // else the glyphs are ASCII look-alikes
    };
    const Case cases[] = {
        {"a plain login", {}, {}, {}, {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}},
        {"a command asked for, with a terminal",
         {"-t"},
         {"/bin/sh", "-c", "id; echo ran-the-command"},
         {},
         {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}}},
        {"variables set by the client, a UTF-8 locale this machine lacks",
         {"-o", "SetEnv=LD_PRELOAD=/tmp/x.so BASH_ENV=/tmp/x PATH=/tmp TZ=UTC-9"},
         {},
         {"COLORTERM=truecolor", "LANG=xx_YY.UTF-8", "LC_MESSAGES=$(id)"},
         {{"TERM", "xterm"}, {"COLORTERM", "truecolor"}, {"LC_ALL", "C.UTF-8"}}},
        {"a locale of another character set",
         {},
         {},
         {"LANG=de_DE.ISO-8859-1"},
         {{"TERM", "xterm"}, {"LC_ALL", "C"}},
         false},
    };
    std::vector<std::unique_ptr<SshViewer>> viewers;
    for (const Case& k : cases)
        viewers.push_back(
            std::make_unique<SshViewer>(server.port(), k.options, k.command, k.environment));
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        SshViewer& v = *viewers[i];
        ASSERT_TRUE(waitFor(
            [&] {
                return v.onScreen([](const XtermScreen& s) {
                    return s.row(21).find(U"founder: fen mirow") != std::u32string::npos;
                });
            },
            60s))
            << "the marquee\n"
            << v.process().transcript();
        if (cases[i].utf8) {
            EXPECT_TRUE(v.onScreen(showsArtwork)) << "the artwork around it";
        }
        EXPECT_FALSE(v.onScreen([](const XtermScreen& s) { return s.terminal().cursorVisible(); }));
        std::set<std::tuple<int, int, int>> pulse;
        EXPECT_TRUE(waitFor(
            [&] {
                v.onScreen([&](const XtermScreen& s) {
                    if (const auto one = s.terminal().slot(1))
                        pulse.insert({one->red, one->green, one->blue});
                    return 0;
                });
                return pulse.size() >= 3;
            },
            30s))
            << "palette entry 1 pulses";

        const auto session = server.sessionOf(v.process().pid());
        const auto intro = std::find_if(session.begin(), session.end(), [&](pid_t p) {
            return oxu::test::executableOf(p) == (server.state() / "intro/oxu-intro").string();
        });
        ASSERT_NE(intro, session.end()) << "the session's intro";
        auto env = oxu::test::environmentOf(*intro);
        EXPECT_EQ(env["PATH"], "/usr/bin:/bin");
        for (const auto& [name, value] : cases[i].introEnvironment) {
            EXPECT_EQ(env[name], value) << name;
            env.erase(name);
        }
        for (const char* fixed : {"PATH", "HOME", "LOGNAME", "USER"})
            env.erase(fixed);
        for (const auto& [name, value] : env)
            ADD_FAILURE() << "the intro got " << name << "=" << value;
        v.process().type("\x1b");
    }
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        SshViewer& v = *viewers[i];
        EXPECT_TRUE(exitedWith(0, v.process().waitEnd(30s))) << "the connection closes";
        EXPECT_TRUE(v.onScreen([](const XtermScreen& s) {
            bool rest = true;
            for (int r = 3; r <= 25; ++r)
                rest = rest && s.row(r).empty();
            return s.row(1) == artworkCredit && s.row(2) == codeCredit && rest;
        })) << "the credits alone";
        EXPECT_TRUE(givenBack(v));
        EXPECT_FALSE(v.process().shows("ran-the-command")) << "no command of the client runs";
        EXPECT_FALSE(v.process().shows("uid=")) << "no command of the client runs";
    }
}

// A listening socket of 127.0.0.1 that records whether anything connected to it.
struct TcpTarget {
    int socket = -1;
    int port = 0;
    TcpTarget() {
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(socket, 8);
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~TcpTarget() { ::close(socket); }
    bool reached() const {
        pollfd p{socket, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
};

struct UnixTarget {
    int socket = -1;
    std::string path;
    explicit UnixTarget(std::string at) : path(std::move(at)) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        ::bind(socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(socket, 8);
    }
    ~UnixTarget() {
        ::close(socket);
        ::unlink(path.c_str());
    }
    bool reached() const {
        pollfd p{socket, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
};

// A TCP connection to a port of 127.0.0.1, from the test's side.
class LoopbackConnection {
  public:
    explicit LoopbackConnection(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        if (::connect(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }
    ~LoopbackConnection() {
        if (socket_ >= 0) ::close(socket_);
    }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    bool connected() const { return socket_ >= 0; }
    void send(std::string_view bytes) const {
        [[maybe_unused]] const ssize_t n = ::write(socket_, bytes.data(), bytes.size());
    }
    // What the far end sent until `until` showed up, it closed the connection, or
    // `limit` passed; and whether it closed it.
    std::pair<std::string, bool> read(const std::string& until, Clock::duration limit) const {
        std::string got;
        const auto end = Clock::now() + limit;
        while (connected() && Clock::now() < end && got.find(until) == std::string::npos) {
            pollfd p{socket_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(socket_, buf, sizeof buf);
            if (n <= 0) return {got, true};
            got.append(buf, std::size_t(n));
        }
        return {got, !connected()};
    }

  private:
    int socket_ = -1;
};

// Connects, sends a line and reads until the far end closes: what came back and whether
// it closed within 10 s, or nullopt when the connection was refused.
std::optional<std::pair<std::string, bool>> exchange(int port) {
    const LoopbackConnection c(port);
    if (!c.connected()) return std::nullopt;
    c.send("hello\n");
    return c.read("never sent", 10s);
}

// Forwarding of every kind asked for at once by a viewer who gets the intro: nothing
// gets through. A local forward's connection is closed without reaching its target;
// nothing of the session listens for a remote forward, the agent or X11; a stdio
// forward (-W) ends without reaching its target.
TEST(ServeEndToEnd, NoForwardingOfAnyKindGetsThrough) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions());
    const fs::path dir = server.state().parent_path();
    TcpTarget target;
    UnixTarget socketTarget((dir / "target.sock").string());
    // The targets are the account's to reach, and it may create sockets in `remote`.
    ::chmod(socketTarget.path.c_str(), 0777);
    fs::create_directory(dir / "remote");
    fs::permissions(dir / "remote", fs::perms(01777));
    const std::string agentSocket = (dir / "agent.sock").string();
    PtyProcess agent({"/usr/bin/ssh-agent", "-D", "-a", agentSocket}, {});
    ASSERT_TRUE(waitFor([&] { return fs::exists(agentSocket); }, 10s)) << agent.transcript();
    const int localTcp = oxu::test::freePort();
    const int localToSocket = oxu::test::freePort();
    const int remoteTcp = oxu::test::freePort();
    const std::string remoteSocket = (dir / "remote/remote.sock").string();
    const std::string to = "127.0.0.1:" + std::to_string(target.port);
    SshViewer v(server.port(),
                {"-L", std::to_string(localTcp) + ":" + to, "-L",
                 std::to_string(localToSocket) + ":" + socketTarget.path, "-R",
                 std::to_string(remoteTcp) + ":" + to, "-R", remoteSocket + ":" + to, "-A", "-X",
                 "-o", "ForwardX11Trusted=yes"},
                {}, {"SSH_AUTH_SOCK=" + agentSocket, "DISPLAY=127.0.0.1:0"});
    // The forwards are asked for before the session's command; once the intro draws,
    // the server has answered them.
    ASSERT_TRUE(waitForArtwork(v)) << v.process().transcript();
    const auto session = server.sessionOf(v.process().pid());
    ASSERT_FALSE(session.empty());
    for (const pid_t p : session)
        for (const std::string& s : oxu::test::listeningSockets(p))
            ADD_FAILURE() << "process " << oxu::test::executableOf(p) << " listens: " << s;
    EXPECT_FALSE(exchange(remoteTcp).has_value()) << "nothing listens on the remote port";
    EXPECT_FALSE(fs::exists(remoteSocket));
    for (const int local : {localTcp, localToSocket}) {
        const auto got = exchange(local);
        ASSERT_TRUE(got.has_value()) << "the client's own listener takes the connection";
        EXPECT_EQ(got->first, "") << "nothing comes through it";
        EXPECT_TRUE(got->second) << "and the server closes it";
    }
    EXPECT_FALSE(target.reached());
    EXPECT_FALSE(socketTarget.reached());

    SshViewer stdio(server.port(), {"-W", to});
    const auto status = stdio.process().waitEnd(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(exitedWith(0, status)) << "a refused stdio forward";
    EXPECT_FALSE(target.reached());
}

// Without a terminal there is no intro and nothing else: a command without -t, and a
// subsystem, are refused with a line; a connection that asks for no session (-N) is
// closed by the server.
TEST(ServeEndToEnd, WithoutATerminalNothingRuns) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions());
    struct Case {
        const char* name;
        std::vector<std::string> options, command;
        std::string says;
    };
    const Case cases[] = {
        {"a command", {}, {"/bin/sh", "-c", "id; echo ran-the-command"}, "needs a terminal"},
        {"the sftp subsystem", {"-s"}, {"sftp"}, ""},
        {"no session", {"-N"}, {}, ""},
    };
    std::vector<std::unique_ptr<SshViewer>> viewers;
    for (const Case& k : cases)
        viewers.push_back(std::make_unique<SshViewer>(server.port(), k.options, k.command));
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        PtyProcess& p = viewers[i]->process();
        const auto status = p.waitEnd(60s);
        ASSERT_TRUE(status.has_value()) << "the server ends it";
        EXPECT_FALSE(exitedWith(0, status));
        EXPECT_TRUE(p.shows(cases[i].says)) << p.transcript();
        EXPECT_FALSE(p.shows("ran-the-command"));
        EXPECT_FALSE(p.shows("uid="));
        EXPECT_FALSE(viewers[i]->onScreen(showsArtwork));
    }
}

// A session ends at its time limit: the intro gets SIGTERM, gives the terminal back, and
// the connection closes. While it runs it holds the only seat: a second viewer is
// turned away with a line; once it has ended, a third one gets in.
TEST(ServeEndToEnd, ASessionEndsAtItsLimitAndFreesItsSeat) {
    REQUIRE_SERVING();
    constexpr int limit = 4;
    ServeProcess server(serveOptions({"--limit", std::to_string(limit), "--seats", "1"}));
    SshViewer first(server.port());
    ASSERT_TRUE(waitForArtwork(first)) << first.process().transcript();
    const auto drawn = Clock::now();

    SshViewer turnedAway(server.port());
    EXPECT_TRUE(exitedWith(1, turnedAway.process().waitEnd(30s)));
    EXPECT_TRUE(turnedAway.process().shows("All 1 seats are taken"))
        << turnedAway.process().transcript();
    EXPECT_TRUE(givenBack(turnedAway));

    EXPECT_TRUE(exitedWith(124, first.process().waitEnd(60s))) << "ended by the time limit";
    EXPECT_GE(Clock::now() - drawn, std::chrono::seconds(limit) - 1s);
    EXPECT_TRUE(givenBack(first));

    SshViewer next(server.port());
    EXPECT_TRUE(waitForArtwork(next)) << next.process().transcript();
}

// Ctrl-C at serve's terminal, or SIGTERM, ends every session (each intro gives its
// viewer's terminal back) and the server, and leaves no process of it behind. With
// --all the server listens on every address.
TEST(ServeEndToEnd, StoppingTheServerEndsEverySessionAndLeavesNoProcess) {
    REQUIRE_SERVING();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::function<void(ServeProcess&)> stop;
        std::string listens;
    };
    const Case cases[] = {
        {"SIGTERM",
         {},
         [](ServeProcess& s) { ::kill(s.process().pid(), SIGTERM); },
         "tcp 127.0.0.1:"},
        {"Ctrl-C, listening on every address",
         {"--all"},
         [](ServeProcess& s) { s.process().type("\x03"); },
         "tcp 0.0.0.0:"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ServeProcess server(serveOptions(k.options));
        const auto listening = oxu::test::listeningSockets(server.listener());
        EXPECT_NE(std::find(listening.begin(), listening.end(),
                            k.listens + std::to_string(server.port())),
                  listening.end())
            << describe(listening);
        std::vector<std::unique_ptr<SshViewer>> viewers;
        for (int i = 0; i < 2; ++i)
            viewers.push_back(std::make_unique<SshViewer>(server.port()));
        for (const auto& v : viewers)
            ASSERT_TRUE(waitForArtwork(*v)) << v->process().transcript();
        std::vector<pid_t> all = server.processes();
        all.push_back(server.listener());
        EXPECT_EQ(server.intros().size(), 2u);

        k.stop(server);
        EXPECT_TRUE(exitedWith(0, server.process().waitEnd(30s))) << server.process().transcript();
        EXPECT_TRUE(server.process().shows("2 session(s) ended")) << server.process().transcript();
        for (const auto& v : viewers) {
            EXPECT_TRUE(v->process().waitEnd(30s).has_value()) << "the connection closes";
            EXPECT_TRUE(givenBack(*v));
        }
        for (const pid_t p : all)
            EXPECT_FALSE(oxu::test::processRuns(p)) << oxu::test::executableOf(p) << " still runs";
    }
}

// The password-less account gets in through serve's server alone: the system's PAM
// service refuses it to su and to an sshd that uses it (an empty password, or a key
// that the account would otherwise accept).
TEST(ServeEndToEnd, TheAccountGetsInOnlyThroughItsOwnServer) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions());
    const fs::path dir = server.state().parent_path();
    EXPECT_NE(oxu::test::run("setpriv --reuid=nobody --regid=nogroup --clear-groups "
                             "su -s /bin/sh -c 'echo got-in' intro </dev/null 2>&1"),
              "got-in\n");
    EXPECT_EQ(oxu::test::run("ssh-keygen -q -t ed25519 -N '' -f " + (dir / "key").string() +
                             " >/dev/null && echo made"),
              "made\n");
    fs::copy_file(dir / "key.pub", dir / "authorized_keys");
    const int port = oxu::test::freePort();
    std::ofstream(dir / "sshd_config")
        << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey "
        << (server.state() / "keys/ssh_host_ed25519_key").string() << "\nPidFile "
        << (dir / "sshd.pid").string()
        << "\nUsePAM yes\nPasswordAuthentication yes\nPermitEmptyPasswords yes\n"
           "PubkeyAuthentication yes\nStrictModes no\nAuthorizedKeysFile "
        << (dir / "authorized_keys").string()
        << "\nAllowUsers intro\nForceCommand echo got-in\nPrintMotd no\n";
    // The system's own service name: sshd.
    PtyProcess sshd({"/usr/sbin/sshd", "-D", "-e", "-f", (dir / "sshd_config").string()},
                    {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    ASSERT_TRUE(waitFor([&] { return sshd.shows("Server listening"); }, 30s)) << sshd.transcript();
    for (const bool withKey : {false, true}) {
        SCOPED_TRACE(withKey ? "with a key" : "with an empty password");
        std::vector<std::string> options = {
            "-o", "PubkeyAuthentication=" + std::string(withKey ? "yes" : "no")};
        if (withKey) options.insert(options.end(), {"-i", (dir / "key").string()});
        SshViewer v(port, options, {"true"});
        EXPECT_TRUE(exitedWith(255, v.process().waitEnd(30s)));
        EXPECT_FALSE(v.process().shows("got-in")) << v.process().transcript();
    }
    ::kill(sshd.pid(), SIGTERM);
    sshd.waitEnd(10s);
}

// Connections that do not log in are limited: ten at once from one address get the
// server's greeting, the eleventh is told so and closed at once, and each is closed
// once the grace time (30 s, a quarter of sshd's default) has passed.
TEST(ServeEndToEnd, ConnectionsThatDoNotLogInAreLimited) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions());
    std::vector<std::unique_ptr<LoopbackConnection>> silent;
    for (int i = 0; i < 10; ++i) {
        silent.push_back(std::make_unique<LoopbackConnection>(server.port()));
        const auto [greeting, closed] = silent.back()->read("\r\n", 10s);
        EXPECT_TRUE(greeting.starts_with("SSH-2.0-")) << "connection " << i + 1 << ": " << greeting;
        EXPECT_FALSE(closed) << "connection " << i + 1;
    }
    const LoopbackConnection eleventh(server.port());
    const auto [refusal, closed] = eleventh.read("never sent", 10s);
    EXPECT_TRUE(closed) << "the eleventh";
    EXPECT_EQ(refusal, "Exceeded MaxStartups\r\n");
    EXPECT_TRUE(silent.front()->read("never sent", 60s).second) << "closed after the grace time";
}

// Serve writes in its state folder as root: a folder of another user, or one holding a
// link where serve writes, is refused and left as it was.
TEST(ServeEndToEnd, AStateFolderNotRootsOwnIsRefused) {
    REQUIRE_SERVING();
    const fs::path base = fs::temp_directory_path() / ("oxu-state-" + std::to_string(::getpid()));
    fs::create_directories(base / "theirs");
    ASSERT_EQ(::chown((base / "theirs").c_str(), 65534, 65534), 0);  // nobody's
    fs::create_directory(base / "real");
    fs::create_directory(base / "link");
    fs::create_directory_symlink(base / "real", base / "link" / "intro");
    for (const char* name : {"theirs", "link"}) {
        SCOPED_TRACE(name);
        const fs::path state = base / name;
        PtyProcess p({"/bin/bash", OXU_SERVE_SCRIPT, "--intro", oxu::test::programPath(),
                      "--picture", picturePath.string(), "--state", state.string(), "2399"},
                     {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
        EXPECT_TRUE(exitedWith(1, p.waitEnd(60s)));
        EXPECT_TRUE(waitFor([&] { return p.shows("give another --state"); }, 5s)) << p.transcript();
    }
    struct stat theirs {};
    ASSERT_EQ(::stat((base / "theirs").c_str(), &theirs), 0);
    EXPECT_EQ(theirs.st_uid, 65534u) << "still nobody's";
    EXPECT_TRUE(fs::is_empty(base / "theirs"));
    EXPECT_TRUE(fs::is_empty(base / "real")) << "nothing written through the link";
    fs::remove_all(base);
}

TEST(ServeEndToEnd, ServeNeedsRootAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing to another user needs root";
    PtyProcess p({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                  "/bin/bash", OXU_SERVE_SCRIPT, "--intro", oxu::test::programPath()},
                 {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    EXPECT_TRUE(exitedWith(1, p.waitEnd(30s)));
    EXPECT_TRUE(waitFor([&] { return p.shows("needs root"); }, 5s)) << p.transcript();
}

}  // namespace
