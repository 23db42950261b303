// The start's round asks a terminal whether it draws images and how large its cells are
// in pixels: the kitty graphics protocol's query, a frame edit of a scratch image (what
// the pixel mode's updates are made of), the sixel colour registers and geometry
// (XTSMGRAPHICS) and the text area's and a cell's size (XTWINOPS 14 and 16); the device
// attributes, which end the round, name sixel graphics as attribute 4. Here are the
// questions and the reading of their replies, every number checked and bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oxu::platform::terminal {

// A size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The largest text area, sixel geometry or window a reply may claim, in pixels a side,
// and the largest cell.
inline constexpr int largestPixelSide = 32768;
inline constexpr int largestCellSide = 1024;

// What the replies to the pixel questions said.
struct PixelReplies {
    bool kittyGraphics = false;              // the kitty protocol's query answered "OK"
    bool kittyFrames = false;                // the scratch image's frame edit answered "OK"
    bool sixel = false;                      // the device attributes name sixel graphics
    std::optional<int> colourRegisters;      // sixel colour registers
    std::optional<PixelSize> sixelGeometry;  // the largest sixel image
    std::optional<PixelSize> textArea;       // the text area
    std::optional<PixelSize> cell;           // one cell
    friend bool operator==(const PixelReplies&, const PixelReplies&) = default;
};

// The kitty images the round's questions name: the query's (which makes none) and the
// scratch image that the frame edit edits, made and deleted by the same question.
inline constexpr int kittyQueryImage = 0x6f78;    // "ox"
inline constexpr int kittyScratchImage = 0x6f79;  // "oy"

// The pixel questions, as one part of the round's question. They go on the alternate
// screen: a terminal that knows none of them may show an APC's text, or take
// XTSMGRAPHICS for a scroll (st does), there alone.
std::string pixelQuestions();

// Sorts one reply of a control sequence, its parameter bytes and final byte (as
// "? 1 ; 0 ; 1024" and 'S'), into `replies`; false when it is none of the pixel
// questions' replies.
bool sortPixelReply(std::string_view parameters, char final, PixelReplies& replies);
// Sorts the body of an application program command (after "ESC _", before ST): a kitty
// graphics reply "G keys ; message"; false when it is none of the round's.
bool sortKittyReply(std::string_view body, PixelReplies& replies);
// Reads the device attributes' parameters ("? 62 ; 1 ; 4").
void sortDeviceAttributes(std::string_view parameters, PixelReplies& replies);

}  // namespace oxu::platform::terminal
