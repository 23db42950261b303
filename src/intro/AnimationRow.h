// Row 21, on which every stage animates, and the frame that the spinners set up on it:
// its two ends, and between them the window in which the marquee scrolls. Every layout
// on the row is symmetric about column 40.
#pragma once

#include <cstddef>

namespace oxu::intro {

inline constexpr int animationRow = 21;
inline constexpr int frameLeftEnd = 3;
inline constexpr int frameRightEnd = 77;
// Columns 4 to 76.
inline constexpr int frameWindowColumn = frameLeftEnd + 1;
inline constexpr std::size_t frameWindowWidth = frameRightEnd - frameLeftEnd - 1;

}  // namespace oxu::intro
