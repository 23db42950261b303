#include "platform/terminal/TerminfoLookup.h"

#include <curses.h>
#include <term.h>

#include <string_view>

namespace oxu::platform::terminal {

std::optional<TerminfoFacts> lookUpTerminfo(const char* term) {
    if (!term || !*term) return std::nullopt;
    int error = 0;
    if (setupterm(term, -1, &error) != OK) return std::nullopt;
    TerminfoFacts facts;
    const int colours = tigetnum(const_cast<char*>("colors"));
    facts.colours = colours > 0 ? colours : 0;
    // "RGB" is the standard flag for direct colour; tmux and others use "Tc".
    facts.directColour =
        tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
    facts.backgroundColourErase = tigetflag(const_cast<char*>("bce")) > 0;
    const char* rep = tigetstr(const_cast<char*>("rep"));
    // Only the standard form, CSI n b, is sent.
    facts.repeat =
        rep && rep != reinterpret_cast<char*>(-1) && std::string_view(rep).ends_with("db");
    del_curterm(cur_term);
    return facts;
}

}  // namespace oxu::platform::terminal
