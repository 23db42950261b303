#include "platform/terminal/TerminalMachine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "AllocationCount.h"
#include "TerminalSettings.h"
#include "VtermTerminal.h"
#include "WaitFor.h"

namespace oxu::platform::terminal {
namespace {

// What the machine reads of the environment, the same for every test here whatever the
// caller's (a test that asserts about another sets it itself): a terminal described as
// xterm-256color, a UTF-8 locale, no colour mode forced.
class StatedEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        for (const char* name : {"COLORTERM", "OXU_TERMINAL_COLOURS"})
            unsetenv(name);
    }
};
[[maybe_unused]] testing::Environment* const statedEnvironment =
    testing::AddGlobalTestEnvironment(new StatedEnvironment);

// A pseudo-terminal: the machine gets the slave side, the test plays the terminal on
// the master side.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty(int columns = 80, int rows = 25) {
        winsize ws{};
        ws.ws_col = std::uint16_t(columns);
        ws.ws_row = std::uint16_t(rows);
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0)
            throw std::runtime_error("openpty");
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        ::close(slave);
    }
    void send(std::string_view bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the machine wrote, waiting up to `ms` for the first byte.
    std::string drain(int ms = 0) const {
        std::string out;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, out.empty() ? ms : 0) <= 0) break;
            char buf[8192];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, std::size_t(n));
        }
        return out;
    }
    // Reads until the query's last part has come, and returns what came.
    std::string awaitQuery() const {
        std::string got;
        while (got.find("\x1b[c") == std::string::npos) {
            const std::string more = drain(2000);
            if (more.empty()) throw std::runtime_error("no query came");
            got += more;
        }
        return got;
    }
    // The bytes typed at the terminal that nothing has read yet, a line begun included
    // (read without line editing for a moment).
    std::string unreadInput() const {
        const termios saved = settings();
        termios raw = saved;
        raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(slave, TCSANOW, &raw);
        std::string unread;
        char buf[4096];
        for (ssize_t n; (n = ::read(slave, buf, sizeof buf)) > 0;)
            unread.append(buf, std::size_t(n));
        tcsetattr(slave, TCSANOW, &saved);
        return unread;
    }
    void answerQuery(std::string_view replies) const {
        awaitQuery();
        send(replies);
    }
    termios settings() const {
        termios t;
        tcgetattr(slave, &t);
        return t;
    }
};

using oxu::test::sameSettings;

// The replies of a terminal with a settable palette after its cursor report: colours
// 0-16, the measured glyphs' cursor reports, and entry 1 read back as it was set.
std::string paletteReplies() {
    std::string r;
    for (int i = 0; i <= 16; ++i)
        r +=
            "\x1b]4;" + std::to_string(i) + ";rgb:1111/2222/" + std::to_string(3000 + i) + "\x1b\\";
    return r + "\x1b[1;2R\x1b[1;3R\x1b]4;1;rgb:cdcd/0101/0000\x1b\\";
}

// One wait between two readings of the clock: until its next hundredth.
void idleBriefly(TerminalMachine& m) {
    m.pc().idle(DosTime::fromHundredths(m.pc().timeOfDay().hundredthsOfDay() + 1));
}

std::unique_ptr<TerminalMachine> openOn(const Pty& pty, std::string_view replies, int inputFd = -1,
                                        int outputFd = -1) {
    TerminalMachineOptions o;
    o.ttyFd = pty.slave;
    o.inputFd = inputFd < 0 ? pty.slave : inputFd;
    o.outputFd = outputFd < 0 ? pty.slave : outputFd;
    auto machine =
        std::async(std::launch::async, [o] { return std::make_unique<TerminalMachine>(o); });
    if (!replies.empty()) pty.answerQuery(replies);
    return machine.get();
}

TEST(TerminalMachine, TakesPaletteModeAndTheCursorFromTheRepliesAndRestoresAllAtTheEnd) {
    Pty pty;
    const termios before = pty.settings();
    auto m = openOn(pty, "\x1b[5;10R" + paletteReplies() + "\x1b[?2026;2$y\x1b[?62;22c");
    EXPECT_EQ(m->caps().renderer.colours, ColourMode::Palette);
    EXPECT_TRUE(m->caps().renderer.borderSlot);
    EXPECT_TRUE(m->caps().renderer.synchronizedOutput);
    EXPECT_EQ(m->pc().cursor(0).position, (BiosPosition{4, 9}));
    EXPECT_EQ(m->pc().videoState().mode, 3);
    EXPECT_EQ(m->pc().displayKind(), DisplayKind::Vga);
    EXPECT_GE(m->pc().dosVersion().combined(), 300);

    const termios raw = pty.settings();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ISIG);  // Ctrl-C comes as a key
    EXPECT_NE(pty.drain().find("\x1b[?7l"), std::string::npos) << "autowrap off";

    m->pc().setPaletteRegister(1, 9);
    m->pc().setCursorShape({0x20, 0x07});
    idleBriefly(*m);
    const std::string frame = pty.drain(1000);
    EXPECT_NE(frame.find("\x1b]4;1;rgb:00/00/ff\a"), std::string::npos);

    m->pc().setCursorPosition(0, {2, 0});
    m.reset();
    const std::string end = pty.drain(1000);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
    for (int i = 0; i <= 16; ++i) {
        const std::string put =
            "\x1b]4;" + std::to_string(i) + ";rgb:1111/2222/" + std::to_string(3000 + i) + "\x1b\\";
        EXPECT_NE(end.find(put), std::string::npos) << "colour " << i << " put back";
    }
    EXPECT_NE(end.find("\x1b[3H\x1b[?25h"), std::string::npos) << "cursor shown at row 3";
    EXPECT_NE(end.find("\x1b[?7h"), std::string::npos);
    EXPECT_NE(end.find("\x1b[0m"), std::string::npos);
}

// The run's last write: the screen handed back in the terminal's own colours (the
// credits' grey on black and the black blanks in its default colours), the user's
// palette back, and every synchronized update that began also ended, once.
TEST(TerminalMachine, TheEndHandsTheScreenBackInTheTerminalsColours) {
    Pty pty;
    auto m = openOn(pty, "\x1b[1;1R" + paletteReplies() + "\x1b[?2026;2$y\x1b[?62;22c");
    ASSERT_EQ(m->caps().renderer.colours, ColourMode::Palette);
    test::VtermTerminal vt(80, 25);
    vt.feed(pty.drain());
    const std::uint8_t marquee[] = {'o', 0x01, 'x', 0x01, 'u', 0x01};
    m->pc().writeMemory({0xB800, 20 * 160 + 8}, marquee);
    m->pc().setPaletteRegister(1, 11);
    idleBriefly(*m);
    vt.feed(pty.drain(1000));
    std::vector<std::uint8_t> cleared(4000);
    for (std::size_t i = 0; i < cleared.size(); i += 2)
        cleared[i] = ' ';
    const std::string credit = "coded by ombrelux [oxu]";
    for (std::size_t i = 0; i < credit.size(); ++i) {
        cleared[2 * i] = std::uint8_t(credit[i]);
        cleared[2 * i + 1] = 0x07;
    }
    m->pc().writeMemory({0xB800, 0}, cleared);
    m->pc().setPaletteRegister(1, 1);
    idleBriefly(*m);
    m->pc().setCursorPosition(0, {2, 0});
    m.reset();
    vt.feed(pty.drain(1000));
    EXPECT_GE(vt.synchronizedUpdates(), 2);
    EXPECT_EQ(vt.unpairedSynchronizedUpdates(), 0);
    EXPECT_FALSE(vt.insideSynchronizedUpdate());
    EXPECT_EQ(vt.cell(0, 0).glyph, U'c');
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const test::ShownCell s = vt.cell(r, c);
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&s.fg) && VTERM_COLOR_IS_DEFAULT_BG(&s.bg))
                << "row " << r << " column " << c;
        }
    }
    // Reported as rgb:1111/2222/30nn: in 8 bits 11, 22 and 30 (hex) each.
    for (int i = 0; i <= 16; ++i)
        EXPECT_EQ(vt.slot(i), (Rgb{0x11, 0x22, 0x30})) << "colour " << i << " as reported";
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(vt.cursor(), (std::pair{2, 0}));
}

// The setting that forces a colour mode, by its documented name, over what the
// terminal's answers would choose (palette mode here). Another value is left out, and
// the end says so; an empty one is as none.
TEST(TerminalMachine, TheColourSettingForcesTheMode) {
    struct Case {
        const char* value;
        ColourMode mode;
        bool unknown = false;
    };
    const Case cases[] = {
        {"palette", ColourMode::Palette},       {"direct", ColourMode::Direct},
        {"256", ColourMode::Colours256},        {"16", ColourMode::Colours16},
        {"monochrome", ColourMode::Monochrome}, {"sepia", ColourMode::Palette, true},
        {"Direct", ColourMode::Palette, true},  {"", ColourMode::Palette}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value);
        setenv("OXU_TERMINAL_COLOURS", k.value, 1);
        Pty pty;
        auto m = openOn(pty, paletteReplies() + "\x1b[?62c");
        EXPECT_EQ(m->caps().renderer.colours, k.mode);
        EXPECT_EQ(m->endNotices(true).find("OXU_TERMINAL_COLOURS") != std::string::npos, k.unknown);
    }
    unsetenv("OXU_TERMINAL_COLOURS");
}

TEST(TerminalMachine, ATerminalThatAnswersNothingGetsColoursFromTerminfo) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    unsetenv("OXU_TERMINAL_COLOURS");
    Pty pty;
    auto m = openOn(pty, "");
    EXPECT_FALSE(m->caps().answered);
    EXPECT_EQ(m->caps().renderer.colours, ColourMode::Colours256);
    EXPECT_EQ(m->pc().cursor(0).position, (BiosPosition{0, 0}));
}

TEST(TerminalMachine, DrawsDisplayMemoryWhenTheProgramWaits) {
    Pty pty;
    auto m = openOn(pty, "\x1b[1;1R\x1b[?62c");
    pty.drain();
    const std::uint8_t cells[] = {'H', 0x1F, 'i', 0x1F};
    m->pc().writeMemory({0xB800, 0}, cells);
    m->pc().setCursorShape({0x20, 0x07});
    EXPECT_EQ(pty.drain(), "") << "nothing before the program waits";
    idleBriefly(*m);
    test::VtermTerminal vt(80, 25);
    vt.feed(pty.drain(1000));
    EXPECT_EQ(vt.cell(0, 0).glyph, U'H');
    EXPECT_EQ(vt.cell(0, 1).glyph, U'i');
    EXPECT_FALSE(vt.cursorVisible());
}

// A marquee frame as the intro makes it (a row's cells stored, register 1 set, the
// pause's wait, the key poll), on a terminal in palette mode and one in direct colour:
// once the first frames have given the updates their room, no frame allocates.
TEST(TerminalMachine, AMarqueeFrameAllocatesNothing) {
    for (const bool palette : {true, false}) {
        SCOPED_TRACE(palette ? "palette mode" : "direct colour");
        Pty pty;
        auto m = openOn(pty, "\x1b[1;1R" + (palette ? paletteReplies() : "") + "\x1b[?62c");
        Pc& pc = m->pc();
        std::vector<std::uint8_t> picture;
        for (int cell = 0; cell < 2000; ++cell)
            picture.insert(picture.end(),
                           {std::uint8_t('A' + cell % 26), std::uint8_t(cell % 7 + 1)});
        pc.writeMemory({0xB800, 0}, picture);
        pc.setCursorShape({CursorShape::hiddenBit | 7, 7});
        idleBriefly(*m);
        pty.drain(1000);
        const std::string message =
            std::string(73, ' ') + "ochre xylem ushers  -  founder" + std::string(73, ' ');
        const std::uint8_t pulse[] = {9, 3, 11, 15, 11, 3, 9, 1};
        std::size_t allocations = 0;
        for (int frame = 0; frame < 24; ++frame) {
            std::vector<std::uint8_t> row;
            for (const char glyph : message.substr(std::size_t(frame), 73))
                row.insert(row.end(), {std::uint8_t(glyph), 0x01});
            {
                const oxu::test::AllocationCount count;
                pc.writeMemory({0xB800, 20 * 160 + 3 * 2}, row);
                pc.setPaletteRegister(1, pulse[frame % 8]);
                pc.idle(pc.timeOfDay());
                pc.peekKey(true);
                if (frame >= 2) allocations += count.allocations();
            }
            EXPECT_NE(pty.drain(1000), "") << "frame " << frame << " went out";
        }
        EXPECT_EQ(allocations, 0u);
    }
}

// A pause's wait sleeps until the time of day reads what it was given, and no longer
// than until a key comes.
TEST(TerminalMachine, AWaitLastsUntilItsTimeOfDayOrAKey) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    const DosTime until = DosTime::fromHundredths(m->pc().timeOfDay().hundredthsOfDay() + 5);
    m->pc().idle(until);
    EXPECT_GE(hundredthsUntil(until, m->pc().timeOfDay()), 0) << "the clock reads its time";

    // Half a minute away: the key ends the wait.
    const DosTime later = DosTime::fromHundredths(m->pc().timeOfDay().hundredthsOfDay() + 3000);
    auto waiting = std::async(std::launch::async, [&] { m->pc().idle(later); });
    pty.send("a");
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "still waiting with a key typed";
    EXPECT_EQ(m->pc().keysWaiting(), 1u);
}

// Runs started one after another (a process each, or four, as a session over SSH has)
// wake at times of their own, spread evenly over the first 7 ms of the hundredth: each
// tenth of a millisecond gets between half and twice its share of 2,000 runs.
TEST(TerminalMachine, RunsStartedTogetherWakeSpreadOverTheHundredth) {
    using std::chrono::microseconds;
    for (const int first : {300, 123456, 4000000}) {
        for (const int step : {1, 4}) {
            std::map<long, int> perTenth;
            for (int run = 0; run < 2000; ++run) {
                const microseconds offset = wakeOffsetFor(first + run * step);
                ASSERT_GE(offset, microseconds(20));
                ASSERT_LT(offset, microseconds(7000));
                ++perTenth[long(offset.count() / 100)];
            }
            EXPECT_EQ(perTenth.size(), 70u) << "pids from " << first << " by " << step;
            for (const auto& [tenth, runs] : perTenth) {
                EXPECT_GE(runs, 14) << tenth << " in pids from " << first << " by " << step;
                EXPECT_LE(runs, 58) << tenth << " in pids from " << first << " by " << step;
            }
        }
    }
}

TEST(TerminalMachine, KeysFromTheTerminalFillTheBiosBuffer) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    pty.send("\x1b[Aa\x03");
    for (int i = 0; i < 100 && m->pc().keysWaiting() < 3; ++i)
        idleBriefly(*m);
    ASSERT_EQ(m->pc().keysWaiting(), 3u);
    EXPECT_EQ(m->pc().takeKey(true), (BiosKey{0, 0x48}));
    EXPECT_EQ(m->pc().takeKey(true), (BiosKey{'a', 0x1E}));
    EXPECT_EQ(m->pc().takeKey(true), (BiosKey{0x03, 0x2E}));
    pty.send("\x1b");
    EXPECT_EQ(m->pc().takeKey(true), (BiosKey{0x1B, 0x01}))
        << "a lone ESC is Esc once nothing follows";
}

TEST(TerminalMachine, KeyPromptEmptiesTheInputAndWaitsForANewKey) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    pty.drain();
    pty.send("abc");
    ASSERT_TRUE(m->pc().peekKey(true).has_value());
    m->pc().setCursorPosition(0, {1, 1});  // something to draw, so the prompt's update shows
    auto typist = std::async(std::launch::async, [&pty] {
        pty.drain(2000);  // the update goes out after the input was emptied
        pty.send("z");
    });
    EXPECT_EQ(m->pc().flushAndReadKey(), 'z');
    typist.get();
}

TEST(TerminalMachine, RedirectedHandlesGoToTheirFiles) {
    Pty pty;
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    auto m = openOn(pty, "\x1b[?62c", in[0], out[1]);
    EXPECT_FALSE(m->pc().deviceInfo(StdHandle::Output).consoleOutput);
    EXPECT_FALSE(m->pc().deviceInfo(StdHandle::Input).consoleInput);
    EXPECT_FALSE(m->pc().deviceInfo(StdHandle::Input).characterDevice);
    const BiosPosition cursorBefore = m->pc().cursor(0).position;
    m->pc().writeCharacter('O');
    m->pc().writeCharacter('K');
    char got[2];
    ASSERT_EQ(::read(out[0], got, 2), 2);
    EXPECT_EQ(std::string(got, 2), "OK");
    EXPECT_EQ(m->pc().cursor(0).position, cursorBefore) << "nothing went to the screen";

    ASSERT_EQ(::write(in[1], "xy", 2), 2);
    ::close(in[1]);
    std::uint8_t buf[4];
    EXPECT_EQ(m->pc().read(standardInput, buf).count, 2u);
    EXPECT_EQ(m->pc().read(standardInput, buf).count, 0u) << "end of input";
    ::close(in[0]);
    ::close(out[0]);
    ::close(out[1]);
}

// A handle is the console only when it is the terminal drawn on, however it was opened;
// another terminal, a pipe or a device is redirected, and so is every handle of a
// machine that draws on none. Output follows: the teletype, or the handle's bytes.
TEST(TerminalMachine, AHandleIsTheConsoleOnlyWhenItIsTheTerminalDrawnOn) {
    Pty screen, other;
    const int byName = ::open(::ttyname(screen.slave), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    struct Case {
        const char* name;
        bool drawn;
        int fd;
        bool characterDevice;
        bool console;
    };
    const Case cases[] = {
        {"the terminal drawn on", true, screen.slave, true, true},
        {"the same terminal by its name", true, byName, true, true},
        {"another terminal", true, other.slave, true, false},
        {"a pipe", true, pipeFds[1], false, false},
        {"a device", true, null, true, false},
        {"a terminal, none drawn on", false, screen.slave, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TerminalMachine> m;
        if (k.drawn) {
            m = openOn(screen, "\x1b[?62c", k.fd, k.fd);
        } else {
            TerminalMachineOptions o;
            o.inputFd = o.outputFd = k.fd;
            o.handleSignals = false;
            m = std::make_unique<TerminalMachine>(o);
        }
        for (const StdHandle h : {StdHandle::Input, StdHandle::Output}) {
            const DeviceInfo info = m->pc().deviceInfo(h);
            EXPECT_EQ(info.characterDevice, k.characterDevice);
            EXPECT_EQ(info.consoleInput, k.console);
            EXPECT_EQ(info.consoleOutput, k.console);
        }
        const BiosPosition before = m->pc().cursor(0).position;
        m->pc().writeCharacter('Q');
        EXPECT_EQ(m->pc().cursor(0).position != before, k.console) << "the teletype moved on";
    }
    EXPECT_NE(other.drain(1000).find('Q'), std::string::npos) << "the other terminal got it";

    // Input from the other terminal is read from it, byte by byte.
    auto m = openOn(screen, "\x1b[?62c", other.slave, screen.slave);
    other.send("k\n");
    std::uint8_t byte = 0;
    EXPECT_EQ(m->pc().read(standardInput, std::span(&byte, 1)).count, 1u);
    EXPECT_EQ(byte, 'k');
    for (const int fd : {byName, null, pipeFds[0], pipeFds[1]})
        ::close(fd);
}

// While the terminal takes no output, frames do not queue up and nothing waits for it:
// once it takes output again, the frame it could not take and then the latest state go
// out, not every frame in between.
TEST(TerminalMachine, ATerminalThatTakesNoOutputGetsOnlyTheLatestState) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    std::string all = pty.drain();
    auto frame = [&](int i) {
        std::uint8_t row[160];
        for (int c = 0; c < 80; ++c) {
            row[2 * c] = std::uint8_t('a' + i % 26);
            row[2 * c + 1] = 0x07;
        }
        m->pc().writeMemory({0xB800, 0}, row);
    };
    frame(0);
    idleBriefly(*m);
    const std::string first = pty.drain(1000);
    all += first;

    ASSERT_EQ(::tcflow(pty.slave, TCOOFF), 0);
    constexpr int frames = 100;
    auto drawer = std::async(std::launch::async, [&] {
        for (int i = 1; i <= frames; ++i) {
            frame(i);
            idleBriefly(*m);
        }
    });
    if (drawer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        ADD_FAILURE() << "a frame waited for the terminal";
    ::tcflow(pty.slave, TCOON);
    drawer.get();

    std::string after;
    for (int i = 0; i < 10; ++i) {
        idleBriefly(*m);
        after += pty.drain(50);
    }
    EXPECT_LT(after.size(), 3 * first.size()) << "frames were queued";
    all += after;
    test::VtermTerminal vt(80, 25);
    vt.feed(all);
    for (int c = 0; c < 80; ++c)
        ASSERT_EQ(vt.cell(0, c).glyph, char32_t('a' + frames % 26)) << "column " << c + 1;
}

// A write to a redirected output that takes nothing (a pipe nobody reads) waits, but an
// ending signal ends that wait and the run.
TEST(TerminalMachine, AnEndingSignalEndsAWriteToAFullPipe) {
    Pty pty;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    ::fcntl(out[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(4096, '.');
    while (::write(out[1], chunk.data(), chunk.size()) > 0) {
    }
    ::fcntl(out[1], F_SETFL, 0);
    auto m = openOn(pty, "\x1b[?62c", pty.slave, out[1]);
    auto writer = std::async(std::launch::async, [&] {
        try {
            m->pc().writeCharacter('x');
            return 0;
        } catch (const TerminalClosed& e) {
            return e.signalNumber();
        }
    });
    ::kill(::getpid(), SIGTERM);
    if (writer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the write did not end";
        char buf[65536];
        while (::read(out[0], buf, sizeof buf) == sizeof buf) {
        }
    }
    EXPECT_EQ(writer.get(), SIGTERM);
    ::close(out[0]);
    ::close(out[1]);
}

// The state letter of a thread of this process ('S': asleep in the kernel).
char threadState(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto name = text.rfind(')');
    return name == std::string::npos || name + 2 >= text.size() ? '?' : text[name + 2];
}

// A wait for redirected input that a signal has woken sleeps again; it does not spin
// until the input comes. The key is typed once the reading thread is seen asleep in
// its wait again and again: a wait that spun would never be.
TEST(TerminalMachine, WaitForRedirectedInputSleepsOnAfterASignal) {
    Pty pty;
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    auto m = openOn(pty, "\x1b[?62c", in[0]);
    ::raise(SIGWINCH);
    const auto reader = pid_t(::syscall(SYS_gettid));
    auto typist = std::async(std::launch::async, [&] {
        const bool asleep = oxu::test::waitFor(
            [&] {
                for (int look = 0; look < 20; ++look) {
                    if (threadState(reader) != 'S') return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return true;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(1));
        EXPECT_EQ(::write(in[1], "k", 1), 1);
        return asleep;
    });
    std::uint8_t byte = 0;
    EXPECT_EQ(m->pc().read(standardInput, std::span(&byte, 1)).count, 1u);
    EXPECT_EQ(byte, 'k');
    EXPECT_TRUE(typist.get()) << "the wait for input did not sleep after the signal";
    ::close(in[0]);
    ::close(in[1]);
}

// Runs `read` of standard input on another thread; if it has not returned within a
// while, `release` makes it return, and the test fails.
template <typename Release>
ReadResult readWithin(TerminalMachine& m, Release release, bool* threw) {
    std::uint8_t byte = 0;
    auto reader = std::async(std::launch::async, [&] {
        try {
            return m.pc().read(standardInput, std::span(&byte, 1));
        } catch (const TerminalClosed&) {
            *threw = true;
            return ReadResult{};
        }
    });
    if (reader.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the read did not return";
        release();
    }
    return reader.get();
}

TEST(TerminalMachine, ClosedTerminalEndsAWaitForRedirectedInput) {
    Pty pty;
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    auto m = openOn(pty, "\x1b[?62c", in[0]);
    idleBriefly(*m);  // nothing is left to draw, so only the wait can find the terminal gone
    pty.drain(1000);
    ::close(pty.master);
    pty.master = -1;
    bool threw = false;
    readWithin(
        *m, [&] { ASSERT_EQ(::write(in[1], "k", 1), 1); }, &threw);
    EXPECT_TRUE(threw);
    ::close(in[0]);
    ::close(in[1]);
}

TEST(TerminalMachine, TerminalFoundClosedByTheUpdateEndsAKeyWait) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    ::close(pty.master);
    pty.master = -1;
    m->pc().setCursorPosition(0, {1, 1});  // an update is due, and fails
    auto waiter = std::async(std::launch::async, [&] { m->pc().takeKey(true); });
    if (waiter.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the key wait did not end";
        ::kill(::getpid(), SIGTERM);
    }
    try {
        waiter.get();
        ADD_FAILURE() << "no TerminalClosed";
    } catch (const TerminalClosed& e) {
        EXPECT_EQ(e.signalNumber(), SIGHUP);
    }
}

TEST(TerminalMachine, ClosedStandardInputReadsAsAnError) {
    Pty pty;
    const int closed = 900;  // far above what the machine opens
    ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
    auto m = openOn(pty, "\x1b[?62c", closed);
    bool threw = false;
    const ReadResult r = readWithin(
        *m,
        [&] {
            int in[2];
            ASSERT_EQ(pipe(in), 0);
            ::dup2(in[0], closed);
            ASSERT_EQ(::write(in[1], "k", 1), 1);
        },
        &threw);
    EXPECT_FALSE(threw);
    EXPECT_EQ(r.count, 0u);
    EXPECT_TRUE(r.fault.failed());
}

TEST(TerminalMachine, ConsoleOutputGoesThroughTheTeletype) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    EXPECT_TRUE(m->pc().deviceInfo(StdHandle::Output).consoleOutput);
    EXPECT_TRUE(m->pc().deviceInfo(StdHandle::Input).characterDevice);
    m->pc().setCursorPosition(0, {3, 5});
    m->pc().writeCharacter('Z');
    EXPECT_EQ(m->pc().displayByte(0xB8000 + (3 * 80 + 5) * 2), 'Z');
    EXPECT_EQ(m->pc().cursor(0).position, (BiosPosition{3, 6}));
}

TEST(TerminalMachine, TerminateSignalEndsTheRunAtTheNextWait) {
    Pty pty;
    const termios before = pty.settings();
    auto m = openOn(pty, "\x1b[?62c");
    ::raise(SIGTERM);
    try {
        idleBriefly(*m);
        FAIL() << "no TerminalClosed";
    } catch (const TerminalClosed& e) {
        EXPECT_EQ(e.signalNumber(), SIGTERM);
    }
    m.reset();
    EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST(TerminalMachine, TerminateSignalDuringTheCapabilityQueryStillRestores) {
    Pty pty;
    const termios before = pty.settings();
    TerminalMachineOptions o;
    o.ttyFd = o.inputFd = o.outputFd = pty.slave;
    o.queryTimeout = std::chrono::seconds(20);
    auto machine =
        std::async(std::launch::async, [o] { return std::make_unique<TerminalMachine>(o); });
    pty.awaitQuery();  // raw mode is on and the machine waits for the replies
    ::kill(::getpid(), SIGTERM);
    // No reply comes: the signal, not the 20 s time-out, ends the round, and the
    // palette entry the round probed is given back all the same.
    ASSERT_EQ(machine.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto m = machine.get();
    EXPECT_NE(pty.drain(1000).find("\x1b]104;1\x1b\\"), std::string::npos);
    EXPECT_THROW(idleBriefly(*m), TerminalClosed);
    m.reset();
    EXPECT_TRUE(sameSettings(pty.settings(), before));
}

// A signal that ends the run while the start's round waits for the replies: the replies
// that come after it, a little late, are read and dropped before the terminal's settings
// go back, so that none is left to what reads the terminal next (and none echoed).
TEST(TerminalMachine, RepliesThatComeAfterASignalInTheRoundAreDropped) {
    for (const int lateBy : {5, 20, 50}) {
        SCOPED_TRACE(std::to_string(lateBy) + " ms late");
        Pty pty;
        const termios before = pty.settings();
        TerminalMachineOptions o;
        o.ttyFd = o.inputFd = o.outputFd = pty.slave;
        auto machine =
            std::async(std::launch::async, [o] { return std::make_unique<TerminalMachine>(o); });
        pty.awaitQuery();
        ::kill(::getpid(), SIGTERM);
        auto terminal = std::async(std::launch::async, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(lateBy));
            pty.send("\x1b[5;10R" + paletteReplies() + "\x1b[?2026;2$y\x1b[?62;22c");
        });
        auto m = machine.get();
        EXPECT_THROW(idleBriefly(*m), TerminalClosed);
        m.reset();
        terminal.get();
        EXPECT_TRUE(sameSettings(pty.settings(), before));
        // A mark typed now comes back echoed after the echo of anything typed before it,
        // and stays unread behind anything left unread.
        pty.send("#mark#");
        std::string shown;
        for (std::string more; shown.find("#mark#") == std::string::npos;) {
            ASSERT_FALSE((more = pty.drain(2000)).empty()) << "no echo";
            shown += more;
        }
        EXPECT_EQ(shown.find("^["), std::string::npos) << "replies echoed";
        EXPECT_EQ(pty.unreadInput(), "#mark#") << "replies left to the shell";
    }
}

// The round draws its tries on the alternate screen: what the terminal showed before
// the run, and its cursor, are as they were once the round is over.
TEST(TerminalMachine, TheRoundLeavesWhatTheScreenShowedAsItWas) {
    Pty pty;
    test::VtermTerminal vt(80, 25);
    std::string shell;
    for (int row = 1; row <= 25; ++row)
        shell += "\r\nline " + std::to_string(100 + row).substr(1);
    vt.feed(shell + "\r\n$ ");
    const auto cursor = vt.cursor();
    const auto rowText = [&](int row) {
        std::string text;
        for (int c = 0; c < 7; ++c)
            text += vt.cell(row, c).glyph ? char(vt.cell(row, c).glyph) : ' ';
        return text;
    };
    TerminalMachineOptions o;
    o.ttyFd = o.inputFd = o.outputFd = pty.slave;
    auto machine =
        std::async(std::launch::async, [o] { return std::make_unique<TerminalMachine>(o); });
    vt.feed(pty.awaitQuery());
    pty.send("\x1b[25;3R" + paletteReplies() + "\x1b[?62;22c");
    auto m = machine.get();
    ASSERT_TRUE(m->caps().renderer.trustGlyphWidths) << "the glyphs were measured";
    vt.feed(pty.drain());
    for (int row = 0; row < 24; ++row)
        EXPECT_EQ(rowText(row), "line " + std::to_string(100 + row + 2).substr(1)) << row;
    EXPECT_EQ(rowText(24), "$      ");
    EXPECT_EQ(vt.cursor(), cursor);
}

// A terminal that floods the start's round with bytes and never gives the last reply: the
// round ends once it has read far more than any replies, not at its 20 s time-out, and
// keeps no more of the flood than that.
TEST(TerminalMachine, AFloodDuringTheCapabilityQueryEndsTheRound) {
    Pty pty;
    TerminalMachineOptions o;
    o.ttyFd = o.inputFd = o.outputFd = pty.slave;
    o.queryTimeout = std::chrono::seconds(20);
    auto machine =
        std::async(std::launch::async, [o] { return std::make_unique<TerminalMachine>(o); });
    pty.awaitQuery();
    std::atomic<bool> made = false;
    std::thread flood([&] {
        ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        const std::string bytes(4096, 'x');
        while (!made) {
            if (::write(pty.master, bytes.data(), bytes.size()) < 0)
                std::this_thread::yield();  // the terminal's buffer is full
        }
    });
    const bool ready = machine.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    made = true;
    flood.join();
    ASSERT_TRUE(ready) << "the round read the flood until its time-out";
    const auto m = machine.get();
    EXPECT_LE(m->caps().typedBytes.size(), 64u * 1024 + 4096);
    EXPECT_GT(m->caps().typedBytes.size(), 0u);
}

// After the terminal shrank to 60 x 20 while the machine was told `signal`, the next
// wait redraws it whole at its new size. Drawn at the old size, row 1's columns 61-80
// would pile up in the last column, as autowrap is off.
void expectRedrawAt60By20After(int signal) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    const std::uint8_t a[] = {'A', 0x07}, z[] = {'Z', 0x07};
    m->pc().writeMemory({0xB800, 59 * 2}, a);
    m->pc().writeMemory({0xB800, 79 * 2}, z);
    idleBriefly(*m);
    pty.drain(1000);
    winsize ws{};
    ws.ws_col = 60;
    ws.ws_row = 20;
    ioctl(pty.master, TIOCSWINSZ, &ws);
    ::raise(signal);
    idleBriefly(*m);
    const std::string redraw = pty.drain(1000);
    EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
    test::VtermTerminal vt(60, 20);
    vt.feed(redraw);
    EXPECT_EQ(vt.cell(0, 59).glyph, U'A') << strsignal(signal);
}

TEST(TerminalMachine, ResizeRedrawsEverything) {
    expectRedrawAt60By20After(SIGWINCH);
}

TEST(TerminalMachine, ContinueRedrawsAtTheSizeTheTerminalHasNow) {
    expectRedrawAt60By20After(SIGCONT);
}

TEST(TerminalMachine, HangUpEndsTheRun) {
    Pty pty;
    auto m = openOn(pty, "\x1b[?62c");
    ::close(pty.master);
    pty.master = -1;
    EXPECT_THROW(for (int i = 0; i < 100; ++i) idleBriefly(*m), TerminalClosed);
}

TEST(TerminalMachine, TimeOfDayIsTheLocalClockInHundredths) {
    TerminalMachineOptions o;
    o.handleSignals = false;
    for (const char* zone : {"UTC0", "IST-5:30", "NST3:30", "XYZ-13:45"}) {
        setenv("TZ", zone, 1);
        tzset();
        TerminalMachine m(o);
        // The machine reads CLOCK_REALTIME; so does this test (time() may read a coarser
        // clock that lags it by a tick, a second behind just after the boundary).
        const auto realSeconds = [] {
            timespec ts{};
            clock_gettime(CLOCK_REALTIME, &ts);
            return ts.tv_sec;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t before = realSeconds();
            const DosTime t = m.pc().timeOfDay();
            if (realSeconds() != before) continue;  // a second boundary in between
            std::tm local;
            localtime_r(&before, &local);
            EXPECT_EQ(t.hours, local.tm_hour) << zone;
            EXPECT_EQ(t.minutes, local.tm_min) << zone;
            EXPECT_EQ(t.seconds, local.tm_sec) << zone;
            EXPECT_LT(t.hundredths, 100) << zone;
            break;
        }
    }
    unsetenv("TZ");
    tzset();
}

TEST(TerminalMachine, HeadlessKeepsDisplayMemory) {
    TerminalMachineOptions o;
    o.handleSignals = false;
    TerminalMachine m(o);
    EXPECT_TRUE(m.headless());
    const std::uint8_t cells[] = {'A', 0x07};
    m.pc().writeMemory({0xB800, 0}, cells);
    idleBriefly(m);
    EXPECT_EQ(m.pc().displayByte(0xB8000), 'A');
    EXPECT_EQ(m.pc().videoState().mode, 3);
}

}  // namespace
}  // namespace oxu::platform::terminal
