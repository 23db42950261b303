#pragma once

#include "console/Console.h"

namespace oxu::intro {

// The artwork, a short hold, the title sliding in and scrolling on, and its fade.
void PictureAndTitle(console::Console& console);

}  // namespace oxu::intro
