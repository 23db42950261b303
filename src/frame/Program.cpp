#include "frame/Program.h"

#include "fatal/FatalError.h"
#include "frame/FatalErrorReport.h"
#include "frame/StartUp.h"

namespace oxu::frame {
namespace {

// The shutdown of a normal end and of every failure below class 98h.
void shutdown(console::Console& console, FrameState& state) {
    platform::Pc& pc = console.pc();
    pc.closeAllFiles();
    if (state.pendingError.value != 0 && state.inputIsConsole && state.outputIsConsole)
        FatalErrorReport(pc, console.screen()).keyPrompt();
    console.screen().endScreen();
    restoreVectors(pc, state);
    console.keyboard().end();
}

}  // namespace

int runProgram(platform::Pc& pc, IntroEntry intro) {
    console::Console console(pc);
    FrameState state;
    try {
        if (startUp(console, state) == StartUpOutcome::SilentExit) return exitcode::failure;
        intro(console);
        fatal::endProgram();
    } catch (const fatal::ProgramEnd&) {
        shutdown(console, state);
        return exitcode::success;
    } catch (const fatal::FatalError& error) {
        state.pendingError = error.number();
        FatalErrorReport(pc, console.screen()).writeReport(error);
        if (error.number().isStartUpFailure()) {
            // A start-up failure: nothing of the screen was used yet.
            pc.closeAllFiles();
            restoreVectors(pc, state);
            return error.number().isLowestLayerFailure() ? exitcode::lowestLayer
                                                         : exitcode::failure;
        }
        shutdown(console, state);
        return exitcode::failure;
    }
}

}  // namespace oxu::frame
