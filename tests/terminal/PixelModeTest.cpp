// The pixel questions' replies and the pixel mode decided from them: whole rounds of
// replies as terminals sent them (recorded from kitty 0.26, xterm 379 as a VT340, mlterm
// 3.9 and Konsole 22.12 on this machine), and forged ones.
#include <gtest/gtest.h>

#include "platform/terminal/PixelFit.h"
#include "platform/terminal/PixelMode.h"
#include "platform/terminal/TerminalCaps.h"

namespace oxu::platform::terminal {
namespace {

constexpr PixelSize noPixels{};

struct Round {
    const char* name;
    std::string replies;  // what the terminal sent back, up to its device attributes
    PixelFacts facts;
    PixelCaps decided;
    std::string typed = "";  // what was left for keys
};

PixelFacts window(int columns, int rows, PixelSize pixels = noPixels,
                  PixelSetting setting = PixelSetting::Auto, bool multiplexed = false) {
    return {setting, multiplexed, columns, rows, pixels};
}

const std::string kitty026 =
    "\x1b_Gi=28536;OK\x1b\\\x1b_Gi=28537,r=1;OK\x1b\\\x1b[4;396;639t\x1b[6;18;9t\x1b[?62;c";
const std::string xtermVt340 = "\x1b[?1;0;1024S\x1b[?2;0;480;312S\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string mlterm39 =
    "\x1b[?1;0;1024S\x1b[?1;3;0S\x1b[4;456;800t\x1b[6;19;10t\x1b[?63;1;2;3;4;6;7;15;18;22;29c";
const std::string konsole2212 =
    "\x1b_Gi=28536;OK\x1b\\\x1b[?1;0;256S\x1b[?2;0;16384;16384S\x1b[4;476;880t\x1b[6;17;8t"
    "\x1b[?62;1;4c";

TEST(PixelMode, EachRoundOfRepliesDecidesTheProtocolAndTheCell) {
    const PixelCaps text{};
    const Round rounds[] = {
        {"kitty: the query and the frame edit answered, its cell reported",
         kitty026,
         window(71, 22, {639, 396}),
         {PixelProtocol::Kitty, {9, 18}}},
        {"xterm as a VT340: sixel, its cell from the sixel geometry",
         xtermVt340,
         window(80, 24, {484, 316}),
         {PixelProtocol::Sixel, {6, 13}}},
        {"mlterm: sixel; its failed geometry is no size",
         mlterm39,
         window(80, 24, {800, 456}),
         {PixelProtocol::Sixel, {10, 19}}},
        {"Konsole: kitty's query but no frame edit, so sixel; its geometry is no text area",
         konsole2212,
         window(110, 28, {882, 476}),
         {PixelProtocol::Sixel, {8, 17}}},
        {"Konsole's geometry alone is larger than its window: no size",
         "\x1b[?2;0;16384;16384S\x1b[?62;1;4c",
         window(110, 28, {882, 476}),
         {PixelProtocol::Sixel, {8, 17}}},
        {"sixel without any pixel size", "\x1b[?63;4c", window(80, 24), text},
        {"sixel with the kernel's pixel size alone",
         "\x1b[?63;4c",
         window(80, 24, {648, 410}),
         {PixelProtocol::Sixel, {8, 17}}},
        {"the kitty protocol without a pixel size",
         "\x1b_Gi=28536;OK\x1b\\\x1b_Gi=28537,r=1;OK\x1b\\\x1b[?62;c", window(80, 24), text},
        {"a terminal that draws no images", "\x1b[4;400;640t\x1b[6;16;8t\x1b[?62;22c",
         window(80, 25), text},
        {"too few colour registers for the picture", "\x1b[?1;0;16S\x1b[6;16;9t\x1b[?63;4c",
         window(80, 25), text},
        {"kitty's answers inside tmux: never", kitty026,
         window(71, 22, {639, 396}, PixelSetting::Auto, true), text},
        {"forced kitty inside tmux",
         "\x1b[6;18;9t\x1b[?62;c",
         window(71, 22, noPixels, PixelSetting::Kitty, true),
         {PixelProtocol::Kitty, {9, 18}}},
        {"forced sixel where nothing was proven but the size",
         "\x1b[6;16;9t\x1b[?62;c",
         window(80, 25, noPixels, PixelSetting::Sixel),
         {PixelProtocol::Sixel, {9, 16}}},
        {"off", kitty026, window(71, 22, {639, 396}, PixelSetting::Off), text},
        {"an error for the query", "\x1b_Gi=28536;ENOTSUPPORTED:no\x1b\\\x1b[6;18;9t\x1b[?62;c",
         window(80, 24), text},
        {"an OK for another image is no proof",
         "\x1b_Gi=1;OK\x1b\\\x1b_Gi=2,r=1;OK\x1b\\\x1b[6;18;9t\x1b[?62;c", window(80, 24), text},
        {"a cell beyond bounds is none", "\x1b[6;65535;9t\x1b[?63;4c", window(80, 24), text},
        {"a number too large is none", "\x1b[6;99999999999;9t\x1b[?63;4c", window(80, 24), text,
         ""},
        {"a text area shared out when no cell is reported",
         "\x1b[4;400;720t\x1b[?63;4c",
         window(80, 25),
         {PixelProtocol::Sixel, {9, 16}}},
        {"a text area too small for its cells", "\x1b[4;20;30t\x1b[?63;4c", window(80, 25), text},
        {"a zero cell", "\x1b[6;0;0t\x1b[?63;4c", window(80, 25), text},
        {"other bytes are keys",
         "x\x1b[6;16;9ty\x1b[?63;4c",
         window(80, 25),
         {PixelProtocol::Sixel, {9, 16}},
         "xy"},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        const QueryReplies r = parseReplies(round.replies, true);
        EXPECT_TRUE(r.deviceAttributes);
        EXPECT_EQ(r.otherBytes, round.typed);
        EXPECT_EQ(decidePixels(round.facts, r.pixels), round.decided);
    }
}

TEST(PixelMode, RepliesAreReadWhereverTheReadsSplitThem) {
    const std::string all = konsole2212;
    const PixelReplies whole = parseReplies(all, true).pixels;
    EXPECT_TRUE(whole.kittyGraphics);
    EXPECT_FALSE(whole.kittyFrames);
    EXPECT_EQ(whole.colourRegisters, 256);
    EXPECT_EQ(whole.sixelGeometry, (PixelSize{16384, 16384}));
    EXPECT_EQ(whole.textArea, (PixelSize{880, 476}));
    EXPECT_EQ(whole.cell, (PixelSize{8, 17}));
    EXPECT_TRUE(whole.sixel);
    for (std::size_t cut = 0; cut < all.size(); ++cut) {
        std::size_t unfinished = 0;
        const QueryReplies first = parseReplies(all.substr(0, cut), false, &unfinished);
        EXPECT_EQ(first.otherBytes, "") << cut;
        const QueryReplies rest = parseReplies(all.substr(cut - unfinished), true);
        EXPECT_EQ(rest.otherBytes, "") << cut;
    }
}

TEST(PixelMode, TheQuestionsAreAskedOnTheAlternateScreenUnlessOffOrMultiplexed) {
    TerminalDescription d;
    d.pixelQuestions = true;
    const std::string q = capabilityQuery(d);
    const auto on = q.find("\x1b[?1049h"), off = q.find("\x1b[?1049l");
    ASSERT_NE(on, std::string::npos);
    for (const char* question :
         {"a=q", "a=f", "\x1b[?1;1;0S", "\x1b[?2;1;0S", "\x1b[14t", "\x1b[16t"}) {
        const auto at = q.find(question);
        EXPECT_TRUE(at > on && at < off) << question;
    }
    // The scratch image goes in the same write.
    EXPECT_NE(q.find("a=d,d=I,i=28537"), std::string::npos);
    d.pixelQuestions = false;
    EXPECT_EQ(capabilityQuery(d).find("\x1b_G"), std::string::npos);

    EXPECT_TRUE(asksPixelQuestions(window(80, 25)));
    EXPECT_FALSE(asksPixelQuestions(window(80, 25, noPixels, PixelSetting::Off)));
    EXPECT_FALSE(asksPixelQuestions(window(80, 25, noPixels, PixelSetting::Auto, true)));
    EXPECT_TRUE(asksPixelQuestions(window(80, 25, noPixels, PixelSetting::Sixel, true)));
    EXPECT_EQ(pixelSettingFromName("kitty"), PixelSetting::Kitty);
    EXPECT_EQ(pixelSettingFromName("Kitty"), std::nullopt);
    EXPECT_EQ(pixelSettingNames(), "auto, kitty, sixel or off");
}

TEST(PixelFit, AWholeScaleWhereOneFitsElseTheLargestShapeThatDoes) {
    constexpr PixelSize vga{720, 400};
    struct Case {
        const char* name;
        PixelSize area, cell;
        PixelSize picture;
        int scale, left, top;
        CellBox box;
    };
    const Case cases[] = {
        {"80 x 25 cells of 9 x 16: the dots one for one",
         {720, 400},
         {9, 16},
         {720, 400},
         1,
         0,
         0,
         {0, 0, 80, 25}},
        {"80 x 24 cells of 9 x 17: centred below and above",
         {720, 408},
         {9, 17},
         {720, 400},
         1,
         0,
         4,
         {0, 0, 80, 24}},
        {"twice over, centred", {1600, 900}, {10, 20}, {1440, 800}, 2, 80, 50, {8, 2, 144, 41}},
        {"kitty's 71 x 22 of 9 x 18: shrunk to the width",
         {639, 396},
         {9, 18},
         {639, 355},
         0,
         0,
         20,
         {0, 1, 71, 20}},
        {"a wide, low area: shrunk to the height",
         {2000, 300},
         {10, 20},
         {540, 300},
         0,
         730,
         0,
         {73, 0, 54, 15}},
        {"a claimed area beyond bounds keeps the picture within them",
         {30000, 30000},
         {9, 16},
         {3600, 2000},
         5,
         13200,
         14000,
         {1466, 875, 401, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PixelFit fit = fitPicture(vga, c.area, c.cell);
        EXPECT_EQ(fit.picture, c.picture);
        EXPECT_EQ(fit.scale, c.scale);
        EXPECT_EQ(fit.left, c.left);
        EXPECT_EQ(fit.top, c.top);
        EXPECT_EQ(fit.box, c.box);
    }
    EXPECT_TRUE(fitPicture(vga, {0, 400}, {9, 16}).empty());
    EXPECT_TRUE(fitPicture(vga, {1, 1}, {9, 16}).empty());
}

}  // namespace
}  // namespace oxu::platform::terminal
