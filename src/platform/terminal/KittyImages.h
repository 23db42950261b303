// The kitty graphics protocol's commands that the pixel mode sends: a canvas sent as one
// image and placed, rectangles of it edited in place, a rectangle moved within it
// (through its second frame, which is never shown: a frame cannot be composed onto
// itself where the rectangles overlap), a one-pixel image stretched over cells, and the
// images deleted. Pixels go as RGBA compressed with zlib, each command's data within the
// protocol's 4096 bytes of base64 (kitty edits no frame from data sent in chunks: an
// edit too large goes as several). Every command is quiet (q=2): the terminal answers
// none, so that no answer is taken for a key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/PixelCanvas.h"

namespace oxu::platform::terminal {

// The RGBA colours of the canvas's indices, one index shown transparent (the layer
// below shows through there), or none (-1).
struct KittyColours {
    CanvasColours colours{};
    int transparent = -1;
};

class KittyImages {
  public:
    // Sends the whole canvas as image `id`, placed at the cursor (which stays) on layer
    // `z`, with its hidden second frame.
    void transmit(int id, const PixelCanvas& canvas, const KittyColours& colours, int z,
                  std::string& out);
    // Sends `rectangle` of the canvas into image `id`'s pixels there.
    void edit(int id, const PixelCanvas& canvas, const DotRectangle& rectangle,
              const KittyColours& colours, std::string& out);
    // Moves the pixels of `from` within image `id` to the top left `toLeft`, `toTop`.
    static void move(int id, const DotRectangle& from, int toLeft, int toTop, std::string& out);
    // A one-pixel image `id` of `colour`, placed at the cursor (which stays) stretched
    // over `columns` x `rows` cells on layer `z`; sent again, it replaces the last.
    static void solid(int id, Rgb colour, int columns, int rows, int z, std::string& out);
    // Image `id` deleted, its placements and its data.
    static void remove(int id, std::string& out);

  private:
    // The RGBA of the canvas's rows `top` to `top + rows`, columns of `r`.
    void rgbaOf(const PixelCanvas& canvas, const DotRectangle& r, const KittyColours& colours);
    // rgba_ compressed, then in base64, into encoded_.
    void encode();
    // Edits rows of a rectangle, each command within the protocol's payload.
    void editRows(int id, const PixelCanvas& canvas, const DotRectangle& r,
                  const KittyColours& colours, std::string& out);

    std::vector<std::uint8_t> rgba_;
    std::vector<std::uint8_t> compressed_;
    std::string encoded_;
    // The compressor of the small edits, made once and reset for each: made anew, its
    // tables of a quarter of a megabyte were allocated and cleared at every edit.
    struct Deflater;
    struct DeflaterEnd {
        void operator()(Deflater* d) const;
    };
    std::unique_ptr<Deflater, DeflaterEnd> edits_;
};

// The base64 of `bytes` (RFC 4648, padded), appended to `out`.
void appendBase64(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace oxu::platform::terminal
