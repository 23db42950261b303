// The seats of ssh/session, the forced command of serve's sshd, run here by itself on a
// pseudo-terminal: a session takes a seat that no one holds, wherever its search starts,
// and says so when none is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SshServe.h"
#include "WaitFor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::test::PtyProcess;

constexpr int seatCount = 4;

// A folder of seat files, some of which this test holds, as sessions would.
struct Seats {
    fs::path dir;
    std::vector<int> held;
    Seats() {
        std::string name = (fs::temp_directory_path() / "oxu-seats-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp");
        dir = name;
        for (int i = 0; i < seatCount; ++i)
            std::ofstream(dir / std::to_string(i));
    }
    ~Seats() {
        for (const int fd : held)
            ::close(fd);
        fs::remove_all(dir);
    }
    void hold(int seat) {
        const int fd = ::open((dir / std::to_string(seat)).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        held.push_back(fd);
    }
    // Whether someone else holds the seat's lock.
    bool takenByOther(int seat) const {
        const int fd = ::open((dir / std::to_string(seat)).c_str(), O_RDONLY | O_CLOEXEC);
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return taken;
    }
};

// The session as sshd runs it for a viewer whose terminal is /dev/pts/`terminal`.
std::unique_ptr<PtyProcess> session(const Seats& seats, int terminal) {
    return std::make_unique<PtyProcess>(
        std::vector<std::string>{"/bin/sh", OXU_SESSION_SCRIPT, OXU_BUILD_DIR, "60",
                                 seats.dir.string(), std::to_string(seatCount), "/dev/null"},
        std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM=xterm",
                                 "SSH_TTY=/dev/pts/" + std::to_string(terminal)});
}

TEST(SessionSeats, TakesAFreeSeatWhenItsTerminalsSeatAndTheNextAreTaken) {
    Seats seats;
    // Terminal 5 starts at seat 1 of four; 1 and 2 are held, 0 and 3 free.
    seats.hold(1);
    seats.hold(2);
    const auto s = session(seats, 5);
    EXPECT_TRUE(oxu::test::waitFor(
        [&] { return seats.takenByOther(0) || seats.takenByOther(3) || s->waitEnd(0s); }, 30s));
    EXPECT_FALSE(s->waitEnd(0s).has_value()) << s->transcript();
    EXPECT_NE(seats.takenByOther(0), seats.takenByOther(3)) << "one seat, and a free one";
}

TEST(SessionSeats, SaysSoWhenAllAreTaken) {
    Seats seats;
    for (int i = 0; i < seatCount; ++i)
        seats.hold(i);
    const auto s = session(seats, 2);
    const auto status = s->waitEnd(30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_TRUE(s->shows("All 4 seats are taken")) << s->transcript();
}

}  // namespace
