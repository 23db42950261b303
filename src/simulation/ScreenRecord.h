// Every change that the simulated machine's display went through, with its virtual
// time, and the questions tests ask of it: what a row showed, when, and for how long.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "platform/pc/Pc.h"

namespace oxu::simulation {

using platform::BiosPosition;
using platform::CursorShape;
using platform::DisplayChangeKind;
using platform::PaletteTable;
using platform::Pc;

struct ScreenEvent {
    double time = 0;
    DisplayChangeKind kind = DisplayChangeKind::Memory;
    std::uint32_t linear = 0;         // Memory: first byte
    std::vector<std::uint8_t> bytes;  // Memory: the bytes as they stood after the change
    std::uint8_t reg = 0;             // Palette
    PaletteTable palette{};           // Palette, WholePalette: all registers after the change
    std::uint8_t border = 0;
    BiosPosition cursor{};
    CursorShape shape{};
    std::uint8_t page = 0;
    std::uint8_t mode = 0;
};

// One state of one 80-column row and the span of virtual time it was shown.
struct RowState {
    double start = 0;
    double end = std::numeric_limits<double>::infinity();
    std::vector<std::uint8_t> cells;  // glyph, attribute, ... for every column

    double duration() const { return end - start; }
    std::uint8_t glyph(int column) const { return cells.at(std::size_t(column - 1) * 2); }
    std::uint8_t attribute(int column) const { return cells.at(std::size_t(column - 1) * 2 + 1); }
    // The glyphs of columns first..last (counted from 1) as a byte string.
    std::string text(int first, int last) const;
};

struct PaletteSetting {
    double time = 0;
    std::uint8_t value = 0;
};

class ScreenRecord {
  public:
    explicit ScreenRecord(std::vector<std::uint8_t> initialMemory)
        : initialMemory_(std::move(initialMemory)) {}

    void add(ScreenEvent event) { events_.push_back(std::move(event)); }
    const std::vector<ScreenEvent>& events() const { return events_; }

    // The distinct states of a row (counted from 1) of the text page at `pageStart`
    // (a linear address), in order; the first is the state at the start. Writes at one
    // virtual instant give states that last no time: filter on duration() for what was shown.
    std::vector<RowState> rowHistory(int row, std::uint32_t pageStart = platform::colourTextStart,
                                     int columns = 80) const;
    // Every value palette register `reg` was given, singly or with the whole palette.
    std::vector<PaletteSetting> paletteHistory(std::uint8_t reg) const;
    std::vector<ScreenEvent> eventsOf(DisplayChangeKind kind) const;

  private:
    std::vector<std::uint8_t> initialMemory_;  // B0000h-BFFFFh at the start
    std::vector<ScreenEvent> events_;
};

}  // namespace oxu::simulation
