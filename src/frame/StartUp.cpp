#include "frame/StartUp.h"

#include "fatal/FatalError.h"

namespace oxu::frame {
namespace {

bool isConsole(const platform::DeviceInfo& info) {
    return info.characterDevice && (info.consoleInput || info.consoleOutput);
}

void takeOverVectors(platform::Pc& pc, FrameState& state) {
    for (const std::uint8_t vector : {divideErrorVector, overflowVector, criticalErrorVector}) {
        state.savedVectors[vector] = pc.interruptVector(vector);
        pc.setInterruptVector(vector, programHandlerBase + vector);
    }
}

}  // namespace

StartUpOutcome startUp(console::Console& console, FrameState& state) {
    platform::Pc& pc = console.pc();
    const platform::DosVersion version = pc.dosVersion();
    if (version.major < 2) return StartUpOutcome::SilentExit;

    switch (pc.lowestLayerFault()) {
        case platform::LowestLayerFault::StackOverflow:
            fatal::raiseFatalError(fatal::errors::stackOverflow);
        case platform::LowestLayerFault::FloatingPointMissing:
            fatal::raiseFatalError(fatal::errors::floatingPointNotLoaded);
        case platform::LowestLayerFault::None:
            break;
    }

    if (version.combined() < 210) fatal::raiseFatalError(fatal::errors::requiresNewerDos);

    takeOverVectors(pc, state);
    console.keyboard().startUp();
    console.screen().probeDisplay();

    const std::size_t granted = pc.grantedMemory();
    if (granted < fixedMemoryNeed + minimumStringSpace)
        fatal::raiseFatalError(fatal::errors::outOfMemory);
    console.stringSpace().setCapacity(granted - fixedMemoryNeed);

    state.inputIsConsole = isConsole(pc.deviceInfo(platform::StdHandle::Input));
    state.outputIsConsole = isConsole(pc.deviceInfo(platform::StdHandle::Output));
    console.keyboard().setInputIsConsole(state.inputIsConsole);
    console.screen().setOutputIsConsole(state.outputIsConsole);
    console.keyboard().switchBreakCheckingOff();
    return StartUpOutcome::Ready;
}

void restoreVectors(platform::Pc& pc, FrameState& state) {
    for (const auto& [vector, handler] : state.savedVectors)
        pc.setInterruptVector(vector, handler);
    state.savedVectors.clear();
}

}  // namespace oxu::frame
