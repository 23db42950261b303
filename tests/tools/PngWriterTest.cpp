/*
 * Writes small images with writePng and reads them back with readPng, so a pixel check covers
 * both. Failed writes must throw a ToolError whose message stays on one line.
 */
#include "tools/PngWriter.h"

#include <gtest/gtest.h>

#include "PngReading.h"
#include "ScratchDirectory.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

TEST(PngWriter, WritesEveryPixelAsRgb) {
    RgbImage image(5, 3);
    // Each pixel gets its own colour, so swapped axes or channels would show: pixel (4, 2) is
    // (200, 200, 7) and pixel (1, 2) is (50, 200, 7).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.set(x, y, Rgb{std::uint8_t(x * 50), std::uint8_t(y * 100), std::uint8_t(7)});
    const ScratchDirectory scratch;
    writePng(scratch.path() / "out.png", image);

    const std::optional<RgbImage> back = readPng(scratch.path() / "out.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(back->height(), 3);
    EXPECT_EQ(back->bytes(), image.bytes());
}

TEST(PngWriter, AFileThatCannotBeWrittenIsAnError) {
    const ScratchDirectory scratch;
    EXPECT_THROW(writePng(scratch.path() / "no-such-dir" / "out.png", RgbImage(2, 2)), ToolError);
    // Its message names the file in one line of text, whatever bytes the name holds.
    try {
        // The missing folder makes the write fail. The escape and newline bytes in the name must
        // come out as visible text.
        writePng(scratch.path() / "no-such-dir" / "a\x1b[2J\nb.png", RgbImage(2, 2));
        FAIL() << "written";
    } catch (const ToolError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("a\\x1b[2J\\nb.png"), std::string::npos) << message;
        EXPECT_EQ(message.find_first_of("\x1b\n"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace oxu::tools
