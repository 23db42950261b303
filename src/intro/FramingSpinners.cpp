#include "intro/FramingSpinners.h"

namespace oxu::intro {

void FramingSpinners(console::Console&) {}

}  // namespace oxu::intro
