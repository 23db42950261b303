// The non-waiting key poll, and the keyboard's steps at start-up and at the end.
#pragma once

#include <string>

#include "platform/Pc.h"

namespace oxu::console {

class Keyboard {
  public:
    explicit Keyboard(platform::Pc& pc) : pc_(pc) {}

    // First start-up step: notes whether the BIOS reports the extended keyboard.
    void startUp();
    // Second start-up step: switches DOS extended break checking off, saving the setting.
    void switchBreakCheckingOff();
    // End step: puts back the saved break checking setting.
    void end();
    void setInputIsConsole(bool console) { inputIsConsole_ = console; }

    // One key, or empty when none is waiting: one byte for a character key, the bytes
    // 0 and the scan code for an extended key.
    std::string pollKey();

  private:
    std::string pollConsole();
    std::string pollRedirectedInput();

    platform::Pc& pc_;
    bool extendedLayout_ = false;
    bool inputIsConsole_ = true;
    bool savedBreakChecking_ = false;
    bool breakSaved_ = false;
};

}  // namespace oxu::console
