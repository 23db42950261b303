// oxu-intro: the intro on the terminal it is started in.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "command/IntroOptions.h"
#include "fatal/ExitCode.h"
#include "frame/Program.h"
#include "intro/IntroSequence.h"
#include "platform/terminal/TerminalMachine.h"

int main(int argc, char** argv) {
    // --help and --version are answered before the machine opens; a run takes no words.
    // (Through stdio: iostreams would cost every run their set-up and memory.)
    if (const auto answer =
            oxu::command::answerIntroOptions(oxu::command::wordsAfterName(argc, argv))) {
        std::fputs(answer->text.c_str(), answer->toStandardError ? stderr : stdout);
        return answer->exitCode;
    }

    using oxu::platform::terminal::TerminalClosed;
    using oxu::platform::terminal::TerminalMachine;

    int exitCode = oxu::exitcode::failure;
    int endingSignal = 0;
    std::string unexpected;
    std::string notices;
    try {
        // The machine's end restores the terminal, however the run below ends, before
        // the handlers below run; a start that fails restores what it had changed.
        const auto machine = TerminalMachine::open();
        exitCode = oxu::frame::runProgram(machine->pc(), oxu::intro::IntroSequence);
        notices = machine->endNotices(exitCode == oxu::exitcode::success);
    } catch (const TerminalClosed& closed) {
        endingSignal = closed.signalNumber();
    } catch (const std::exception& error) {
        unexpected = error.what();
    }
    // Below what the run left on the terminal, which is given back by now; lost, as the
    // run's texts are, where nobody reads standard error.
    if (!notices.empty()) {
        std::signal(SIGPIPE, SIG_IGN);
        std::fputs(notices.c_str(), stderr);
    }
    if (endingSignal != 0) oxu::platform::terminal::endBySignal(endingSignal);
    if (!unexpected.empty()) {
        std::fprintf(stderr, "oxu-intro: %s\n", unexpected.c_str());
        return oxu::exitcode::internalError;
    }
    return exitCode;
}
