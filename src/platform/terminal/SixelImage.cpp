#include "platform/terminal/SixelImage.h"

#include <charconv>

namespace oxu::platform::terminal {
namespace {

constexpr int bandRows = 6;
// A run of one sixel goes out as "! count sixel" once it is longer than this.
constexpr int shortestRepeat = 4;

void appendNumber(std::string& s, int n) {
    char buf[12];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Appends `count` sixels of `bits`.
void appendRun(std::string& out, std::uint8_t bits, int count) {
    const char sixel = char(63 + bits);
    if (count >= shortestRepeat) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(std::size_t(count), sixel);
    }
}

}  // namespace

void SixelImage::encode(const PixelCanvas& canvas, const DotRectangle& r,
                        const CanvasColours& colours, std::string& out) {
    if (r.width <= 0 || r.height <= 0) return;
    const int width = r.width;
    // DCS P1 ; P2 ; P3 q: the pixel shape from the raster attributes, and pixels that no
    // sixel sets left as they are.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, r.height);
    // The colours the rectangle shows, each defined once.
    std::uint32_t used = 0;
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* row = canvas.row(y) + r.left;
        for (int x = 0; x < width; ++x)
            used |= 1u << row[x];
    }
    for (int c = 0; c < pictureColours; ++c) {
        if (!(used >> c & 1)) continue;
        out += '#';
        appendNumber(out, c);
        out += ";2;";
        appendNumber(out, sixelPercent(colours[std::size_t(c)].red));
        out += ';';
        appendNumber(out, sixelPercent(colours[std::size_t(c)].green));
        out += ';';
        appendNumber(out, sixelPercent(colours[std::size_t(c)].blue));
    }
    bits_.resize(std::size_t(pictureColours) * std::size_t(width));
    for (int band = r.top; band < r.top + r.height; band += bandRows) {
        if (band > r.top) out += '-';
        std::fill(bits_.begin(), bits_.end(), 0);
        std::uint32_t shown = 0;
        const int rows = std::min(bandRows, r.top + r.height - band);
        for (int k = 0; k < rows; ++k) {
            const std::uint8_t* row = canvas.row(band + k) + r.left;
            const auto bit = std::uint8_t(1u << k);
            for (int x = 0; x < width; ++x) {
                bits_[std::size_t(row[x]) * std::size_t(width) + std::size_t(x)] |= bit;
                shown |= 1u << row[x];
            }
        }
        bool first = true;
        for (int c = 0; c < pictureColours; ++c) {
            if (!(shown >> c & 1)) continue;
            if (!first) out += '$';  // back to the band's left for the next colour
            first = false;
            out += '#';
            appendNumber(out, c);
            const std::uint8_t* bits = bits_.data() + std::size_t(c) * std::size_t(width);
            // The colour's sixels up to its last, in runs.
            int end = width;
            while (end > 0 && bits[end - 1] == 0)
                --end;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && bits[x + run] == bits[x])
                    ++run;
                appendRun(out, bits[x], run);
                x += run;
            }
        }
    }
    out += "\x1b\\";
}

}  // namespace oxu::platform::terminal
