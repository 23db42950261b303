// The start's reply parser on any bytes, for the pixel questions' replies: no fault;
// every size kept is within its bounds, and so is the cell decided from them whatever the
// window; the pixel mode needs a cell; a pixel session opened from the decision draws a
// screen and ends within bounds, sending escape sequences and printable bytes only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/pc/Cp437Glyphs.h"
#include "platform/terminal/PixelSession.h"
#include "platform/terminal/TerminalCaps.h"

namespace {

using namespace oxu::platform::terminal;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "pixel replies: %s\n", what);
    std::abort();
}

bool within(const std::optional<PixelSize>& size, int largest) {
    return !size || (size->width >= 1 && size->height >= 1 && size->width <= largest &&
                     size->height <= largest);
}

bool safeToSend(std::string_view bytes) {
    for (const char c : bytes)
        if (c != '\x1b' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PixelReplies replies = parseReplies(bytes, true).pixels;
    if (!within(replies.textArea, largestPixelSide) ||
        !within(replies.sixelGeometry, largestPixelSide) || !within(replies.cell, largestCellSide))
        fail("a size beyond its bounds");
    if (replies.colourRegisters &&
        (*replies.colourRegisters < 1 || *replies.colourRegisters > 0xFFFF))
        fail("colour registers beyond bounds");
    static const oxu::platform::ScreenSnapshot screen = [] {
        oxu::platform::ScreenSnapshot s;
        s.cells.assign(80 * 25, {0xDB, 0x1E});
        return s;
    }();
    for (const PixelSetting setting :
         {PixelSetting::Auto, PixelSetting::Kitty, PixelSetting::Sixel}) {
        // A window as large as a terminal may claim, and a small one.
        for (const PixelFacts facts : {PixelFacts{setting, false, 65535, 65535, {32768, 32768}},
                                       PixelFacts{setting, false, 3, 2, {}}}) {
            const PixelCaps caps = decidePixels(facts, replies);
            if (caps.protocol == PixelProtocol::None) continue;
            if (caps.cell.width < 2 || caps.cell.height < 2 || caps.cell.width > largestCellSide ||
                caps.cell.height > largestCellSide)
                fail("a cell beyond bounds");
            if (facts.columns > 80) continue;  // a session for the small window only
            PixelSession session(caps, facts.columns, facts.rows, oxu::platform::cp437Glyphs);
            if (!safeToSend(session.update(screen)) || !safeToSend(session.end()))
                fail("the session sends what is no escape sequence or text");
        }
    }
    return 0;
}
