// The signals that concern a program drawing on a terminal.
//
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, and every other signal whose default action ends
//   the process (SIGUSR1, SIGALRM, SIGXCPU, the real-time signals, ...) unless it was
//   inherited ignored: noted; the machine ends the run at its next wait by throwing
//   TerminalClosed, so the program unwinds and every end restores the terminal. A second
//   one before that restores the terminal at once and ends.
//   SIGPIPE sent by another process is one of them; a write of the run's own to a pipe
//   whose reader has gone raises it too, and that write's bytes are lost (as DOS loses
//   them) while the run goes on.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS: the restore bytes prepared
//   in advance are written and the settings put back (both async-signal-safe), then the
//   signal takes its default course. The handlers' writes never block: a terminal that
//   takes no output gets a wait of 30 ms, then the bytes are given up.
// - SIGTSTP, SIGTTIN, SIGTTOU: the terminal is restored, then the process stops; SIGCONT
//   notes that raw mode and a full redraw are due.
// - SIGWINCH: notes that the size changed.
// Every note also wakes a wait through a pipe whose read end `wakeFd` gives. Every
// restore, the handlers' and the machine's end alike, first reads and drops the replies
// that the terminal still owes the start's round (see expectReplies).
#pragma once

#include <termios.h>

#include <string_view>

#include "platform/terminal/TerminalWait.h"

namespace oxu::platform::terminal {

class TerminalSignals {
  public:
    // Installs the handlers for terminal `ttyFd` (-1: none) whose settings at the start
    // were `saved`. One instance at a time.
    TerminalSignals(int ttyFd, const termios* saved);
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // The bytes that put the terminal back (colours, cursor, modes), for the handlers.
    void setRestoreBytes(std::string_view bytes);

    int wakeFd() const;
    // The ending signal received, or 0; it stays set.
    int endingSignal() const;
    // Each returns true once per change.
    bool takeResized();
    bool takeContinued();

    // The start's round has asked its questions, to be answered by `until`: the
    // terminal owes replies up to the device attributes', which it sends last. What is
    // read from the terminal is to be noted (noteInput), so that the last reply is seen
    // wherever it comes. An end before it has come reads the terminal's input and drops
    // it up to that reply (waiting until `until` at the latest, 100 ms at most), then
    // empties the input: no reply reaches what reads the terminal after the run, nor is
    // echoed once the settings are back.
    void expectReplies(WaitClock::time_point until);
    void noteInput(std::string_view bytes);
    // That drop, for the machine's end before it puts the settings back (the handlers
    // run it too). Async-signal-safe.
    void discardOwedReplies();
};

// The ending signal received while handlers are installed, or 0; for waits outside the
// machine (the capability query) that must not outlast it.
int endingSignalArrived();

// Ends the process by the signal's default action (so the parent sees it), after the
// terminal has been restored.
[[noreturn]] void endBySignal(int signal);

}  // namespace oxu::platform::terminal
