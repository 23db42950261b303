#include "tools/CastRecording.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include "CastReading.h"
#include "RecordSupport.h"
#include "platform/terminal/TerminalMachine.h"

namespace oxu::tools {
namespace {

using namespace testing;

// How the cast plays, frame by frame: CastPlayersTest.cpp.
TEST(CastRecording, IsAnAsciicastStampedAtTheRecordsMomentsInOrder) {
    const RecordedRun& run = shippedRun();
    const std::string text = castText(run);
    // JSON strings: control bytes such as ESC are escaped, never written as they are.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    const Cast cast = parseCast(text);
    EXPECT_EQ(cast.header["version"], 2);
    EXPECT_EQ(cast.header["width"], 80);
    EXPECT_EQ(cast.header["height"], 25);
    ASSERT_GE(cast.events.size(), 2u);
    EXPECT_EQ(cast.events.front().time, 0.0);
    EXPECT_EQ(cast.events.front().bytes, "\x1b[?7l");  // no autowrap, as the intro starts
    EXPECT_EQ(cast.events.back().time, run.end.seconds());

    // Every stamp is a moment at which the record has a change, and comes in order.
    const std::vector<RecordedState> states = replayRecord(run.record);
    std::set<std::int64_t> moments;
    for (const RecordedState& s : states)
        moments.insert(s.start);
    double previous = 0;
    for (const CastEvent& e : cast.events) {
        EXPECT_TRUE(moments.count(std::llround(e.time * 100))) << e.time;
        EXPECT_GE(e.time, previous);
        previous = e.time;
    }
}

// The environment of a terminal like the cast's for as long as it lives: xterm's
// terminfo entry with direct colour, a UTF-8 locale, no colour mode forced.
class CastTerminalEnvironment {
  public:
    CastTerminalEnvironment() {
        for (const char* name : names)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        unsetenv("OXU_TERMINAL_COLOURS");
    }
    ~CastTerminalEnvironment() {
        for (const char* name : names)
            unsetenv(name);
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

  private:
    static constexpr const char* names[] = {"TERM", "COLORTERM", "LC_ALL", "OXU_TERMINAL_COLOURS"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// All that the master side of a pseudo-terminal has to read now.
std::string readAvailable(int master) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) return out;
        out.append(buf, std::size_t(n));
    }
}

// The cast is what the terminal machine itself sends a terminal with the cast's
// capabilities: the run's screens put on a terminal machine's display one after the
// other, each shown at a wait, then the machine's end, give after the start's round of
// questions exactly the bytes of the cast's events, the hand-back included.
TEST(CastRecording, IsByteForByteWhatTheTerminalMachineSendsSuchATerminal) {
    using platform::terminal::TerminalMachine;
    const RecordedRun& run = shippedRun();
    const Cast cast = parseCast(castText(run));
    std::string castBytes;
    for (const CastEvent& e : cast.events)
        castBytes += e.bytes;

    CastTerminalEnvironment environment;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    platform::terminal::TerminalMachineOptions options;
    options.ttyFd = slave;
    options.inputFd = slave;
    options.outputFd = slave;
    options.handleSignals = false;
    auto opening =
        std::async(std::launch::async, [&] { return std::make_unique<TerminalMachine>(options); });
    // The round of questions, answered as the cast's terminal answers them: the cursor
    // at the top left, the measured glyphs one cell wide; each repeat that xterm's entry
    // names draws nothing, as in a terminal without it.
    std::string sent;
    while (sent.find("\x1b[c") == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 5000), 0) << "no questions came";
        sent += readAvailable(master);
    }
    const std::string answers = "\x1b[1;1R\x1b[1;2R\x1b[1;3R\x1b[1;4R\x1b[1;5R\x1b[?64;1;2;6;22c";
    ASSERT_EQ(::write(master, answers.data(), answers.size()), ssize_t(answers.size()));
    std::unique_ptr<TerminalMachine> machine = opening.get();
    EXPECT_EQ(machine->caps().renderer, castTerminalCaps().renderer);
    // After the questions the probed palette entry's reset, as the terminal reported none.
    std::string received = sent.substr(sent.find("\x1b[c") + 3);

    auto waitUntilSent = [&] {
        do {
            machine->pc().idle(machine->pc().timeOfDay());
            received += readAvailable(master);
        } while (machine->outputWaiting());
    };
    for (const RecordedScreen& screen : run.screens) {
        std::vector<std::uint8_t> cells;
        for (const TextCell& c : screen.cells)
            cells.insert(cells.end(), {c.glyph, c.attribute});
        machine->pc().writeMemory({0xB800, 0}, cells);
        machine->pc().setAllPaletteRegisters(platform::withBorder(screen.palette, screen.border));
        machine->pc().setCursorPosition(0, screen.cursor);
        machine->pc().setCursorShape(screen.cursorShape);
        if (&screen != &run.screens.back()) waitUntilSent();
    }
    // Its end: the screen handed back, the terminal's own colours and modes back.
    std::thread reader([&] {
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 2000) > 0; p.revents = 0)
            received += readAvailable(master);
    });
    machine.reset();
    reader.join();
    ::close(slave);
    ::close(master);

    const std::string giveBack = "\x1b]104;1\x1b\\";
    ASSERT_TRUE(received.starts_with(giveBack)) << received.substr(0, 40);
    received.erase(0, giveBack.size());
    const auto differ = std::size_t(
        std::mismatch(received.begin(), received.end(), castBytes.begin(), castBytes.end()).first -
        received.begin());
    // Where they part, the bytes from a little before on, escaped as JSON escapes them.
    auto around = [differ](const std::string& bytes) {
        const std::size_t from = differ < 40 ? 0 : differ - 40;
        return nlohmann::json(bytes.substr(std::min(from, bytes.size()), 120)).dump();
    };
    EXPECT_TRUE(received == castBytes)
        << "first difference at byte " << differ << " of " << castBytes.size()
        << "\n terminal: " << around(received) << "\n cast:     " << around(castBytes);
}

}  // namespace
}  // namespace oxu::tools
