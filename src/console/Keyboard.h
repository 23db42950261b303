// The non-waiting key poll, and the keyboard's steps at start-up and at the end.
#pragma once

#include <string>

#include "platform/pc/BiosKeyboard.h"
#include "platform/pc/DosFiles.h"
#include "platform/pc/DosProcess.h"

namespace oxu::console {

class Keyboard {
  public:
    // The BIOS keyboard; DOS for the break setting and for redirected standard input.
    Keyboard(platform::BiosKeyboard& bios, platform::DosProcess& process, platform::DosFiles& files)
        : bios_(bios), process_(process), files_(files) {}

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

    platform::BiosKeyboard& bios_;
    platform::DosProcess& process_;
    platform::DosFiles& files_;
    bool extendedLayout_ = false;
    bool inputIsConsole_ = true;
    bool savedBreakChecking_ = false;
    bool breakSaved_ = false;
};

}  // namespace oxu::console
