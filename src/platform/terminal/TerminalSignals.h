// The signals that concern a program drawing on a terminal.
//
// - SIGTERM, SIGHUP, SIGINT, SIGQUIT, and every other signal whose default action ends
//   the process (SIGUSR1, SIGALRM, SIGXCPU, the real-time signals, ...) unless it was
//   inherited ignored: noted; the machine ends the run at its next wait by throwing
//   TerminalClosed, so the program unwinds and every end restores the terminal. A second
//   one before that restores the terminal at once and ends.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS: the restore bytes prepared in
// advance
//   are written and the settings put back (both async-signal-safe), then the signal
//   takes its default course. The handlers' writes never block: a terminal that takes
//   no output gets a wait of 30 ms, then the bytes are given up.
// - SIGTSTP: the terminal is restored, then the process stops; SIGCONT notes that
//   raw mode and a full redraw are due.
// - SIGWINCH: notes that the size changed. SIGPIPE is ignored.
// Every note also wakes a wait through a pipe whose read end `wakeFd` gives.
#pragma once

#include <termios.h>

#include <string_view>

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
};

// The ending signal received while handlers are installed, or 0; for waits outside the
// machine (the capability query) that must not outlast it.
int endingSignalArrived();

// Ends the process by the signal's default action (so the parent sees it), after the
// terminal has been restored.
[[noreturn]] void endBySignal(int signal);

}  // namespace oxu::platform::terminal
