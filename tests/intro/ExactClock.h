// How long a pause lasts on the simulated PC's exact clock, which has a reading every
// hundredth: the pause ends on the first reading that reaches its mark plus its
// duration, each reading the single-precision value nearest to its hundredths (the
// clock tests check this rule at chosen marks, worked out by hand).
#pragma once

#include <cmath>
#include <cstdint>

namespace oxu::intro {

inline float readingAt(std::int64_t hundredths) {
    return float(double(hundredths % 8'640'000) / 100.0);
}

// The hundredths a pause of `seconds` lasts when its mark is read at `mark` (hundredths
// since midnight, not across midnight).
inline long pauseHundredths(std::int64_t mark, float seconds) {
    const double end = double(readingAt(mark)) + double(seconds);
    long length = 0;
    while (double(readingAt(mark + length)) < end)
        ++length;
    return length;
}

// Whole hundredths of a span of virtual seconds.
inline long hundredthsIn(double seconds) {
    return std::lround(seconds * 100);
}

// Start times of runs that check every pause: early in the day, where readings are
// exact to far below a hundredth; at 100 s, where a tenth falls short; and late in the
// day, where readings step by 1/256 s (from 09:06:08) and 1/128 s (from 18:12:16).
inline constexpr std::int64_t pauseCheckStarts[] = {0,         10'000,    3'276'800,
                                                    3'300'017, 6'553'600, 8'000'033};

}  // namespace oxu::intro
