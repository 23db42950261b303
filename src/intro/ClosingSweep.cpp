#include "intro/ClosingSweep.h"

namespace oxu::intro {

void ClosingSweep(console::Console&) {}

}  // namespace oxu::intro
