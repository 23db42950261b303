// A terminal emulated by libvterm for tests: bytes in, cells out (of the screen shown,
// the primary or the alternate one, which keeps cells of its own). libvterm does not
// implement palette changes (OSC 4, and the Linux console's "ESC ] P" and "ESC ] R"),
// so those are taken out of the bytes here and kept in a table of their own (a query
// changes nothing). It also follows the synchronized updates (DEC mode 2026), which
// libvterm ignores.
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
    int linuxPaletteResets() const { return linuxPaletteResets_; }
    // Synchronized updates begun, and those begun or ended out of turn: a start inside
    // an update or an end outside one.
    int synchronizedUpdates() const { return synchronizedUpdates_; }
    int unpairedSynchronizedUpdates() const { return unpaired_; }
    bool insideSynchronizedUpdate() const { return synchronizing_; }

    // Cells written since the last call, as (row, column).
    std::set<std::pair<int, int>> takeDamage();

  private:
    static int onDamage(VTermRect rect, void* user);
    static int onTermProp(VTermProp prop, VTermValue* value, void* user);
    void applyOsc(std::string_view body);
    void followSynchronizedUpdates(std::string_view bytes);

    VTerm* vt_;
    VTermScreen* screen_;
    std::array<std::optional<Rgb>, 256> slots_{};
    bool cursorVisible_ = true;
    int oscPaletteChanges_ = 0;
    int linuxPaletteResets_ = 0;
    int synchronizedUpdates_ = 0;
    int unpaired_ = 0;
    bool synchronizing_ = false;
    std::set<std::pair<int, int>> damage_;
};

}  // namespace oxu::platform::terminal::test
