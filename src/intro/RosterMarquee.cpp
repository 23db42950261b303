#include "intro/RosterMarquee.h"

namespace oxu::intro {

void RosterMarquee(console::Console&) {}

}  // namespace oxu::intro
