// The character generator's glyphs as the programs carry them: the font's 256 code page
// 437 glyphs (GNU Unifont's, or the font $OXU_FONT names when the build runs), compiled
// into a table by oxu-fontc when the programs are built.
#pragma once

#include "platform/pc/GlyphCell.h"

namespace oxu::platform {

extern const GlyphTable cp437Glyphs;

}  // namespace oxu::platform
