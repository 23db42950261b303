// The escape sequences of the pixel mode: the kitty graphics protocol's commands, sixel
// images' parts, and the start's questions of both and of the cells' size in pixels.
// Each is built here and nowhere else, appended to the bytes of an update; a command's
// or an image's data goes between its start and its end (vt::stringTerminator).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oxu::platform::terminal::vt {

// --- kitty: "ESC _ G keys ; data ESC \" -------------------------------------------------
// Every command the updates send is quiet (q=2): the terminal answers none, so that no
// answer is taken for a key.
namespace kitty {
// The most base64 data a command carries.
inline constexpr std::size_t largestPayload = 4096;
// The first chunk of an image of `width` x `height` RGBA pixels, compressed with zlib,
// made `id`, placed at the cursor (which stays) on layer `z`; `more`: chunks follow.
void appendTransmitStart(std::string& out, int id, int width, int height, int z, bool more);
// A later chunk of the data of the command before.
void appendChunkStart(std::string& out, bool more);
// Image `id`'s second frame, made from the first and never shown, and its animation
// stopped, so that the terminal does not play the two.
void appendSecondFrame(std::string& out, int id);
// The start of RGBA pixels, compressed with zlib, put into frame 1 of image `id` at
// `x`, `y` as a rectangle of `width` x `height`, replacing what is there.
void appendFrameEditStart(std::string& out, int id, int x, int y, int width, int height);
// Composes the rectangle of `width` x `height` at `fromX`, `fromY` of frame `fromFrame`
// of image `id` onto frame `toFrame` at `toX`, `toY`, replacing what is there.
void appendCompose(std::string& out, int id, int fromFrame, int toFrame, int fromX, int fromY,
                   int toX, int toY, int width, int height);
// The start of a one-pixel RGB image `id` placed at the cursor (which stays), stretched
// over `columns` x `rows` cells on layer `z`; sent again, it replaces the last.
void appendSolidStart(std::string& out, int id, int columns, int rows, int z);
// Image `id` deleted, its placements and its data.
void appendDelete(std::string& out, int id);

// The questions: the protocol's query of a 1 x 1 image `id` (which makes none), and a
// scratch image `id` made, one frame edit of it answered, and deleted.
std::string query(int id);
std::string frameEditTry(int id);
// The key an answer to either names its image by.
std::string imageKey(int id);
}  // namespace kitty

// --- Sixel: "ESC P 0 ; 1 ; 0 q raster colours bands ESC \" -----------------------------
namespace sixel {
// An image's start: pixels of one shape, those that no sixel sets left as they are, the
// image `width` x `height`.
void appendStart(std::string& out, int width, int height);
// Colour register `index` defined in percentages of red, green and blue.
void appendColourDefinition(std::string& out, int index, int red, int green, int blue);
// The colour register the sixels after it draw in.
void appendColourSelect(std::string& out, int index);
// `count` sixels of `bits` (bit 0 the band's top row), as a repeat when that is shorter.
void appendRun(std::string& out, std::uint8_t bits, int count);
inline constexpr char bandReturn = '$';  // back to the band's left, for the next colour
inline constexpr char nextBand = '-';    // the band six rows below, at its left

// The questions (XTSMGRAPHICS): the colour registers, and the largest image.
inline constexpr std::string_view registersQuery = "\x1b[?1;1;0S";
inline constexpr std::string_view geometryQuery = "\x1b[?2;1;0S";
}  // namespace sixel

// XTWINOPS: the text area's size in pixels, and a cell's.
inline constexpr std::string_view textAreaPixelsQuery = "\x1b[14t";
inline constexpr std::string_view cellPixelsQuery = "\x1b[16t";

}  // namespace oxu::platform::terminal::vt
