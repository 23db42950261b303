#pragma once

#include "console/Console.h"

namespace oxu::intro {

// The roster scrolls between the frame ends, pass after pass, until Esc.
void RosterMarquee(console::Console& console);

}  // namespace oxu::intro
