// The one-line report of a fatal error and the key prompt, written through DOS.
#pragma once

#include "console/TextScreen.h"
#include "fatal/FatalError.h"
#include "platform/pc/DosConsole.h"

namespace oxu::frame {

class FatalErrorReport {
  public:
    FatalErrorReport(platform::DosConsole& dos, console::TextScreen& screen)
        : dos_(dos), screen_(screen) {}

    // CR LF, the error's text and, below class 98h, where it happened; then CR LF.
    void writeReport(const fatal::FatalError& error);
    // "Hit any key to return to system" between line ends, waiting for a new key.
    void keyPrompt();

  private:
    void write(std::string_view text);
    void lineEnd();

    platform::DosConsole& dos_;
    console::TextScreen& screen_;
};

}  // namespace oxu::frame
