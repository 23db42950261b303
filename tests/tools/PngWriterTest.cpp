#include "tools/PngWriter.h"

#include <gtest/gtest.h>

#include "PngReading.h"
#include "ScratchDirectory.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

TEST(PngWriter, WritesEveryPixelAsRgb) {
    RgbImage image(5, 3);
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
}

}  // namespace
}  // namespace oxu::tools
