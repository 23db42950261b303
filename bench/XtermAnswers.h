// What a terminal like xterm answers to the intro's round of questions at the start: the
// cursor at the top left, the measured glyphs one cell wide, a working repeat, no
// synchronized output, the device attributes; in palette mode also its colours 0-16 and
// the probed entry read back as it was set.
#pragma once

#include <string>

namespace oxu::bench {

inline std::string xtermAnswers(bool palette) {
    std::string r = "\x1b[1;1R";
    if (palette)
        for (int i = 0; i <= 16; ++i)
            r += "\x1b]4;" + std::to_string(i) + ";rgb:0000/0000/0000\x1b\\";
    r += "\x1b[1;2R\x1b[1;3R\x1b[1;6R";
    if (palette) r += "\x1b]4;1;rgb:cdcd/0101/0000\x1b\\";
    r += "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;18;21;22c";
    return r;
}

// The question that ends the round (primary device attributes): once it has come, the
// answers go back.
inline constexpr const char* lastQuestion = "\x1b[c";

}  // namespace oxu::bench
