// The glyphs the canvas draws with: the character generator's (platform/pc/Cp437Glyphs.h).
#pragma once

#include "platform/pc/Cp437Glyphs.h"

namespace oxu::platform::web {

using platform::cp437Glyphs;

}  // namespace oxu::platform::web
