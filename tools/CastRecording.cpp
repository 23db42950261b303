#include "tools/CastRecording.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/terminal/SessionBytes.h"
#include "platform/terminal/VtRenderer.h"
#include "tools/PictureFile.h"
#include "tools/ToolError.h"

namespace oxu::tools {
namespace {

using namespace platform::terminal;
using nlohmann::json;

// The cells of a screen as display memory holds them: glyph, attribute, ...
using CellBytes = std::array<std::uint8_t, screenCellCount * 2>;

CellBytes cellBytes(const RecordedScreen& screen) {
    CellBytes bytes;
    for (std::size_t i = 0; i < screenCellCount; ++i) {
        bytes[2 * i] = screen.cells[i].glyph;
        bytes[2 * i + 1] = screen.cells[i].attribute;
    }
    return bytes;
}

DisplayImage imageOf(const RecordedScreen& screen, const CellBytes& bytes) {
    DisplayImage image;
    image.columns = screenColumns;
    image.rows = screenRows;
    image.cells = bytes;
    image.palette = screen.palette;
    image.border = screen.border;
    image.cursor = screen.cursor;
    image.cursorVisible = screen.cursorVisible();
    return image;
}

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
    description.repeat = true;
    // The start's round as such a terminal answers it: the cursor at the top left, each
    // measured glyph one cell wide, and the repeat drawing its glyph twice more.
    QueryReplies replies;
    replies.cursorReports = {{1, 1}, {1, 2}, {1, 3}, {1, 6}};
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
    text += eventLine({0}, sessionStartBytes(caps));

    VtRenderer renderer(caps.renderer, caps.columns, caps.rows);
    for (std::size_t i = 0; i < run.screens.size(); ++i) {
        const RecordedScreen& screen = run.screens[i];
        const CellBytes bytes = cellBytes(screen);
        std::string update = renderer.update(imageOf(screen, bytes));
        const bool last = i + 1 == run.screens.size();
        if (last) update += sessionEndBytes(caps);
        if (!update.empty()) text += eventLine(screen.time, update);
    }
    return text;
}

}  // namespace oxu::tools
