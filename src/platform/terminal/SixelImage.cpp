#include "platform/terminal/SixelImage.h"

#include <algorithm>

#include "platform/terminal/PixelSequences.h"
#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {
namespace {

constexpr int bandRows = 6;

}  // namespace

void SixelImage::encode(const PixelCanvas& canvas, const DotRectangle& r,
                        const CanvasColours& colours, std::string& out) {
    if (r.width <= 0 || r.height <= 0) return;
    bands_.clear();
    const SixelColourSet shown = encodeBands(canvas, r, bands_);
    appendImage(r, shown, colours, bands_, out);
}

void SixelImage::appendImage(const DotRectangle& r, SixelColourSet shown,
                             const CanvasColours& colours, std::string_view bands,
                             std::string& out) {
    if (r.width <= 0 || r.height <= 0) return;
    vt::sixel::appendStart(out, r.width, r.height);
    // The colours the rectangle shows, each defined once.
    for (int c = 0; c < pictureColours; ++c) {
        if (!(shown >> c & 1)) continue;
        const Rgb colour = colours[std::size_t(c)];
        vt::sixel::appendColourDefinition(out, c, sixelPercent(colour.red),
                                          sixelPercent(colour.green), sixelPercent(colour.blue));
    }
    out += bands;
    out += vt::stringTerminator;
}

SixelColourSet SixelImage::encodeBands(const PixelCanvas& canvas, const DotRectangle& r,
                                       std::string& out) {
    if (r.width <= 0 || r.height <= 0) return 0;
    const int width = r.width;
    SixelColourSet used = 0;
    bits_.resize(std::size_t(pictureColours) * std::size_t(width));
    for (int band = r.top; band < r.top + r.height; band += bandRows) {
        if (band > r.top) out += vt::sixel::nextBand;
        std::fill(bits_.begin(), bits_.end(), 0);
        SixelColourSet shown = 0;
        const int rows = std::min(bandRows, r.top + r.height - band);
        for (int k = 0; k < rows; ++k) {
            const std::uint8_t* row = canvas.row(band + k) + r.left;
            const auto bit = std::uint8_t(1u << k);
            for (int x = 0; x < width; ++x) {
                bits_[std::size_t(row[x]) * std::size_t(width) + std::size_t(x)] |= bit;
                shown |= 1u << row[x];
            }
        }
        used |= shown;
        bool first = true;
        for (int c = 0; c < pictureColours; ++c) {
            if (!(shown >> c & 1)) continue;
            if (!first) out += vt::sixel::bandReturn;
            first = false;
            vt::sixel::appendColourSelect(out, c);
            const std::uint8_t* bits = bits_.data() + std::size_t(c) * std::size_t(width);
            // The colour's sixels up to its last, in runs.
            int end = width;
            while (end > 0 && bits[end - 1] == 0)
                --end;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && bits[x + run] == bits[x])
                    ++run;
                vt::sixel::appendRun(out, bits[x], run);
                x += run;
            }
        }
    }
    return used;
}

}  // namespace oxu::platform::terminal
