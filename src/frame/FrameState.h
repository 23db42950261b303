// What the program frame keeps between start-up and shutdown.
#pragma once

#include <cstdint>
#include <map>

#include "fatal/ErrorNumber.h"

namespace oxu::frame {

struct FrameState {
    // 0 while the program runs and at a normal end; the error number after a failure.
    fatal::ErrorNumber pendingError{0};
    bool inputIsConsole = true;
    bool outputIsConsole = true;
    // Interrupt vectors taken over for the run, with the handlers they had before.
    std::map<std::uint8_t, std::uint32_t> savedVectors;
};

}  // namespace oxu::frame
