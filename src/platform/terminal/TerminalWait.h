// The one wait of a run on a terminal: a single poll over what the run waits on (the
// terminal, the signal pipe that every noted signal writes to, and another handle, a
// redirected standard handle) until one of them is ready or one deadline passes. Every
// wait of the terminal machine, the start's round of questions, the end's drain and the
// signal handlers' last write go through it. Async-signal-safe (ppoll, clock_gettime,
// read), and it allocates nothing.
#pragma once

#include <poll.h>

#include <chrono>
#include <optional>

namespace oxu::platform::terminal {

using WaitClock = std::chrono::steady_clock;
// When a wait ends at the latest; nothing: it waits as long as it takes.
using Deadline = std::optional<WaitClock::time_point>;

inline Deadline deadlineIn(WaitClock::duration d) {
    return WaitClock::now() + d;
}

struct WaitSet {
    int terminal = -1;  // -1: none
    // POLLIN for input, POLLOUT for room; a hang-up is seen with neither.
    short terminalEvents = 0;
    int wake = -1;  // the signal pipe's read end
    int other = -1;
    short otherEvents = 0;
};

struct WaitResult {
    short terminal = 0;  // the terminal's poll events
    short other = 0;     // the other handle's
    bool woken = false;  // a signal came: the pipe had bytes (now read) or the poll was cut
    bool timedOut = false;
};

WaitResult waitOnce(const WaitSet& set, Deadline deadline);

}  // namespace oxu::platform::terminal
