// A write to the terminal that waits for room but gives up once the run is to end:
// the start's questions and their give-back, which go out before the machine's own
// writer does.
#pragma once

#include <cstddef>
#include <string_view>

namespace oxu::platform::terminal {

// Writes all of `bytes`, waiting while the terminal cannot take more, and returns how
// many went: fewer when it is gone (hang-up) or refuses, or once an ending signal has
// come (TerminalSignals, whose pipe `wakeFd` wakes the wait).
std::size_t writeUnlessEnded(int fd, std::string_view bytes, int wakeFd);

}  // namespace oxu::platform::terminal
