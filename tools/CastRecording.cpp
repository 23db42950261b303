#include "tools/CastRecording.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/terminal/TerminalSession.h"
#include "tools/PictureFile.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

using namespace platform::terminal;
using nlohmann::json;

std::string eventLine(Hundredths time, const std::string& bytes) {
    try {
        return json::array({time.seconds(), "o", bytes}).dump() + "\n";
    } catch (const json::exception& error) {
        throw ToolError(std::string("cannot write the terminal's bytes as JSON: ") + error.what());
    }
}

}  // namespace

TerminalCaps castTerminalCaps() {
    TerminalDescription description;
    description.colours = 256;
    description.directColour = true;
    description.backgroundColourErase = true;
    description.utf8 = true;
    // No repeat (REP): a cast is played by players and terminals that no round of
    // questions ever tried, and many repeat only ASCII (tmux) or nothing (rxvt-unicode).
    description.repeat = false;
    // The start's round as such a terminal answers it: the cursor at the top left and
    // each measured glyph one cell wide.
    QueryReplies replies;
    replies.cursorReports = {{1, 1}, {1, 2}, {1, 3}};
    replies.deviceAttributes = true;
    TerminalCaps caps = decideCaps(description, replies, std::nullopt);
    caps.columns = screenColumns;
    caps.rows = screenRows;
    return caps;
}

std::string castText(const RecordedRun& run) {
    const TerminalCaps caps = castTerminalCaps();
    const json header = {
        {"version", 2},         {"width", caps.columns},
        {"height", caps.rows},  {"duration", run.end.seconds()},
        {"title", "oxu-intro"}, {"env", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}},
    };
    std::string text = header.dump() + "\n";
    // The run's bytes as the terminal machine sends them: the opening, an update at each
    // wait that changed the screen, and the end with the last screen handed back.
    TerminalSession session(caps);
    text += eventLine({0}, session.start());
    for (std::size_t i = 0; i < run.screens.size(); ++i) {
        const RecordedScreen& screen = run.screens[i];
        const bool last = i + 1 == run.screens.size();
        const std::string bytes = last ? session.end(&screen) : session.update(screen);
        if (!bytes.empty()) text += eventLine(screen.time, bytes);
    }
    return text;
}

}  // namespace oxu::tools
