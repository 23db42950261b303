// The artwork's editable source: three text layers of 25 lines by 80 characters each.
//   glyph layer      UTF-8, each character the Unicode form of a code page 437 glyph
//   foreground layer one hex digit a cell, the foreground colour index 0-F
//   background layer one hex digit a cell, the background index 0-7; 8-F also set blink
// Together they give each cell its glyph byte and its attribute (background digit in
// the high nibble, foreground digit in the low one).
#pragma once

#include <string>

#include "tools/PictureFile.h"

namespace oxu::tools {

// One layer's text and the name to use for it in error messages.
struct ArtLayer {
    std::string name;
    std::string text;
};

struct ArtLayers {
    ArtLayer glyphs;
    ArtLayer foreground;
    ArtLayer background;
};

// The screen the layers describe. Any fault (a wrong number of lines or characters, bad
// UTF-8, a character with no code page 437 glyph, a non-hex colour) is a ToolError whose
// message starts "NAME:LINE:COLUMN: " (columns count characters from 1).
ScreenCells compileArt(const ArtLayers& layers);

// Reads a layer from disk; a file that cannot be read is a ToolError.
ArtLayer readArtLayer(const std::string& path);

}  // namespace oxu::tools
