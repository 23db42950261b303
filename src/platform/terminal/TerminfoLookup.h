// The few terminfo capabilities the terminal machine needs, kept apart because the
// terminfo header defines macros with common names.
#pragma once

#include <optional>

namespace oxu::platform::terminal {

struct TerminfoFacts {
    int colours = 0;  // 0 when the entry names none
    bool directColour = false;
    bool backgroundColourErase = false;
    bool repeat = false;  // "rep": the last glyph drawn again n times
};

// The facts of the terminfo entry `term`; nothing when there is no such entry.
std::optional<TerminfoFacts> lookUpTerminfo(const char* term);

}  // namespace oxu::platform::terminal
