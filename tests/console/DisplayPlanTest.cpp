// The decisions of taking stock of the display, as a table of what the BIOS reported.
#include <gtest/gtest.h>

#include "console/DisplayPlan.h"

namespace oxu::console {
namespace {

using platform::DisplayKind;

TEST(DisplayPlan, EachReportGivesItsModeKindAndPalette) {
    struct Case {
        const char* name;
        DisplayKind reported;
        std::uint8_t mode, columns, page;
        int rows;
        // Expected:
        bool reset;
        std::uint8_t textMode;
        int planColumns, planRows;
        std::uint16_t segment;
        DisplayKind kind;
        int maxValue;          // the highest palette value; -1: no palette registers
        std::uint8_t colour6;  // default value of register 6
        bool borders;
    };
    const Case cases[] = {
        {"VGA 80x25", DisplayKind::Vga, 3, 80, 0, 25,  //
         false, 3, 80, 25, 0xB800, DisplayKind::Vga, 63, 20, false},
        {"VGA 40x25 page 5", DisplayKind::Vga, 1, 40, 5, 25,  //
         false, 1, 40, 25, 0xB800, DisplayKind::Vga, 63, 20, false},
        {"VGA 80x50", DisplayKind::Vga, 3, 80, 0, 50,  //
         false, 3, 80, 50, 0xB800, DisplayKind::Vga, 63, 20, false},
        {"VGA mode 7", DisplayKind::Vga, 7, 80, 0, 25,  //
         false, 7, 80, 25, 0xB000, DisplayKind::Mono, 2, 8, true},
        {"VGA graphics, page 2", DisplayKind::Vga, 0x12, 80, 2, 30,  //
         true, 3, 80, 25, 0xB800, DisplayKind::Vga, 63, 20, false},
        {"VGA 80x30 text", DisplayKind::Vga, 3, 80, 0, 30,  //
         true, 3, 80, 25, 0xB800, DisplayKind::Vga, 63, 20, false},
        {"EGA 350, 43 rows", DisplayKind::Ega350, 3, 80, 0, 43,  //
         false, 3, 80, 43, 0xB800, DisplayKind::Ega350, 63, 20, false},
        {"EGA 350, 50 rows", DisplayKind::Ega350, 3, 80, 0, 50,  //
         true, 3, 80, 25, 0xB800, DisplayKind::Ega350, 63, 20, false},
        {"EGA 200", DisplayKind::Ega200, 3, 80, 0, 25,  //
         false, 3, 80, 25, 0xB800, DisplayKind::Ega200, 15, 6, true},
        {"EGA 200, 43 rows", DisplayKind::Ega200, 3, 80, 0, 43,  //
         true, 3, 80, 25, 0xB800, DisplayKind::Ega200, 15, 6, true},
        {"EGA mono", DisplayKind::Mono, 7, 80, 0, 25,  //
         false, 7, 80, 25, 0xB000, DisplayKind::Mono, 2, 8, true},
        {"MCGA", DisplayKind::Mcga, 3, 80, 0, 25,  //
         false, 3, 80, 25, 0xB800, DisplayKind::Mcga, -1, 0, false},
        {"CGA", DisplayKind::Cga, 2, 80, 0, 25,  //
         false, 2, 80, 25, 0xB800, DisplayKind::Cga, -1, 0, true},
        {"MDA", DisplayKind::Mda, 7, 80, 0, 25,  //
         false, 7, 80, 25, 0xB000, DisplayKind::Mda, -1, 0, true},
        {"Hercules graphics", DisplayKind::Hercules, 0x08, 80, 1, 25,  //
         true, 7, 80, 25, 0xB000, DisplayKind::Hercules, -1, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const DisplayPlan plan = planDisplay({{k.mode, k.columns, k.page}, k.reported, k.rows});
        EXPECT_EQ(plan.modeResetPending, k.reset);
        EXPECT_EQ(plan.textMode, k.textMode);
        EXPECT_EQ(plan.columns, k.planColumns);
        EXPECT_EQ(plan.rows, k.planRows);
        EXPECT_EQ(plan.displayPage, k.page) << "the page found active stays";
        EXPECT_EQ(plan.textSegment, k.segment);
        EXPECT_EQ(plan.kind, k.kind);
        EXPECT_EQ(plan.palette ? plan.palette->maxValue() : -1, k.maxValue);
        EXPECT_EQ(plan.palette ? plan.palette->defaults[6] : 0, k.colour6);
        EXPECT_EQ(platform::factsOf(plan.kind).bordersFollowForeground, k.borders);
    }
}

TEST(DisplayPlan, CursorStartsAtTheDosCursorOrAboveTheLastRow) {
    const DisplayPlan kept = planDisplay({{3, 80, 0}, DisplayKind::Vga, 25});
    const DisplayPlan reset = planDisplay({{0x12, 80, 0}, DisplayKind::Vga, 25});
    struct Case {
        const DisplayPlan* plan;
        platform::BiosPosition dos;
        int row, column;
        bool scroll;
    };
    const Case cases[] = {
        {&kept, {5, 9}, 6, 10, false},   {&kept, {23, 0}, 24, 1, false},
        {&kept, {24, 79}, 24, 80, true}, {&kept, {40, 90}, 24, 80, true},
        {&reset, {5, 9}, 1, 1, false},   {&reset, {24, 0}, 1, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.dos.row) << "," << int(k.dos.column));
        const CursorStart start = startCursor(*k.plan, k.dos);
        EXPECT_EQ(start.row, k.row);
        EXPECT_EQ(start.column, k.column);
        EXPECT_EQ(start.scrollPending, k.scroll);
    }
}

}  // namespace
}  // namespace oxu::console
