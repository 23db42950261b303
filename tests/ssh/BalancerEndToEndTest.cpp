// Several instances of `serve` behind HAProxy with ssh/haproxy.cfg, on one machine, end
// to end: each instance on its own port with its own state folder, HAProxy on another
// port, and viewers (`ssh` on pseudo-terminals answering like xterm) that each come from
// an address of their own on the loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "PictureRows.h"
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

const fs::path picturePath = fs::path(OXU_BUILD_DIR) / "ZOVIVAV.DAT";
const char* const haproxy = "/usr/sbin/haproxy";

bool waitFor(const std::function<bool()>& done, Clock::duration limit) {
    return oxu::test::waitFor(done, limit, 10ms);
}

#define REQUIRE_BALANCING()                                                               \
    if (::geteuid() != 0) GTEST_SKIP() << "serving needs root";                           \
    if (!oxu::test::haveSshd()) GTEST_SKIP() << "sshd is not installed (openssh-server)"; \
    if (!oxu::test::haveSsh()) GTEST_SKIP() << "ssh is not installed (openssh-client)";   \
    if (::access(haproxy, X_OK) != 0) GTEST_SKIP() << "haproxy is not installed"

// An instance as a balancer's servers are: its own port and state folder, the host key
// given (else its own), no limit of logins from one address.
std::unique_ptr<ServeProcess> instance(const fs::path& hostKeys = {}) {
    return std::make_unique<ServeProcess>(oxu::test::ServeOptions{OXU_SERVE_SCRIPT,
                                                                  oxu::test::programPath(),
                                                                  picturePath.string(),
                                                                  {"--behind-balancer"}},
                                          hostKeys);
}

bool showsArtwork(const SshViewer& v) {
    static const auto picture = oxu::test::pictureRows(picturePath);
    return v.onScreen([](const XtermScreen& s) { return oxu::test::showsPicture(s, picture); });
}

// A TCP connection to 127.0.0.1:`port` from `from`; -1 when it cannot be made.
int connectFrom(const std::string& from, int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{}, remote{};
    local.sin_family = remote.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(std::uint16_t(port));
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// What comes on a connection until its first line ends or it closes, within `limit`;
// nullopt while it stays open and silent.
std::optional<std::string> firstLine(int s, Clock::duration limit) {
    std::string got;
    const auto end = Clock::now() + limit;
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{s, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
        char buf[256];
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;  // closed
        got.append(buf, std::size_t(n));
    }
    return got;
}

// HAProxy in the foreground with ssh/haproxy.cfg and a second file naming the instances,
// viewers' port on 127.0.0.1, its socket and files in `dir`.
class Balancer {
  public:
    Balancer(const fs::path& dir, const std::vector<std::pair<std::string, int>>& instances)
        : socket_(dir / "haproxy.sock") {
        const fs::path list = dir / "instances.cfg";
        std::ofstream out(list);
        out << "backend instances\n";
        for (const auto& [name, port] : instances)
            out << "    server " << name << " 127.0.0.1:" << port << "\n";
        out.close();
        // A port found free may be taken before HAProxy binds it; then it ends, and
        // another is tried. It is ready once its socket answers.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = oxu::test::freePort();
            process_ = std::make_unique<PtyProcess>(
                std::vector<std::string>{haproxy, "-db", "-f", OXU_HAPROXY_CONFIG, "-f",
                                         list.string()},
                std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                         "OXU_VIEWERS=127.0.0.1:" + std::to_string(port_),
                                         "OXU_HAPROXY_SOCKET=" + socket_.string()});
            if (waitFor([&] { return !states().empty() || process_->waitEnd(0s); }, 30s) &&
                !process_->waitEnd(0s))
                return;
        }
    }

    int port() const { return port_; }
    PtyProcess& process() { return *process_; }

    // Each instance's state as HAProxy's checks see it (UP, DOWN, ...), by name; empty
    // while HAProxy does not answer.
    std::map<std::string, std::string> states() const {
        std::map<std::string, std::string> found;
        const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, socket_.c_str(), sizeof a.sun_path - 1);
        std::string answer;
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::write(s, "show stat\n", 10) == 10) {
            char buf[4096];
            for (ssize_t n; (n = ::read(s, buf, sizeof buf)) > 0;)
                answer.append(buf, std::size_t(n));
        }
        ::close(s);
        // CSV: proxy, server, then 15 counters, then the status.
        std::istringstream lines(answer);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream f(line);
            for (std::string field; std::getline(f, field, ',');)
                fields.push_back(field);
            if (fields.size() > 17 && fields[0] == "instances" && fields[1] != "BACKEND")
                found[fields[1]] = fields[17];
        }
        return found;
    }
    bool all(const std::string& state, std::size_t instances) const {
        const auto s = states();
        return s.size() == instances &&
               std::all_of(s.begin(), s.end(), [&](const auto& e) { return e.second == state; });
    }

    struct Connection {
        std::string instance;
        int fromPort;  // HAProxy's port towards the instance
    };
    // The connection HAProxy logged for a viewer's address, once it has.
    std::optional<Connection> connectionOf(const std::string& viewer) const {
        const std::regex line("viewer " + std::regex_replace(viewer, std::regex("\\."), "\\.") +
                              ":[0-9]+ to ([a-z]+) from 127\\.0\\.0\\.1:([0-9]+)");
        std::smatch m;
        const std::string log = process_->transcript();
        if (!std::regex_search(log, m, line)) return std::nullopt;
        return Connection{m[1], std::stoi(m[2])};
    }

  private:
    fs::path socket_;
    int port_ = 0;
    std::unique_ptr<PtyProcess> process_;
};

std::string viewerAddress(int block, int n) {
    return "127.0." + std::to_string(block) + "." + std::to_string(n);
}

// A viewer from `from` that trusts only the host key in `knownHosts`.
std::unique_ptr<SshViewer> viewer(int port, const std::string& from, const fs::path& knownHosts) {
    return std::make_unique<SshViewer>(
        port, std::vector<std::string>{"-b", from, "-o", "StrictHostKeyChecking=yes", "-o",
                                       "UserKnownHostsFile=" + knownHosts.string()});
}

// The session's end as a viewer sees it once Esc was typed: the credits, and ssh's exit
// status 0.
testing::AssertionResult endedWithTheCredits(SshViewer& v) {
    const auto status = v.process().waitEnd(60s);
    if (!status) return testing::AssertionFailure() << "still runs";
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return testing::AssertionFailure() << "ended with status " << *status;
    if (!v.onScreen([](const XtermScreen& s) { return s.row(1) == U"artwork by fen mirow [oxu]"; }))
        return testing::AssertionFailure() << "no credits:\n" << v.process().transcript();
    return testing::AssertionSuccess();
}

// Three instances sharing one host key behind one HAProxy port: viewers who trust that
// one key get the intro from whichever instance answers, spread over the three; each
// instance's sshd logs a port that HAProxy's log pairs with the viewer's address. One
// instance stopped: its viewers' sessions end, new viewers still get the intro (from
// the other two, before and after the checks see it gone), and the viewers on the other
// two play on to the credits.
TEST(BalancerEndToEnd, ThreeInstancesBehindOnePort) {
    REQUIRE_BALANCING();
    const auto one = instance();
    const fs::path keys = one->state() / "keys";
    const auto two = instance(keys), three = instance(keys);
    ServeProcess* instances[] = {one.get(), two.get(), three.get()};
    const char* const names[] = {"one", "two", "three"};
    const fs::path dir = one->state().parent_path();
    Balancer balancer(dir, {{"one", one->port()}, {"two", two->port()}, {"three", three->port()}});
    ASSERT_TRUE(waitFor([&] { return balancer.all("UP", 3); }, 30s))
        << balancer.process().transcript();

    const fs::path knownHosts = dir / "known_hosts";
    std::ofstream(knownHosts) << "[127.0.0.1]:" << balancer.port() << " "
                              << oxu::test::readFile(keys / "ssh_host_ed25519_key.pub");

    // One after another, each once HAProxy has given it an instance.
    std::vector<std::unique_ptr<SshViewer>> viewers;
    std::map<std::string, int> served;
    for (int i = 0; i < 6; ++i) {
        const std::string from = viewerAddress(3, i + 1);
        viewers.push_back(viewer(balancer.port(), from, knownHosts));
        ASSERT_TRUE(waitFor([&] { return balancer.connectionOf(from).has_value(); }, 30s))
            << balancer.process().transcript();
    }
    std::vector<std::string> instanceOf;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("viewer " + std::to_string(i + 1));
        SshViewer& v = *viewers[std::size_t(i)];
        ASSERT_TRUE(waitFor([&] { return showsArtwork(v); }, 30s)) << v.process().transcript();
        const auto c = balancer.connectionOf(viewerAddress(3, i + 1));
        ASSERT_TRUE(c.has_value());
        instanceOf.push_back(c->instance);
        ++served[c->instance];
        const auto at = std::find(std::begin(names), std::end(names), c->instance);
        ASSERT_NE(at, std::end(names));
        ServeProcess& s = *instances[at - std::begin(names)];
        EXPECT_TRUE(waitFor(
            [&] {
                return s.process().shows("Accepted none for intro from 127.0.0.1 port " +
                                         std::to_string(c->fromPort) + " ");
            },
            10s))
            << "the instance's log leads to the viewer\n"
            << s.process().transcript();
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(served[names[k]], 2) << "viewers on " << names[k];
        EXPECT_EQ(instances[k]->intros().size(), std::size_t(served[names[k]])) << names[k];
    }

    ::kill(two->process().pid(), SIGTERM);
    const auto stopped = two->process().waitEnd(60s);
    ASSERT_TRUE(stopped && WIFEXITED(*stopped)) << two->process().transcript();
    for (int i = 0; i < 6; ++i)
        if (instanceOf[std::size_t(i)] == "two") {
            EXPECT_TRUE(viewers[std::size_t(i)]->process().waitEnd(30s).has_value())
                << "a session of the stopped instance ends";
        }
    // At once, before the checks have seen it: the instance with the fewest connections
    // is the stopped one, and each of these is first sent there.
    std::vector<std::unique_ptr<SshViewer>> late;
    for (int i = 0; i < 3; ++i)
        late.push_back(viewer(balancer.port(), viewerAddress(4, i + 1), knownHosts));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("late viewer " + std::to_string(i + 1));
        SshViewer& v = *late[std::size_t(i)];
        ASSERT_TRUE(waitFor([&] { return showsArtwork(v); }, 30s)) << v.process().transcript();
        const auto c = balancer.connectionOf(viewerAddress(4, i + 1));
        ASSERT_TRUE(c.has_value());
        EXPECT_NE(c->instance, "two");
    }
    EXPECT_TRUE(waitFor([&] { return balancer.states()["two"].starts_with("DOWN"); }, 30s))
        << "the checks see the stopped instance down";

    // Esc is taken once the marquee runs; all are typed at once, so that the waits overlap.
    std::vector<std::pair<std::string, SshViewer*>> playing;
    for (int i = 0; i < 6; ++i)
        if (instanceOf[std::size_t(i)] != "two")
            playing.emplace_back(
                "viewer " + std::to_string(i + 1) + " on " + instanceOf[std::size_t(i)],
                viewers[std::size_t(i)].get());
    for (int i = 0; i < 3; ++i)
        playing.emplace_back("late viewer " + std::to_string(i + 1), late[std::size_t(i)].get());
    for (const auto& [name, v] : playing)
        v->process().type("\x1b");
    for (const auto& [name, v] : playing)
        EXPECT_TRUE(endedWithTheCredits(*v)) << name;
}

// Behind the balancer every viewer reaches an instance from the balancer's address, so
// logins under way from many viewers are no one address's worth there; the balancer
// limits each viewer's address instead: ten connections at once, and an eleventh is
// closed before the instance sees it.
TEST(BalancerEndToEnd, LimitsEachViewerAddressAtTheBalancer) {
    REQUIRE_BALANCING();
    const auto only = instance();
    Balancer balancer(only->state().parent_path(), {{"only", only->port()}});
    ASSERT_TRUE(waitFor([&] { return balancer.all("UP", 1); }, 30s))
        << balancer.process().transcript();

    struct Closer {
        std::vector<int> sockets;
        ~Closer() {
            for (const int s : sockets)
                ::close(s);
        }
    } open;
    // Twelve viewers' connections that stay before login, each from an address of its
    // own: at the instance, twelve logins under way from 127.0.0.1.
    for (int i = 0; i < 12; ++i) {
        const int s = connectFrom(viewerAddress(5, i + 1), balancer.port());
        ASSERT_GE(s, 0);
        open.sockets.push_back(s);
        const auto banner = firstLine(s, 30s);
        ASSERT_TRUE(banner && banner->starts_with("SSH-2.0-")) << "connection " << i + 1;
    }
    SshViewer v(balancer.port(), {"-b", viewerAddress(5, 100)});
    EXPECT_TRUE(waitFor([&] { return showsArtwork(v); }, 30s)) << v.process().transcript();

    const std::string crowded = viewerAddress(6, 1);
    for (int i = 0; i < 10; ++i) {
        const int s = connectFrom(crowded, balancer.port());
        ASSERT_GE(s, 0);
        open.sockets.push_back(s);
        const auto banner = firstLine(s, 30s);
        ASSERT_TRUE(banner && banner->starts_with("SSH-2.0-")) << "connection " << i + 1;
    }
    const int eleventh = connectFrom(crowded, balancer.port());
    if (eleventh >= 0) open.sockets.push_back(eleventh);
    const auto refused = eleventh < 0 ? std::optional<std::string>("") : firstLine(eleventh, 30s);
    ASSERT_TRUE(refused.has_value()) << "the eleventh stays open";
    EXPECT_EQ(*refused, "") << "the eleventh from one address is closed unanswered";
}

}  // namespace
