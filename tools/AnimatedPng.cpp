/*
 * Gathers the run's images in batches of 64, compresses each batch on several threads, then writes
 * the PNG chunk by chunk into a string. All compression comes before any writing, because acTL
 * states the number of images ahead of the first one and each fcTL needs the start of the image
 * that follows. libpng writes the signature, header, palette and transparency and frames the
 * chunks, while the contents of the animation and image data chunks are built by hand. The images
 * must stay in the order they were made, since each is drawn over the result of those before it.
 */
#include "tools/AnimatedPng.h"

#include <png.h>
#include <zlib.h>

#include <exception>
#include <thread>
#include <vector>

#include "tools/PictureRenderer.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

// The palette: the 64 colours of the EGA encoding, then the transparent entry.
constexpr int egaColours = 64;
// One past the last 6-bit colour, so no register value masked to 0-63 can collide with it.
constexpr std::uint8_t transparent = egaColours;

// The longest an image can stand, in hundredths (a 16-bit delay numerator).
constexpr std::int64_t longestDelay = 0xFFFF;

// PNG integers are big-endian: 0x00000102 goes out as the bytes 00 00 01 02.
void put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}
void put16(std::string& out, std::uint16_t value) {
    out += char(value >> 8);
    out += char(value & 0xFF);
}

// One image, compressed: its frame control fields but the sequence number and delay.
struct Image {
    // compressAll fills this struct by position, so the order of the members matters.
    int left = 0, top = 0, width = 0, height = 0;
    bool blend = false;  // drawn over the image before, its transparent pixels keeping it
    // Kept because an image's delay is only known from the start of the next one.
    Hundredths start;
    std::string compressed;  // the zlib stream of its filtered rows
};

// The image's rows, each behind filter type 0, as palette indices, compressed at zlib's
// best.
std::string compress(const AnimationFrame& frame) {
    std::vector<std::uint8_t> rows;
    // One extra byte a row for the filter type.
    rows.reserve(std::size_t(frame.height) * std::size_t(frame.width + 1));
    for (int y = 0; y < frame.height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t index =
                frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)];
            // Turns the frame's own index into the register's 6-bit colour, so that one palette
            // serves the whole file even when the registers change between images: index 3 with
            // register 3 holding 0x3B is written as 59. keptIndex is 16 and would be masked to
            // index 0, so it has to be tested first.
            rows.push_back(index == keptIndex ? transparent : frame.colours[index & 0x0F] & 0x3F);
        }
    }
    // The size is the buffer's capacity going in, zlib's worst case, and the true length coming
    // out; hence the second resize.
    uLongf size = compressBound(uLong(rows.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, rows.data(), uLong(rows.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw ToolError("zlib cannot compress an image");
    out.resize(size);
    return out;
}

// Compresses the images on all cores.
void compressAll(std::vector<AnimationFrame>& frames, std::vector<Image>& images) {
    // Earlier batches stay in front. The vector grows before any worker starts, since growing it
    // later would move the elements being written.
    const std::size_t first = images.size();
    images.resize(first + frames.size());
    // hardware_concurrency may return 0, so at least one thread is asked for; an empty batch
    // starts none.
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), frames.size());
    // One slot for each thread, so no lock is needed. An exception that left a thread's function
    // would end the program.
    std::vector<std::exception_ptr> failures(threads);
    {
        // The jthreads join at the end of this scope, so the failures are read only after the
        // workers have finished.
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                try {
                    // Each thread takes every threads-th frame: with 8 threads, thread 2 takes
                    // frames 2, 10, 18 and so on, and no two threads touch the same image.
                    for (std::size_t i = t; i < frames.size(); i += threads) {
                        const AnimationFrame& f = frames[i];
                        images[first + i] = {f.left,   f.top,   f.width,    f.height,
                                             !f.first, f.start, compress(f)};
                    }
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            });
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // Leaves the batch empty for the caller to fill again.
    frames.clear();
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}
void noFlush(png_structp) {}
// libpng requires that its error handler not return. This one leaves by throwing, and the catch in
// animatedPng frees libpng's structs.
[[noreturn]] void pngFailed(png_structp, png_const_charp message) {
    throw ToolError(std::string("libpng: ") + message);
}
void pngWarned(png_structp, png_const_charp) {}

}  // namespace

std::string animatedPng(const RecordedRun& run, const Cp437Font& font,
                        const AnimationSettings& settings) {
    std::vector<Image> images;
    std::vector<AnimationFrame> batch;
    const Hundredths end =
        forEachAnimationFrame(run, font, settings.scale, settings.loop ? loopHold : Hundredths{},
                              [&](AnimationFrame&& frame) {
                                  batch.push_back(std::move(frame));
                                  // Batching bounds how many uncompressed images are held at once.
                                  if (batch.size() == 64) compressAll(batch, images);
                              });
    // The last images, fewer than 64 and possibly none.
    compressAll(batch, images);

    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw ToolError("libpng cannot start a file");
    }
    try {
        png_set_write_fn(png, &file, appendToString, noFlush);
        const int width = renderedWidth * settings.scale, height = renderedHeight * settings.scale;
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color palette[egaColours + 1];
        for (int value = 0; value < egaColours; ++value) {
            const platform::Rgb rgb = platform::egaToRgb(std::uint8_t(value));
            palette[value] = {rgb.red, rgb.green, rgb.blue};
        }
        // This entry's colour is never seen, as its alpha is 0.
        palette[transparent] = {0, 0, 0};
        png_set_PLTE(png, info, palette, egaColours + 1);
        png_byte alpha[egaColours + 1];
        std::fill_n(alpha, egaColours, 255);
        alpha[transparent] = 0;
        png_set_tRNS(png, info, alpha, egaColours + 1, nullptr);
        png_write_info(png, info);

        std::string chunk;
        put32(chunk, std::uint32_t(images.size()));
        put32(chunk, settings.loop ? 0 : 1);  // plays: 0 for ever
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("acTL"),
                        reinterpret_cast<png_const_bytep>(chunk.data()), chunk.size());
        // fcTL and fdAT chunks share one running number: image 0 uses 0, image 1 uses 1 and 2,
        // image 2 uses 3 and 4.
        std::uint32_t sequence = 0;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const Image& image = images[i];
            const Hundredths until = i + 1 < images.size() ? images[i + 1].start : end;
            const std::int64_t stood = (until - image.start).count;
            chunk.clear();
            put32(chunk, sequence++);
            put32(chunk, std::uint32_t(image.width));
            put32(chunk, std::uint32_t(image.height));
            put32(chunk, std::uint32_t(image.left));
            put32(chunk, std::uint32_t(image.top));
            // Delays beyond 16 bits in hundredths go in tenths.
            const bool tenths = stood > longestDelay;
            // A stand of 70000 hundredths is beyond 65535, so it is written as 7000 over 10, which
            // is 700 seconds. Stands too long even for tenths are cut to 65535 of them.
            put16(chunk, std::uint16_t(std::min(tenths ? stood / 10 : stood, longestDelay)));
            put16(chunk, tenths ? 10 : 100);
            chunk += char(0);                    // dispose: none, the image stays
            chunk += char(image.blend ? 1 : 0);  // blend: over, or source for the first
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("fcTL"),
                            reinterpret_cast<png_const_bytep>(chunk.data()), chunk.size());
            if (i == 0) {
                // The first image goes in the ordinary IDAT, without a sequence number, so a
                // viewer that knows nothing of APNG shows it as a still picture.
                png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"),
                                reinterpret_cast<png_const_bytep>(image.compressed.data()),
                                image.compressed.size());
                continue;
            }
            chunk.clear();
            // An fdAT is a sequence number followed by what an IDAT would hold.
            put32(chunk, sequence++);
            chunk += image.compressed;
            png_write_chunk(png, reinterpret_cast<png_const_bytep>("fdAT"),
                            reinterpret_cast<png_const_bytep>(chunk.data()), chunk.size());
        }
        // Written by hand because png_write_end expects libpng to have written the image data
        // itself.
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return file;
}

}  // namespace oxu::tools
