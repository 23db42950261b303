#pragma once

#include "console/Console.h"

namespace oxu::intro {

// The intro from its first step to its last: the screen cleared, the four stages in
// order, then the program's end. Never returns.
[[noreturn]] void IntroSequence(console::Console& console);

}  // namespace oxu::intro
