#include "tools/CastRecording.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <sstream>

#include "RecordSupport.h"
#include "platform/Cp437.h"
#include "terminal/VtermTerminal.h"

namespace oxu::tools {
namespace {

using namespace testing;
using platform::terminal::test::VtermTerminal;

struct CastEvent {
    double time = 0;
    std::string bytes;
};

struct Cast {
    nlohmann::json header;
    std::vector<CastEvent> events;
};

Cast parseCast(const std::string& text) {
    Cast cast;
    std::istringstream lines(text);
    std::string line;
    EXPECT_TRUE(std::getline(lines, line));
    cast.header = nlohmann::json::parse(line);
    while (std::getline(lines, line)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        EXPECT_TRUE(event.is_array() && event.size() == 3) << line;
        EXPECT_EQ(event[1], "o") << line;
        cast.events.push_back({event[0].get<double>(), event[2].get<std::string>()});
    }
    return cast;
}

platform::Rgb rgbOf(const VTermColor& colour) {
    EXPECT_TRUE(VTERM_COLOR_IS_RGB(&colour));
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

// The terminal shows the record's screen: every glyph, every background, and the
// foreground of every cell with a glyph to show it.
void expectTerminalShows(const VtermTerminal& terminal, const RecordedState& state) {
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            const TextCell& cell = state.cells[cellIndex(row, column)];
            const auto shown = terminal.cell(row - 1, column - 1);
            const char32_t want = platform::cp437ToUnicode(cell.glyph);
            const bool blank = want == U' ' || cell.glyph == 0 || cell.glyph == 0xFF;
            ASSERT_EQ(shown.glyph == 0 ? U' ' : shown.glyph, blank ? U' ' : want)
                << "at " << state.start << ": " << row << "," << column;
            ASSERT_EQ(rgbOf(shown.bg), platform::egaToRgb(state.palette[(cell.attribute >> 4) & 7]))
                << "at " << state.start << ": " << row << "," << column;
            if (!blank) {
                ASSERT_EQ(rgbOf(shown.fg), platform::egaToRgb(state.palette[cell.attribute & 0x0F]))
                    << "at " << state.start << ": " << row << "," << column;
            }
        }
}

TEST(CastRecording, ReplayedInATerminalItShowsTheRecordAtItsMomentsAndEndsOnTheCredits) {
    const RecordedRun& run = shippedRun();
    const std::string text = castText(run);
    // JSON strings: control bytes such as ESC are escaped, never written as they are.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    const Cast cast = parseCast(text);
    EXPECT_EQ(cast.header["version"], 2);
    EXPECT_EQ(cast.header["width"], 80);
    EXPECT_EQ(cast.header["height"], 25);
    ASSERT_GE(cast.events.size(), 2u);
    EXPECT_EQ(cast.events.front().time, 0.0);
    EXPECT_EQ(cast.events.front().bytes, "\x1b[?7l");  // no autowrap, as the intro starts
    EXPECT_EQ(cast.events.back().time, run.end.seconds());

    // Every stamp is a moment at which the record has a change, and comes in order.
    const std::vector<RecordedState> states = replayRecord(run.record);
    std::set<std::int64_t> moments;
    for (const RecordedState& s : states)
        moments.insert(s.start);
    double previous = 0;
    for (const CastEvent& e : cast.events) {
        EXPECT_TRUE(moments.count(std::llround(e.time * 100))) << e.time;
        EXPECT_GE(e.time, previous);
        previous = e.time;
    }

    // Fed up to a moment, the terminal shows what the record shows then: every 40th
    // moment, each marquee frame that sets register 1 to 15 among them.
    VtermTerminal terminal(80, 25);
    std::size_t next = 0;
    int checked = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const RecordedState& state = states[i];
        const bool pale = state.palette[1] == 15 && (i == 0 || states[i - 1].palette[1] != 15);
        if (i % 40 != 0 && !pale) continue;
        while (next < cast.events.size() &&
               std::llround(cast.events[next].time * 100) <= state.start)
            terminal.feed(cast.events[next++].bytes);
        expectTerminalShows(terminal, state);
        ++checked;
    }
    EXPECT_GT(checked, 60);
    while (next < cast.events.size())
        terminal.feed(cast.events[next++].bytes);

    // The end: the credits at the top of a blank screen, the cursor shown below them.
    RecordedState credits;
    credits.cells = creditsScreen();
    credits.palette = platform::vgaDefaultPalette;
    expectTerminalShows(terminal, credits);
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursor(), (std::pair<int, int>{2, 0}));
}

}  // namespace
}  // namespace oxu::tools
