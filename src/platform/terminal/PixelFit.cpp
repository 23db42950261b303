#include "platform/terminal/PixelFit.h"

#include <algorithm>
#include <cstdint>

namespace oxu::platform::terminal {

PixelFit fitPicture(PixelSize dots, PixelSize area, PixelSize cell) {
    PixelFit fit;
    fit.cell = cell;
    if (dots.width < 1 || dots.height < 1 || area.width < 1 || area.height < 1 || cell.width < 1 ||
        cell.height < 1)
        return fit;
    // A terminal may claim a text area of any size: the picture stays within bounds.
    const PixelSize room{std::min(area.width, largestPictureSide),
                         std::min(area.height, largestPictureSide)};
    const int scale = std::min(room.width / dots.width, room.height / dots.height);
    if (scale >= 1) {
        fit.scale = scale;
        fit.picture = {dots.width * scale, dots.height * scale};
    } else if (std::int64_t(room.width) * dots.height <= std::int64_t(room.height) * dots.width) {
        // The width is the tighter: the whole width, the height in the picture's shape.
        fit.picture = {room.width, int(std::int64_t(room.width) * dots.height / dots.width)};
    } else {
        fit.picture = {int(std::int64_t(room.height) * dots.width / dots.height), room.height};
    }
    if (fit.empty()) return PixelFit{{}, 0, 0, 0, {}, cell};
    fit.left = (area.width - fit.picture.width) / 2;
    fit.top = (area.height - fit.picture.height) / 2;
    const int firstColumn = fit.left / cell.width, firstRow = fit.top / cell.height;
    const int endColumn = (fit.left + fit.picture.width + cell.width - 1) / cell.width;
    const int endRow = (fit.top + fit.picture.height + cell.height - 1) / cell.height;
    fit.box = {firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
    return fit;
}

}  // namespace oxu::platform::terminal
