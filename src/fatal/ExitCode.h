// The codes the programs end with: every process of the project (the intro, the tools,
// the site's machine) ends with one of these.
#pragma once

namespace oxu::exitcode {

// A normal end of the intro; a tool that did its job; a command line answered (--help,
// --version).
inline constexpr int success = 0;
// The intro ended by a fatal error or a failed start-up check; a tool that could not do
// its job (no font, a run that did not end).
inline constexpr int failure = 1;
// A command line refused, or a file named on it that cannot serve.
inline constexpr int badArgument = 2;
// An unexpected exception reached the program's end (sysexits' EX_SOFTWARE).
inline constexpr int internalError = 70;
// A failure of the lowest start-up layer (stack, floating-point support).
inline constexpr int lowestLayer = 255;
// A process that a signal ended, as a shell reports it.
constexpr int endedBySignal(int signal) {
    return 128 + signal;
}

}  // namespace oxu::exitcode
