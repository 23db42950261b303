// The start's reply parser on any bytes a terminal may send back: no fault; the round's
// last reply, once seen in the bytes so far, is seen by the final reading of them too,
// and by the watch that the ends rely on, however the reads split the bytes; every
// colour kept is in the one form sent back; and what goes back to the terminal (the
// round's give-back, the start, resume and end bytes, with or without a window asked to
// grow) is escape sequences, printable bytes and line ends only, with no query among
// them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/TerminalCaps.h"
#include "platform/terminal/TerminalSession.h"

namespace {

using namespace oxu::platform::terminal;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "terminal replies: %s\n", what);
    std::abort();
}

bool canonical(const std::optional<std::string>& colour) {
    return !colour || canonicalColour(*colour) == colour;
}

// Escape sequences, printable ASCII and line ends, no palette query.
bool safeToSend(std::string_view bytes) {
    for (const char c : bytes)
        if (c != '\x1b' && c != '\r' && c != '\n' && (c < 0x20 || c > 0x7E)) return false;
    return bytes.find(";?") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t unfinished = 0;
    const QueryReplies sofar = parseReplies(bytes, false, &unfinished);
    if (unfinished > size) fail("more unfinished than there is");
    const QueryReplies replies = parseReplies(bytes, true);
    if (sofar.deviceAttributes && !replies.deviceAttributes)
        fail("the last reply seen so far is lost in the final reading");
    LastReplyWatch watch;
    for (const char b : bytes)
        watch.feed(b);
    if (replies.deviceAttributes && !watch.seen()) fail("the watch misses the last reply");
    if (!canonical(replies.probeReadBack)) fail("a read-back colour kept as it came");
    for (const auto& colour : replies.palette)
        if (!canonical(colour)) fail("a colour kept as it came");
    for (int variant = 0; variant < 16; ++variant) {
        TerminalDescription d;
        d.utf8 = variant & 1;
        d.repeat = variant & 2;
        d.linuxConsole = variant & 4;
        d.backgroundColourErase = true;
        d.colours = 256;
        d.screen = {80, 25};
        if (variant & 8) d.window = {80, 24};
        TerminalSession session(decideCaps(d, replies, ColourMode::Palette));
        if (!safeToSend(TerminalSession::probeGiveBack(d, replies, variant & 1)))
            fail("the give-back sends what came");
        if (!safeToSend(session.start()) || !safeToSend(session.resume()))
            fail("the start sends what came");
        if (!safeToSend(session.end(nullptr)) || !safeToSend(session.interruptedEnd()))
            fail("the end sends what came");
    }
    return 0;
}
