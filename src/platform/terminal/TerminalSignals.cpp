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

#include "fatal/ExitCode.h"
#include "platform/terminal/TerminalCaps.h"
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

// The replies the terminal owes the start's round, watched for its last.
volatile sig_atomic_t repliesDue = 0;
WaitClock::time_point repliesDueUntil;
LastReplyWatch lastReply;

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

// How long an end waits at most for the replies still owed.
constexpr auto owedRepliesWait = std::chrono::milliseconds(100);

// Async-signal-safe (clock_gettime, the one wait, read, tcflush), and bounded: until the
// round's time-out, and no longer than a short wait.
void discardDueReplies() {
    if (!repliesDue || ttyFd < 0) return;
    repliesDue = 0;
    const auto until = std::min(repliesDueUntil, WaitClock::now() + owedRepliesWait);
    while (!lastReply.seen() && WaitClock::now() < until) {
        const WaitResult r = waitOnce({ttyFd, POLLIN}, until);
        if (r.timedOut) break;
        if (!(r.terminal & POLLIN)) {
            if (r.terminal) break;  // hung up
            continue;               // a signal cut the wait short
        }
        char buf[256];
        const ssize_t n = ::read(ttyFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i)
            lastReply.feed(buf[i]);
    }
    ::tcflush(ttyFd, TCIFLUSH);
}

// Async-signal-safe (fcntl, write, the one wait, read, tcsetattr), and bounded: the
// writes do not block, and a terminal that takes nothing gets a short wait, not more.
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
    discardDueReplies();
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

// A write of the run's own to a pipe whose reader has gone raises SIGPIPE in this
// process: that write fails and its bytes are lost. Sent by another process, it ends
// the run.
void onPipe(int sig, siginfo_t* info, void*) {
    if (info && info->si_code <= 0 && info->si_pid != ::getpid()) onEndingSignal(sig);
}

constexpr int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void install(int sig, void (*handler)(int), int flags);

void onStop(int sig) {
    const int saved = errno;
    // The stop signals are blocked meanwhile, so that the restore's writes and settings
    // go through in a job put in the background (which would raise SIGTTOU).
    restoreNow();
    takeDefaultCourse(sig);
    // The process stops inside raise; once continued, the handler goes back in and the
    // machine is told to take raw mode and redraw.
    install(sig, onStop, 0);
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

// Takes over `sig`, keeping its action before for the end (the first one, where a
// handler installs itself again).
void install(struct sigaction& sa, int sig) {
    sigemptyset(&sa.sa_mask);
    if (sa.sa_handler == onStop)
        for (const int stop : stopSignals)
            sigaddset(&sa.sa_mask, stop);
    if (installed[sig]) {
        ::sigaction(sig, &sa, nullptr);
    } else {
        installed[sig] = ::sigaction(sig, &sa, &previous[sig]) == 0;
    }
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    install(sa, sig);
}

bool inheritedIgnored(int sig) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) return true;
    return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
}

void installUnlessIgnored(int sig, void (*handler)(int), int flags) {
    if (!inheritedIgnored(sig)) install(sig, handler, flags);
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
    repliesDue = 0;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    for (const int sig : endingSignals)
        install(sig, onEndingSignal, 0);  // no SA_RESTART: a blocking call returns EINTR
    for (const int sig : otherEndingSignals)
        installUnlessIgnored(sig, onEndingSignal, 0);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        installUnlessIgnored(sig, onEndingSignal, 0);
    for (const int sig : crashSignals)
        install(sig, onCrash, SA_RESETHAND | SA_NODEFER);
    if (!inheritedIgnored(SIGPIPE)) {
        struct sigaction sa {};
        sa.sa_sigaction = onPipe;
        sa.sa_flags = SA_SIGINFO;
        install(sa, SIGPIPE);
    }
    for (const int sig : stopSignals)
        install(sig, onStop, 0);
    install(SIGCONT, onContinue, SA_RESTART);
    install(SIGWINCH, onResize, SA_RESTART);
}

TerminalSignals::~TerminalSignals() {
    for (int sig = 1; sig < NSIG; ++sig) {
        if (installed[sig]) ::sigaction(sig, &previous[sig], nullptr);
        installed[sig] = false;
    }
    ttyFd = -1;
    restoreLength = 0;
    repliesDue = 0;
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

void TerminalSignals::expectReplies(WaitClock::time_point until) {
    repliesDue = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    lastReply = {};
    repliesDueUntil = until;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    repliesDue = 1;
}

void TerminalSignals::noteInput(std::string_view bytes) {
    if (!repliesDue) return;
    for (const char b : bytes)
        lastReply.feed(b);
    if (lastReply.seen()) repliesDue = 0;
}

void TerminalSignals::discardOwedReplies() {
    discardDueReplies();
}

bool TerminalSignals::takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

void endBySignal(int signal) {
    takeDefaultCourse(signal);
    _exit(oxu::exitcode::endedBySignal(signal));
}

}  // namespace oxu::platform::terminal
