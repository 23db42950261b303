// The 36 title frames as they must show, spelled out, each with the pause after it
// (none after frame 11).
#pragma once

#include <array>
#include <optional>

namespace oxu::intro {

struct TitleFrame {
    // Padded with blanks to 17 characters, the width of columns 32 to 48; the redirected-output
    // test compares the trailing blanks too.
    const char* text;
    // In seconds; empty means the next frame follows with no pause at all.
    std::optional<float> pause;
};

// Up to frame 18, frame n holds the last n - 1 letters of the first phrase, so frame 4 starts with
// "nts"; from then on the window moves one character along the full sentence per frame. The pauses
// add up to 3.9 s through frame 18 and 4.05 s after it, the lengths expectTitleHandOver counts on.
inline const std::array<TitleFrame, 36> titleFrames = {{
    {"                 ", 0.15f}, {"s                ", 0.15f}, {"ts               ", 0.15f},
    {"nts              ", 0.15f}, {"ents             ", 0.15f}, {"sents            ", 0.15f},
    {"esents           ", 0.15f}, {"resents          ", 0.15f}, {"presents         ", 0.15f},
    {" presents        ", 0.15f}, {"x presents       ", {}},    {"ux presents      ", 0.15f},
    {"lux presents     ", 0.15f}, {"elux presents    ", 0.15f}, {"relux presents   ", 0.15f},
    {"brelux presents  ", 0.15f}, {"mbrelux presents ", 0.15f}, {"ombrelux presents", 1.5f},
    {"mbrelux presents ", 0.15f}, {"brelux presents a", 0.15f}, {"relux presents an", 0.15f},
    {"elux presents an ", 0.15f}, {"lux presents an o", 0.15f}, {"ux presents an ox", 0.15f},
    {"x presents an oxu", 0.15f}, {" presents an oxu ", 0.15f}, {"presents an oxu p", 0.15f},
    {"resents an oxu pr", 0.15f}, {"esents an oxu pro", 0.15f}, {"sents an oxu prod", 0.15f},
    {"ents an oxu produ", 0.15f}, {"nts an oxu produc", 0.15f}, {"ts an oxu product", 0.15f},
    {"s an oxu producti", 0.15f}, {" an oxu productio", 0.15f}, {"an oxu production", 1.5f},
}};

}  // namespace oxu::intro
