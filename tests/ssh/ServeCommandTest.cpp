// serve's command line, and serve as the systemd service runs it: the unit that the
// package installs, checked by systemd-analyze, and its command run as systemd would.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ProcessTree.h"
#include "ServeTesting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace oxu::test::serving;
using oxu::test::Finished;
using oxu::test::PipeProcess;
using oxu::test::ReadableCopies;
using oxu::test::SshViewer;
using oxu::test::XtermScreen;

// Whether text holds a control character other than a line end: a byte that a terminal
// would act on.
bool holdsControls(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\n') || u == 0x7f;
    });
}

// A mistake in the command line is named in one line on standard error (an unknown
// option before the usage), with exit status 2, before anything else is done: a value
// that would switch a safeguard off is one. Any user may ask.
TEST(ServeArguments, AMistakeIsNamedAndRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string says;
    };
    const Case cases[] = {
        {{"--limit", "0"}, "--limit takes seconds, from 1 to 86400, not 0"},
        {{"--limit", "86401"}, "--limit takes seconds, from 1 to 86400"},
        {{"--seats", "0"}, "--seats takes a number from 1 to 100000, not 0"},
        {{"--wait", "3601"}, "--wait takes seconds, from 0 to 3600"},
        {{"--limit"}, "--limit needs a value"},
        {{"65536"}, "the port must be a number from 1 to 65535"},
        {{"--state", "/var/lib/../tmp"}, "no .. in the path"},
        {{"--bogus"}, "serve: unknown option --bogus\nusage: serve"},
        {{"--\x1b]0;owned\x07"}, "serve: unknown option $'--\\E]0;owned\\a'\nusage: serve"},
        {{"--limit", "\x1b[2J"}, "not $'\\E[2J'"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.says);
        std::vector<std::string> argv = {"/bin/bash", OXU_SERVE_SCRIPT};
        argv.insert(argv.end(), k.arguments.begin(), k.arguments.end());
        const Finished r = oxu::test::runToEnd(argv);
        EXPECT_TRUE(exitedWith(2, r.status)) << r.err;
        EXPECT_TRUE(r.err.starts_with("serve: ")) << r.err;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        EXPECT_FALSE(holdsControls(r.err)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// --help answers any user, before anything is built or asked of root: scripts/serve as
// ssh/serve, from copies that the user may read (the checkout may be closed to it).
TEST(ServeArguments, HelpAnswersWithoutRootAndBeforeAnyBuild) {
    const fs::path source = OXU_SOURCE_DIR;
    const ReadableCopies tree(ReadableCopies::Files{{source / "scripts/serve", "scripts/serve"},
                                                    {source / "ssh/serve", "ssh/serve"}});
    for (const char* script : {"scripts/serve", "ssh/serve"}) {
        SCOPED_TRACE(script);
        std::vector<std::string> argv = {"/bin/bash", (tree / script).string(), "--help"};
        if (::geteuid() == 0) argv = oxu::test::asNobody(argv);
        const Finished r = oxu::test::runToEnd(argv);
        EXPECT_TRUE(exitedWith(0, r.status)) << r.out << r.err;
        EXPECT_TRUE(r.out.starts_with("usage: serve")) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(tree / "build")) << "nothing built";
}

TEST(ServeEndToEnd, ServeNeedsRootAndSaysSo) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing to another user needs root";
    const ReadableCopies tree(ReadableCopies::Files{{OXU_SERVE_SCRIPT, "ssh/serve"}});
    const Finished r = oxu::test::runToEnd(oxu::test::asNobody(
        {"/bin/bash", (tree / "ssh/serve").string(), "--intro", oxu::test::programPath()}));
    EXPECT_TRUE(exitedWith(1, r.status)) << r.err;
    EXPECT_NE(r.err.find("needs root"), std::string::npos) << r.err;
}

// The lines of a unit file's [Service] section: each setting's values in order.
std::multimap<std::string, std::string> serviceSettings(const fs::path& unit) {
    std::multimap<std::string, std::string> settings;
    std::ifstream in(unit);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.starts_with("[")) section = line;
        const auto eq = line.find('=');
        if (section == "[Service]" && !line.starts_with("#") && eq != std::string::npos)
            settings.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return settings;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// The unit with its ExecStart's program put where it is in this checkout (the installed
// path does not exist here), in a folder of its own.
struct CheckoutUnit {
    ReadableCopies folder;
    fs::path path = folder / "oxu-intro-serve.service";
    CheckoutUnit() {
        std::ifstream in(OXU_SERVE_UNIT);
        std::ofstream out(path);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("ExecStart=")) {
                auto w = words(line.substr(10));
                line = "ExecStart=" OXU_SERVE_SCRIPT;
                for (std::size_t i = 1; i < w.size(); ++i)
                    line += " " + w[i];
            }
            out << line << "\n";
        }
    }
};

bool haveSystemdAnalyze() {
    return ::access("/usr/bin/systemd-analyze", X_OK) == 0;
}

// The service's unit is one that systemd takes: systemd-analyze verify finds nothing
// to say of it.
TEST(ServeService, TheUnitVerifies) {
    if (!haveSystemdAnalyze()) GTEST_SKIP() << "systemd-analyze is not installed (systemd)";
    const CheckoutUnit unit;
    const Finished r =
        oxu::test::runToEnd({"/usr/bin/systemd-analyze", "verify", "--man=no", unit.path.string()});
    EXPECT_TRUE(exitedWith(0, r.status)) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

// The unit's command, run as systemd runs it (no terminal, standard input /dev/null,
// output to the journal's stream, no new privileges and only the unit's capabilities),
// serves: a viewer gets the intro, its session's start and end are one line each on
// the output, and SIGTERM to serve alone (KillMode=mixed) ends it all with status 0.
// Its state folder and port are the test's own.
TEST(ServeService, TheUnitsCommandServesOutsideSystemd) {
    REQUIRE_SERVING();
    const auto settings = serviceSettings(OXU_SERVE_UNIT);
    ASSERT_EQ(settings.count("ExecStart"), 1u);
    auto command = words(settings.find("ExecStart")->second);
    ASSERT_GE(command.size(), 2u);
    EXPECT_TRUE(command.front().ends_with("/share/oxu-intro/ssh/serve")) << command.front();
    const ReadableCopies scratch;
    auto state = std::find(command.begin(), command.end(), "--state");
    ASSERT_NE(state, command.end());
    EXPECT_EQ(state[1], "/var/lib/oxu-intro/ssh");
    state[1] = (scratch / "state").string();
    ASSERT_TRUE(std::all_of(command.back().begin(), command.back().end(), ::isdigit));

    std::vector<std::string> argv = {"/usr/bin/setpriv"};
    if (settings.count("NoNewPrivileges") && settings.find("NoNewPrivileges")->second == "yes")
        argv.push_back("--no-new-privs");
    ASSERT_EQ(settings.count("CapabilityBoundingSet"), 1u);
    std::string bounding = "-all";
    for (std::string cap : words(settings.find("CapabilityBoundingSet")->second)) {
        std::transform(cap.begin(), cap.end(), cap.begin(), ::tolower);
        bounding += ",+" + cap.substr(4);  // setpriv's names, without cap_
    }
    argv.insert(argv.end(), {"--bounding-set", bounding, "/bin/bash", OXU_SERVE_SCRIPT, "--intro",
                             oxu::test::programPath(), "--picture", picturePath.string()});
    argv.insert(argv.end(), command.begin() + 1, command.end() - 1);
    // A port found free may be taken by another test before sshd binds it: serve then
    // says so and ends, and another port is tried.
    int port = 0;
    std::unique_ptr<PipeProcess> started;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port = oxu::test::freePort();
        auto withPort = argv;
        withPort.push_back(std::to_string(port));
        started = std::make_unique<PipeProcess>(
            withPort, std::vector<std::string>{
                          "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
                          "JOURNAL_STREAM=8:12345", "LANG=C.UTF-8"});
        PipeProcess& s = *started;
        ASSERT_TRUE(waitFor([&] { return s.shows("A viewer types:") || s.waitEnd(0s); }, 60s))
            << s.output();
        if (!s.waitEnd(0s) || !s.shows("did not start")) break;
    }
    PipeProcess& serve = *started;
    ASSERT_TRUE(serve.shows("A viewer types:")) << serve.output();

    SshViewer v(port);
    ASSERT_TRUE(waitForArtwork(v)) << v.process().transcript() << serve.output();
    ASSERT_TRUE(waitFor(
        [&] {
            return v.onScreen([](const XtermScreen& s) {
                return s.row(21).find(U"founder: fen mirow") != std::u32string::npos;
            });
        },
        60s));
    v.process().type("\x1b");
    EXPECT_TRUE(exitedWith(0, v.process().waitEnd(30s)));
    EXPECT_TRUE(waitFor([&] { return serve.shows(" by Esc\n"); }, 10s)) << serve.output();
    // Under systemd the journal stamps each line: the lines themselves carry no time.
    EXPECT_TRUE(serve.shows("\nsession ")) << serve.output();

    ::kill(serve.pid(), SIGTERM);
    EXPECT_TRUE(exitedWith(0, serve.waitEnd(30s))) << serve.output();
    EXPECT_TRUE(serve.shows("Stopped; 0 session(s) ended.")) << serve.output();
}

}  // namespace
