// A run drawn on a terminal as the VGA's dots, in an image fitted to the text area: the
// bytes of each update, from the display's snapshots. The first update (and the first
// after a resize or a stop) clears the text area in the border's colour and sends the
// whole picture; later ones send only what changed:
// - kitty: the changed rectangles edited in the image, a row's text that moved sideways
//   moved within it; one palette register (the last to change colour alone) is
//   transparent in the image and shown by a one-pixel image of its colour stretched
//   beneath, so that its change re-sends that pixel alone;
// - sixel: the changed rectangles as sixel images, and for a palette change the
//   rectangles that show the register, their bands kept where their pixels are
//   unchanged. Sixel images keep off the last row (a terminal scrolls when one reaches
//   it).
// The end deletes the images and clears the text area, for the text that follows.
#pragma once

#include <string>
#include <vector>

#include "platform/pc/GlyphCell.h"
#include "platform/pc/ScreenSnapshot.h"
#include "platform/pc/VgaRaster.h"
#include "platform/terminal/KittyImages.h"
#include "platform/terminal/PixelCanvas.h"
#include "platform/terminal/PixelMode.h"
#include "platform/terminal/SixelImages.h"

namespace oxu::platform::terminal {

// The kitty images of a run: the picture, and the one-pixel layer beneath it, and their
// layers (above the text).
inline constexpr int kittyPictureImage = 0x6f7a;  // "oz"
inline constexpr int kittyLayerImage = 0x6f7b;
inline constexpr int kittyPictureLayer = 2;
inline constexpr int kittyLayerLayer = 1;

class PixelSession {
  public:
    PixelSession(const PixelCaps& caps, int columns, int rows, const GlyphTable& glyphs);

    PixelProtocol protocol() const { return caps_.protocol; }
    // The bytes that bring the terminal from what it shows to `screen`, its blinking
    // text and cursor in the snapshot's phase.
    const std::string& update(const ScreenSnapshot& screen);
    // The terminal has a new size; the next update draws everything.
    void resize(int columns, int rows);
    // What the terminal shows is unknown (after a stop): the next update draws everything.
    void invalidate() { known_ = false; }
    // Every end's bytes, the same whatever was drawn: the images deleted, the text area
    // cleared in the terminal's own colours.
    std::string end() const;
    // The fit of the last update's picture.
    const PixelFit& fit() const { return canvas_.fit(); }

  private:
    // The area the picture may take, in pixels.
    PixelSize area() const;
    void drawAll(const ScreenSnapshot& screen);
    void updateKitty(const ScreenSnapshot& screen, const RasterChanges& changes);
    void updateSixel(const ScreenSnapshot& screen, const RasterChanges& changes);
    // kitty: the row's run of cells that the text moved along, by whole cells, from
    // the dots the terminal shows; sends the move and returns the cells it covers.
    DotRectangle moveAlong(const DotRectangle& run);
    // The cursor to the top left of a pixel of the canvas (a cell's top left).
    void cursorToPixel(int x, int y);
    KittyColours kittyColours(const ScreenSnapshot& screen) const;
    // Notes the cells of `run` as the terminal now shows them.
    void noteShown(const DotRectangle& run);

    PixelCaps caps_;
    int columns_;
    int rows_;
    VgaRaster raster_;
    PixelCanvas canvas_;
    SixelImages sixel_;
    KittyImages kitty_;
    bool known_ = false;
    std::uint8_t border_ = 0;
    int layered_ = -1;  // kitty: the register the layer beneath shows (-1: none yet)
    // kitty: the raster's cells as the terminal shows them, for the moves.
    std::vector<VgaRaster::Look> shown_;
    // sixel: the update's images, and those joined one below the other.
    struct SixelPiece {
        DotRectangle pixels;
        bool redrawn;  // its cells took other dots (else only another colour)
    };
    std::vector<SixelPiece> images_;
    std::vector<SixelPiece> stacked_;
    std::string out_;
};

}  // namespace oxu::platform::terminal
