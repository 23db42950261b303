// The bytes that open and close a run on a terminal, around the renderer's updates:
// the modes the run needs, then at the end the terminal's own colours, modes and
// cursor back.
#pragma once

#include <string>

#include "platform/terminal/TerminalCaps.h"

namespace oxu::platform::terminal {

std::string sessionStartBytes(const TerminalCaps& caps);
std::string sessionEndBytes(const TerminalCaps& caps);

}  // namespace oxu::platform::terminal
