// The frame around the intro: start-up, the one place every end unwinds to, the
// fatal error report, and the shutdown that every end runs.
#pragma once

#include "console/Console.h"
#include "fatal/ExitCode.h"
#include "frame/FrameState.h"
#include "platform/Pc.h"

namespace oxu::frame {

using IntroEntry = void (*)(console::Console&);

// The codes a run ends with: exitcode::success, failure or lowestLayer.
namespace exitcode = oxu::exitcode;

// Runs the program on a machine: start-up, the intro, its end. Returns the exit code.
int runProgram(platform::Pc& pc, IntroEntry intro);

}  // namespace oxu::frame
