#include "platform/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/TimerTick.h"
#include "platform/web/BrowserPage.h"
#include "platform/web/GlyphTable.h"

namespace oxu::platform::web {
namespace {

DisplaySetup vgaInMode3() {
    DisplaySetup setup;
    setup.adapter = VideoAdapter::Vga;
    setup.mode = videomode::text80x25;
    setup.rows = 25;
    setup.activePage = 0;
    setup.cursor = {0, 0};
    setup.cursorShape = {6, 7};
    return setup;
}

// The modifier bits that BrowserPage.js hands over with a key.
enum ModifierBit : int { shiftBit = 1, ctrlBit = 2, altBit = 4, altGraphBit = 8, metaBit = 16 };

}  // namespace

WebMachine* WebMachine::current_ = nullptr;

WebMachine::WebMachine()
    : EmulatedPc(vgaInMode3()), canvas_(cp437Glyphs), startMilliseconds_(emscripten_get_now()) {
    current_ = this;
}

WebMachine::~WebMachine() {
    if (current_ == this) current_ = nullptr;
}

bool WebMachine::keyDown(const BrowserKey& key) {
    if (ended_) return false;
    if (const std::optional<BiosKey> bios = biosKeyFor(key)) pushKey(*bios);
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

bool WebMachine::anythingBlinks() const {
    if (cursorShape().visible()) return true;
    const std::span<const std::uint8_t> cells = shownCells();
    for (std::size_t i = 1; i < cells.size(); i += 2)
        if (cells[i] & 0x80) return true;
    return false;
}

TextView WebMachine::shownView() const {
    TextView view;
    view.columns = columns();
    view.rows = rows();
    view.cells = shownCells();
    view.palette = paletteRegisters();
    return view;
}

void WebMachine::present() {
    if (!textModeShown()) return;
    const BlinkPhase phase = blinkPhaseAt(displaySeconds());
    if (!dirty_ && (!blinks_ || shownPhase_ == phase)) return;
    if (dirty_) blinks_ = anythingBlinks();
    dirty_ = false;
    shownPhase_ = phase;

    TextView view = shownView();
    view.blinkingTextShown = phase.textShown;
    if (const std::optional<CursorLines> lines = cursorLinesOf(cursorShape());
        lines && phase.cursorShown) {
        view.cursor = hardwareCursor();
        view.cursorLines = *lines;
    }
    const std::span<const PaintedSpan> spans = canvas_.paint(view);
    if (!spans.empty()) {
        spanTriples_.clear();
        for (const PaintedSpan& s : spans)
            spanTriples_.insert(spanTriples_.end(), {s.row, s.first, s.last});
        oxu_page_show(canvas_.rgba().data(), canvas_.width(), canvas_.height(), spanTriples_.data(),
                      int(spans.size()));
    }
    const Rgb border = egaToRgb(EmulatedPc::border());
    if (shownBorder_ != border) {
        shownBorder_ = border;
        oxu_page_border(border.red, border.green, border.blue);
    }
}

void WebMachine::readText(bool settled) {
    if (!textModeShown() || (!textDirty_ && text_.allStanding())) return;
    textDirty_ = false;
    text_.look(shownView(), displaySeconds(), settled);
    for (const std::string& line : text_.takeNews())
        oxu_page_news(line.c_str());
    if (std::string text = text_.text(); text != shownText_) {
        shownText_ = std::move(text);
        oxu_page_text(shownText_.c_str());
    }
}

DosTime WebMachine::timeOfDay() {
    return tickTimeOfDay(clock_.microsecondsOfDay());
}

void WebMachine::idle() {
    present();
    readText(false);
    const std::int64_t now = clock_.microsecondsOfDay();
    double milliseconds = double(nextTickReading(now) - now) / 1000.0;
    if (const std::optional<double> blink = untilBlinkChange())
        milliseconds = std::min(milliseconds, *blink);
    oxu_page_wait(std::max(1, int(std::ceil(milliseconds))));
}

void WebMachine::waitForKey() {
    present();
    readText(true);
    const std::optional<double> blink = untilBlinkChange();
    oxu_page_wait(blink ? std::max(1, int(std::ceil(*blink))) : -1);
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
    setCursorShape(CursorShape{0x20, 0});
    present();
    readText(true);
    oxu_page_still();
    waitForPlay();
}

void WebMachine::waitForPlay() {
    while (!oxu_page_replay_asked()) {
        const std::optional<double> blink = untilBlinkChange();
        oxu_page_wait(blink ? std::max(1, int(std::ceil(*blink))) : -1);
        present();
    }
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
