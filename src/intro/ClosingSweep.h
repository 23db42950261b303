#pragma once

#include "console/Console.h"

namespace oxu::intro {

// The frame ends flash and unwind, the row is swept clear, and the credits follow.
void ClosingSweep(console::Console& console);

}  // namespace oxu::intro
