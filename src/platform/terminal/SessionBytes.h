// The bytes that open and close a run on a terminal, around the renderer's updates:
// the modes the run needs, then at the end the terminal's own colours, modes and
// cursor back.
#pragma once

#include <string>

#include "platform/terminal/TerminalCaps.h"

namespace oxu::platform::terminal {

std::string sessionStartBytes(const TerminalCaps& caps);
// After the last update, which closed its own synchronized update.
std::string sessionEndBytes(const TerminalCaps& caps);
// For the signal handlers, whose write may follow one cut short inside a synchronized
// update: that update is ended first.
std::string interruptedSessionEndBytes(const TerminalCaps& caps);

}  // namespace oxu::platform::terminal
