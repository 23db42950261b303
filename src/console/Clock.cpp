#include "console/Clock.h"

#include <algorithm>

namespace oxu::console {
namespace {

constexpr std::int32_t hundredthsPerDay = platform::DosTime::hundredthsPerDay;
constexpr double secondsPerDay = 86400.0;

}  // namespace

float Clock::readingAt(std::int32_t hundredths) {
    // The hundredths are exact in 32-bit integers; double division then one rounding to
    // single precision gives the correctly rounded quotient for every reading of the day.
    return float(double(hundredths) / 100.0);
}

float Clock::readClock() {
    return readingAt(dos_.timeOfDay().hundredthsOfDay());
}

std::optional<platform::DosTime> firstReadingReaching(double end, platform::DosTime mark) {
    // Readings round by less than a hundredth: none two hundredths short of the end
    // reaches it, so the search starts there (or at the mark) and takes a few steps.
    const std::int64_t markHundredths = mark.hundredthsOfDay();
    // (A negative end, of a pause of less than nothing, starts at the mark.)
    const double scaled = std::clamp(end * 100, 0.0, 3.0 * hundredthsPerDay);
    const std::int64_t start = std::max<std::int64_t>(markHundredths, std::int64_t(scaled) - 2);
    for (std::int64_t h = start; h < hundredthsPerDay + markHundredths; ++h) {
        const double reading =
            h < hundredthsPerDay
                ? Clock::readingAt(std::int32_t(h))
                : Clock::readingAt(std::int32_t(h - hundredthsPerDay)) + secondsPerDay;
        if (end <= reading) return platform::DosTime::fromHundredths(h);
    }
    return std::nullopt;
}

void Clock::pause(float seconds) {
    const platform::DosTime markTime = dos_.timeOfDay();
    mark_ = readingAt(markTime.hundredthsOfDay());
    const double end = double(mark_) + double(seconds);
    const std::optional<platform::DosTime> until = firstReadingReaching(end, markTime);
    for (;;) {
        const platform::DosTime now = dos_.timeOfDay();
        double reading = readingAt(now.hundredthsOfDay());
        // Readings fall only when the clock goes back to 0 at midnight: count the new
        // day's readings on from the old one so that the pause still ends its duration
        // after its mark. Both sides stay exact in double precision.
        if (reading < double(mark_)) reading += secondsPerDay;
        if (end <= reading) return;
        // A pause without end looks at every reading.
        dos_.idle(until.value_or(platform::DosTime::fromHundredths(now.hundredthsOfDay() + 1)));
    }
}

}  // namespace oxu::console
