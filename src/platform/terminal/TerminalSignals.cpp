#include "platform/terminal/TerminalSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/terminal/TerminalWait.h"

namespace oxu::platform::terminal {
namespace {

// State the handlers read: plain data set up before they are installed.
int ttyFd = -1;
bool haveSaved = false;
termios savedSettings;
char restoreBytes[4096];
volatile sig_atomic_t restoreLength = 0;
int wakePipe[2] = {-1, -1};

volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// The other signals whose default action ends the process (the real-time signals too);
// one that the process inherited ignored stays ignored, as it would end nothing.
constexpr int otherEndingSignals[] = {
    SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

struct sigaction previous[NSIG];
bool installed[NSIG];

void wake() {
    if (wakePipe[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &b, 1);
    }
}

// How long the handlers wait for a terminal that takes no output before they give up
// the restore bytes.
constexpr auto restoreWait = std::chrono::milliseconds(30);

// Async-signal-safe (fcntl, write, the one wait, tcsetattr), and bounded: the writes do
// not block, and a terminal that takes nothing gets a short wait, not more.
void restoreNow() {
    if (ttyFd < 0) return;
    const int flags = ::fcntl(ttyFd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(ttyFd, F_SETFL, flags | O_NONBLOCK);
    const Deadline giveUp = deadlineIn(restoreWait);
    const char* p = restoreBytes;
    sig_atomic_t left = restoreLength;
    while (left > 0) {
        const ssize_t n = ::write(ttyFd, p, std::size_t(left));
        if (n > 0) {
            p += n;
            left -= sig_atomic_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        if (waitOnce({ttyFd, POLLOUT}, giveUp).timedOut) break;
    }
    // Now, not after the output has drained: the terminal may never drain. The output
    // settings are those of the start throughout, so nothing written changes meaning.
    if (haveSaved) ::tcsetattr(ttyFd, TCSANOW, &savedSettings);
}

// Raises the signal with its default action, unblocked (also inside its own handler).
// Async-signal-safe.
void takeDefaultCourse(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void onEndingSignal(int sig) {
    const int saved = errno;
    if (endSignal != 0) {
        // The run did not end at the first one: end now.
        restoreNow();
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    endSignal = sig;
    wake();
    errno = saved;
}

void onCrash(int sig) {
    restoreNow();
    // The handler was installed with SA_RESETHAND: raising again takes the default course.
    ::raise(sig);
}

void onStop(int) {
    const int saved = errno;
    restoreNow();
    takeDefaultCourse(SIGTSTP);
    // The process stops inside raise; once continued, the handler goes back in and the
    // machine is told to take raw mode and redraw.
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    continued = 1;
    wake();
    errno = saved;
}

void onContinue(int) {
    const int saved = errno;
    continued = 1;
    wake();
    errno = saved;
}

void onResize(int) {
    const int saved = errno;
    resized = 1;
    wake();
    errno = saved;
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    installed[sig] = ::sigaction(sig, &sa, &previous[sig]) == 0;
}

void installUnlessIgnored(int sig, void (*handler)(int), int flags) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) return;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return;
    install(sig, handler, flags);
}

}  // namespace

TerminalSignals::TerminalSignals(int fd, const termios* saved) {
    ttyFd = fd;
    haveSaved = saved != nullptr;
    if (saved) savedSettings = *saved;
    restoreLength = 0;
    endSignal = 0;
    resized = 0;
    continued = 0;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    for (const int sig : endingSignals)
        install(sig, onEndingSignal, 0);  // no SA_RESTART: a blocking call returns EINTR
    for (const int sig : otherEndingSignals)
        installUnlessIgnored(sig, onEndingSignal, 0);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        installUnlessIgnored(sig, onEndingSignal, 0);
    for (const int sig : crashSignals)
        install(sig, onCrash, SA_RESETHAND | SA_NODEFER);
    install(SIGTSTP, onStop, 0);
    install(SIGCONT, onContinue, SA_RESTART);
    install(SIGWINCH, onResize, SA_RESTART);
    install(SIGPIPE, SIG_IGN, 0);
}

TerminalSignals::~TerminalSignals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (installed[sig]) ::sigaction(sig, &previous[sig], nullptr);
        installed[sig] = false;
    }
    ttyFd = -1;
    restoreLength = 0;
    endSignal = 0;  // what was noted belonged to this run
    for (int& fd : wakePipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TerminalSignals::setRestoreBytes(std::string_view bytes) {
    // Hidden from the handlers while it changes.
    restoreLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::size_t n = std::min(bytes.size(), sizeof restoreBytes);
    std::memcpy(restoreBytes, bytes.data(), n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    restoreLength = sig_atomic_t(n);
}

int TerminalSignals::wakeFd() const {
    return wakePipe[0];
}

int TerminalSignals::endingSignal() const {
    return endSignal;
}

int endingSignalArrived() {
    return endSignal;
}

bool TerminalSignals::takeResized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool TerminalSignals::takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

void endBySignal(int signal) {
    takeDefaultCourse(signal);
    _exit(128 + signal);
}

}  // namespace oxu::platform::terminal
