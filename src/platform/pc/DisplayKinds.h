// The kinds of display the video BIOS tells apart, and what each gives a text-mode
// program: its palette registers, the row counts of its text modes that are kept, the
// text mode it is given when its start mode is not kept, and whether its border
// follows the foreground.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/EgaPalette.h"
#include "platform/pc/PcTypes.h"

namespace oxu::platform {

enum class DisplayKind : std::uint8_t {
    Vga,  // VGA with a colour display
    Mcga,
    Ega350,  // EGA driving an enhanced (350-line) colour display
    Ega200,  // EGA driving a 200-line colour display
    Mono,    // EGA driving a monochrome display; in mode 7 any EGA or VGA acts as one
    Cga,
    Mda,
    Hercules,
};

struct DisplayKindFacts {
    DisplayKind kind;
    const PaletteModel* palette;   // its palette registers; none: it has none
    bool keeps43Rows;              // a text mode of 43 rows stays as found
    bool keeps50Rows;              // a text mode of 50 rows stays as found
    std::uint8_t textMode;         // the 80 x 25 text mode it is given otherwise
    bool bordersFollowForeground;  // a new foreground sets the border through the BIOS
};

// clang-format off
inline constexpr std::array<DisplayKindFacts, 8> displayKinds = {{
    // kind                palette         43 rows 50 rows text mode otherwise     border
    {DisplayKind::Vga,      &vgaPalette,    true,  true,  videomode::text80x25,     false},
    {DisplayKind::Mcga,     nullptr,        false, false, videomode::text80x25,     false},
    {DisplayKind::Ega350,   &vgaPalette,    true,  false, videomode::text80x25,     false},
    {DisplayKind::Ega200,   &ega200Palette, false, false, videomode::text80x25,     true},
    {DisplayKind::Mono,     &monoPalette,   true,  false, videomode::monoText80x25, true},
    {DisplayKind::Cga,      nullptr,        false, false, videomode::text80x25,     true},
    {DisplayKind::Mda,      nullptr,        false, false, videomode::monoText80x25, true},
    {DisplayKind::Hercules, nullptr,        false, false, videomode::monoText80x25, true},
}};
// clang-format on
static_assert(
    [] {
        for (std::size_t i = 0; i < displayKinds.size(); ++i)
            if (std::size_t(displayKinds[i].kind) != i) return false;
        return true;
    }(),
    "each kind's row stands at its number");

constexpr const DisplayKindFacts& factsOf(DisplayKind kind) {
    return displayKinds[std::size_t(kind)];
}

constexpr bool hasPaletteRegisters(DisplayKind kind) {
    return factsOf(kind).palette != nullptr;
}

// The kind a display acts as in a video mode: an EGA or VGA in the monochrome mode 7
// drives its registers as an EGA on a monochrome display does.
constexpr DisplayKind displayKindIn(DisplayKind kind, std::uint8_t mode) {
    return hasPaletteRegisters(kind) && mode == videomode::monoText80x25 ? DisplayKind::Mono : kind;
}

// The palette registers of a display in a mode; none when it has none.
constexpr const PaletteModel* paletteIn(DisplayKind kind, std::uint8_t mode) {
    return factsOf(displayKindIn(kind, mode)).palette;
}

// Whether a text mode of `rows` rows stays as the display was found.
constexpr bool keepsRowCount(DisplayKind kind, int rows) {
    const DisplayKindFacts& facts = factsOf(kind);
    return rows == 25 || (rows == 43 && facts.keeps43Rows) || (rows == 50 && facts.keeps50Rows);
}

}  // namespace oxu::platform
