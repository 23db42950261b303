#include "platform/terminal/TerminalProbe.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/terminal/TerminalSequences.h"
#include "platform/terminal/TerminalSession.h"
#include "platform/terminal/TerminalSignals.h"
#include "platform/terminal/TerminalWait.h"
#include "platform/terminal/TerminfoLookup.h"
#include "platform/terminal/WriteUnlessEnded.h"

namespace oxu::platform::terminal {
namespace {

// The most the round of questions reads before it gives up waiting for the last reply.
constexpr std::size_t largestRound = 64 * 1024;

bool localeIsUtf8() {
    if (const locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
        freelocale(loc);
        return utf8;
    }
    // The environment names a locale that is not installed: go by its name.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view v(value);
        return v.find("UTF-8") != v.npos || v.find("utf8") != v.npos || v.find("UTF8") != v.npos ||
               v.find("utf-8") != v.npos;
    }
    return false;
}

TerminalSize windowSize(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
        return {ws.ws_col, ws.ws_row};
    return {};
}

// The window's size in pixels as the kernel has it (0 x 0: unknown, as most terminals
// leave it; a few count their padding in).
PixelSize windowPixels(int fd) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0)
        return {std::min<int>(ws.ws_xpixel, largestPixelSide),
                std::min<int>(ws.ws_ypixel, largestPixelSide)};
    return {};
}

// Whether the run is inside tmux or screen: their variables, or a terminal type of
// theirs.
bool multiplexed() {
    for (const char* name : {"TMUX", "STY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    const char* term = std::getenv("TERM");
    const std::string_view t = term ? term : "";
    return t.starts_with("screen") || t.starts_with("tmux");
}

}  // namespace

TerminalDescription describeTerminal(const char* term, const char* colorTerm) {
    TerminalDescription d;
    if (const auto facts = lookUpTerminfo(term)) {
        d.colours = facts->colours;
        d.directColour = facts->directColour;
        d.backgroundColourErase = facts->backgroundColourErase;
        d.repeat = facts->repeat;
    }
    if (colorTerm) {
        const std::string_view ct(colorTerm);
        if (ct == "truecolor" || ct == "24bit") d.directColour = true;
    }
    if (term) {
        const std::string_view t(term);
        d.linuxConsole = t == "linux" || t.starts_with("linux-");
    }
    d.utf8 = localeIsUtf8();
    return d;
}

TerminalCaps probeTerminal(int fd, TerminalSize screen, std::chrono::milliseconds timeout,
                           TerminalSignals* signals) {
    TerminalDescription description =
        describeTerminal(std::getenv("TERM"), std::getenv("COLORTERM"));
    description.window = windowSize(fd);
    description.screen = screen;
    std::optional<ColourMode> forced;
    const char* setting = std::getenv("OXU_TERMINAL_COLOURS");  // empty: as if unset
    if (setting && !*setting) setting = nullptr;
    if (setting) forced = colourModeFromName(setting);
    PixelFacts pixelFacts;
    const char* pixelSetting = std::getenv("OXU_TERMINAL_PIXELS");  // empty: as if unset
    if (pixelSetting && !*pixelSetting) pixelSetting = nullptr;
    const std::optional<PixelSetting> pixels =
        pixelSetting ? pixelSettingFromName(pixelSetting) : std::nullopt;
    pixelFacts.setting = pixels.value_or(PixelSetting::Auto);
    pixelFacts.multiplexed = multiplexed();
    pixelFacts.columns = description.window.columns;
    pixelFacts.rows = description.window.rows;
    pixelFacts.windowPixels = windowPixels(fd);
    // The Linux console draws no images, and could take the questions for others.
    description.pixelQuestions = !description.linuxConsole && asksPixelQuestions(pixelFacts);
    const int wakeFd = signals ? signals->wakeFd() : -1;

    // What the handlers give back while the round runs: the probed entry as it is known
    // so far, and the window's size once the question may have asked it to grow.
    const std::string grownBack =
        growsWindow(description)
            ? vt::windowResize(description.window.columns, description.window.rows)
            : std::string();
    const auto restoreMeanwhile = [&](const QueryReplies& sofar) {
        if (signals)
            signals->setRestoreBytes(TerminalSession::probeGiveBack(description, sofar) +
                                     grownBack);
    };
    const std::string question = capabilityQuery(description);
    restoreMeanwhile({});
    const Deadline deadline = deadlineIn(timeout);
    if (signals) signals->expectReplies(*deadline);
    const std::size_t sent = writeUnlessEnded(fd, question, wakeFd);
    std::string received;
    if (sent == question.size()) {
        for (;;) {
            // An ending signal ends the round, so that the run ends at once rather than
            // after the time-out: its pipe wakes the wait. The replies still owed are
            // dropped at the end.
            if (endingSignalArrived()) break;
            const WaitResult r = waitOnce({fd, POLLIN, wakeFd}, deadline);
            if (r.timedOut) break;
            if (!(r.terminal & POLLIN)) {
                if (r.terminal) break;  // hang-up or error
                continue;               // a signal: looked at above
            }
            char buf[1024];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            const std::string_view got(buf, std::size_t(n));
            received.append(got);
            if (signals) signals->noteInput(got);
            // The replies are a kilobyte or two: a terminal (or a paste) that sends far
            // more ends the round, which would otherwise read it all again at each read.
            if (received.size() >= largestRound) break;
            const QueryReplies sofar = parseReplies(received, false);
            if (sofar.deviceAttributes) break;
            restoreMeanwhile(sofar);
        }
    }
    const QueryReplies replies = parseReplies(received, true);
    // The probed entry goes back also when a signal ended the round (and the alternate
    // screen is left, if the question was cut short inside it): a few bytes, written at
    // once without waiting for a terminal that does not take them.
    const std::string giveBack =
        TerminalSession::probeGiveBack(description, replies, leftOnAlternateScreen(question, sent));
    if (endingSignalArrived()) {
        [[maybe_unused]] const ssize_t n = ::write(fd, giveBack.data(), giveBack.size());
    } else {
        writeUnlessEnded(fd, giveBack, wakeFd);
    }
    TerminalCaps caps = decideCaps(description, replies, forced);
    caps.colourSettingUnknown = setting && !forced;
    caps.screen = screen;
    if (const TerminalSize now = windowSize(fd); now.columns > 0) {
        caps.columns = now.columns;
        caps.rows = now.rows;
    }
    caps.pixelSettingUnknown = pixelSetting && !pixels;
    // The replies tell of the window as it was asked (the cells they are shared out over).
    if (description.pixelQuestions) caps.pixels = decidePixels(pixelFacts, replies.pixels);
    return caps;
}

}  // namespace oxu::platform::terminal
