#include "platform/terminal/KittyImages.h"

#include <zlib.h>

#include "platform/terminal/PixelSequences.h"
#include "platform/terminal/TerminalSequences.h"

namespace oxu::platform::terminal {

struct KittyImages::Deflater {
    z_stream stream{};
};

void KittyImages::DeflaterEnd::operator()(Deflater* d) const {
    deflateEnd(&d->stream);
    delete d;
}

void appendBase64(std::span<const std::uint8_t> bytes, std::string& out) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += digits[v >> 6 & 63];
        out += digits[v & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t v =
            std::uint32_t(bytes[i]) << 16 | (two ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        out += digits[v >> 18];
        out += digits[v >> 12 & 63];
        out += two ? digits[v >> 6 & 63] : '=';
        out += '=';
    }
}

void KittyImages::rgbaOf(const PixelCanvas& canvas, const DotRectangle& r,
                         const KittyColours& colours) {
    std::array<std::uint32_t, pictureColours> packed{};
    for (std::size_t c = 0; c < packed.size(); ++c) {
        const Rgb rgb = colours.colours[c];
        packed[c] = int(c) == colours.transparent
                        ? 0
                        : std::uint32_t(rgb.red) | std::uint32_t(rgb.green) << 8 |
                              std::uint32_t(rgb.blue) << 16 | 0xFF00'0000u;
    }
    rgba_.resize(std::size_t(r.width) * std::size_t(r.height) * 4);
    std::uint8_t* to = rgba_.data();
    for (int y = r.top; y < r.top + r.height; ++y) {
        const std::uint8_t* row = canvas.row(y) + r.left;
        for (int x = 0; x < r.width; ++x) {
            const std::uint32_t v = packed[row[x]];
            to[0] = std::uint8_t(v);
            to[1] = std::uint8_t(v >> 8);
            to[2] = std::uint8_t(v >> 16);
            to[3] = std::uint8_t(v >> 24);
            to += 4;
        }
    }
}

void KittyImages::encode() {
    uLongf size = compressBound(uLong(rgba_.size()));
    compressed_.resize(size);
    // The best compression for the small edits of every frame, a fast one for whole
    // images, whose flat areas compress well either way.
    if (rgba_.size() > 256 * 1024) {
        if (compress2(compressed_.data(), &size, rgba_.data(), uLong(rgba_.size()), 1) != Z_OK)
            size = 0;
    } else {
        if (!edits_) {
            auto made = std::make_unique<Deflater>();
            if (deflateInit(&made->stream, Z_BEST_COMPRESSION) == Z_OK)
                edits_.reset(made.release());
        } else {
            deflateReset(&edits_->stream);
        }
        size = 0;
        if (edits_) {
            z_stream& z = edits_->stream;
            z.next_in = rgba_.data();
            z.avail_in = uInt(rgba_.size());
            z.next_out = compressed_.data();
            z.avail_out = uInt(compressed_.size());
            size = deflate(&z, Z_FINISH) == Z_STREAM_END ? z.total_out : 0;
        }
    }
    compressed_.resize(size);
    encoded_.clear();
    appendBase64(compressed_, encoded_);
}

void KittyImages::transmit(int id, const PixelCanvas& canvas, const KittyColours& colours, int z,
                           std::string& out) {
    if (canvas.width() == 0 || canvas.height() == 0) return;
    rgbaOf(canvas, {0, 0, canvas.width(), canvas.height()}, colours);
    encode();
    // In chunks: the first with the keys, each but the last marked "more".
    for (std::size_t at = 0; at < encoded_.size() || at == 0; at += vt::kitty::largestPayload) {
        const bool more = at + vt::kitty::largestPayload < encoded_.size();
        if (at == 0) {
            vt::kitty::appendTransmitStart(out, id, canvas.width(), canvas.height(), z, more);
        } else {
            vt::kitty::appendChunkStart(out, more);
        }
        out.append(encoded_, at, vt::kitty::largestPayload);
        out += vt::stringTerminator;
    }
    // The second frame, for the moves.
    vt::kitty::appendSecondFrame(out, id);
}

void KittyImages::edit(int id, const PixelCanvas& canvas, const DotRectangle& r,
                       const KittyColours& colours, std::string& out) {
    if (r.width <= 0 || r.height <= 0) return;
    editRows(id, canvas, r, colours, out);
}

void KittyImages::editRows(int id, const PixelCanvas& canvas, const DotRectangle& r,
                           const KittyColours& colours, std::string& out) {
    rgbaOf(canvas, r, colours);
    encode();
    if (encoded_.size() > vt::kitty::largestPayload && r.height > 1) {
        // Too large for one command: the rows in two halves.
        const int half = r.height / 2;
        editRows(id, canvas, {r.left, r.top, r.width, half}, colours, out);
        editRows(id, canvas, {r.left, r.top + half, r.width, r.height - half}, colours, out);
        return;
    }
    if (encoded_.size() > vt::kitty::largestPayload) {
        // One row too large: its pixels in two halves.
        const int half = r.width / 2;
        editRows(id, canvas, {r.left, r.top, half, 1}, colours, out);
        editRows(id, canvas, {r.left + half, r.top, r.width - half, 1}, colours, out);
        return;
    }
    vt::kitty::appendFrameEditStart(out, id, r.left, r.top, r.width, r.height);
    out += encoded_;
    out += vt::stringTerminator;
}

void KittyImages::move(int id, const DotRectangle& from, int toLeft, int toTop, std::string& out) {
    if (from.width <= 0 || from.height <= 0) return;
    // Frame 1 to frame 2 where it stands, then back to frame 1 where it goes.
    vt::kitty::appendCompose(out, id, 1, 2, from.left, from.top, from.left, from.top, from.width,
                             from.height);
    vt::kitty::appendCompose(out, id, 2, 1, from.left, from.top, toLeft, toTop, from.width,
                             from.height);
}

void KittyImages::solid(int id, Rgb colour, int columns, int rows, int z, std::string& out) {
    vt::kitty::appendSolidStart(out, id, columns, rows, z);
    const std::uint8_t rgb[] = {colour.red, colour.green, colour.blue};
    appendBase64(rgb, out);
    out += vt::stringTerminator;
}

void KittyImages::remove(int id, std::string& out) {
    vt::kitty::appendDelete(out, id);
}

}  // namespace oxu::platform::terminal
