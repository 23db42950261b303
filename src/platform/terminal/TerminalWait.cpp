/*
 * Polls the handles that are given once and sorts the results back into their fields. The deadline
 * is a point in time, so a caller that loops with the same one does not wait longer in total. Wake
 * bytes are read away here: which signal came must be learnt from the signal flags.
 */
#include "platform/terminal/TerminalWait.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace oxu::platform::terminal {

WaitResult waitOnce(const WaitSet& set, Deadline deadline) {
    pollfd fds[3];
    nfds_t n = 0;
    // Places in fds, which shift when a handle is left out: with no wake handle, the other one
    // follows the terminal at 1.
    int terminalAt = -1, wakeAt = -1, otherAt = -1;
    if (set.terminal >= 0) {
        terminalAt = int(n);
        fds[n++] = {set.terminal, set.terminalEvents, 0};
    }
    if (set.wake >= 0) {
        wakeAt = int(n);
        fds[n++] = {set.wake, POLLIN, 0};
    }
    if (set.other >= 0) {
        otherAt = int(n);
        fds[n++] = {set.other, set.otherEvents, 0};
    }
    timespec timeout{};
    if (deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::max(*deadline - WaitClock::now(), WaitClock::duration::zero()));
        timeout.tv_sec = time_t(left.count() / 1'000'000'000);
        timeout.tv_nsec = long(left.count() % 1'000'000'000);
    }
    WaitResult result;
    const int ready = ::ppoll(fds, n, deadline ? &timeout : nullptr, nullptr);
    if (ready < 0) {
        // Cut short by a signal's handler (which also wrote to the pipe), or unable to
        // wait at all: either way the caller looks at what changed.
        result.woken = true;
        return result;
    }
    result.timedOut = ready == 0;
    if (terminalAt >= 0) result.terminal = fds[terminalAt].revents;
    if (otherAt >= 0) result.other = fds[otherAt].revents;
    if (wakeAt >= 0 && fds[wakeAt].revents) {
        result.woken = true;
        char buf[64];
        // Read until empty, or the next wait would return at once for old signals; this needs a
        // pipe that does not block.
        while (::read(set.wake, buf, sizeof buf) > 0) {
        }
    }
    return result;
}

}  // namespace oxu::platform::terminal
