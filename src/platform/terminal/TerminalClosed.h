// How the terminal machine ends a run that a signal or a hang-up stops.
#pragma once

#include <csignal>
#include <exception>

namespace oxu::platform::terminal {

// Thrown from the machine's waits (idle, key waits, reads of standard input) after an
// ending signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT and every other signal whose default
// action ends the process: see TerminalSignals.h), or when the terminal hung up. The
// program unwinds to its one catch; destroying the machine there restores the terminal,
// and `endBySignal` then ends the process the way the signal would have.
class TerminalClosed : public std::exception {
  public:
    explicit TerminalClosed(int signal) : signal_(signal) {}
    int signalNumber() const { return signal_; }
    const char* what() const noexcept override { return "the terminal run was ended"; }

  private:
    int signal_;
};

}  // namespace oxu::platform::terminal
