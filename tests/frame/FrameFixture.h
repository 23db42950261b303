// Helpers for running the program frame on a simulated PC.
#pragma once

#include <string>
#include <vector>

#include "fatal/CallSite.h"
#include "simulation/SimulatedPc.h"

namespace oxu::frame::test {

inline std::string bytesOf(const std::vector<std::uint8_t>& v) {
    return {v.begin(), v.end()};
}

inline std::string rowText(const simulation::SimulatedPc& machine, int row) {
    std::string s;
    for (int c = 0; c < 80; ++c)
        s += char(machine.pc().shownCells()[std::size_t(((row - 1) * 80 + c) * 2)]);
    return s;
}

inline std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The failing place as the report prints it, for a call at `where`.
inline std::string printedPlace(const fatal::SourcePlace& where) {
    const fatal::FailingPlace p = fatal::placeOf(where);
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned(p.segment), unsigned(p.offset));
    return text;
}

}  // namespace oxu::frame::test
