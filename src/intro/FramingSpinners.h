#pragma once

#include "console/Console.h"

namespace oxu::intro {

// Two spinning bars travel outward on row 21 and come to rest as the frame ends.
void FramingSpinners(console::Console& console);

}  // namespace oxu::intro
