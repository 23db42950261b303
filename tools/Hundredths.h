// A moment of a recorded run: hundredths of a second since the machine started, the
// unit the simulated clock counts in and the unit of GIF frame delays.
#pragma once

#include <compare>
#include <cstdint>

namespace oxu::tools {

struct Hundredths {
    std::int64_t count = 0;

    constexpr double seconds() const { return double(count) / 100.0; }
    friend constexpr auto operator<=>(Hundredths, Hundredths) = default;
    friend constexpr Hundredths operator+(Hundredths a, Hundredths b) {
        return {a.count + b.count};
    }
    friend constexpr Hundredths operator-(Hundredths a, Hundredths b) {
        return {a.count - b.count};
    }
};

}  // namespace oxu::tools
