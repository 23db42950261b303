// A terminal window for the served intro's tests: an 80 x 25 screen (libvterm, through
// VtermTerminal) that answers the queries a program sends as xterm 379 answers them:
// the cursor position, palette colours (as set, else xterm's defaults), the
// synchronized-output mode (unknown) and the device attributes; the kitty keyboard
// query gets no answer, as in xterm. As a terminal that draws images it answers the
// pixel questions too, as kitty 0.26 or xterm 379 started as a VT340 answer them, and
// draws what comes after the round in an ImageTerminal.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ImageTerminal.h"
#include "VtermTerminal.h"

namespace oxu::test {

// The images a viewer's terminal draws, and the window they are fitted to.
struct ImagesDrawn {
    enum Protocol { None, Kitty, XtermVt340 } protocol = None;
    int columns = 80, rows = 25;
    int cellWidth = 9, cellHeight = 16;
    // Whether the terminal tells its text area's and its cell's size in pixels (XTWINOPS
    // 14 and 16); without, only the kernel's window size tells them.
    bool reportsPixels = true;
};

class XtermScreen {
  public:
    explicit XtermScreen(const ImagesDrawn& images = {});

    // Shows what the program wrote and returns xterm's answers to it. A sequence cut
    // off at the end waits for the rest.
    std::string show(std::string_view bytes);

    const platform::terminal::test::VtermTerminal& terminal() const { return vt_; }
    // A row (from 1) as text, trailing blanks left out.
    std::u32string row(int row) const;
    // The images drawn since the round, and what the image terminal found wrong in them
    // (nothing where it is no terminal that draws images).
    const ImageTerminal* images() const { return images_.get(); }
    const std::string& imageProblems() const { return imageProblems_; }

  private:
    std::string answerCsi(std::string_view sequence);
    std::string answerPaletteQuery(std::string_view body) const;
    // The answers to a pixel question of the CSI's, or to a kitty graphics command;
    // nothing for others.
    std::string answerPixelCsi(std::string_view sequence) const;
    std::string answerKitty(std::string_view body) const;

    ImagesDrawn kind_;
    platform::terminal::test::VtermTerminal vt_{80, 25};
    std::string pending_;
    std::unique_ptr<ImageTerminal> images_;
    bool roundOver_ = false;  // the device attributes answered
    std::string imageProblems_;
};

}  // namespace oxu::test
