// Everything the intro draws and waits with: the text screen, the clock and pause, the
// key poll, the picture loader and the room for strings. Each operation the intro calls
// remembers the intro's calling place, which a fatal error report names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/Clock.h"
#include "console/Keyboard.h"
#include "console/StringSpace.h"
#include "console/TextScreen.h"
#include "fatal/CallSite.h"
#include "platform/pc/Pc.h"

namespace oxu::console {

using Site = fatal::SourcePlace;

class Console {
  public:
    explicit Console(platform::Pc& pc)
        : pc_(pc), screen_(pc, pc), clock_(pc), keyboard_(pc, pc, pc) {}

    void clearScreen(Site site = Site::current());
    void setForeground(int index, Site site = Site::current());
    void moveCursor(int row, int column, Site site = Site::current());
    void writeText(std::string_view text, Site site = Site::current());
    void writeLine(std::string_view text, Site site = Site::current());
    void setPaletteRegister(std::uint8_t reg, std::int32_t value, Site site = Site::current());
    void loadPicture(std::string_view fileName, Site site = Site::current());
    // Claims room for a string the intro builds; ends the run when there is none.
    void claimStringSpace(std::size_t bytes, Site site = Site::current());

    float readClock() { return clock_.readClock(); }
    void pause(float seconds) { clock_.pause(seconds); }
    std::string pollKey() { return keyboard_.pollKey(); }

    platform::Pc& pc() { return pc_; }
    TextScreen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    StringSpace& stringSpace() { return stringSpace_; }

  private:
    platform::Pc& pc_;
    TextScreen screen_;
    Clock clock_;
    Keyboard keyboard_;
    StringSpace stringSpace_;
};

}  // namespace oxu::console
