#include "platform/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/web/BrowserPage.h"
#include "platform/web/GlyphTable.h"

namespace oxu::platform::web {
namespace {

// The modifier bits that BrowserPage.js hands over with a key.
enum ModifierBit : int { shiftBit = 1, ctrlBit = 2, altBit = 4, altGraphBit = 8, metaBit = 16 };

}  // namespace

WebMachine* WebMachine::current_ = nullptr;

WebMachine::WebMachine()
    : pc_(PcSetup{}, *this), canvas_(cp437Glyphs), startMilliseconds_(emscripten_get_now()) {
    current_ = this;
}

WebMachine::~WebMachine() {
    if (current_ == this) current_ = nullptr;
}

bool WebMachine::keyDown(const BrowserKey& key) {
    if (ended_) return false;
    if (const std::optional<BiosKey> bios = biosKeyFor(key)) pc_.pushKey(*bios);
    return !browserKeepsKey(key);
}

double WebMachine::displaySeconds() const {
    return (emscripten_get_now() - startMilliseconds_) / 1000.0;
}

std::optional<double> WebMachine::untilBlinkChange() const {
    if (!blinks_) return std::nullopt;
    const double now = displaySeconds();
    return (nextBlinkChange(now) - now) * 1000.0;
}

void WebMachine::present() {
    if (!pc_.textModeShown()) return;
    const BlinkPhase phase = blinkPhaseAt(displaySeconds());
    if (!dirty_ && (!blinks_ || shownPhase_ == phase)) return;
    ScreenSnapshot screen = pc_.snapshot();
    screen.blink = phase;
    if (dirty_) blinks_ = screen.cursorVisible() || screen.anyCellBlinks();
    dirty_ = false;
    shownPhase_ = phase;

    const std::span<const PaintedSpan> spans = canvas_.paint(screen);
    if (!spans.empty()) {
        spanTriples_.clear();
        for (const PaintedSpan& s : spans)
            spanTriples_.insert(spanTriples_.end(), {s.row, s.first, s.last});
        oxu_page_show(canvas_.rgba().data(), canvas_.width(), canvas_.height(), spanTriples_.data(),
                      int(spans.size()));
    }
    const Rgb border = egaToRgb(screen.border);
    if (shownBorder_ != border) {
        shownBorder_ = border;
        oxu_page_border(border.red, border.green, border.blue);
    }
}

void WebMachine::readText(bool settled) {
    if (!pc_.textModeShown() || (!textDirty_ && text_.allStanding())) return;
    textDirty_ = false;
    text_.look(pc_.snapshot(), displaySeconds(), settled);
    for (const std::string& line : text_.takeNews())
        oxu_page_news(line.c_str());
    if (std::string text = text_.text(); text != shownText_) {
        shownText_ = std::move(text);
        oxu_page_text(shownText_.c_str());
    }
}

DosTime WebMachine::timeOfDay() {
    return clock_.timeOfDay();
}

void WebMachine::idle(DosTime until) {
    present();
    readText(false);
    // Until the reading that ends the pause, the blink's next change, or the moment a
    // row of text that holds comes to count for the screen's text.
    double milliseconds = double(clock_.microsecondsUntil(until)) / 1000.0;
    if (const std::optional<double> blink = untilBlinkChange())
        milliseconds = std::min(milliseconds, *blink);
    if (const std::optional<double> standing = text_.nextStanding())
        milliseconds = std::min(milliseconds, (*standing - displaySeconds()) * 1000.0);
    oxu_page_wait(std::max(1, int(std::ceil(milliseconds))), 0);
}

void WebMachine::waitForKey() {
    present();
    readText(true);
    waitForVisitor();
}

void WebMachine::showEnd(int exitCode) {
    ended_ = true;
    dirty_ = true;
    present();
    readText(true);
    oxu_page_ended(exitCode);
    waitForPlay();
}

void WebMachine::showStill() {
    ended_ = true;
    dirty_ = true;
    pc_.setCursorShape(CursorShape{0x20, 0});
    present();
    readText(true);
    oxu_page_still();
    waitForPlay();
}

void WebMachine::waitForPlay() {
    while (!oxu_page_replay_asked()) {
        waitForVisitor();
        present();
    }
}

void WebMachine::waitForVisitor() {
    const std::optional<double> blink = untilBlinkChange();
    oxu_page_wait(blink ? std::max(1, int(std::ceil(*blink))) : -1, 1);
}

}  // namespace oxu::platform::web

// The page's key handler calls in here for every keydown; true: the page takes the key.
extern "C" EMSCRIPTEN_KEEPALIVE int oxu_web_key_down(const char* code, const char* key,
                                                     int modifiers) {
    using namespace oxu::platform::web;
    WebMachine* machine = WebMachine::current();
    if (machine == nullptr) return 0;
    const BrowserKey pressed{code,
                             key,
                             (modifiers & shiftBit) != 0,
                             (modifiers & ctrlBit) != 0,
                             (modifiers & altBit) != 0,
                             (modifiers & altGraphBit) != 0,
                             (modifiers & metaBit) != 0};
    return machine->keyDown(pressed) ? 1 : 0;
}
