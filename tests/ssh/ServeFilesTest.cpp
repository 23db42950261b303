// serve's files on a machine that other users share: it runs as root, so a state folder
// or a lock that another user could change, plant or hold is refused or out of reach,
// and --undo takes away what it made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "ServeTesting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace oxu::test::serving;
using oxu::test::asNobody;
using oxu::test::Finished;
using oxu::test::PtyProcess;
using oxu::test::ServeProcess;
using oxu::test::SshViewer;

constexpr uid_t nobody = 65534;
const fs::path locks = "/run/oxu-intro";

// A folder of the test's own in the temporary folder, root's and open to all to read.
class Scratch {
  public:
    Scratch() {
        std::string name = (fs::temp_directory_path() / "oxu-files-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        dir_ = name;
        fs::permissions(dir_, fs::perms(0755));
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const fs::path& path() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

void makeFolder(const fs::path& p, int mode, uid_t owner = 0) {
    fs::create_directory(p);
    ::chmod(p.c_str(), mode_t(mode));
    if (::chown(p.c_str(), owner, owner == 0 ? 0 : owner) != 0) throw std::runtime_error("chown");
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// What a folder holds, as lstat sees it (no link followed): each entry's type, mode and
// owner, and a link's target or a file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> seen;
    auto note = [&](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_nlink);
        if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(p).string();
        if (S_ISREG(st.st_mode)) what += " " + oxu::test::readFile(p);
        seen[p.string()] = what;
    };
    note(dir);
    for (auto e = fs::recursive_directory_iterator(dir); e != fs::recursive_directory_iterator();
         ++e)
        note(e->path());
    return seen;
}

// A state folder that another user could change, or that holds what another user
// could have planted, is refused with a line saying why, and left as it was: nothing
// is written in it, through it, or in a folder it links to.
TEST(ServeFiles, AStateFolderOthersCouldChangeIsRefusedAndLeftAsItWas) {
    REQUIRE_SERVING();
    struct Case {
        const char* name;
        // Makes the folders under the scratch folder; gives the state folder.
        std::function<fs::path(const Scratch&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"another user's folder",
         [](const Scratch& s) {
             makeFolder(s / "state", 0755, nobody);
             return s / "state";
         },
         "is not root's"},
        {"a folder all may write",
         [](const Scratch& s) {
             makeFolder(s / "state", 0777);
             return s / "state";
         },
         "is writable by others than root"},
        {"a folder all may write, sticky as /tmp",
         [](const Scratch& s) {
             makeFolder(s / "state", 01777);
             return s / "state";
         },
         "is writable by others than root"},
        {"a folder its group may write",
         [](const Scratch& s) {
             makeFolder(s / "state", 0775);
             return s / "state";
         },
         "is writable by others than root"},
        {"a link to a folder only root may enter",
         [](const Scratch& s) {
             makeFolder(s / "private", 0700);
             fs::create_directory_symlink(s / "private", s / "state");
             return s / "state";
         },
         "is a link"},
        {"a new folder below one that all may write",
         [](const Scratch& s) {
             makeFolder(s / "open", 0777);
             return s / "open" / "state";
         },
         "is writable by others than root"},
        {"a link planted where the copy of the intro goes",
         [](const Scratch& s) {
             makeFolder(s / "state", 0755);
             makeFolder(s / "elsewhere", 0755);
             fs::create_directory_symlink(s / "elsewhere", s / "state" / "intro");
             return s / "state";
         },
         "is a link"},
        {"a link planted where the configuration goes",
         [](const Scratch& s) {
             makeFolder(s / "state", 0755);
             writeFile(s / "precious", "precious\n");
             fs::create_symlink(s / "precious", s / "state" / "sshd_config");
             return s / "state";
         },
         "is a link"},
        {"an entry of another user",
         [](const Scratch& s) {
             makeFolder(s / "state", 0755);
             writeFile(s / "state" / "session", "#!/bin/sh\n");
             ::chown((s / "state" / "session").c_str(), nobody, nobody);
             return s / "state";
         },
         "is not root's"},
        {"a host key that is another file's second name",
         [](const Scratch& s) {
             makeFolder(s / "state", 0755);
             makeFolder(s / "state" / "keys", 0700);
             writeFile(s / "secret", "secret\n");
             fs::create_hard_link(s / "secret", s / "state" / "keys" / "ssh_host_ed25519_key");
             return s / "state";
         },
         "(a hard link)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Scratch scratch;
        const fs::path state = k.make(scratch);
        const auto before = snapshot(scratch.path());
        const Finished r =
            serveRun({"--state", state.string(), std::to_string(oxu::test::freePort())});
        EXPECT_TRUE(exitedWith(1, r.status)) << r.out << r.err;
        // One line says why.
        const auto end = r.err.find("; give another --state\n");
        ASSERT_NE(end, std::string::npos) << r.err;
        const std::string line = r.err.substr(r.err.rfind('\n', end) + 1, end);
        EXPECT_NE(line.find(k.why), std::string::npos) << r.err;
        EXPECT_EQ(snapshot(scratch.path()), before) << "left as it was";
    }
}

// Holds what it can of serve's locks as the user nobody, for as long as it runs: says
// "held PATH" for each it holds, then "tried".
std::unique_ptr<PtyProcess> holdAsNobody(const std::vector<fs::path>& files) {
    std::string script;
    std::vector<std::string> argv = {"/bin/sh", "-c", "", "sh"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string fd = std::to_string(3 + i), arg = "$" + std::to_string(i + 1);
        script += "command exec " + fd + "<\"" + arg + "\" && flock -n " + fd + " && echo \"held " +
                  arg + "\"\n";
        argv.push_back(files[i].string());
    }
    argv[2] = script + "echo tried\nexec sleep 600\n";
    return std::make_unique<PtyProcess>(asNobody(argv),
                                        std::vector<std::string>{"PATH=/usr/bin:/bin"});
}

// No other user can hold serve's locks, which would keep every serve waiting: with the
// user nobody holding whatever it can of them, serve starts again on the same state.
TEST(ServeFiles, NoOtherUserCanHoldItsLocks) {
    REQUIRE_SERVING();
    const Scratch scratch;
    const fs::path state = scratch / "state";
    ServeProcess(serveOptions({}, state)).stop();
    const auto holder =
        holdAsNobody({state / "serve.lock", locks / "setup.lock", locks / "running.lock"});
    ASSERT_TRUE(waitFor([&] { return holder->shows("tried"); }, 10s)) << holder->transcript();
    EXPECT_FALSE(holder->shows("held")) << holder->transcript();
    EXPECT_NO_THROW(ServeProcess(serveOptions({}, state)).stop()) << holder->transcript();
}

// A serve that finds another setting up says that it waits, and gives up after --wait
// seconds; one that waits long enough goes on once the other is done.
TEST(ServeFiles, AServeThatWaitsForAnotherSaysSo) {
    REQUIRE_SERVING();
    ASSERT_TRUE(exitedWith(0, serveRun({"--setup"}).status)) << "the locks' folder made";
    const int lock = ::open((locks / "setup.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const Scratch scratch;
    const std::vector<std::string> serve = {
        "/bin/bash", OXU_SERVE_SCRIPT,     "--intro", oxu::test::programPath(),
        "--picture", picturePath.string(), "--state", (scratch / "state").string()};
    const std::vector<std::string> env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    {
        auto argv = serve;
        argv.insert(argv.end(), {"--wait", "1", std::to_string(oxu::test::freePort())});
        PtyProcess givesUp(argv, env);
        EXPECT_TRUE(exitedWith(1, givesUp.waitEnd(30s))) << givesUp.transcript();
        EXPECT_TRUE(givesUp.shows("waiting for another serve, which is setting up (at most 1 s)"))
            << givesUp.transcript();
        EXPECT_TRUE(givesUp.shows("gave up after 1 s")) << givesUp.transcript();
    }
    auto argv = serve;
    argv.push_back(std::to_string(oxu::test::freePort()));
    PtyProcess goesOn(argv, env);
    EXPECT_TRUE(waitFor([&] { return goesOn.shows("waiting for another serve"); }, 30s))
        << goesOn.transcript();
    ::close(lock);
    EXPECT_TRUE(waitFor([&] { return goesOn.shows("A viewer types:"); }, 60s))
        << goesOn.transcript();
    ::kill(goesOn.pid(), SIGTERM);
    EXPECT_TRUE(exitedWith(0, goesOn.waitEnd(30s))) << goesOn.transcript();
}

// Only the sessions, as the account, can take a seat: with the user nobody holding
// whatever it can of both seats, a viewer still gets in.
TEST(ServeFiles, OnlyTheAccountCanTakeASeat) {
    REQUIRE_SERVING();
    ServeProcess server(serveOptions({"--seats", "2"}));
    const auto holder = holdAsNobody({server.state() / "seats/0", server.state() / "seats/1"});
    ASSERT_TRUE(waitFor([&] { return holder->shows("tried"); }, 10s)) << holder->transcript();
    SshViewer v(server.port());
    EXPECT_TRUE(waitForArtwork(v)) << v.process().transcript() << holder->transcript();
    EXPECT_FALSE(holder->shows("held")) << holder->transcript();
}

// --undo refuses a state folder that a serve is using, takes away serve's files once it
// has stopped, and with the last serve of the machine the account, its PAM service and
// the locks; a folder with nothing of serve's is not touched.
TEST(ServeFiles, UndoTakesAwayWhatServeMade) {
    REQUIRE_SERVING();
    const Scratch scratch;
    const fs::path state = scratch / "state";
    auto server = std::make_unique<ServeProcess>(serveOptions({}, state));
    const Finished busy = serveRun({"--undo", "--state", state.string()});
    EXPECT_TRUE(exitedWith(1, busy.status)) << busy.out << busy.err;
    EXPECT_NE(busy.err.find("another serve is using " + state.string()), std::string::npos)
        << busy.err;
    EXPECT_TRUE(fs::exists(state / "keys/ssh_host_ed25519_key"));
    server.reset();

    writeFile(state / "notes", "the operator's\n");
    const Finished undone = serveRun({"--undo", "--state", state.string()});
    EXPECT_TRUE(exitedWith(0, undone.status)) << undone.out << undone.err;
    EXPECT_EQ(snapshot(state).size(), 2u) << "only what is not serve's is left";
    EXPECT_TRUE(fs::exists(state / "notes"));
    fs::remove(state / "notes");
    const Finished again = serveRun({"--undo", "--state", state.string()});
    EXPECT_TRUE(exitedWith(1, again.status)) << "nothing of serve's is there now";
    EXPECT_NE(again.err.find("holds nothing of serve's"), std::string::npos) << again.err;
    EXPECT_TRUE(fs::exists(state));

    // The machine's parts: taken away, or said to stay while another serve runs.
    if (undone.out.find("stay: another serve runs") == std::string::npos) {
        EXPECT_NE(undone.out.find("Removed the account 'intro'."), std::string::npos) << undone.out;
        EXPECT_EQ(oxu::test::run("getent passwd intro"), "");
        EXPECT_FALSE(fs::exists("/etc/pam.d/oxu-intro-sshd"));
        EXPECT_FALSE(fs::exists(locks));
    } else {
        EXPECT_TRUE(fs::exists("/etc/pam.d/oxu-intro-sshd"));
    }
}

}  // namespace
