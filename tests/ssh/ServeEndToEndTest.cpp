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
#include <regex>
#include <set>
#include <sstream>

#include "ProcessTree.h"
#include "ServeTesting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::test::Clock;
using oxu::test::PtyProcess;
using oxu::test::ServeProcess;
using oxu::test::SshViewer;
using oxu::test::XtermScreen;
using Rgb = oxu::platform::Rgb;
using namespace oxu::test::serving;

const std::u32string artworkCredit = U"artwork by fen mirow [oxu]";
const std::u32string codeCredit = U"coded by ombrelux [oxu]";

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
        {"a terminal type that is no plain word",
         {},
         {},
         {"TERM=../../tmp/xterm"},
         {{"LC_ALL", "C.UTF-8"}}},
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

// A viewer whose ssh stops (its connection open, nothing more read or said) is ended
// about a minute later and its seat freed, while a viewer who watches on is kept: the
// server asks each client for new keys every 15 s, which one that runs answers.
TEST(ServeEndToEnd, AViewerWhoStoppedIsEndedAndItsSeatFreed) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions({"--seats", "2"}));
    SshViewer stopped(server.port()), watching(server.port());
    ASSERT_TRUE(waitForArtwork(stopped)) << stopped.process().transcript();
    ASSERT_TRUE(waitForArtwork(watching)) << watching.process().transcript();
    std::vector<pid_t> intros;
    for (const auto& session :
         server.sessionsOf({stopped.process().pid(), watching.process().pid()})) {
        const auto intro = std::find_if(session.begin(), session.end(), [&](pid_t p) {
            return oxu::test::executableOf(p) == (server.state() / "intro/oxu-intro").string();
        });
        ASSERT_NE(intro, session.end());
        intros.push_back(*intro);
    }
    ::kill(stopped.process().pid(), SIGSTOP);
    const auto since = Clock::now();
    EXPECT_TRUE(waitFor([&] { return !oxu::test::processRuns(intros[0]); }, 100s))
        << "the stopped viewer's intro still runs";
    EXPECT_GE(Clock::now() - since, 44s) << "ended before it was silent for long";
    EXPECT_TRUE(oxu::test::processRuns(intros[1])) << "the viewer who watches on is kept";
    EXPECT_TRUE(waitFor([&] { return server.process().shows(", the viewer gone"); }, 10s))
        << server.process().transcript();
    SshViewer next(server.port());
    EXPECT_TRUE(waitForArtwork(next)) << "its seat is free: " << next.process().transcript();
    ::kill(stopped.process().pid(), SIGCONT);
}

// How serve's lines name the session of a running ssh client: "session PID from
// ADDRESS port PORT", PID being the session's shell, which runs the intro through
// `timeout`.
std::string sessionName(const ServeProcess& server, pid_t client) {
    for (const pid_t p : server.sessionOf(client))
        if (oxu::test::executableOf(p) == (server.state() / "intro/oxu-intro").string())
            if (const auto timeout = oxu::test::parentOf(p))
                if (const auto shell = oxu::test::parentOf(*timeout))
                    return "session " + std::to_string(*shell) + " from 127.0.0.1 port ";
    return "no session found";
}

// The samples of a Prometheus text-format file, "name{label="value",...}" to value, the
// labels in order of name; a line that is neither a comment nor a sample, or a sample
// of a metric without its TYPE line before it, is a failure.
std::map<std::string, double> samples(const std::string& text) {
    static const std::regex sample(R"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([^}]*)\})? (-?[0-9.eE+]+)$)");
    static const std::regex label(R"re(([a-zA-Z_][a-zA-Z0-9_]*)="([^"\\]*)")re");
    std::map<std::string, double> found;
    std::set<std::string> typed;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.starts_with("# TYPE ")) {
            typed.insert(line.substr(7, line.find(' ', 7) - 7));
        } else if (line.starts_with("# HELP ")) {
        } else if (std::regex_match(line, m, sample)) {
            if (!typed.contains(m[1])) ADD_FAILURE() << "no TYPE before " << line;
            std::map<std::string, std::string> labels;
            const std::string all = m[3];
            for (auto l = std::sregex_iterator(all.begin(), all.end(), label);
                 l != std::sregex_iterator(); ++l)
                labels[(*l)[1]] = (*l)[2];
            std::string key = m[1].str() + "{";
            for (const auto& [k, v] : labels)
                key += k + "=\"" + v + "\",";
            found[key + "}"] = std::stod(m[4]);
        } else {
            ADD_FAILURE() << "not of the text format: " << line;
        }
    }
    return found;
}

// Each session is one line on serve's output when it starts and one when it ends, with
// how (Esc, the limit) and after how long; each refusal is one line. The counts of
// sessions in use, started, refused and ended are in the state folder, in the
// Prometheus text format of node_exporter's textfile collector.
TEST(ServeEndToEnd, EachSessionIsALineAndIsCounted) {
    REQUIRE_SERVING();
    constexpr int limit = 30;
    ServeProcess server(serveOptions({"--seats", "2", "--limit", std::to_string(limit)}));
    const fs::path file = server.state() / "metrics/oxu-intro-serve.prom";
    auto count = [&](const std::string& name, std::map<std::string, std::string> labels = {}) {
        labels["port"] = std::to_string(server.port());
        std::string key = name + "{";
        for (const auto& [k, v] : labels)
            key += k + "=\"" + v + "\",";
        const auto found = samples(oxu::test::readFile(file));
        const auto at = found.find(key + "}");
        return at == found.end() ? -1.0 : at->second;
    };
    auto lines = [&](const std::string& text) {
        const std::string all = server.process().transcript();
        std::size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++n;
        return n;
    };

    SshViewer byEsc(server.port()), byLimit(server.port());
    ASSERT_TRUE(waitForArtwork(byEsc)) << byEsc.process().transcript();
    ASSERT_TRUE(waitForArtwork(byLimit)) << byLimit.process().transcript();
    const auto drawn = Clock::now();
    const std::string escFrom = sessionName(server, byEsc.process().pid());
    const std::string limitFrom = sessionName(server, byLimit.process().pid());
    EXPECT_TRUE(waitFor([&] { return count("oxu_intro_sessions_in_use") == 2; }, 10s))
        << oxu::test::readFile(file);
    for (const auto& from : {escFrom, limitFrom}) {
        EXPECT_TRUE(waitFor([&] { return lines(from) == 1; }, 10s))
            << from << "\n"
            << server.process().transcript();
        EXPECT_TRUE(std::regex_search(
            server.process().transcript(),
            std::regex(from +
                       "[0-9]+: started on seat [01] \\([12] of 2 in use\\), TERM xterm\r\n")))
            << server.process().transcript();
    }

    SshViewer turnedAway(server.port()), withoutTerminal(server.port(), {}, {"true"});
    EXPECT_TRUE(exitedWith(1, turnedAway.process().waitEnd(30s)));
    EXPECT_TRUE(exitedWith(1, withoutTerminal.process().waitEnd(30s)));
    // Taken at the marquee's first look at the keyboard, some 13 s in.
    byEsc.process().type("\x1b");
    EXPECT_TRUE(exitedWith(0, byEsc.process().waitEnd(30s)));
    EXPECT_LT(Clock::now() - drawn, std::chrono::seconds(limit)) << "Esc came before the limit";
    EXPECT_TRUE(exitedWith(124, byLimit.process().waitEnd(60s)));

    EXPECT_TRUE(waitFor([&] { return count("oxu_intro_sessions_in_use") == 0; }, 10s))
        << oxu::test::readFile(file);
    struct Expected {
        std::string name, label, value;
        double count;
    };
    const Expected expected[] = {
        {"oxu_intro_seats", "", "", 2},
        {"oxu_intro_sessions_started_total", "", "", 2},
        {"oxu_intro_sessions_refused_total", "reason", "seats", 1},
        {"oxu_intro_sessions_refused_total", "reason", "terminal", 1},
        {"oxu_intro_sessions_ended_total", "how", "esc", 1},
        {"oxu_intro_sessions_ended_total", "how", "limit", 1},
        {"oxu_intro_sessions_ended_total", "how", "gone", 0},
        {"oxu_intro_sessions_ended_total", "how", "stopped", 0},
        {"oxu_intro_sessions_ended_total", "how", "other", 0},
    };
    for (const Expected& e : expected) {
        std::map<std::string, std::string> labels;
        if (!e.label.empty()) labels[e.label] = e.value;
        EXPECT_EQ(count(e.name, labels), e.count) << e.name << " " << e.value;
    }

    const std::regex escEnd(escFrom + R"([0-9]+: ended after [0-9]+ s, by Esc\r\n)");
    const std::regex limitEnd(limitFrom + "[0-9]+: ended after (" + std::to_string(limit) + "|" +
                              std::to_string(limit + 1) + ") s, at the limit of " +
                              std::to_string(limit) + " s\r\n");
    const std::string said = server.process().transcript();
    EXPECT_TRUE(std::regex_search(said, escEnd)) << said;
    EXPECT_TRUE(std::regex_search(said, limitEnd)) << said;
    EXPECT_EQ(lines(escFrom), 2u) << "a start and an end";
    EXPECT_EQ(lines(limitFrom), 2u) << "a start and an end";
    EXPECT_EQ(lines(": refused, all 2 seats taken\r\n"), 1u) << said;
    EXPECT_EQ(lines(": refused, it asked for no terminal\r\n"), 1u) << said;
    // Outside the journal each line begins with its date and time.
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d session )")))
        << said;
}
}  // namespace
