// The glyphs the canvas draws with (platform/GlyphCell.h).
#pragma once

#include "platform/GlyphCell.h"

namespace oxu::platform::web {

// The table compiled from the font when the web build is made.
extern const GlyphTable cp437Glyphs;

}  // namespace oxu::platform::web
