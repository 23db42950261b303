// What a terminal like xterm answers to the intro's round of questions at the start: the
// cursor at the top left, the measured glyphs one cell wide, a working repeat, no
// synchronized output, the device attributes; in palette mode also its colours 0-16 and
// the probed entry read back as it was set.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace oxu::bench {

inline std::string xtermAnswers(bool palette) {
    std::string r = "\x1b[1;1R";
    if (palette)
        for (int i = 0; i <= 16; ++i)
            r += "\x1b]4;" + std::to_string(i) + ";rgb:0000/0000/0000\x1b\\";
    r += "\x1b[1;2R\x1b[1;3R\x1b[1;6R\x1b[1;9R";  // the repeat of ASCII and of a box glyph
    if (palette) r += "\x1b]4;1;rgb:cdcd/0101/0000\x1b\\";
    r += "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;18;21;22c";
    return r;
}

// The question that ends the round (primary device attributes): once it has come, the
// answers go back.
inline constexpr const char* lastQuestion = "\x1b[c";

// In a forked child on the pseudo-terminal: runs `program` as such a terminal's shell
// would, TERM=xterm-256color in a UTF-8 locale, no colour setting, COLORTERM=truecolor
// only where `directColour`.
[[noreturn]] inline void runOnXterm(const char* program, bool directColour = false) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (directColour)
        setenv("COLORTERM", "truecolor", 1);
    else
        unsetenv("COLORTERM");
    unsetenv("OXU_TERMINAL_COLOURS");
    execl(program, program, nullptr);
    _exit(127);
}

}  // namespace oxu::bench
