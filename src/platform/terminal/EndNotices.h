// What a run says on standard error about the terminal, once it has given it back: each
// a line of its own, ended by a line end.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal/TerminalCaps.h"

namespace oxu::platform::terminal {

// The colour mode setting named none of the modes.
std::string colourSettingNotice();

// The pixel setting named none of the settings.
std::string pixelSettingNotice();

// A window that showed less than the screen: how much, and how to see it all; nothing
// where it showed all of it.
std::optional<std::string> windowNotice(TerminalSize window, TerminalSize screen);

}  // namespace oxu::platform::terminal
