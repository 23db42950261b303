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

bool isDeviceAttributesQuery(std::string_view sequence) {
    return sequence == "\x1b[c" || sequence == "\x1b[0c";
}

}  // namespace

XtermScreen::XtermScreen(const ImagesDrawn& images) : kind_(images) {
    if (kind_.protocol != ImagesDrawn::None)
        images_ = std::make_unique<ImageTerminal>(kind_.columns, kind_.rows, kind_.cellWidth,
                                                  kind_.cellHeight);
}

std::string XtermScreen::show(std::string_view bytes) {
    const std::string input = pending_ + std::string(bytes);
    // The bytes after the round, as they come, to the image terminal.
    std::size_t imagesFrom = roundOver_ ? pending_.size() : std::string::npos;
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
                               sequence == "\x1b[?u" || isDeviceAttributesQuery(sequence);
            const std::string pixelAnswer = answerPixelCsi(sequence);
            if (query) {
                draw();
                answers += answerCsi(sequence);
                if (isDeviceAttributesQuery(sequence) && !roundOver_) {
                    roundOver_ = true;
                    imagesFrom = end + 1;
                }
            } else if (!pixelAnswer.empty()) {
                answers += pixelAnswer;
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
        } else if (kind == '_' && images_) {
            // An application program command: a kitty graphics command.
            const auto st = input.find("\x1b\\", at + 2);
            if (st == std::string::npos) break;
            answers += answerKitty(std::string_view(input.data() + at + 2, st - at - 2));
            at = st + 2;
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
    // Each byte once: the image terminal keeps a sequence cut off for itself.
    if (images_ && imagesFrom < input.size())
        imageProblems_ += images_->feedPart(std::string_view(input).substr(imagesFrom));
    return answers;
}

std::string XtermScreen::answerPixelCsi(std::string_view sequence) const {
    const int width = kind_.columns * kind_.cellWidth, height = kind_.rows * kind_.cellHeight;
    switch (kind_.protocol) {
        case ImagesDrawn::None:
            return "";
        case ImagesDrawn::Kitty:
            if (!kind_.reportsPixels) return "";
            if (sequence == "\x1b[14t")
                return "\x1b[4;" + std::to_string(height) + ";" + std::to_string(width) + "t";
            if (sequence == "\x1b[16t")
                return "\x1b[6;" + std::to_string(kind_.cellHeight) + ";" +
                       std::to_string(kind_.cellWidth) + "t";
            return "";
        case ImagesDrawn::XtermVt340:
            // Its window operations are not allowed as it comes; its sixel geometry is its
            // text area.
            if (sequence == "\x1b[?1;1;0S") return "\x1b[?1;0;1024S";
            if (sequence == "\x1b[?2;1;0S")
                return "\x1b[?2;0;" + std::to_string(width) + ";" + std::to_string(height) + "S";
            return "";
    }
    return "";
}

std::string XtermScreen::answerKitty(std::string_view body) const {
    if (kind_.protocol != ImagesDrawn::Kitty || !body.starts_with('G')) return "";
    // "G keys ; data": a query, and a command not made quiet, are answered with the image
    // they name (and the frame an edit edits).
    const std::string_view keys = body.substr(1, body.find(';') - 1);
    std::string image, answerKeys;
    bool query = false, edit = false, quiet = false;
    for (std::size_t at = 0; at <= keys.size();) {
        std::size_t comma = keys.find(',', at);
        if (comma == std::string_view::npos) comma = keys.size();
        const std::string_view key = keys.substr(at, comma - at);
        if (key.starts_with("i=")) image = std::string(key);
        query = query || key == "a=q";
        edit = edit || key == "a=f";
        quiet = quiet || key == "q=2" || key == "q=1";
        at = comma + 1;
    }
    if (quiet || image.empty() || (!query && !edit)) return "";
    return "\x1b_G" + image + (edit ? ",r=1" : "") + ";OK\x1b\\";
}

std::string XtermScreen::answerCsi(std::string_view sequence) {
    if (sequence == "\x1b[6n") {
        const auto [row, column] = vt_.cursor();
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "R";
    }
    if (sequence == "\x1b[?2026$p") return "\x1b[?2026;0$y";
    if (sequence == "\x1b[?u") return "";
    if (kind_.protocol == ImagesDrawn::Kitty) return "\x1b[?62;c";
    if (kind_.protocol == ImagesDrawn::XtermVt340) return "\x1b[?63;1;2;4;6;9;15;16;22;28c";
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
