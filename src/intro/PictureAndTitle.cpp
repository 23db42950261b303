#include "intro/PictureAndTitle.h"

namespace oxu::intro {

void PictureAndTitle(console::Console&) {}

}  // namespace oxu::intro
