#include "simulation/VirtualClock.h"

#include "platform/pc/TimerTick.h"

namespace oxu::simulation {
namespace {
using platform::tickHundredthsDenominator;
using platform::tickHundredthsNumerator;
}  // namespace

double VirtualClock::elapsed() const {
    if (grain_ == ClockGrain::Hundredths) return double(steps_) / 100.0;
    return double(steps_) * double(platform::timerDivisor) / double(platform::timerInputHertz);
}

std::int64_t VirtualClock::elapsedHundredths() const {
    if (grain_ == ClockGrain::Hundredths) return steps_;
    // The reading a tick gives: the start plus the whole hundredths that have passed.
    const std::int64_t total =
        startHundredths_ * tickHundredthsDenominator + steps_ * tickHundredthsNumerator;
    return total / tickHundredthsDenominator - startHundredths_;
}

DosTime VirtualClock::timeOfDay() const {
    return DosTime::fromHundredths(startHundredths_ + elapsedHundredths());
}

}  // namespace oxu::simulation
