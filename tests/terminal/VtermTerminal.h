// A terminal emulated by libvterm for tests: bytes in, cells out. libvterm does not
// implement palette changes (OSC 4), so those are taken out of the bytes here and
// kept in a table of their own.
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <vterm.h>

#include "platform/terminal/Colours.h"

namespace oxu::platform::terminal::test {

struct ShownCell {
    char32_t glyph;  // 0 where nothing was ever drawn
    VTermColor fg;
    VTermColor bg;
    bool blink;
    bool bold;
    bool reverse;
};

class VtermTerminal {
  public:
    VtermTerminal(int columns, int rows);
    ~VtermTerminal();
    VtermTerminal(const VtermTerminal&) = delete;
    VtermTerminal& operator=(const VtermTerminal&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);

    ShownCell cell(int row, int column) const;
    // The colour of a palette slot as OSC 4 last set it.
    std::optional<Rgb> slot(int index) const { return slots_.at(std::size_t(index)); }
    std::pair<int, int> cursor() const;  // row, column from 0
    bool cursorVisible() const { return cursorVisible_; }
    int oscPaletteChanges() const { return oscPaletteChanges_; }

    // Cells written since the last call, as (row, column).
    std::set<std::pair<int, int>> takeDamage();

  private:
    static int onDamage(VTermRect rect, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);
    void applyOsc(std::string_view body);

    VTerm* vt_;
    VTermScreen* screen_;
    std::array<std::optional<Rgb>, 256> slots_{};
    bool cursorVisible_ = true;
    int oscPaletteChanges_ = 0;
    std::set<std::pair<int, int>> damage_;
};

}  // namespace oxu::platform::terminal::test
