// The text a text screen shows, for assistive technology: what a sighted visitor can
// read on it, without the pictures that box and block glyphs draw, and the news worth
// saying aloud as it comes, never each step of an animation.
//
// A row's text counts once it has stood unchanged for a moment (a title that holds, the
// credits, an error report), or as soon as the program waits for a key or has ended.
// Text that scrolls through a row one column at a time (a marquee) is read back as it
// scrolled, passage by passage: a passage ends at a gap of two or more blanks, and each
// passage is news once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pc/ScreenSnapshot.h"

namespace oxu::platform::web {

class ScreenText {
  public:
    // How long a row's text must stand before it counts.
    static constexpr double standingSeconds = 0.5;

    // Looks at the screen as it shows at `seconds` (of a clock that only goes forward).
    // `settled`: the program waits for a key or has ended, so what shows now stands.
    void look(const ScreenSnapshot& view, double seconds, bool settled);

    // The screen's text as it stands: one line for each row with text, top to bottom,
    // blanks run together; a scrolling row gives its passages read so far. UTF-8.
    std::string text() const;

    // What has come to count since the last call, oldest first: each text once a run.
    std::vector<std::string> takeNews();

    // Whether every row's text has come to count: until the screen changes, looking
    // again finds nothing new.
    bool allStanding() const;
    // When, if the screen does not change, the next row's text comes to count (in the
    // seconds `look` is given): a look then has news.
    std::optional<double> nextStanding() const;

  private:
    struct Row {
        std::string cells;     // one byte a cell: its text character, or a blank
        double changedAt = 0;  // when `cells` last changed
        bool standing = false;
        std::string passage;              // what scrolled in since the last passage ended
        std::string read;                 // the passages that ended, blanks run together
        std::vector<std::string> pieces;  // the passages in `read`
    };

    void changeRow(Row& row, const std::string& cells, double seconds);
    void say(const std::string& line);

    std::vector<Row> rows_;
    std::string scratch_;  // a row's cells as they are now
    std::vector<std::string> said_;
    std::vector<std::string> news_;
};

}  // namespace oxu::platform::web
