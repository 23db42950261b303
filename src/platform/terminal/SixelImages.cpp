#include "platform/terminal/SixelImages.h"

namespace oxu::platform::terminal {
namespace {

bool overlap(const DotRectangle& a, const DotRectangle& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

bool same(const DotRectangle& a, const DotRectangle& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

}  // namespace

void SixelImages::beginUpdate() {
    for (Kept& k : kept_) {
        if (!k.sent) k.valid = false;
        k.sent = false;
    }
}

void SixelImages::painted(const DotRectangle& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return;
    for (Kept& k : kept_)
        if (k.valid && overlap(k.pixels, pixels)) k.valid = false;
}

void SixelImages::forget() {
    for (Kept& k : kept_)
        k.valid = false;
}

void SixelImages::append(const PixelCanvas& canvas, const DotRectangle& r,
                         const CanvasColours& colours, std::string& out) {
    if (r.width <= 0 || r.height <= 0) return;
    Kept* slot = nullptr;
    for (Kept& k : kept_) {
        if (k.valid && same(k.pixels, r)) {
            k.sent = true;
            SixelImage::appendImage(r, k.shown, colours, k.bands, out);
            return;
        }
        if (!slot && !k.valid) slot = &k;
    }
    if (!slot) slot = &kept_.emplace_back();
    slot->pixels = r;
    slot->bands.clear();
    slot->shown = encoder_.encodeBands(canvas, r, slot->bands);
    slot->valid = true;
    slot->sent = true;
    SixelImage::appendImage(r, slot->shown, colours, slot->bands, out);
}

}  // namespace oxu::platform::terminal
