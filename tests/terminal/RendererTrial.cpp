#include "RendererTrial.h"

#include <cstdlib>
#include <sstream>

#include "platform/pc/Cp437.h"
#include "platform/terminal/AsciiGlyphs.h"

namespace oxu::platform::terminal::test {
namespace {

template <typename... Parts>
std::string said(const Parts&... parts) {
    std::ostringstream s;
    (s << ... << parts);
    return s.str();
}

// The IBM PC's 16 colours in ANSI order, for the 16-colour mode.
constexpr Rgb ansiAsPc[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                              {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                              {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                              {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

bool closeEnough(Rgb a, Rgb b, ColourMode mode) {
    const int tolerance = mode == ColourMode::Colours256 ? 40 : 0;
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::string rgbText(std::optional<Rgb> c) {
    if (!c) return "none";
    return std::to_string(c->red) + "," + std::to_string(c->green) + "," + std::to_string(c->blue);
}

char32_t expectedGlyph(std::uint8_t glyph, bool utf8) {
    if (!utf8) return char32_t(asciiGlyph(glyph));
    if (glyph == 0xFF) return U' ';  // the no-break space shows as a space
    return cp437ToUnicode(glyph);
}

}  // namespace

std::optional<Rgb> shownColour(const VtermTerminal& vt, const VTermColor& c, ColourMode mode) {
    switch (mode) {
        case ColourMode::Palette:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 16) return std::nullopt;
            return vt.slot(c.indexed.idx);
        case ColourMode::Direct:
            if (!VTERM_COLOR_IS_RGB(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) ||
                VTERM_COLOR_IS_DEFAULT_BG(&c))
                return std::nullopt;
            return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
        case ColourMode::Colours256:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx < 16) return std::nullopt;
            return xterm256ToRgb(c.indexed.idx);
        case ColourMode::Colours16:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx >= 16) return std::nullopt;
            return ansiAsPc[c.indexed.idx];
        case ColourMode::Monochrome:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> displayDifference(const VtermTerminal& vt, const Display& d,
                                             const RendererOptions& o, int width, int height) {
    const ColourMode mode = o.colours;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const ShownCell s = vt.cell(r, c);
            const char32_t glyph = s.glyph == 0 ? U' ' : s.glyph;
            auto where = [&] {
                return "at row " + std::to_string(r) + " column " + std::to_string(c) + ": ";
            };
            if (r >= d.rows || c >= d.columns) {
                if (glyph != U' ') return said(where(), "border glyph");
                if (mode == ColourMode::Monochrome) continue;
                const auto bg = shownColour(vt, s.bg, mode);
                const Rgb want = egaToRgb(d.border);
                if (!bg || !closeEnough(*bg, want, mode))
                    return said(where(), "border ", rgbText(bg), " not ", rgbText(want));
                continue;
            }
            const std::uint8_t attr = d.attribute(r, c);
            const Rgb fgWant = egaToRgb(d.palette[attr & 15]);
            const Rgb bgWant = egaToRgb(d.palette[(attr >> 4) & 7]);
            char32_t glyphWant = expectedGlyph(d.glyph(r, c), o.utf8);
            if (mode == ColourMode::Monochrome) {
                if (d.palette[attr & 15] == d.palette[(attr >> 4) & 7]) glyphWant = U' ';
                const bool reverseWant = luminance(bgWant) > luminance(fgWant);
                if (s.reverse != reverseWant) return said(where(), "reverse");
            }
            if (glyph != glyphWant)
                return said(where(), "glyph U+", std::hex, unsigned(glyph), " not U+",
                            unsigned(glyphWant));
            if (mode == ColourMode::Monochrome) {
                if (glyphWant != U' ' && s.blink != ((attr & 0x80) != 0))
                    return said(where(), "blink");
                continue;
            }
            const auto bg = shownColour(vt, s.bg, mode);
            if (!bg || !closeEnough(*bg, bgWant, mode))
                return said(where(), "background ", rgbText(bg), " not ", rgbText(bgWant));
            if (glyphWant == U' ') continue;
            // The Linux console shows colours 8-15 as 0-7 in bold.
            VTermColor fgShown = s.fg;
            if (o.paletteSequence == PaletteSequence::LinuxConsole && s.bold &&
                VTERM_COLOR_IS_INDEXED(&fgShown) && fgShown.indexed.idx < 8)
                fgShown.indexed.idx += 8;
            const auto fg = shownColour(vt, fgShown, mode);
            if (!fg || !closeEnough(*fg, fgWant, mode))
                return said(where(), "foreground ", rgbText(fg), " not ", rgbText(fgWant));
            if (s.blink != ((attr & 0x80) != 0)) return said(where(), "blink");
        }
    }
    const bool cursorShown = d.cursorVisible && d.cursor.row < std::min(d.rows, height) &&
                             d.cursor.column < std::min(d.columns, width);
    if (vt.cursorVisible() != cursorShown) return said("cursor visible ", vt.cursorVisible());
    if (cursorShown && vt.cursor() != std::pair<int, int>(d.cursor.row, d.cursor.column))
        return said("cursor at ", vt.cursor().first, ",", vt.cursor().second);
    return std::nullopt;
}

// Bytes outside control sequences are glyphs only: no control character but the
// carriage return and backspace of cursor moves, and after every glyph beyond ASCII
// the next glyph is placed by an absolute cursor position.
std::optional<std::string> unsafeGlyph(std::string_view bytes) {
    bool needPlace = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = std::uint8_t(bytes[i]);
        if (b == 0x1B) {
            if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
                // The Linux console's palette entries have no end mark.
                const char kind = i + 2 < bytes.size() ? bytes[i + 2] : 0;
                const std::size_t end = kind == 'P'   ? i + 9
                                        : kind == 'R' ? i + 2
                                                      : bytes.find('\a', i);
                if (end >= bytes.size()) return said("unended OSC");
                i = end + 1;
                continue;
            }
            std::size_t j = i + 2;
            while (j < bytes.size() && (std::uint8_t(bytes[j]) < 0x40 || bytes[j] > 0x7E))
                ++j;
            if (j < bytes.size() && (bytes[j] == 'H' || bytes[j] == 'G')) needPlace = false;
            i = j + 1;
            continue;
        }
        if (b == '\r' || b == '\b') {
            needPlace = needPlace && b == '\b';
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) return said("control byte ", int(b), " at ", i);
        if (needPlace) return said("glyph right after a wide-capable one at ", i);
        if (b >= 0x80) {
            needPlace = true;
            i += b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

Display everyGlyph() {
    Display d;
    for (int i = 0; i < 80 * 25; ++i)
        d.set(i / 80, i % 80, std::uint8_t(i), std::uint8_t(i * 7 + i / 256));
    return d;
}

std::optional<std::string> rendererTrial(const RendererOptions& o, std::pair<int, int> size,
                                         std::span<const std::pair<int, int>> sizes, int steps,
                                         const Pick& pick) {
    // The 16-colour mode shows the PC's 16 colours exactly, other values only nearly.
    auto colour = [&] {
        return o.colours == ColourMode::Colours16 ? defaultPalette[std::size_t(pick(16))]
                                                  : std::uint8_t(pick(64));
    };
    auto [w, h] = size;
    Display d = everyGlyph();
    VtRenderer renderer(o, w, h);
    VtermTerminal vt(w, h);
    vt.feed(renderer.update(d.image()));
    for (int step = 0; step < steps; ++step) {
        const int edits = 1 + pick(4);
        for (int e = 0; e < edits; ++e) {
            switch (pick(10)) {
                case 0:
                    d.set(pick(25), pick(80), std::uint8_t(pick(256)), std::uint8_t(pick(256)));
                    break;
                case 1: {  // a run of text in one attribute
                    const int r = pick(25), c = pick(80), n = 1 + pick(80 - c);
                    const auto a = std::uint8_t(pick(256));
                    for (int k = 0; k < n; ++k)
                        d.set(r, c + k, std::uint8_t(pick(256)), a);
                    break;
                }
                case 2: {  // part of a row moves sideways
                    const int r = pick(25), a = pick(60), b = a + 15 + pick(80 - a - 15);
                    const int k = pick(7) - 3;
                    Display before = d;
                    for (int c = a; c < b; ++c) {
                        const int from = c + k;
                        if (from >= a && from < b)
                            d.set(r, c, before.glyph(r, from), before.attribute(r, from));
                        else
                            d.set(r, c, std::uint8_t(pick(256)), before.attribute(r, c));
                    }
                    break;
                }
                case 3:
                    d.palette[std::size_t(pick(16))] = colour();
                    break;
                case 4:
                    d.border = colour();
                    break;
                case 5:
                    d.cursor = {std::uint8_t(pick(25)), std::uint8_t(pick(80))};
                    break;
                case 6:
                    d.cursorVisible = !d.cursorVisible;
                    break;
                case 7: {  // a row cleared to blanks
                    const int r = pick(25);
                    const auto a = std::uint8_t(pick(256));
                    for (int c = pick(80); c < 80; ++c)
                        d.set(r, c, ' ', a);
                    break;
                }
                case 9: {  // a run of one glyph in one attribute
                    const int r = pick(25), c = pick(80), n = 1 + pick(80 - c);
                    const auto g = std::uint8_t(pick(256)), a = std::uint8_t(pick(256));
                    for (int k = 0; k < n; ++k)
                        d.set(r, c + k, g, a);
                    break;
                }
                case 8:
                    if (pick(10) == 0) {
                        std::tie(w, h) = sizes[std::size_t(pick(int(sizes.size())))];
                        vt.resize(w, h);
                        renderer.resize(w, h);
                    }
                    break;
            }
        }
        // Without a colour for the border, it shows in colour 0: right while register 0
        // and the border hold the same value, as they do in the intro.
        if (o.colours == ColourMode::Palette && !o.borderSlot) d.border = d.palette[0];
        const std::string bytes = renderer.update(d.image());
        vt.feed(bytes);
        if (auto difference = displayDifference(vt, d, o, w, h))
            return "step " + std::to_string(step) + ": " + *difference;
        if (!o.trustGlyphWidths)
            if (auto fault = unsafeGlyph(bytes))
                return "step " + std::to_string(step) + ": " + *fault;
    }
    return std::nullopt;
}

}  // namespace oxu::platform::terminal::test
