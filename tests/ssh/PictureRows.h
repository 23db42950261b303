// The picture file's rows as a terminal with a UTF-8 locale shows them: its code page
// 437 glyphs converted by iconv, an independent reading of the glyphs the intro draws.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "XtermScreen.h"

namespace oxu::test {

// Rows 1-25 of a picture file, trailing blanks left out; empty when it cannot be read.
std::vector<std::u32string> pictureRows(const std::filesystem::path& file);

// Whether the screen shows the picture on every row but 21, where the animation runs.
bool showsPicture(const XtermScreen& screen, const std::vector<std::u32string>& picture);

}  // namespace oxu::test
