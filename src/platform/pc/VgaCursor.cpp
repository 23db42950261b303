#include "platform/pc/VgaCursor.h"

#include <algorithm>

namespace oxu::platform {
namespace {

constexpr int cgaCursorLines = 8;

}  // namespace

std::optional<CursorLines> cursorLinesOf(CursorShape shape) {
    if (!shape.visible()) return std::nullopt;
    const int start = shape.startLine & CursorShape::lineBits;
    const int end = shape.endLine & CursorShape::lineBits;
    if (end < cgaCursorLines) {
        // A thin cursor at the bottom of the 8-line cell stays thin at the bottom of the
        // 16-line one, above its last line; other shapes keep their share of the cell.
        if (end >= cgaCursorLines - 2 && end - start <= 1)
            return CursorLines{glyphHeight - 2 - (end - start), glyphHeight - 2};
        return CursorLines{start * 2, end * 2 + 1};
    }
    if (start >= glyphHeight) return std::nullopt;
    return CursorLines{start, std::min(end, glyphHeight - 1)};
}

}  // namespace oxu::platform
