#include "simulation/ScreenRecord.h"

#include <algorithm>

namespace oxu::simulation {

std::string RowState::text(int first, int last) const {
    std::string out;
    for (int column = first; column <= last; ++column)
        out += char(glyph(column));
    return out;
}

std::vector<RowState> ScreenRecord::rowHistory(int row, std::uint32_t pageStart,
                                               int columns) const {
    const std::uint32_t rowStart = pageStart + std::uint32_t((row - 1) * columns * 2);
    const std::uint32_t rowSize = std::uint32_t(columns * 2);
    const std::uint32_t offset = rowStart - Pc::displayMemoryStart;

    std::vector<RowState> history;
    RowState current;
    current.cells.assign(initialMemory_.begin() + offset,
                         initialMemory_.begin() + offset + rowSize);
    for (const ScreenEvent& e : events_) {
        if (e.kind != DisplayChangeKind::Memory) continue;
        const std::uint32_t from = std::max(e.linear, rowStart);
        const std::uint32_t to =
            std::min<std::uint32_t>(e.linear + std::uint32_t(e.bytes.size()), rowStart + rowSize);
        if (from >= to) continue;
        std::vector<std::uint8_t> next = current.cells;
        for (std::uint32_t a = from; a < to; ++a)
            next[a - rowStart] = e.bytes[a - e.linear];
        if (next == current.cells) continue;
        current.end = e.time;
        history.push_back(std::move(current));
        current = RowState{};
        current.start = e.time;
        current.cells = std::move(next);
    }
    history.push_back(std::move(current));
    return history;
}

std::vector<PaletteSetting> ScreenRecord::paletteHistory(std::uint8_t reg) const {
    std::vector<PaletteSetting> out;
    for (const ScreenEvent& e : events_) {
        if ((e.kind == DisplayChangeKind::Palette && e.reg == reg) ||
            e.kind == DisplayChangeKind::WholePalette)
            out.push_back({e.time, e.palette[reg]});
    }
    return out;
}

std::vector<ScreenEvent> ScreenRecord::eventsOf(DisplayChangeKind kind) const {
    std::vector<ScreenEvent> out;
    std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
                 [kind](const ScreenEvent& e) { return e.kind == kind; });
    return out;
}

}  // namespace oxu::simulation
