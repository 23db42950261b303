#include "platform/terminal/EndNotices.h"

namespace oxu::platform::terminal {

std::string colourSettingNotice() {
    return "oxu-intro: OXU_TERMINAL_COLOURS takes " + colourModeNames() +
           "; its value was left out\n";
}

std::string pixelSettingNotice() {
    return "oxu-intro: OXU_TERMINAL_PIXELS takes " + pixelSettingNames() +
           "; its value was left out\n";
}

std::optional<std::string> windowNotice(TerminalSize window, TerminalSize screen) {
    if (window.holds(screen)) return std::nullopt;
    std::string shown;
    if (window.columns < screen.columns)
        shown =
            std::to_string(window.columns) + " of " + std::to_string(screen.columns) + " columns";
    if (window.rows < screen.rows) {
        if (!shown.empty()) shown += " and ";
        shown += std::to_string(window.rows) + " of " + std::to_string(screen.rows) + " rows";
    }
    return "oxu-intro: the terminal showed " + shown + "; a window of " +
           std::to_string(screen.columns) + " x " + std::to_string(screen.rows) +
           " shows them all\n";
}

}  // namespace oxu::platform::terminal
