// A terminal window for the served intro's tests: an 80 x 25 screen (libvterm, through
// VtermTerminal) that answers the queries a program sends as xterm 379 answers them:
// the cursor position, palette colours (as set, else xterm's defaults), the
// synchronized-output mode (unknown) and the device attributes; the kitty keyboard
// query gets no answer, as in xterm.
#pragma once

#include <string>
#include <string_view>

#include "VtermTerminal.h"

namespace oxu::test {

class XtermScreen {
  public:
    XtermScreen() = default;

    // Shows what the program wrote and returns xterm's answers to it. A sequence cut
    // off at the end waits for the rest.
    std::string show(std::string_view bytes);

    const platform::terminal::test::VtermTerminal& terminal() const { return vt_; }
    // A row (from 1) as text, trailing blanks left out.
    std::u32string row(int row) const;

  private:
    std::string answerCsi(std::string_view sequence);
    std::string answerPaletteQuery(std::string_view body) const;

    platform::terminal::test::VtermTerminal vt_{80, 25};
    std::string pending_;
};

}  // namespace oxu::test
