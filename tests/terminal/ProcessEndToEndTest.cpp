// The built program as a process, started the ways a hostile user starts it: without a
// controlling terminal, with closed standard handles, with input from another terminal,
// on a terminal that takes no more output, with its output into a pipe that nobody
// reads; and ended by signals, whose bound is measured on the real clock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramProcess.h"

namespace {

using namespace oxu::test;

const std::string codeCredit = "coded by ombrelux [oxu]";
const std::string keyPrompt = "Hit any key to return to system";
const std::string missingPicture = "File not found";

constexpr auto endBound = 100ms;  // from an ending signal to the end of the process

// A terminal that is only standard input and output, not the controlling terminal (there
// is none): it is redirected. Esc typed there is read as a byte of input, and the report
// of a missing picture goes there with no key prompt after it.
TEST(ProcessEndToEnd, ATerminalOnTheHandlesWithoutAControllingTerminalIsRedirected) {
    Terminal escRun, reportRun;
    EmptyFolder empty;
    Process esc({nullptr, {escRun.slave(), escRun.slave(), devNull()}});
    Process report({nullptr, {reportRun.slave(), reportRun.slave(), devNull()}, empty.path});
    escRun.type("\x1b\n");  // the terminal's line discipline hands the line on at Enter

    EXPECT_TRUE(endedNormally(report.waitEnd(10s)));
    EXPECT_TRUE(waitFor([&] { return reportRun.shows(missingPicture); }, 5s))
        << reportRun.transcript();
    EXPECT_FALSE(reportRun.shows(keyPrompt));

    const auto status = esc.waitEnd(60s);
    ASSERT_TRUE(endedNormally(status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(waitFor([&] { return escRun.shows(codeCredit); }, 5s)) << "the credits as text";
}

// With a controlling terminal that draws, standard input from a second terminal and
// standard output to a third: both handles are redirected. Esc comes from the second,
// the texts go to the third, the screen shows no text, and a failure gives no prompt.
TEST(ProcessEndToEnd, HandlesOnOtherTerminalsThanTheControllingOneAreRedirected) {
    Terminal screen, input, output;
    Terminal reportScreen, reportInput, reportOutput;
    EmptyFolder empty;
    const termios before = screen.settings();
    Process run({&screen, {input.slave(), output.slave(), devNull()}});
    Process report(
        {&reportScreen, {reportInput.slave(), reportOutput.slave(), devNull()}, empty.path});
    input.type("\x1b\n");

    EXPECT_TRUE(endedNormally(report.waitEnd(10s)));
    EXPECT_TRUE(waitFor([&] { return reportOutput.shows(missingPicture); }, 5s));
    EXPECT_FALSE(reportOutput.shows(keyPrompt));
    EXPECT_FALSE(reportScreen.shows(missingPicture)) << "the report is not drawn";

    const auto status = run.waitEnd(60s);
    ASSERT_TRUE(endedNormally(status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(waitFor([&] { return output.shows(codeCredit); }, 5s));
    EXPECT_TRUE(screen.waitForArtwork()) << "the intro is drawn on the controlling terminal";
    EXPECT_FALSE(screen.shows(codeCredit)) << "the credits went to standard output only";
    EXPECT_TRUE(sameSettings(screen.settings(), before));
}

// Standard handles closed at the start stay recognisable as closed: nothing the program
// opens takes their numbers, a closed input reads as its end (the marquee's first poll
// ends the run) and a closed output discards.
TEST(ProcessEndToEnd, ClosedStandardHandlesAreNotReusedAndReadAsAnEnd) {
    Terminal screen;
    const termios before = screen.settings();
    struct Case {
        const char* name;
        const Terminal* controlling;
        std::array<int, 3> handles;
    };
    const Case cases[] = {
        {"input closed, no terminal", nullptr, {closedHandle, devNull(), devNull()}},
        {"all closed, no terminal", nullptr, {closedHandle, closedHandle, closedHandle}},
        {"input and output closed, on a terminal",
         &screen,
         {closedHandle, closedHandle, screen.slave()}},
    };
    std::vector<std::unique_ptr<Process>> runs;
    for (const Case& k : cases)
        runs.push_back(std::make_unique<Process>(Launch{k.controlling, k.handles}));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Process& p = *runs[i];
        // Each closed handle leads to /dev/null once the program has taken it; until
        // then it is closed, and a handle the program reused leads to what it opened.
        std::string targets;
        const bool taken = waitFor(
            [&] {
                targets.clear();
                bool all = true;
                for (int fd = 0; fd < 3; ++fd) {
                    if (cases[i].handles[std::size_t(fd)] != closedHandle) continue;
                    const std::string target = p.handleTarget(fd);
                    targets += " " + std::to_string(fd) + ": " + target;
                    all = all && target == "/dev/null";
                }
                return all;
            },
            10s);
        EXPECT_TRUE(taken) << "closed handles lead to" << targets;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto status = runs[i]->waitEnd(60s);
        ASSERT_TRUE(endedNormally(status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
    EXPECT_TRUE(screen.waitForArtwork()) << "the terminal is still the screen";
    EXPECT_TRUE(sameSettings(screen.settings(), before));
}

struct SignalCase {
    int signal;
    int times = 1;
};
const SignalCase endingSignals[] = {{SIGTERM}, {SIGHUP}, {SIGINT}, {SIGQUIT}, {SIGTERM, 2}};

std::string describe(const SignalCase& k) {
    return std::string(strsignal(k.signal)) + (k.times > 1 ? " twice" : "");
}

// The terminal stops taking output: its reader stalls and its buffer fills, or its
// output is suspended. An ending signal still ends the run within the bound, by that
// signal, with the terminal's settings put back.
TEST(ProcessEndToEnd, AnEndingSignalEndsARunWhoseTerminalTakesNoOutput) {
    struct Stall {
        const char* name;
        void (*apply)(Terminal&);
    };
    const Stall stalls[] = {
        {"reader stalls", [](Terminal& t) { t.stopReading(), t.fillBuffer(); }},
        {"output suspended", [](Terminal& t) { t.suspendOutput(); }},
    };
    struct Run {
        std::string name;
        SignalCase signal;
        std::unique_ptr<Terminal> screen;
        termios before;
        std::unique_ptr<Process> process;
        std::optional<long> writesAtStall;
    };
    std::vector<Run> runs;
    for (const Stall& stall : stalls) {
        for (const SignalCase& k : endingSignals) {
            Run r{std::string(stall.name) + ", " + describe(k),
                  k,
                  std::make_unique<Terminal>(),
                  {},
                  nullptr,
                  std::nullopt};
            r.before = r.screen->settings();
            const int tty = r.screen->slave();
            r.process = std::make_unique<Process>(Launch{r.screen.get(), {tty, tty, devNull()}});
            runs.push_back(std::move(r));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].name);
        ASSERT_TRUE(runs[i].screen->waitForArtwork());
        stalls[i / std::size(endingSignals)].apply(*runs[i].screen);
        runs[i].writesAtStall = runs[i].process->writeCalls();
        ASSERT_TRUE(runs[i].writesAtStall);
    }
    for (Run& r : runs) {
        SCOPED_TRACE(r.name);
        // The title's next frame meets the stalled terminal.
        ASSERT_TRUE(waitFor([&] { return r.process->writeCalls() > r.writesAtStall; }, 10s))
            << "no write since the terminal stalled";
    }
    for (Run& r : runs) {
        SCOPED_TRACE(r.name);
        const auto took = r.process->endBy(r.signal.signal, r.signal.times);
        ASSERT_TRUE(took.has_value()) << "the run did not end";
        EXPECT_LT(*took, endBound);
        EXPECT_TRUE(endedBy(r.signal.signal, r.process->waitEnd(0s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
    }
}

// Standard output into a pipe that is full and that nobody reads: the program waits to
// write its text, and an ending signal ends that wait and the run within the bound, with
// the terminal given back.
TEST(ProcessEndToEnd, AnEndingSignalEndsARunWhoseOutputPipeIsFull) {
    struct Run {
        SignalCase signal;
        std::unique_ptr<Terminal> screen;
        termios before;
        int pipe[2];
        std::unique_ptr<Process> process;
    };
    std::vector<Run> runs;
    for (const SignalCase& k : endingSignals) {
        Run r{k, std::make_unique<Terminal>(), {}, {-1, -1}, nullptr};
        r.before = r.screen->settings();
        ASSERT_EQ(::pipe(r.pipe), 0);
        // Full before the program starts, and blocking again for the program.
        ::fcntl(r.pipe[1], F_SETFL, O_NONBLOCK);
        const std::string chunk(4096, '.');
        while (::write(r.pipe[1], chunk.data(), chunk.size()) > 0) {
        }
        ::fcntl(r.pipe[1], F_SETFL, 0);
        const int tty = r.screen->slave();
        r.process = std::make_unique<Process>(Launch{r.screen.get(), {tty, r.pipe[1], devNull()}});
        runs.push_back(std::move(r));
    }
    for (Run& r : runs) {
        SCOPED_TRACE(describe(r.signal));
        ASSERT_TRUE(r.screen->waitForArtwork());
        // The title's first text waits for the pipe, and nothing else wakes the run.
        ASSERT_TRUE(r.process->waitUntilAsleep(300ms, 10s)) << "the run does not wait";
    }
    for (Run& r : runs) {
        SCOPED_TRACE(describe(r.signal));
        const std::size_t drawn = r.screen->transcript().size();
        const auto took = r.process->endBy(r.signal.signal, r.signal.times);
        ASSERT_TRUE(took.has_value()) << "the run did not end";
        EXPECT_LT(*took, endBound);
        EXPECT_TRUE(endedBy(r.signal.signal, r.process->waitEnd(0s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
        EXPECT_TRUE(waitFor(
            [&] { return r.screen->transcript().find("\x1b[?25h", drawn) != std::string::npos; },
            5s))
            << "the cursor is shown again";
        ::close(r.pipe[0]);
        ::close(r.pipe[1]);
    }
}

// The program on a terminal of its own, its controlling terminal and its standard input
// and output, of `columns` x `rows`; with the terminal's settings from before the run.
struct OwnTerminalRun {
    std::unique_ptr<Terminal> screen = std::make_unique<Terminal>();
    termios before{};
    std::unique_ptr<Process> process;

    explicit OwnTerminalRun(int columns = 80, int rows = 25) {
        screen->resize(columns, rows);
        before = screen->settings();
        const int tty = screen->slave();
        process = std::make_unique<Process>(Launch{screen.get(), {tty, tty, devNull()}});
    }
};

// A terminal may claim any size, as a remote client chooses its window's. At the start
// and during the run, the largest sizes are drawn as the screen and its border, at the
// cost of a screen, and the run ends as it should.
TEST(ProcessEndToEnd, HugeTerminalSizesAreDrawnAsTheScreenAndItsBorder) {
    struct Case {
        const char* name;
        std::pair<int, int> atStart;
        std::optional<std::pair<int, int>> duringTheRun;
    };
    const Case cases[] = {
        {"40000 x 40000 at the start", {40000, 40000}, {}},
        {"65535 x 65535 at the start", {65535, 65535}, {}},
        {"40000 x 40000 during the run", {80, 25}, {{40000, 40000}}},
    };
    std::vector<OwnTerminalRun> runs;
    for (const Case& k : cases)
        runs.emplace_back(k.atStart.first, k.atStart.second);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Terminal& screen = *runs[i].screen;
        ASSERT_TRUE(screen.waitForArtwork());
        if (const auto size = cases[i].duringTheRun) {
            const std::size_t drawn = screen.transcript().size();
            screen.resize(size->first, size->second);
            EXPECT_TRUE(waitFor(
                [&] { return screen.transcript().find("\x1b[2J", drawn) != std::string::npos; },
                10s))
                << "redrawn at the new size";
        }
        screen.type("\x1b");  // an early Esc ends the marquee at its first poll
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto status = runs[i].process->waitEnd(60s);
        ASSERT_TRUE(endedNormally(status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        const Terminal& screen = *runs[i].screen;
        EXPECT_TRUE(waitFor([&] { return screen.shows(codeCredit); }, 5s));
        EXPECT_TRUE(sameSettings(screen.settings(), runs[i].before));
        EXPECT_LT(screen.transcript().size(), 4'000'000u) << "the bytes of a whole run";
    }
}

// Every other signal whose default action ends the process, sent by someone else: the
// run ends by it with the terminal given back (its settings, the cursor shown, autowrap
// on), as after SIGTERM; the faults' signals from bytes made ready in advance.
TEST(ProcessEndToEnd, EverySignalThatWouldEndTheProcessGivesTheTerminalBackFirst) {
    const std::vector<int> signals = {SIGUSR1,   SIGUSR2,  SIGALRM,      SIGVTALRM, SIGPROF,
                                      SIGXCPU,   SIGXFSZ,  SIGPWR,       SIGIO,     SIGPIPE,
                                      SIGSTKFLT, SIGTRAP,  SIGSYS,       SIGBUS,    SIGFPE,
                                      SIGILL,    SIGRTMIN, SIGRTMIN + 7, SIGRTMAX};
    std::vector<OwnTerminalRun> runs(signals.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int sig = signals[i];
        OwnTerminalRun& r = runs[i];
        SCOPED_TRACE(strsignal(sig));
        ASSERT_TRUE(r.screen->waitForArtwork());
        const std::size_t drawn = r.screen->transcript().size();
        ::kill(r.process->pid(), sig);
        EXPECT_TRUE(endedBy(sig, r.process->waitEnd(10s)));
        EXPECT_TRUE(sameSettings(r.screen->settings(), r.before));
        EXPECT_TRUE(waitFor(
            [&] {
                const std::string after = r.screen->transcript().substr(drawn);
                return after.find("\x1b[?25h") != std::string::npos &&
                       after.find("\x1b[?7h") != std::string::npos;
            },
            5s))
            << "the cursor shown again and autowrap on";
    }
}

// Standard output and standard error into a pipe whose reader has gone: the writes of
// the run's texts, and of what it says at the end about a window of 24 rows, fail (each
// raises SIGPIPE, which another process's SIGPIPE is not) and their bytes are lost, as
// DOS loses them, while the run goes on to its end.
TEST(ProcessEndToEnd, TextsToAPipeWithoutAReaderAreLostAndTheRunGoesOn) {
    Terminal screen;
    screen.resize(80, 24);
    const termios before = screen.settings();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    Process run({&screen, {screen.slave(), out[1], out[1]}});
    ::close(out[1]);
    ASSERT_TRUE(screen.waitForArtwork());
    screen.type("\x1b");  // an early Esc ends the marquee at its first poll
    const auto status = run.waitEnd(60s);
    ASSERT_TRUE(endedNormally(status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(sameSettings(screen.settings(), before));
}

// What a run that ends by itself says on standard error, after it has given the
// terminal back: a line for a window too small for the screen (which the run asked to
// grow, and asked back to its size at the end, as the terminal did not say whether it
// grew), a line for a colour mode setting that names none; nothing otherwise.
TEST(ProcessEndToEnd, TheRunSaysOnStandardErrorWhatTheTerminalDidNotShow) {
    struct Case {
        const char* name;
        std::pair<int, int> size;
        std::vector<std::string> environment;
        std::string said;
    };
    const Case cases[] = {
        {"80 x 24",
         {80, 24},
         {},
         "oxu-intro: the terminal showed 24 of 25 rows; a window of 80 x 25 shows them all\n"},
        {"a colour mode setting of no mode",
         {80, 25},
         {"OXU_TERMINAL_COLOURS=sepia"},
         "oxu-intro: OXU_TERMINAL_COLOURS takes palette, direct, 256, 16 or monochrome; its "
         "value was left out\n"},
        {"80 x 25", {80, 25}, {}, ""},
    };
    struct Run {
        std::unique_ptr<Terminal> screen;
        int err[2];
        std::unique_ptr<Process> process;
    };
    std::vector<Run> runs;
    for (const Case& k : cases) {
        Run r{std::make_unique<Terminal>(), {-1, -1}, nullptr};
        r.screen->resize(k.size.first, k.size.second);
        ASSERT_EQ(::pipe(r.err), 0);
        const int tty = r.screen->slave();
        r.process = std::make_unique<Process>(
            Launch{r.screen.get(), {tty, tty, r.err[1]}, OXU_BUILD_DIR, k.environment});
        ::close(r.err[1]);
        runs.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(runs[i].screen->waitForArtwork());
        runs[i].screen->type("\x1b");
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto status = runs[i].process->waitEnd(60s);
        ASSERT_TRUE(endedNormally(status));
        std::string said;
        char buf[4096];
        for (ssize_t n; (n = ::read(runs[i].err[0], buf, sizeof buf)) > 0;)
            said.append(buf, std::size_t(n));
        ::close(runs[i].err[0]);
        EXPECT_EQ(said, cases[i].said);
        // The end's bytes as the terminal reads them: autowrap back on, and for the small
        // window its size asked back, last.
        const Terminal& t = *runs[i].screen;
        const bool small = cases[i].size.second < 25;
        EXPECT_TRUE(waitFor(
            [&] {
                const std::string bytes = t.transcript();
                return small ? bytes.ends_with("\x1b[?7h\x1b[8;24;80t")
                             : bytes.find("\x1b[?7h") != std::string::npos;
            },
            5s))
            << "the end";
        EXPECT_EQ(t.shows("\x1b[8;25;80t"), small) << "asked to grow";
        EXPECT_EQ(t.shows("\x1b[8;"), small);
    }
}

}  // namespace
