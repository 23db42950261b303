#include "platform/web/ScreenText.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/pc/Cp437.h"

namespace oxu::platform::web {
namespace {

// Glyphs that read as text: printable ASCII and the accented letters.
bool readsAsText(std::uint8_t glyph) {
    return (glyph >= 0x21 && glyph <= 0x7E) || (glyph >= 0x80 && glyph <= 0xA5) || glyph == 0xE1;
}

// One byte a cell: the glyph where it reads as text and can be seen (its foreground
// differs from its background), else a blank.
void rowCells(const ScreenSnapshot& view, int row, std::string& out) {
    out.assign(std::size_t(view.columns), ' ');
    for (int column = 0; column < view.columns; ++column) {
        const TextCell* cell = view.cell(row, column);
        if (!cell) break;
        const CellColours colours = decodeAttribute(cell->attribute);
        const bool seen = view.palette[colours.foreground] != view.palette[colours.background];
        if (seen && readsAsText(cell->glyph)) out[std::size_t(column)] = char(cell->glyph);
    }
}

std::string_view trimmed(std::string_view cells) {
    const std::size_t first = cells.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return cells.substr(first, cells.find_last_not_of(' ') - first + 1);
}

// The cells as a line: blanks run together, the ends trimmed, in UTF-8.
std::string readable(std::string_view cells) {
    std::string line;
    bool blank = false;
    for (const char c : trimmed(cells)) {
        if (c == ' ') {
            blank = true;
            continue;
        }
        if (blank) line += ' ';
        blank = false;
        line += utf8Encode(cp437ToUnicode(std::uint8_t(c)));
    }
    return line;
}

// Adds a line to a list that holds each line once; false when it was there.
bool addNew(std::vector<std::string>& lines, const std::string& line) {
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return false;
    lines.push_back(line);
    return true;
}

bool hasLetterOrDigit(std::string_view line) {
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

int lastText(std::string_view cells) {
    const std::size_t last = cells.find_last_not_of(' ');
    return last == std::string_view::npos ? -1 : int(last);
}

// Whether `now` shows `before` moved one column to the left over the cells that changed
// (a single cell that changed may be text coming in or leaving at a window's edge).
bool shiftedLeft(std::string_view before, std::string_view now) {
    std::size_t first = 0;
    while (first < now.size() && now[first] == before[first])
        ++first;
    if (first == now.size()) return false;
    std::size_t last = now.size() - 1;
    while (now[last] == before[last])
        --last;
    for (std::size_t i = first; i < last; ++i)
        if (now[i] != before[i + 1]) return false;
    return true;
}

}  // namespace

void ScreenText::changeRow(Row& row, const std::string& cells, double seconds) {
    if (shiftedLeft(row.cells, cells)) {
        // One column came in at the right: the last text now, or a blank where the
        // text only moved left.
        const int before = lastText(row.cells), now = lastText(cells);
        row.passage += now < 0 || now < before ? ' ' : cells[std::size_t(now)];
        // A gap of two blanks ends a passage.
        if (row.passage.ends_with("  ")) {
            const std::string piece = readable(row.passage);
            row.passage.clear();
            // A marquee repeats its message: each passage is read once. Marks between
            // passages count only once a passage of words was read.
            const bool words = hasLetterOrDigit(piece);
            if (!piece.empty() && (words || !row.read.empty()) && addNew(row.pieces, piece)) {
                if (!row.read.empty()) row.read += ' ';
                row.read += piece;
                say(piece);
            }
        }
    } else {
        row.passage = std::string(trimmed(cells));
        row.read.clear();
        row.pieces.clear();
    }
    row.cells = cells;
    row.changedAt = seconds;
    row.standing = false;
}

void ScreenText::look(const ScreenSnapshot& view, double seconds, bool settled) {
    if (rows_.size() != std::size_t(view.rows)) rows_.assign(std::size_t(view.rows), Row{});
    for (int r = 0; r < view.rows; ++r) {
        Row& row = rows_[std::size_t(r)];
        rowCells(view, r, scratch_);
        const std::string& cells = scratch_;
        if (cells != row.cells) {
            if (row.cells.size() == cells.size()) {
                changeRow(row, cells, seconds);
            } else {
                row = Row{};
                row.cells = cells;
                row.changedAt = seconds;
                row.passage = std::string(trimmed(cells));
            }
        }
        if (!row.standing && (settled || seconds - row.changedAt >= standingSeconds)) {
            row.standing = true;
            // A scrolling row has been read passage by passage.
            if (row.read.empty()) say(readable(row.cells));
        }
    }
}

std::string ScreenText::text() const {
    std::string out;
    for (const Row& row : rows_) {
        const std::string line = !row.read.empty() ? row.read
                                 : row.standing    ? readable(row.cells)
                                                   : std::string();
        if (line.empty()) continue;
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

bool ScreenText::allStanding() const {
    return !rows_.empty() &&
           std::all_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.standing; });
}

std::optional<double> ScreenText::nextStanding() const {
    std::optional<double> next;
    for (const Row& row : rows_)
        if (!row.standing)
            next = std::min(next.value_or(row.changedAt + standingSeconds),
                            row.changedAt + standingSeconds);
    return next;
}

std::vector<std::string> ScreenText::takeNews() {
    return std::exchange(news_, {});
}

void ScreenText::say(const std::string& line) {
    if (hasLetterOrDigit(line) && addNew(said_, line)) news_.push_back(line);
}

}  // namespace oxu::platform::web
