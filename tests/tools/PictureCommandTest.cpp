#include "tools/PictureCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "PngReading.h"
#include "ScratchDirectory.h"
#include "tools/PictureFile.h"

namespace oxu::tools {
namespace {

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(PictureCommand, RendersAPictureFileToA720By400Png) {
    const ScratchDirectory scratch;
    ScreenCells cells;
    cells.fill(TextCell{0x20, 0x00});
    cells[cellIndex(1, 1)] = {0xDB, 0x0E};  // full block, yellow
    cells[cellIndex(1, 2)] = {0x20, 0x40};  // blank on red
    std::vector<std::uint8_t> file = encodePicture(cells);
    file.resize(7 + 8);  // 4 cells present: the rest stays blank in 07h
    file[5] = 8, file[6] = 0;
    writeBytes(scratch.path() / "PIC.DAT", file);

    std::ostringstream err;
    const std::vector<std::string> args = {(scratch.path() / "PIC.DAT").string(),
                                           (scratch.path() / "pic.png").string()};
    ASSERT_EQ(runPictureCommand(args, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");

    const std::optional<RgbImage> image = readPng(scratch.path() / "pic.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 720);
    EXPECT_EQ(image->height(), 400);
    EXPECT_EQ(image->at(3, 9), (Rgb{255, 255, 85}));
    EXPECT_EQ(image->at(8, 9), (Rgb{255, 255, 85})) << "the full block's ninth column";
    EXPECT_EQ(image->at(9 + 3, 9), (Rgb{170, 0, 0}));
    EXPECT_EQ(image->at(719, 399), (Rgb{0, 0, 0}));
}

TEST(PictureCommand, ReportsWrongArgumentsAndUnreadableFiles) {
    const ScratchDirectory scratch;
    std::ostringstream err;
    EXPECT_EQ(runPictureCommand(std::vector<std::string>{"only-one"}, err), 2);
    EXPECT_EQ(err.str(), "usage: oxu-record picture FILE OUT.png\n");

    // A missing input, one that is no picture file and an output that cannot be written
    // are bad arguments: one line naming the file.
    const std::string missing = (scratch.path() / "NONE.DAT").string();
    const std::string text = (scratch.path() / "TEXT.DAT").string();
    writeBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    const std::string unwritable = (scratch.path() / "no-such-folder" / "x.png").string();
    const std::vector<std::string> picture = {(scratch.path() / "WHOLE.DAT").string()};
    writeBytes(picture[0], encodePicture(ScreenCells{}));
    for (const auto& [input, output, named] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {missing, "x.png", missing + ": cannot open"},
             {text, "x.png", text + ": picture file is aimed at"},
             {picture[0], unwritable, unwritable + ": cannot write"}}) {
        err.str("");
        EXPECT_EQ(runPictureCommand(std::vector<std::string>{input, output}, err), 2) << input;
        const std::string said = err.str();
        EXPECT_EQ(said.rfind("oxu-record picture: " + named, 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }

    err.str("");
    writeBytes(scratch.path() / "SHORT.DAT", {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F, 'A'});
    const std::vector<std::string> args = {(scratch.path() / "SHORT.DAT").string(),
                                           (scratch.path() / "short.png").string()};
    EXPECT_EQ(runPictureCommand(args, err), 0);
    EXPECT_NE(err.str().find("header announces 4000 bytes, the file holds 1"), std::string::npos)
        << err.str();
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "short.png"));
}

}  // namespace
}  // namespace oxu::tools
