#include "simulation/VirtualClock.h"

namespace oxu::simulation {
namespace {
constexpr std::int64_t tickNumerator = 65536 * 100;  // hundredths a tick = 6553600 / 1193182
constexpr std::int64_t tickDenominator = 1193182;
}  // namespace

double VirtualClock::elapsed() const {
    if (grain_ == ClockGrain::Hundredths) return double(steps_) / 100.0;
    return double(steps_) * 65536.0 / double(tickDenominator);
}

std::int64_t VirtualClock::elapsedHundredths() const {
    if (grain_ == ClockGrain::Hundredths) return steps_;
    // The reading a tick gives: the start plus the whole hundredths that have passed.
    const std::int64_t total = startHundredths_ * tickDenominator + steps_ * tickNumerator;
    return total / tickDenominator - startHundredths_;
}

DosTime VirtualClock::timeOfDay() const {
    const std::int64_t now = (startHundredths_ + elapsedHundredths()) % hundredthsPerDay;
    DosTime t;
    t.hundredths = std::uint8_t(now % 100);
    t.seconds = std::uint8_t(now / 100 % 60);
    t.minutes = std::uint8_t(now / 6000 % 60);
    t.hours = std::uint8_t(now / 360000);
    return t;
}

}  // namespace oxu::simulation
