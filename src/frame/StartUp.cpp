#include "frame/StartUp.h"

#include "fatal/FatalError.h"

namespace oxu::frame {
namespace {

bool isConsole(const platform::DeviceInfo& info) {
    return info.characterDevice && (info.consoleInput || info.consoleOutput);
}

void takeOverVectors(platform::DosProcess& dos, FrameState& state) {
    for (const std::uint8_t vector : {divideErrorVector, overflowVector, criticalErrorVector}) {
        state.savedVectors[vector] = dos.interruptVector(vector);
        dos.setInterruptVector(vector, programHandlerBase + vector);
    }
}

}  // namespace

StartUpOutcome startUp(console::Console& console, FrameState& state) {
    platform::DosProcess& dos = console.pc();
    const platform::DosVersion version = dos.dosVersion();
    if (version.major < 2) return StartUpOutcome::SilentExit;

    switch (dos.lowestLayerFault()) {
        case platform::LowestLayerFault::StackOverflow:
            fatal::raiseFatalError(fatal::errors::stackOverflow);
        case platform::LowestLayerFault::FloatingPointMissing:
            fatal::raiseFatalError(fatal::errors::floatingPointNotLoaded);
        case platform::LowestLayerFault::None:
            break;
    }

    if (version.combined() < 210) fatal::raiseFatalError(fatal::errors::requiresNewerDos);

    takeOverVectors(dos, state);
    console.keyboard().startUp();
    console.screen().probeDisplay();

    const std::size_t granted = dos.grantedMemory();
    if (granted < fixedMemoryNeed + minimumStringSpace)
        fatal::raiseFatalError(fatal::errors::outOfMemory);
    console.stringSpace().setCapacity(granted - fixedMemoryNeed);

    state.inputIsConsole = isConsole(dos.deviceInfo(platform::StdHandle::Input));
    state.outputIsConsole = isConsole(dos.deviceInfo(platform::StdHandle::Output));
    console.keyboard().setInputIsConsole(state.inputIsConsole);
    console.screen().setOutputIsConsole(state.outputIsConsole);
    console.keyboard().switchBreakCheckingOff();
    return StartUpOutcome::Ready;
}

void restoreVectors(platform::DosProcess& dos, FrameState& state) {
    for (const auto& [vector, handler] : state.savedVectors)
        dos.setInterruptVector(vector, handler);
    state.savedVectors.clear();
}

}  // namespace oxu::frame
