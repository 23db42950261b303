// The frame around the intro: start-up, the one place every end unwinds to, the
// fatal error report, and the shutdown that every end runs.
#pragma once

#include "console/Console.h"
#include "frame/FrameState.h"
#include "platform/Pc.h"

namespace oxu::frame {

using IntroEntry = void (*)(console::Console&);

namespace exitcode {
constexpr int normalEnd = 0;
constexpr int failure = 1;  // a fatal error or a failed start-up check
constexpr int lowestLayer = 255;
}  // namespace exitcode

// Runs the program on a machine: start-up, the intro, its end. Returns the exit code.
int runProgram(platform::Pc& pc, IntroEntry intro);

}  // namespace oxu::frame
