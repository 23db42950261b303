#include "platform/terminal/PixelReplies.h"

#include <array>

#include "platform/terminal/PixelSequences.h"

namespace oxu::platform::terminal {
namespace {

// The most parameters a reply of theirs has that is read: the device attributes list
// a few dozen at most.
constexpr std::size_t mostParameters = 64;
// A parameter beyond this is no answer (a terminal has at most 65535 of anything).
constexpr int largestParameter = 0xFFFF;

// "n;n;n": each a decimal number of at most five digits; nothing for any other byte,
// an empty parameter, too many or a number too large.
struct Parameters {
    std::array<int, mostParameters> values{};
    std::size_t count = 0;
};

std::optional<Parameters> readParameters(std::string_view text) {
    Parameters p;
    if (text.empty()) return std::nullopt;
    int value = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';') {
            if (!digits || p.count == mostParameters) return std::nullopt;
            p.values[p.count++] = value;
            value = 0;
            digits = false;
            continue;
        }
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        digits = true;
        if (value > largestParameter) return std::nullopt;
    }
    return p;
}

std::optional<PixelSize> sizeWithin(int width, int height, int largest) {
    if (width < 1 || height < 1 || width > largest || height > largest) return std::nullopt;
    return PixelSize{width, height};
}

// XTSMGRAPHICS: "? item ; status ; value..." (status 0: success).
bool sortGraphicsAttributes(std::string_view parameters, PixelReplies& r) {
    // Any reply of this shape is one, its numbers bounded or not.
    if (!parameters.starts_with("?1;") && !parameters.starts_with("?2;")) return false;
    const auto p = readParameters(parameters.substr(1));
    if (!p || p->count < 2) return true;
    if (p->values[1] != 0) return true;  // the terminal knows the question, but not the item
    if (p->values[0] == 1 && p->count == 3) {
        if (p->values[2] >= 1) r.colourRegisters = p->values[2];
    } else if (p->values[0] == 2 && p->count == 4) {
        r.sixelGeometry = sizeWithin(p->values[2], p->values[3], largestPixelSide);
    }
    return true;
}

// XTWINOPS: "4 ; height ; width" (the text area), "6 ; height ; width" (a cell).
bool sortWindowReport(std::string_view parameters, PixelReplies& r) {
    if (!parameters.starts_with("4;") && !parameters.starts_with("6;")) return false;
    const auto p = readParameters(parameters);
    if (!p || p->count != 3) return true;
    if (p->values[0] == 4) {
        r.textArea = sizeWithin(p->values[2], p->values[1], largestPixelSide);
    } else {
        r.cell = sizeWithin(p->values[2], p->values[1], largestCellSide);
    }
    return true;
}

}  // namespace

std::string pixelQuestions() {
    std::string q = vt::kitty::query(kittyQueryImage);
    // Whether the terminal edits images, which Konsole does not.
    q += vt::kitty::frameEditTry(kittyScratchImage);
    q += vt::sixel::registersQuery;
    q += vt::sixel::geometryQuery;
    q += vt::textAreaPixelsQuery;
    q += vt::cellPixelsQuery;
    return q;
}

bool sortPixelReply(std::string_view parameters, char final, PixelReplies& replies) {
    if (final == 'S') return sortGraphicsAttributes(parameters, replies);
    if (final == 't') return sortWindowReport(parameters, replies);
    return false;
}

bool sortKittyReply(std::string_view body, PixelReplies& replies) {
    if (!body.starts_with('G')) return false;
    const std::size_t semi = body.find(';');
    if (semi == body.npos) return false;
    const std::string_view keys = body.substr(1, semi - 1);
    const bool ok = body.substr(semi + 1) == "OK";
    // The keys name the command's image, and for the frame edit its frame ("r=1").
    const std::string queryKey = vt::kitty::imageKey(kittyQueryImage);
    const std::string scratchKey = vt::kitty::imageKey(kittyScratchImage);
    bool query = false, scratch = false, frame = false;
    for (std::size_t at = 0; at <= keys.size();) {
        std::size_t comma = keys.find(',', at);
        if (comma == keys.npos) comma = keys.size();
        const std::string_view key = keys.substr(at, comma - at);
        query = query || key == queryKey;
        scratch = scratch || key == scratchKey;
        frame = frame || key == "r=1";
        at = comma + 1;
    }
    if (!query && !scratch) return false;
    if (query && ok) replies.kittyGraphics = true;
    if (scratch && frame && ok) replies.kittyFrames = true;
    return true;
}

void sortDeviceAttributes(std::string_view parameters, PixelReplies& replies) {
    if (!parameters.starts_with('?')) return;
    // A trailing ";" (kitty's "? 62 ;") leaves an empty parameter: it is dropped.
    std::string_view list = parameters.substr(1);
    if (list.ends_with(';')) list.remove_suffix(1);
    const auto p = readParameters(list);
    if (!p) return;
    for (std::size_t i = 1; i < p->count; ++i)
        if (p->values[i] == 4) replies.sixel = true;
}

}  // namespace oxu::platform::terminal
