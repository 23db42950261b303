// The checks and preparations before the intro's first step.
#pragma once

#include "console/Console.h"
#include "frame/FrameState.h"
#include "platform/pc/DosProcess.h"

namespace oxu::frame {

enum class StartUpOutcome : std::uint8_t {
    Ready,       // the intro may run
    SilentExit,  // DOS before 2.0: end at once, without a message
};

// Memory the program needs before any string is built: code, data area and stack.
constexpr std::size_t fixedMemoryNeed = 48 * 1024;
// The least room for strings that start-up insists on.
constexpr std::size_t minimumStringSpace = 256;

// The interrupt vectors the console takes over for the run, and the handlers it sets.
constexpr std::uint8_t divideErrorVector = 0x00;
constexpr std::uint8_t overflowVector = 0x04;
constexpr std::uint8_t criticalErrorVector = 0x24;
constexpr std::uint32_t programHandlerBase = 0x0B5E'0000;

// Runs the start-up in its order; a failure raises its fatal error (class 98h or 9Ah).
StartUpOutcome startUp(console::Console& console, FrameState& state);

// Puts back the interrupt vectors that start-up took over.
void restoreVectors(platform::DosProcess& dos, FrameState& state);

}  // namespace oxu::frame
