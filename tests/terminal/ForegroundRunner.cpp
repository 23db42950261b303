// Runs a program as an interactive shell runs a job: in a process group of its own
// that owns the controlling terminal (whatever its standard handles are), so that
// stop signals stop it. Writes the program's pid to
// a file and exits with its status (128 + the signal when a signal ended it).
//   usage: terminal_foreground_runner PIDFILE PROGRAM [ARGS...]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    signal(SIGTTOU, SIG_IGN);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        setpgid(0, 0);
        tcsetpgrp(tty, getpid());
        signal(SIGTTOU, SIG_DFL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);
    tcsetpgrp(tty, child);
    // Written beside and renamed, so that a reader finds the whole pid or none.
    const std::string temporary = std::string(argv[1]) + ".new";
    if (FILE* f = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(f, "%d\n", int(child));
        if (std::fclose(f) == 0) std::rename(temporary.c_str(), argv[1]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {  // a stop is not an end
    }
    tcsetpgrp(tty, getpgrp());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
