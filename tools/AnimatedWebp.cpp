/*
 * Paints the images one after another onto a single full-size RGBA canvas and gives the whole
 * canvas to libwebp's encoder at each image's start. The canvas outlives the callbacks, which is
 * how kept pixels carry over. The first libwebp error is stored in `failure`, which turns later
 * callbacks into no-ops and skips the assembly, so that the encoder and picture are freed before
 * the error is thrown.
 */
#include "tools/AnimatedWebp.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <vector>

#include "tools/PictureRenderer.h"
#include "tools/ToolError.h"

namespace oxu::tools {

std::string animatedWebp(const RecordedRun& run, const Cp437Font& font,
                         const AnimationSettings& settings) {
    const int width = renderedWidth * settings.scale, height = renderedHeight * settings.scale;
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        throw ToolError("libwebp: version mismatch");
    // For libwebp a count of 0 repeats for ever.
    options.anim_params.loop_count = settings.loop ? 0 : 1;
    options.allow_mixed = 0;
    // Lossless, at the encoder's default effort: every image exact.
    config.lossless = 1;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) throw ToolError("libwebp cannot start an animation");
    // The painting below sets only red, green and blue, so the alpha bytes stay at 255 and the
    // canvas opaque.
    std::vector<std::uint8_t> canvas(std::size_t(width) * std::size_t(height) * 4, 255);
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Without this the import would convert to YUV and lose exact colours.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    std::string failure;
    const Hundredths end = forEachAnimationFrame(
        run, font, settings.scale, settings.loop ? loopHold : Hundredths{},
        [&](AnimationFrame&& frame) {
            if (!failure.empty()) return;
            for (int y = 0; y < frame.height; ++y)
                for (int x = 0; x < frame.width; ++x) {
                    const std::uint8_t index =
                        frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)];
                    // The canvas already holds what the image before showed here.
                    if (index == keptIndex) continue;
                    const platform::Rgb rgb = platform::egaToRgb(frame.colours[index & 0x0F]);
                    std::uint8_t* p = &canvas[(std::size_t(frame.top + y) * std::size_t(width) +
                                               std::size_t(frame.left + x)) *
                                              4];
                    p[0] = rgb.red, p[1] = rgb.green, p[2] = rgb.blue;
                }
            if (!WebPPictureImportRGBA(&picture, canvas.data(), width * 4) ||
                !WebPAnimEncoderAdd(encoder, &picture, int(frame.start.count * 10), &config))
                failure = WebPAnimEncoderGetError(encoder);
        });
    WebPData data;
    WebPDataInit(&data);
    // The closing null picture carries the end time in milliseconds (300 hundredths become 3000),
    // which gives the last image its duration.
    if (failure.empty() && (!WebPAnimEncoderAdd(encoder, nullptr, int(end.count * 10), nullptr) ||
                            !WebPAnimEncoderAssemble(encoder, &data)))
        failure = WebPAnimEncoderGetError(encoder);
    WebPPictureFree(&picture);
    WebPAnimEncoderDelete(encoder);
    // Copied out before WebPDataClear releases the encoder's bytes.
    std::string file(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    if (!failure.empty()) throw ToolError("libwebp: " + failure);
    return file;
}

}  // namespace oxu::tools
