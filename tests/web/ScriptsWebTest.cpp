// scripts/web on a port it cannot serve on: one line that says so, exit status 1, before
// it installs or builds anything.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#ifndef OXU_SOURCE_DIR
#error "OXU_SOURCE_DIR: the checkout whose scripts are tested"
#endif

namespace {

struct ScriptRun {
    int status = -1;  // the exit status, or -1 when it had to be stopped
    std::string output;
};

// Runs a command line with its standard output and error in one pipe, for at most
// `limit`: a script that goes on to install and build is stopped there.
ScriptRun runFor(const std::string& command, std::chrono::seconds limit) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ScriptRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) {
            ::kill(-pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ScriptsWeb, APortInUseIsToldInOneLineAndEndsWithStatusOne) {
    if (std::system("command -v python3 >/dev/null") != 0)
        GTEST_SKIP() << "skipped: python3, which serves the site, is not installed";
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const ScriptRun run =
        runFor("'" OXU_SOURCE_DIR "/scripts/web' " + port, std::chrono::seconds(30));
    ::close(taken);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "scripts/web: cannot serve on 127.0.0.1:" + port +
                              ": it is in use: stop what serves there, or give another port "
                              "(scripts/web 8080)\n");
}

}  // namespace
