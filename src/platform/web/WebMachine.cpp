#include "platform/web/WebMachine.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/pc/Cp437Glyphs.h"
#include "platform/web/BrowserPage.h"

namespace oxu::platform::web {

WebMachine* WebMachine::current_ = nullptr;

WebMachine::WebMachine()
    : pc_(PcSetup{}, *this), raster_(cp437Glyphs), startMilliseconds_(emscripten_get_now()) {
    current_ = this;
    changedRows_.set();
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

std::optional<double> WebMachine::untilBlinkChange(double now) const {
    if (!blinks_) return std::nullopt;
    return (nextBlinkChange(now) - now) * 1000.0;
}

void WebMachine::displayChanged(const DisplayChange& change) {
    dirty_ = true;
    switch (change.kind) {
        case DisplayChangeKind::Memory: {
            // The rows of the shown page that the bytes fall in.
            const std::uint32_t start = pc_.pageStart(pc_.activePage());
            const std::uint32_t rowBytes = std::uint32_t(pc_.columns()) * 2;
            if (change.size == 0 || rowBytes == 0 || change.linear + change.size <= start) break;
            const std::uint32_t first =
                change.linear < start ? 0 : (change.linear - start) / rowBytes;
            const std::uint32_t last = (change.linear + change.size - 1 - start) / rowBytes;
            for (std::uint32_t row = first; row <= last && row < pc_.rows(); ++row) {
                if (row < changedRows_.size()) changedRows_.set(row);
                textDirty_ = true;
            }
            break;
        }
        case DisplayChangeKind::Palette:
        case DisplayChangeKind::WholePalette:
            // Which colours can be seen may have changed: the screen's text looks.
            textDirty_ = true;
            break;
        case DisplayChangeKind::ShownPage:
        case DisplayChangeKind::Mode:
            changedRows_.set();
            textDirty_ = true;
            break;
        case DisplayChangeKind::Border:
        case DisplayChangeKind::CursorPosition:
        case DisplayChangeKind::CursorShape:
            break;
    }
}

void WebMachine::present(double now) {
    if (!pc_.textModeShown()) return;
    const BlinkPhase phase = blinkPhaseAt(now);
    if (!dirty_ && (!blinks_ || shownPhase_ == phase)) return;
    if (dirty_) {
        pc_.snapshot(screen_);
        blinks_ = screen_.cursorVisible() || screen_.anyCellBlinks();
    }
    screen_.blink = phase;
    dirty_ = false;
    shownPhase_ = phase;

    // One copy to the canvas a frame, of the rectangle around the cells whose dots or
    // colours changed: each putImageData costs a browser much more than the pixels it
    // copies (Firefox reads all of the ImageData, whatever part of it is put).
    const RasterChanges changes = raster_.draw(screen_);
    if (!changes.changed.empty()) {
        const std::size_t size = std::size_t(raster_.width()) * std::size_t(raster_.height()) * 4;
        if (rgba_.size() != size) rgba_.assign(size, 0);
        paintRgba(raster_, changes.changed, screen_.palette, rgba_);
        int left = changes.changed.front().left, right = left;
        for (const DotRectangle& r : changes.changed) {
            left = std::min(left, r.left);
            right = std::max(right, r.left + r.width);
        }
        const int top = changes.changed.front().top;
        const int bottom = changes.changed.back().top + changes.changed.back().height;
        oxu_page_show(rgba_.data(), raster_.width(), raster_.height(), left, top, right - left,
                      bottom - top);
    }
    const Rgb border = egaToRgb(screen_.border);
    if (shownBorder_ != border) {
        shownBorder_ = border;
        oxu_page_border(border.red, border.green, border.blue);
    }
}

void WebMachine::readText(double now, bool settled) {
    if (!pc_.textModeShown()) return;
    // Only what changed is read again, and only when something changed or a row's text
    // comes to count.
    const std::optional<double> due = text_.nextStanding();
    if (!textDirty_ && !(due && (settled || *due <= now))) return;
    if (dirty_) pc_.snapshot(screen_);
    text_.look(screen_, now, settled, changedRows_);
    textDirty_ = false;
    changedRows_.reset();
    for (const std::string& line : text_.takeNews())
        oxu_page_news(line.c_str());
    if (text_.textChanges() != shownTextChanges_) {
        shownTextChanges_ = text_.textChanges();
        oxu_page_text(text_.text().c_str());
    }
}

DosTime WebMachine::timeOfDay() {
    return clock_.timeOfDay();
}

void WebMachine::idle(DosTime until) {
    const double now = displaySeconds();
    present(now);
    readText(now, false);
    // Until the reading that ends the pause, the blink's next change, or the moment a
    // row of text that holds comes to count for the screen's text.
    double milliseconds = double(clock_.microsecondsUntil(until)) / 1000.0;
    if (const std::optional<double> blink = untilBlinkChange(now))
        milliseconds = std::min(milliseconds, *blink);
    if (const std::optional<double> standing = text_.nextStanding())
        milliseconds = std::min(milliseconds, (*standing - now) * 1000.0);
    oxu_page_wait(std::max(1, int(std::ceil(milliseconds))), 0);
}

void WebMachine::waitForKey() {
    const double now = displaySeconds();
    present(now);
    readText(now, true);
    waitForVisitor();
}

void WebMachine::showEnd(int exitCode) {
    ended_ = true;
    dirty_ = true;
    const double now = displaySeconds();
    present(now);
    readText(now, true);
    oxu_page_ended(exitCode);
    waitForPlay();
}

void WebMachine::showStill() {
    ended_ = true;
    dirty_ = true;
    pc_.setCursorShape(CursorShape{CursorShape::hiddenBit, 0});
    const double now = displaySeconds();
    present(now);
    readText(now, true);
    oxu_page_still();
    waitForPlay();
}

void WebMachine::waitForPlay() {
    while (!oxu_page_replay_asked()) {
        waitForVisitor();
        present(displaySeconds());
    }
}

void WebMachine::waitForVisitor() {
    const std::optional<double> blink = untilBlinkChange(displaySeconds());
    oxu_page_wait(blink ? std::max(1, int(std::ceil(*blink))) : -1, 1);
}

}  // namespace oxu::platform::web

// The page's key handler calls in here for every keydown; true: the page takes the key.
extern "C" EMSCRIPTEN_KEEPALIVE int oxu_web_key_down(const char* code, const char* key,
                                                     int modifiers) {
    using namespace oxu::platform::web;
    WebMachine* machine = WebMachine::current();
    if (machine == nullptr) return 0;
    return machine->keyDown(browserKeyOf(code, key, modifiers)) ? 1 : 0;
}
