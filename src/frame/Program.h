// The frame around the intro: start-up, the one place every end unwinds to, the
// fatal error report, and the shutdown that every end runs.
#pragma once

#include "console/Console.h"
#include "fatal/ExitCode.h"
#include "frame/FrameState.h"
#include "platform/pc/Pc.h"

namespace oxu::frame {

using IntroEntry = void (*)(console::Console&);

// Runs the program on a PC: start-up, the intro, its end. Returns the exit code
// (exitcode::success, failure or lowestLayer).
int runProgram(platform::Pc& pc, IntroEntry intro);

}  // namespace oxu::frame
