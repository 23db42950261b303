#include "XtermScreen.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace oxu::test {
namespace {

// xterm's colours 0-15 (its default resources) and 16, the first of the colour cube.
constexpr std::array<unsigned, 17> xtermColours = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5, 0x7f7f7f,
    0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff, 0x000000};

constexpr char esc = '\x1b';

}  // namespace

std::string XtermScreen::show(std::string_view bytes) {
    const std::string input = pending_ + std::string(bytes);
    pending_.clear();
    std::string drawn, answers;
    auto draw = [&] {
        vt_.feed(drawn);
        drawn.clear();
    };
    std::size_t at = 0;
    while (at < input.size()) {
        const auto next = input.find(esc, at);
        if (next == std::string::npos) {
            drawn.append(input, at);
            break;
        }
        drawn.append(input, at, next - at);
        at = next;
        if (at + 1 >= input.size()) break;  // a lone ESC so far
        const char kind = input[at + 1];
        if (kind == '[') {
            std::size_t end = at + 2;
            while (end < input.size() && input[end] >= 0x20 && input[end] <= 0x3f)
                ++end;
            if (end >= input.size()) break;
            const std::string_view sequence(input.data() + at, end + 1 - at);
            const bool query = sequence == "\x1b[6n" || sequence == "\x1b[?2026$p" ||
                               sequence == "\x1b[?u" || sequence == "\x1b[c" ||
                               sequence == "\x1b[0c";
            if (query) {
                draw();
                answers += answerCsi(sequence);
            } else {
                drawn.append(sequence);
            }
            at = end + 1;
        } else if (kind == ']') {
            const auto bel = input.find('\a', at);
            const auto st = input.find("\x1b\\", at + 2);
            const auto end = std::min(bel, st);
            if (end == std::string::npos) break;
            const std::size_t after = end + (end == bel ? 1 : 2);
            const std::string_view body(input.data() + at + 2, end - at - 2);
            if (body.starts_with("4;") && body.find('?') != std::string_view::npos) {
                draw();
                answers += answerPaletteQuery(body);
            } else if (body.starts_with("4;") || body.starts_with("104")) {
                drawn.append(input, at, after - at);
            }  // other OSCs change nothing this screen shows
            at = after;
        } else {
            // ESC, intermediates, a final byte.
            std::size_t end = at + 1;
            while (end < input.size() && input[end] >= 0x20 && input[end] <= 0x2f)
                ++end;
            if (end >= input.size()) break;
            drawn.append(input, at, end + 1 - at);
            at = end + 1;
        }
    }
    if (at < input.size() && input.find(esc, at) == at) pending_ = input.substr(at);
    draw();
    return answers;
}

std::string XtermScreen::answerCsi(std::string_view sequence) {
    if (sequence == "\x1b[6n") {
        const auto [row, column] = vt_.cursor();
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
    }
    if (sequence == "\x1b[?2026$p") return "\x1b[?2026;0$y";
    if (sequence == "\x1b[?u") return "";
    return "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
}

// "4;index;?" with one or more pairs; each "?" is answered with the colour as it stands.
std::string XtermScreen::answerPaletteQuery(std::string_view body) const {
    std::string answers;
    body.remove_prefix(2);
    while (!body.empty()) {
        const auto semi = body.find(';');
        if (semi == std::string_view::npos) break;
        const int index = std::atoi(std::string(body.substr(0, semi)).c_str());
        body.remove_prefix(semi + 1);
        const auto end = body.find(';');
        const std::string_view colour = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (colour != "?" || index < 0 || index > 255) continue;
        unsigned r, g, b;
        if (const auto set = vt_.slot(index)) {
            r = set->red, g = set->green, b = set->blue;
        } else if (index < int(xtermColours.size())) {
            const unsigned c = xtermColours[std::size_t(index)];
            r = c >> 16, g = (c >> 8) & 0xff, b = c & 0xff;
        } else {
            continue;
        }
        char reply[64];
        std::snprintf(reply, sizeof reply, "\x1b]4;%d;rgb:%04x/%04x/%04x\x1b\\", index, r * 257,
                      g * 257, b * 257);
        answers += reply;
    }
    return answers;
}

std::u32string XtermScreen::row(int row) const {
    std::u32string text;
    for (int c = 0; c < 80; ++c) {
        const char32_t g = vt_.cell(row - 1, c).glyph;
        text += g == 0 ? U' ' : g;
    }
    while (!text.empty() && text.back() == U' ')
        text.pop_back();
    return text;
}

}  // namespace oxu::test
