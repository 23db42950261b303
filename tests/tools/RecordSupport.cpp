#include "RecordSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace oxu::tools::testing {
namespace {

constexpr std::uint32_t pageStart = 0xB8000;

// The colours a cell's pixels take: where its glyph is lit, and where it is not.
struct CellColours {
    platform::Rgb lit;
    platform::Rgb unlit;
};

CellColours coloursOf(const RecordedState& state, const TextCell& cell, bool blinkShown) {
    const std::uint8_t background = (cell.attribute >> 4) & 7;
    const bool hidden = (cell.attribute & 0x80) && !blinkShown;
    const std::uint8_t foreground = hidden ? background : cell.attribute & 0x0F;
    return {platform::egaToRgb(state.palette[foreground]),
            platform::egaToRgb(state.palette[background])};
}

}  // namespace

std::vector<std::uint8_t> shippedPicture() {
    // Without the picture no recorded run can be made: the test stops here, rather than
    // going on with an empty run.
    const char* path = std::getenv("OXU_PICTURE");
    if (path == nullptr)
        throw std::runtime_error("OXU_PICTURE must name the built ZOVIVAV.DAT (ctest sets it)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Cp437Font& unifont() {
    static const Cp437Font font = UnifontFont::load(UnifontFont::defaultPath()).cp437Font();
    return font;
}

std::vector<RecordedState> replayRecord(const simulation::ScreenRecord& record) {
    RecordedState state;
    for (int row = 1; row <= screenRows; ++row) {
        const simulation::RowState first = record.rowHistory(row).front();
        for (int column = 1; column <= screenColumns; ++column)
            state.cells[cellIndex(row, column)] = {first.glyph(column), first.attribute(column)};
    }
    std::vector<RecordedState> states;
    const auto& events = record.events();
    for (std::size_t i = 0; i < events.size(); ++i) {
        const simulation::ScreenEvent& e = events[i];
        if (e.kind == platform::DisplayChangeKind::Memory) {
            for (std::size_t b = 0; b < e.bytes.size(); ++b) {
                const std::uint32_t at = e.linear + std::uint32_t(b);
                if (at < pageStart || at >= pageStart + pageBytes) continue;
                const std::size_t offset = at - pageStart;
                TextCell& cell = state.cells[offset / 2];
                (offset % 2 ? cell.attribute : cell.glyph) = e.bytes[b];
            }
        }
        std::copy_n(e.palette.begin(), 16, state.palette.begin());
        state.cursor = e.cursor;
        state.cursorVisible = e.shape.visible();
        const std::int64_t h = std::llround(e.time * 100);
        if (i + 1 < events.size() && std::llround(events[i + 1].time * 100) == h) continue;
        state.start = h;
        states.push_back(state);
    }
    return states;
}

const RecordedState& stateAt(const std::vector<RecordedState>& states, std::int64_t h) {
    const auto after =
        std::upper_bound(states.begin(), states.end(), h,
                         [](std::int64_t t, const RecordedState& s) { return t < s.start; });
    EXPECT_NE(after, states.begin()) << "no state at " << h;
    return after == states.begin() ? states.front() : *std::prev(after);
}

bool cellPixelLit(std::uint8_t glyph, int x, int y) {
    const std::uint8_t line = unifont()[glyph][std::size_t(y)];
    if (x < 8) return (line >> (7 - x)) & 1;
    return glyph >= 0xC0 && glyph <= 0xDF && (line & 1);
}

RgbImage pictureOf(const RecordedState& state, bool blinkShown, bool cursorShown) {
    RgbImage picture(720, 400);
    for (int row = 1; row <= screenRows; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            const TextCell& cell = state.cells[cellIndex(row, column)];
            const CellColours colours = coloursOf(state, cell, blinkShown);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 9; ++x)
                    picture.set((column - 1) * 9 + x, (row - 1) * 16 + y,
                                cellPixelLit(cell.glyph, x, y) ? colours.lit : colours.unlit);
        }
    if (state.cursorVisible && cursorShown) {
        const TextCell& cell =
            state.cells[cellIndex(state.cursor.row + 1, state.cursor.column + 1)];
        const std::uint8_t foreground = cell.attribute & 0x0F,
                           background = (cell.attribute >> 4) & 7;
        const platform::Rgb colour = platform::egaToRgb(
            state.palette[state.palette[foreground] == state.palette[background] ? 7 : foreground]);
        for (int y = 13; y <= 14; ++y)
            for (int x = 0; x < 9; ++x)
                picture.set(state.cursor.column * 9 + x, state.cursor.row * 16 + y, colour);
    }
    return picture;
}

bool looksTheSame(const RecordedState& a, bool blinkShownA, const RecordedState& b,
                  bool blinkShownB, bool cursorShownA, bool cursorShownB) {
    const bool cursorA = a.cursorVisible && cursorShownA, cursorB = b.cursorVisible && cursorShownB;
    if (cursorA != cursorB || (cursorA && !(a.cursor == b.cursor))) return false;
    for (std::size_t i = 0; i < screenCellCount; ++i) {
        const CellColours ca = coloursOf(a, a.cells[i], blinkShownA);
        const CellColours cb = coloursOf(b, b.cells[i], blinkShownB);
        if (a.cells[i].glyph == b.cells[i].glyph && ca.lit == cb.lit && ca.unlit == cb.unlit)
            continue;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool litA = cellPixelLit(a.cells[i].glyph, x, y),
                           litB = cellPixelLit(b.cells[i].glyph, x, y);
                if ((litA ? ca.lit : ca.unlit) != (litB ? cb.lit : cb.unlit)) return false;
            }
    }
    return true;
}

bool hasBlinkingCell(const RecordedState& state) {
    return std::any_of(state.cells.begin(), state.cells.end(),
                       [](const TextCell& c) { return (c.attribute & 0x80) != 0; });
}

bool cursorShownIn(const RecordedRun& run, std::int64_t h) {
    return h >= run.end.count || cursorShownAt(h);
}

std::vector<std::int64_t> visibleChanges(const RecordedRun& run,
                                         const std::vector<RecordedState>& states) {
    std::vector<std::int64_t> starts{0};
    const RecordedState* shown = &stateAt(states, 0);
    bool shownPhase = blinkShownAt(0), shownCursor = cursorShownIn(run, 0);
    for (std::int64_t h = 1; h <= run.end.count; ++h) {
        const RecordedState& now = stateAt(states, h);
        const bool phase = blinkShownAt(h), cursor = cursorShownIn(run, h);
        if (&now == shown && (phase == shownPhase || !hasBlinkingCell(now)) &&
            (cursor == shownCursor || !now.cursorVisible))
            continue;
        if (!looksTheSame(*shown, shownPhase, now, phase, shownCursor, cursor)) starts.push_back(h);
        shown = &now;
        shownPhase = phase;
        shownCursor = cursor;
    }
    return starts;
}

std::string rowText(const RecordedState& state, int row) {
    std::string text;
    for (int column = 1; column <= screenColumns; ++column)
        text += char(state.cells[cellIndex(row, column)].glyph);
    return text;
}

ScreenCells creditsScreen() {
    ScreenCells cells;
    cells.fill({' ', 0x00});
    const std::string lines[] = {"artwork by fen mirow [oxu]", "coded by ombrelux [oxu]"};
    for (int row = 1; row <= 2; ++row)
        for (std::size_t c = 0; c < lines[row - 1].size(); ++c)
            cells[cellIndex(row, int(c) + 1)] = {std::uint8_t(lines[row - 1][c]), 0x07};
    return cells;
}

std::vector<std::uint8_t> blinkingPicture() {
    ScreenCells cells;
    cells.fill({' ', 0x00});
    cells[cellIndex(5, 10)] = {'A', 0x9E};
    cells[cellIndex(5, 11)] = {'B', 0x1E};
    return encodePicture(cells);
}

const RecordedRun& shippedRun() {
    static const RecordedRun run = recordIntro({shippedPicture(), defaultEsc});
    return run;
}

const RecordedRun& blinkingRun() {
    static const RecordedRun run = recordIntro({blinkingPicture(), Hundredths{100}});
    return run;
}

}  // namespace oxu::tools::testing
