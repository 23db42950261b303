// The stages keep their positions and counters (columns, frame index, pulse step and
// value) as single-precision reals by design: they hold whole numbers, change in whole
// steps, and their loops end on exact comparisons of reals. Where a console operation
// takes an integer, the real is handed over rounded to the nearest integer, which never
// changes its value.
#pragma once

#include <cmath>

namespace oxu::intro {

inline int wholeNumber(float counter) {
    return int(std::lround(counter));
}

}  // namespace oxu::intro
