// The PC's host in a web page: the PC's VGA text display painted on the page's canvas, the
// browser's key events as the keyboard, the local time of day in hundredths (as the
// terminal machine reads it), and the site's files in the in-memory file system.
//
// The program runs as it does on the other machines, busy-waiting included: each wait
// sleeps, giving the browser its turn, until the reading that ends it, the next change
// of a blink or the next key. The canvas is painted when the program waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/Pc.h"
#include "platform/pc/PcHost.h"
#include "platform/pc/VgaBlink.h"
#include "platform/posix/LocalClock.h"
#include "platform/posix/PosixFiles.h"
#include "platform/web/BrowserKeys.h"
#include "platform/web/ScreenText.h"
#include "platform/web/TextCanvas.h"

namespace oxu::platform::web {

class WebMachine : private PcHost {
  public:
    WebMachine();
    ~WebMachine() override;
    WebMachine(const WebMachine&) = delete;
    WebMachine& operator=(const WebMachine&) = delete;

    // The PC that the program runs on.
    Pc& pc() { return pc_; }

    // The machine that the page's keys go to, if one runs.
    static WebMachine* current() { return current_; }

    // The keyboard's handler: a key pressed in the page goes into the BIOS buffer (or is
    // lost when the buffer is full). Whether the page takes the key from the browser;
    // once the program has ended, every key is the browser's again.
    bool keyDown(const BrowserKey& key);

    // The program has ended: its last screen stays, with the cursor, until the page is
    // asked for another run.
    void showEnd(int exitCode);

    // The display as it stands, before any run (the artwork for a visitor who asked for
    // less motion), until the page is asked to play.
    void showStill();

  private:
    // --- The host -------------------------------------------------------------------
    DosTime timeOfDay() override;
    void idle(DosTime until) override;
    // Keys reach the buffer as they are typed: there are none on the way.
    void takeTypedKeys() override {}
    void waitForKey() override;
    void discardTypedKeys() override {}
    FileSystem& files() override { return files_; }
    DeviceInfo deviceInfo(StdHandle) override { return {}; }  // both handles the console
    ReadResult readStandardInput(std::span<std::uint8_t>) override { return {}; }
    void writeStandardOutput(std::uint8_t) override {}
    void displayChanged(const DisplayChange&) override { dirty_ = textDirty_ = true; }

    // Paints what changed on the display since the last time.
    void present();
    // Hands the page the screen's text and its news. `settled`: the display will not
    // change until a key comes or another run is asked for.
    void readText(bool settled);
    // Shows the display, the keys left to the browser, until another run is asked for.
    void waitForPlay();
    // One wait for what only the visitor gives, a key or Play, waking for the blink.
    void waitForVisitor();
    // Milliseconds until the blinking display next changes, if anything on it blinks.
    std::optional<double> untilBlinkChange() const;
    double displaySeconds() const;

    static WebMachine* current_;
    Pc pc_;
    TextCanvas canvas_;
    PosixFiles files_;
    double startMilliseconds_;
    bool dirty_ = true;
    bool textDirty_ = true;  // the display changed since the screen's text was read
    bool blinks_ = false;    // the cursor shows or a cell blinks, at the last paint
    bool ended_ = false;
    std::optional<BlinkPhase> shownPhase_;
    std::optional<Rgb> shownBorder_;
    std::vector<int> spanTriples_;
    ScreenText text_;
    std::string shownText_;
    LocalClock clock_;
};

}  // namespace oxu::platform::web
