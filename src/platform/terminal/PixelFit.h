// Where the picture of the VGA's dots goes in a terminal's text area: as large as fits,
// by a whole number where one fits (each dot a square of pixels), else shrunk to the
// largest size that fits with its shape kept, each pixel the dot nearest its centre;
// centred, and the cells it covers, which the image fills (their pixels outside the
// picture in the border's colour).
#pragma once

#include "platform/terminal/PixelReplies.h"

namespace oxu::platform::terminal {

// Cells of the text area, counted from 0.
struct CellBox {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
    friend bool operator==(const CellBox&, const CellBox&) = default;
};

struct PixelFit {
    PixelSize picture;  // the picture as shown
    int scale = 0;      // its whole-number scale, or 0 where it is shrunk
    // Its top left from the text area's, in pixels.
    int left = 0;
    int top = 0;
    CellBox box;     // the cells it covers
    PixelSize cell;  // one cell
    friend bool operator==(const PixelFit&, const PixelFit&) = default;

    bool empty() const { return picture.width == 0 || picture.height == 0; }
    // The picture's top left within the box's pixels.
    int leftInBox() const { return left - box.column * cell.width; }
    int topInBox() const { return top - box.row * cell.height; }
    PixelSize boxPixels() const { return {box.columns * cell.width, box.rows * cell.height}; }
};

// The largest picture shown, in pixels a side.
inline constexpr int largestPictureSide = 4096;

// The fit of a picture of `dots` in an area of `area` pixels (the top of a text area of
// cells of `cell` pixels); empty where nothing fits.
PixelFit fitPicture(PixelSize dots, PixelSize area, PixelSize cell);

}  // namespace oxu::platform::terminal
