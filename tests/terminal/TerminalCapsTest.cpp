#include "platform/terminal/TerminalCaps.h"

#include <gtest/gtest.h>

namespace oxu::platform::terminal {
namespace {

TEST(TerminalCaps, RepliesAreSortedFromTypedBytes) {
    const QueryReplies r = parseReplies(
        "\x1b[5;10R\x1b]4;0;rgb:0000/0000/0000\x1b\\x\x1b]4;16;rgb:1/2/3\a\x1b[?2026;2$y"
        "\x1b[?1u\x1b[?62;22c",
        true);
    EXPECT_EQ(r.cursorReports, (std::vector<std::pair<int, int>>{{5, 10}}));
    EXPECT_EQ(r.palette[0], "rgb:0000/0000/0000");
    EXPECT_EQ(r.palette[16], "rgb:1/2/3");
    EXPECT_FALSE(r.palette[1]);
    EXPECT_EQ(r.synchronizedOutput, true);
    EXPECT_TRUE(r.kittyKeyboard);
    EXPECT_TRUE(r.deviceAttributes);
    EXPECT_EQ(r.otherBytes, "x");
}

// The colours are sent back at the end, from bytes the signal handlers keep ready.
TEST(TerminalCaps, ColoursThatCannotBeSentBackAsTheyCameAreNotKept) {
    const std::string replies = "\x1b]4;1;" + std::string(5000, 'f') + "\x1b\\" +
                                "\x1b]4;2;rgb:00\x18/00/00\x1b\\" + "\x1b]4;3;?\x1b\\" +
                                "\x1b]4;4;rgb:aaaa/5555/0000\x1b\\";
    const QueryReplies r = parseReplies(replies, true);
    EXPECT_FALSE(r.palette[1]) << "too long";
    EXPECT_FALSE(r.palette[2]) << "a control byte";
    EXPECT_FALSE(r.palette[3]) << "no colour";
    EXPECT_EQ(r.palette[4], "rgb:aaaa/5555/0000");
}

}  // namespace
}  // namespace oxu::platform::terminal
