// The built site in headless Chromium and Firefox: the intro played on the page's canvas,
// read back through the canvas's own pixels and through screenshots; phones, taps, the
// failures to start, less motion and the screen's text. (The page's processor time while
// the marquee waits is measured by bench/web_page_profile.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <tuple>

#include "CanvasCells.h"
#include "SiteServer.h"
#include "TestBrowser.h"
#include "WaitFor.h"
#include "console/ScreenPicture.h"
#include "intro/TitleFrames.h"
#include "tools/PngReading.h"

#ifndef OXU_SOURCE_DIR
#error "OXU_SOURCE_DIR: the checkout the site was built from"
#endif

namespace oxu::webtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using oxu::test::waitFor;

// The site the build made, or nothing when it made none.
std::optional<fs::path> builtSite() {
    const fs::path site = OXU_WEB_SITE;
    if (site.empty() || !fs::exists(site / "index.html")) return std::nullopt;
    return site;
}

// Why the browser tests cannot run here in an engine, if they cannot.
std::optional<std::string> whyNotRunnable(Engine engine) {
    if (!builtSite())
        return std::string(
            "skipped: the site is not built (emscripten is not installed, or the "
            "build was configured with OXU_WEB_TESTS=OFF)");
    if (!installedBrowser(engine)) return "skipped: " + engineName(engine) + " is not installed";
    return std::nullopt;
}

// The 16 colours of a VGA's default palette.
const Rgb vgaColours[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};
const Rgb black = vgaColours[0], lightGrey = vgaColours[7], darkGrey = vgaColours[8],
          white = vgaColours[15];

const tools::Cp437Font& font() {
    static const tools::Cp437Font glyphs =
        tools::UnifontFont::load(tools::UnifontFont::defaultPath()).cp437Font();
    return glyphs;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The 2000 cells of the picture file, glyph and attribute each.
std::vector<std::uint8_t> pictureCells(const fs::path& file) {
    const std::string bytes = fileText(file);
    if (bytes.size() < console::pictureHeaderSize + 4000) return {};
    return {bytes.begin() + console::pictureHeaderSize,
            bytes.begin() + console::pictureHeaderSize + 4000};
}

std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

// The 36 title frames, spelled out.
std::vector<std::string> titleFrames() {
    std::vector<std::string> frames;
    for (const intro::TitleFrame& frame : intro::titleFrames)
        frames.emplace_back(frame.text);
    return frames;
}

// Whether the canvas shows the artwork's cells in the default colours, row 21 included
// or not.
::testing::AssertionResult showsTheArtwork(const CanvasPixels& screen,
                                           const std::vector<std::uint8_t>& picture, bool withRow21,
                                           int firstRow = 0, int rows = 25) {
    int glyphCells = 0;
    for (int row = firstRow; row < firstRow + rows; ++row) {
        if (row == 20 && !withRow21) continue;
        for (int column = 0; column < 80; ++column) {
            const std::uint8_t glyph = picture[std::size_t(row * 80 + column) * 2];
            const std::uint8_t attribute = picture[std::size_t(row * 80 + column) * 2 + 1];
            const Rgb foreground = vgaColours[attribute & 0x0F];
            const Rgb background = vgaColours[(attribute >> 4) & 0x07];
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x) {
                    const bool lit = dotLit(font(), glyph, x, y);
                    if (screen.at(row, column, x, y) != (lit ? foreground : background))
                        return ::testing::AssertionFailure()
                               << "cell " << row + 1 << "," << column + 1 << " pixel " << x << ","
                               << y;
                }
            glyphCells += glyph != 0x20 && glyph != 0 && glyph != 0xFF && glyph != 0xDB;
        }
    }
    if (glyphCells < 20) return ::testing::AssertionFailure() << "hardly any glyphs";
    return ::testing::AssertionSuccess();
}

class WebPage : public ::testing::TestWithParam<Engine> {
  protected:
    static void TearDownTestSuite() { browsers_.clear(); }

    void SetUp() override {
        if (const auto why = whyNotRunnable(GetParam())) GTEST_SKIP() << *why;
    }

    // A browser whose tabs can have the setup.
    TestBrowser& browser(const TabSetup& setup = {}, bool reducedMotion = false) {
        const BrowserOptions options = optionsFor(GetParam(), setup, reducedMotion);
        std::unique_ptr<TestBrowser>& b =
            browsers_[{GetParam(), options.reducedMotion, options.touchScreen, options.noScript}];
        if (!b) b = startBrowser(GetParam(), options);
        return *b;
    }

    // A tab of the browser showing the site served with the given faults.
    Tab& open(SiteFaults faults = {}, const TabSetup& setup = {}, bool reducedMotion = false) {
        tab_.reset();
        server_ = std::make_unique<SiteServer>(*builtSite(), std::move(faults));
        tab_ = browser(setup, reducedMotion).open(setup);
        tab_->navigate(server_->url("index.html"));
        return *tab_;
    }

    // The machine waits for a key or for Play, which only the visitor can give.
    bool waitsForVisitor() { return bool(tab_->evaluate("Module.waitsForVisitor === true")); }

    // Whether the page has marked a moment; false while it loads again.
    bool marked(const std::string& name) {
        try {
            return tab_->evaluate("performance.getEntriesByName('" + name + "').length > 0");
        } catch (const BrowserError&) {
            return false;
        }
    }
    bool playOffered(const std::string& label = "Play again") {
        return tab_->evaluate(
            "(() => { const b = document.getElementById('play'); return !b.hidden && "
            "b.textContent === '" +
            label + "'; })()");
    }
    std::string statusLine() {
        return tab_->evaluate("document.getElementById('status').textContent");
    }
    bool retryOffered() { return tab_->evaluate("!document.getElementById('retry').hidden"); }
    // The screen's text, its lines as the page holds them.
    std::vector<std::string> screenLines() {
        return tab_->evaluate(
            "Array.from(document.getElementById('screen-text').childNodes, n => n.textContent)");
    }
    std::string screenText() {
        std::string text;
        for (const std::string& line : screenLines())
            text += (text.empty() ? "" : "\n") + line;
        return text;
    }
    std::vector<std::string> news() {
        return tab_->evaluate(
            "Array.from(document.getElementById('news').childNodes, n => n.textContent)");
    }
    // An element's box in CSS pixels.
    struct Box {
        double left, top, width, height;
        double right() const { return left + width; }
        double bottom() const { return top + height; }
    };
    Box boxOf(const std::string& id) {
        const Json r = tab_->evaluate(
            "(() => { const r = document.getElementById('" + id +
            "').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");
        return {r[0], r[1], r[2], r[3]};
    }
    Box canvasBox() { return boxOf("screen"); }
    void tapScreen() {
        const Box box = canvasBox();
        tab_->tap(int(box.left + box.width / 2), int(box.top + box.height / 2));
    }
    void pressPlay() {
        const Box box = boxOf("play");
        tab_->tap(int(box.left + box.width / 2), int(box.top + box.height / 2));
    }
    // The viewport in device pixels; kept in the folder OXU_SCREENSHOTS names, if any.
    tools::RgbImage screenshot(const std::string& name) {
        const std::string png = tab_->screenshot();
        const fs::path file =
            fs::temp_directory_path() / ("oxu-page-shot-" + std::to_string(::getpid()) + ".png");
        std::ofstream(file, std::ios::binary) << png;
        std::optional<tools::RgbImage> image = tools::readPng(file);
        fs::remove(file);
        if (const char* folder = std::getenv("OXU_SCREENSHOTS"))
            std::ofstream(
                fs::path(folder) / ("page-" + engineName(GetParam()) + "-" + name + ".png"),
                std::ios::binary)
                << png;
        if (!image) throw BrowserError("the screenshot is no PNG");
        return *image;
    }

    static std::map<std::tuple<Engine, bool, bool, bool>, std::unique_ptr<TestBrowser>> browsers_;
    std::unique_ptr<SiteServer> server_;
    std::unique_ptr<Tab> tab_;
};

std::map<std::tuple<Engine, bool, bool, bool>, std::unique_ptr<TestBrowser>> WebPage::browsers_;

TEST(WebSite, IsTheFiveFilesOfTheIntroInUnder400KilobytesNamingNoFolderOfTheBuild) {
    const auto site = builtSite();
    if (!site) GTEST_SKIP() << *whyNotRunnable(Engine::Chromium);
    std::set<std::string> names;
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(*site)) {
        names.insert(entry.path().filename().string());
        total += entry.file_size();
    }
    EXPECT_EQ(names, (std::set<std::string>{"index.html", "page.js", "oxu-intro.js",
                                            "oxu-intro.wasm", "ZOVIVAV.DAT"}));
    EXPECT_LT(total, 400u * 1024u);
    std::printf("site: %ju bytes in %zu files\n", total, names.size());
    // The page names nothing outside the site.
    const std::string html = fileText(*site / "index.html");
    EXPECT_EQ(html.find("http:"), std::string::npos);
    EXPECT_EQ(html.find("https:"), std::string::npos);
    EXPECT_EQ(html.find("//"), std::string::npos);
    // Nor does the program name the folders it was built in.
    const std::string checkout = fs::weakly_canonical(OXU_SOURCE_DIR).string();
    for (const char* name : {"oxu-intro.wasm", "oxu-intro.js"}) {
        const std::string bytes = fileText(*site / name);
        EXPECT_EQ(bytes.find(checkout), std::string::npos) << name << " names " << checkout;
        EXPECT_EQ(bytes.find(site->parent_path().string()), std::string::npos) << name;
    }
}

TEST_P(WebPage, PlaysTheIntroFromTheArtworkToTheCreditsWithItsTextReadable) {
    const std::vector<std::uint8_t> picture = pictureCells(*builtSite() / "ZOVIVAV.DAT");
    ASSERT_EQ(picture.size(), 4000u);
    Tab& page = open();

    // --- The artwork in the default colours, as soon as the first frame shows ----------
    ASSERT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 5ms)) << "no first frame";
    EXPECT_TRUE(showsTheArtwork(readCanvas(page), picture, false));
    const double sinceLoad = page.evaluate(
        "performance.getEntriesByName('oxu-first-frame')[0].startTime - "
        "performance.getEntriesByType('navigation')[0].loadEventEnd");
    const double sinceStart =
        page.evaluate("performance.getEntriesByName('oxu-first-frame')[0].startTime");
    std::printf("%s: first frame %.1f ms after the load event, %.1f ms after navigation began\n",
                engineName(GetParam()).c_str(), sinceLoad, sinceStart);
    EXPECT_TRUE(page.evaluate("document.getElementById('status').hidden"));

    // --- Row 21: the title frames in order, then the fade through grey to black ---------
    const std::vector<std::string> frames = titleFrames();
    std::vector<std::string> seen;
    std::vector<Rgb> fade;
    ASSERT_TRUE(waitFor(
        [&] {
            const CanvasPixels row = readRows(page, {20}, 31, 17);
            const std::string text = rowText(row, 20, 31, 47, black, font());
            // What the artwork had in the window before the first frame does not count.
            const bool titleBegun =
                !seen.empty() || std::find(frames.begin(), frames.end(), text) != frames.end();
            if (titleBegun && (seen.empty() || seen.back() != text)) seen.push_back(text);
            if (text == "an oxu production") {
                const Rgb colour = *glyphOn(row, 20, 31, black, font()).foreground;
                if (fade.empty() || fade.back() != colour) fade.push_back(colour);
            }
            // Faded out: the text stands in black on black.
            return !fade.empty() && text == spaces(17) && seen.size() > 1 &&
                   seen[seen.size() - 2] == "an oxu production";
        },
        20s, 5ms))
        << "the title did not fade out";
    seen.pop_back();  // the blank of the faded text
    std::size_t next = 0;
    for (const std::string& text : seen) {
        while (next < frames.size() && frames[next] != text)
            ++next;
        ASSERT_LT(next, frames.size()) << "\"" << text << "\" out of order";
    }
    EXPECT_GE(seen.size(), 20u) << "most of the 35 texts show";
    EXPECT_NE(std::find(seen.begin(), seen.end(), "ombrelux presents"), seen.end());
    EXPECT_EQ(seen.back(), "an oxu production");
    EXPECT_EQ(fade, (std::vector<Rgb>{white, lightGrey, darkGrey}));

    // --- The spinners come to rest as bars at columns 3 and 77 ---------------------------
    ASSERT_TRUE(waitFor(
        [&] {
            const CanvasPixels row = readCanvas(page, 20, 1);
            const CellGlyph left = glyphOn(row, 20, 2, black, font());
            const CellGlyph right = glyphOn(row, 20, 76, black, font());
            return left.glyph == 0xB3 && right.glyph == 0xB3 && left.foreground == darkGrey &&
                   right.foreground == darkGrey;
        },
        10s))
        << "no bars at columns 3 and 77";

    // --- The marquee: its text in the colour of register 1, stepping through the pulse --
    // A cell of the artwork that shows colour index 1 (a blank on background 1 or a full
    // block in foreground 1) near row 21 shows the register too; one of another index must
    // keep its colour.
    int pulseRow = -1, pulseColumn = -1, steadyRow = -1, steadyColumn = -1;
    for (int distance = 1; distance < 25 && pulseRow < 0; ++distance) {
        for (const int row : {20 - distance, 20 + distance}) {
            for (int column = 0; row >= 0 && row < 25 && column < 80 && pulseRow < 0; ++column) {
                const std::uint8_t glyph = picture[std::size_t(row * 80 + column) * 2];
                const std::uint8_t attribute = picture[std::size_t(row * 80 + column) * 2 + 1];
                const bool blank = glyph == 0x20 || glyph == 0x00 || glyph == 0xFF;
                if ((blank && (attribute >> 4 & 7) == 1) ||
                    (glyph == 0xDB && (attribute & 15) == 1)) {
                    pulseRow = row;
                    pulseColumn = column;
                }
            }
        }
    }
    ASSERT_GE(pulseRow, 0) << "the artwork has no cell of colour index 1";
    for (int column = 0; column < 80 && steadyRow < 0; ++column) {
        const std::uint8_t glyph = picture[std::size_t(pulseRow * 80 + column) * 2];
        const std::uint8_t attribute = picture[std::size_t(pulseRow * 80 + column) * 2 + 1];
        if ((glyph == 0x20 || glyph == 0xDB) && (attribute & 15) != 1 &&
            (attribute >> 4 & 7) != 1) {
            steadyRow = pulseRow;
            steadyColumn = column;
        }
    }
    // 9, 3, 11, 15, 11, 3, 9, 1 in the EGA encoding.
    const Rgb pulse[8] = {{0, 0, 255},   {0, 170, 170}, {0, 170, 255}, {170, 170, 255},
                          {0, 170, 255}, {0, 170, 170}, {0, 0, 255},   {0, 0, 170}};
    std::vector<Rgb> registerColours;
    bool pulsing = false;
    int textFrames = 0;
    const std::vector<int> rowsRead =
        pulseRow == 20 ? std::vector<int>{20} : std::vector<int>{20, pulseRow};
    ASSERT_TRUE(waitFor(
        [&] {
            const CanvasPixels strip = readRows(page, rowsRead);
            const Rgb now = strip.at(pulseRow, pulseColumn, 0, 0);
            EXPECT_TRUE(cellIs(strip, pulseRow, pulseColumn, now));
            if (steadyRow >= 0) {
                const std::uint8_t a = picture[std::size_t(steadyRow * 80 + steadyColumn) * 2 + 1];
                const std::uint8_t g = picture[std::size_t(steadyRow * 80 + steadyColumn) * 2];
                EXPECT_TRUE(cellIs(strip, steadyRow, steadyColumn,
                                   g == 0xDB ? vgaColours[a & 15] : vgaColours[a >> 4 & 7]));
            }
            // The text's pixels in the window are all in the colour of register 1.
            std::optional<Rgb> text;
            for (int column = 3; column <= 75; ++column)
                for (int y = 0; y < cellHeight; ++y)
                    for (int x = 0; x < cellWidth; ++x)
                        if (const Rgb c = strip.at(20, column, x, y); c != black) {
                            if (!text) text = c;
                            EXPECT_EQ(c, now) << "the text in the colour of register 1";
                        }
            textFrames += text.has_value();
            // Register 1 holds its default value until the marquee's first frame.
            pulsing |= now != vgaColours[1];
            if (pulsing && (registerColours.empty() || registerColours.back() != now))
                registerColours.push_back(now);
            return registerColours.size() >= 16;
        },
        20s, 10ms))
        << "the pulse did not step";
    EXPECT_GT(textFrames, 0) << "no marquee text seen";
    // The colours seen follow the cycle; a poll may miss a frame now and then, but never
    // two in a row.
    std::set<int> places;  // where in the cycle the last colour seen can stand
    for (int i = 0; i < 8; ++i)
        if (pulse[i] == registerColours.front()) places.insert(i);
    for (std::size_t k = 1; k < registerColours.size(); ++k) {
        std::set<int> next;
        for (const int at : places)
            for (const int step : {1, 2})
                if (pulse[(at + step) % 8] == registerColours[k]) next.insert((at + step) % 8);
        ASSERT_FALSE(next.empty()) << "colour " << k << " does not follow the pulse";
        places = next;
    }
    std::set<std::tuple<int, int, int>> distinct;
    for (const Rgb& c : registerColours)
        distinct.insert({c.red, c.green, c.blue});
    EXPECT_EQ(distinct.size(), 5u) << "all five colours of the pulse";

    // --- The screen's text: the artwork's captions and the title said once each, the
    // roster passage by passage, never frame by frame ---------------------------------
    ASSERT_TRUE(waitFor(
        [&] {
            const std::vector<std::string> said = news();
            return std::find(said.begin(), said.end(), "founder: fen mirow") != said.end();
        },
        20s, 50ms))
        << "the roster's second passage was not said";
    const std::vector<std::string> said = news();
    for (const char* line : {"[ ochre xylem ushers ]", "artwork by fen mirow [oxu]",
                             "ombrelux presents", "an oxu production", "ochre xylem ushers"})
        EXPECT_EQ(std::count(said.begin(), said.end(), line), 1) << line;
    EXPECT_LE(said.size(), 7u) << "the marquee's frames are not news";
    // The roster one entry a line, as the screen shows them, without the marks between.
    const std::vector<std::string> lines = screenLines();
    const auto roster = std::find(lines.begin(), lines.end(), "ochre xylem ushers");
    ASSERT_NE(roster, lines.end()) << screenText();
    ASSERT_NE(roster + 1, lines.end()) << screenText();
    EXPECT_EQ(roster[1], "founder: fen mirow") << screenText();
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find_first_not_of(" -") != std::string::npos && !line.ends_with(" -"))
            << "\"" << line << "\"";
    if (const std::optional<std::string> tree = page.accessibleText()) {
        EXPECT_NE(tree->find("\nfounder: fen mirow\n"), std::string::npos) << *tree;
    }

    // --- Esc: the closing sweep, then the credits on rows 1 and 2 and nothing else -------
    page.pressKey("Escape");
    CanvasPixels end;
    ASSERT_TRUE(waitFor(
        [&] {
            end = readCanvas(page);
            return rowText(end, 0, 0, 25, black, font()) == "artwork by fen mirow [oxu]";
        },
        15s, 100ms))
        << "no credits after Esc";
    EXPECT_EQ(rowText(end, 0, 0, 79, black, font()), "artwork by fen mirow [oxu]" + spaces(54));
    EXPECT_EQ(rowText(end, 1, 0, 79, black, font()), "coded by ombrelux [oxu]" + spaces(57));
    EXPECT_EQ(glyphOn(end, 0, 0, black, font()).foreground, lightGrey);
    EXPECT_EQ(glyphOn(end, 1, 0, black, font()).foreground, lightGrey);
    for (int row = 2; row < 25; ++row)
        for (int column = row == 2 ? 1 : 0; column < 80; ++column)
            ASSERT_TRUE(cellIs(end, row, column, black)) << "cell " << row + 1 << "," << column + 1;
    EXPECT_TRUE(waitFor([&] { return playOffered(); }, 2s)) << "no offer to play again";
    EXPECT_EQ(screenText(), "artwork by fen mirow [oxu]\ncoded by ombrelux [oxu]");
    if (const std::optional<std::string> tree = page.accessibleText()) {
        EXPECT_NE(tree->find("coded by ombrelux [oxu]"), std::string::npos) << *tree;
        EXPECT_NE(tree->find("The intro's 80 by 25 text screen"), std::string::npos) << *tree;
    }

    // The cursor stands on row 3 as the VGA's blinking underline.
    bool shown = false, hidden = false;
    const bool blinks = waitFor(
        [&] {
            const CanvasPixels row = readCanvas(page, 2, 1);
            bool underline = true;
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x)
                    underline &= row.at(2, 0, x, y) == (y == 13 || y == 14 ? lightGrey : black);
            shown |= underline;
            hidden |= cellIs(row, 2, 0, black);
            return shown && hidden;
        },
        3s, 15ms);
    EXPECT_TRUE(blinks) << (shown ? "" : "no underline cursor at row 3, column 1; ")
                        << (hidden ? "" : "the cursor does not blink");

    // Nothing came from anywhere but the site.
    for (const std::string url :
         page.evaluate("performance.getEntriesByType('resource').map(e => e.name)"))
        EXPECT_TRUE(url.rfind(server_->url(""), 0) == 0 || url.rfind("data:", 0) == 0) << url;
}

// While the intro runs the page takes from the browser only Esc and the keys that type
// characters; the others keep their meaning in the browser (Tab moves the focus), with
// each modifier read as itself: Alt alone leaves a key to the browser, AltGr with the
// Ctrl and Alt that some systems add types a character of the layout.
TEST_P(WebPage, ThePageTakesOnlyEscAndCharactersAndTabMovesTheFocus) {
    Tab& page = open();
    ASSERT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 5ms)) << "no first frame";
    struct Case {
        const char* event;  // the keydown's init dictionary
        bool taken;
    };
    const Case cases[] = {
        {"{key: 'Escape', code: 'Escape'}", true},
        {"{key: 'x', code: 'KeyX'}", true},
        {"{key: 'X', code: 'KeyX', shiftKey: true}", true},
        {"{key: ' ', code: 'Space'}", true},
        {"{key: '@', code: 'KeyQ', ctrlKey: true, altKey: true, modifierAltGraph: true}", true},
        {"{key: 'Tab', code: 'Tab'}", false},
        {"{key: 'Tab', code: 'Tab', shiftKey: true}", false},
        {"{key: 'ArrowDown', code: 'ArrowDown'}", false},
        {"{key: 'Enter', code: 'Enter'}", false},
        {"{key: 'F5', code: 'F5'}", false},
        {"{key: 'x', code: 'KeyX', altKey: true}", false},
        {"{key: 'r', code: 'KeyR', ctrlKey: true}", false},
        {"{key: 'l', code: 'KeyL', metaKey: true}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(
            bool(page.evaluate("(() => { const e = new KeyboardEvent('keydown', Object.assign(" +
                               std::string(c.event) +
                               ", {cancelable: true, bubbles: true})); "
                               "window.dispatchEvent(e); return e.defaultPrevented; })()")),
            c.taken);
    }
    // A Tab from the keyboard reaches the browser untaken.
    page.evaluate(
        "window.addEventListener('keydown', e => { if (e.key === 'Tab') window.tabTaken = "
        "e.defaultPrevented; })");
    page.pressKey("Tab");
    ASSERT_TRUE(waitFor([&] { return page.evaluate("window.tabTaken !== undefined"); }, 3s));
    EXPECT_FALSE(page.evaluate("window.tabTaken"));
}

// A missing picture file ends the run with the intro's own report and a key prompt, as
// at a DOS console; a key, or a tap on a touch screen, ends the run and the page offers
// another, which a tap starts.
TEST_P(WebPage, AMissingPictureFileGivesTheReportAndEndsOnAKeyOrATap) {
    struct Case {
        const char* name;
        SiteFaults faults;
        bool touch;
    };
    const Case cases[] = {
        {"the server has no such file", {.missing = {"ZOVIVAV.DAT"}}, false},
        {"the file cannot be fetched, on a phone", {.dropped = {"ZOVIVAV.DAT"}}, true},
    };
    const std::regex report(
        "File not found in module OXUINTRO at address [0-9A-F]{4}:[0-9A-F]{4} *");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabSetup setup;
        if (c.touch) setup = {390, 844, 3, true, false, false};
        Tab& page = open(c.faults, setup);
        auto reportShows = [&] {
            const CanvasPixels screen = readCanvas(page, 0, 5);
            return std::regex_match(rowText(screen, 1, 0, 79, black, font()), report) &&
                   rowText(screen, 3, 0, 79, black, font()) ==
                       "Hit any key to return to system" + spaces(49) &&
                   rowText(screen, 0, 0, 79, black, font()) == spaces(80) &&
                   rowText(screen, 2, 0, 79, black, font()) == spaces(80);
        };
        auto answer = [&](const char* key) {
            if (c.touch) {
                tapScreen();
            } else {
                page.pressKey(key);
            }
        };
        ASSERT_TRUE(waitFor(reportShows, 10s)) << "no report";
        // The report, as text.
        const std::string text = screenText();
        EXPECT_TRUE(std::regex_search(
            text, std::regex("File not found in module OXUINTRO at address [0-9A-F]{4}:[0-9A-F]{4}"
                             "\\.?\nHit any key to return to system")))
            << text;
        ASSERT_TRUE(waitFor([&] { return waitsForVisitor(); }, 3s));
        // A key event that gives no key (Shift alone) wakes the waiting run, which the
        // page's key handler resumes before the event is done: it waits on.
        page.pressKey("Shift");
        EXPECT_FALSE(playOffered()) << "the prompt waits for a key";

        answer("a");
        EXPECT_TRUE(waitFor([&] { return playOffered(); }, 3s)) << "the key did not end it";
        EXPECT_TRUE(reportShows()) << "the report stays";

        // Another run finds the file missing again and waits for a key again.
        if (c.touch) {
            pressPlay();
        } else {
            page.evaluate("document.getElementById('play').click()");
        }
        EXPECT_TRUE(waitFor([&] { return !playOffered(); }, 3s));
        ASSERT_TRUE(waitFor(reportShows, 10s));
        ASSERT_TRUE(waitFor([&] { return waitsForVisitor(); }, 3s));
        page.pressKey("Shift");
        EXPECT_FALSE(playOffered());
        answer("b");
        EXPECT_TRUE(waitFor([&] { return playOffered(); }, 3s));
    }
}

// On a phone the whole screen shows, and a tap on it is Esc: it ends the marquee. The
// page says so in a short hint where the browser tells of a touch screen.
TEST_P(WebPage, OnAPhoneATapEndsTheMarquee) {
    Tab& page = open({}, {390, 844, 3, true, false, false});
    ASSERT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 5ms)) << "no first frame";
    ASSERT_TRUE(page.evaluate("navigator.maxTouchPoints > 0")) << "no touch screen given";
    EXPECT_FALSE(page.evaluate("document.getElementById('hint').hidden"));
    EXPECT_EQ(std::string(page.evaluate("document.getElementById('hint').textContent")),
              "A tap on the screen is the Esc key");
    // The marquee runs once the roster's text shows between the bars.
    ASSERT_TRUE(waitFor(
        [&] {
            const CanvasPixels row = readCanvas(page, 20, 1);
            if (glyphOn(row, 20, 2, black, font()).glyph != 0xB3) return false;
            for (int column = 3; column <= 75; ++column)
                if (!cellIs(row, 20, column, black)) return true;
            return false;
        },
        25s, 50ms))
        << "no marquee";
    tapScreen();
    ASSERT_TRUE(waitFor(
        [&] {
            return rowText(readCanvas(page, 0, 2), 1, 0, 22, black, font()) ==
                   "coded by ombrelux [oxu]";
        },
        15s, 100ms))
        << "the tap did not end the marquee";
    EXPECT_TRUE(waitFor([&] { return playOffered(); }, 2s));
}

// The picture the canvas should show, pixel by pixel, 720 x 400: the artwork's cells in
// the default colours, and row 21 as `row21` holds it, where given.
std::vector<Rgb> artworkPixels(const std::vector<std::uint8_t>& picture,
                               const std::optional<CanvasPixels>& row21) {
    std::vector<Rgb> pixels(screenWidth * screenHeight);
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) {
            const std::uint8_t glyph = picture[std::size_t(row * 80 + column) * 2];
            const std::uint8_t attribute = picture[std::size_t(row * 80 + column) * 2 + 1];
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < cellWidth; ++x) {
                    const bool lit = dotLit(font(), glyph, x, y);
                    Rgb& pixel = pixels[std::size_t((row * cellHeight + y) * screenWidth +
                                                    column * cellWidth + x)];
                    pixel = lit ? vgaColours[attribute & 0x0F] : vgaColours[(attribute >> 4) & 7];
                    if (row == 20 && row21) pixel = row21->at(20, column, x, y);
                }
        }
    return pixels;
}

// Whether the screenshot shows the canvas's picture at every device pixel of the canvas's
// box (in device pixels, `scale` of them a canvas pixel), on the border colour black.
// A whole scale shows each canvas pixel as a square of device pixels of its colour; a
// smooth one blends neighbours, so each device pixel lies, channel by channel, within
// the colours of the canvas pixels around the place it shows (and a little more, for
// the sharpening of some filters): a line or a control over the screen does not.
::testing::AssertionResult showsEveryPixel(const tools::RgbImage& shot, double left, double top,
                                           double scale, bool smooth,
                                           const std::vector<Rgb>& picture) {
    const auto canvasPixel = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= screenWidth || y >= screenHeight) return black;
        return picture[std::size_t(y * screenWidth + x)];
    };
    if (!smooth) {
        const int whole = int(std::lround(scale));
        const int x0 = int(std::lround(left)), y0 = int(std::lround(top));
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x)
                for (int dy = 0; dy < whole; ++dy)
                    for (int dx = 0; dx < whole; ++dx)
                        if (shot.at(x0 + x * whole + dx, y0 + y * whole + dy) != canvasPixel(x, y))
                            return ::testing::AssertionFailure()
                                   << "canvas pixel " << x << "," << y << " (cell "
                                   << y / cellHeight + 1 << "," << x / cellWidth + 1
                                   << ") at device pixel " << x0 + x * whole + dx << ","
                                   << y0 + y * whole + dy;
        return ::testing::AssertionSuccess();
    }
    constexpr int slack = 40;
    const int x0 = int(std::ceil(left)), y0 = int(std::ceil(top));
    const int x1 = int(std::floor(left + screenWidth * scale)),
              y1 = int(std::floor(top + screenHeight * scale));
    for (int Y = y0; Y < y1; ++Y)
        for (int X = x0; X < x1; ++X) {
            const double u = (X + 0.5 - left) / scale, v = (Y + 0.5 - top) / scale;
            int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
            for (int y = int(std::floor(v - 0.5)) - 1; y <= int(std::floor(v - 0.5)) + 2; ++y)
                for (int x = int(std::floor(u - 0.5)) - 1; x <= int(std::floor(u - 0.5)) + 2; ++x) {
                    const Rgb c = canvasPixel(x, y);
                    const int channels[3] = {c.red, c.green, c.blue};
                    for (int i = 0; i < 3; ++i) {
                        low[i] = std::min(low[i], channels[i]);
                        high[i] = std::max(high[i], channels[i]);
                    }
                }
            const Rgb shown = shot.at(X, Y);
            const int channels[3] = {shown.red, shown.green, shown.blue};
            for (int i = 0; i < 3; ++i)
                if (channels[i] < low[i] - slack || channels[i] > high[i] + slack)
                    return ::testing::AssertionFailure()
                           << "device pixel " << X << "," << Y << " (cell "
                           << int(v) / cellHeight + 1 << "," << int(u) / cellWidth + 1 << ") shows "
                           << int(shown.red) << "," << int(shown.green) << "," << int(shown.blue)
                           << ", no blend of the canvas pixels there";
        }
    return ::testing::AssertionSuccess();
}

// In every window shape, phone or desktop, with and without a touch screen and less
// motion, the whole 80 x 25 screen shows and nothing of the page covers any pixel of it:
// the hint and Play stand beside it (below it, or at its side), or the screen makes room
// for them. With nothing beside it, the screen is centred and each canvas pixel is the
// same whole number of device pixels (the largest that fits), whatever the pixel ratio;
// only a dense screen (a phone's, ratio 2 or more) where that would leave more than a
// fifth of the room unused fills the room instead, smoothly scaled, as does a room
// smaller than the canvas.
TEST_P(WebPage, TheWholeScreenShowsInEveryWindowShapeWithNothingOverIt) {
    const std::vector<std::uint8_t> picture = pictureCells(*builtSite() / "ZOVIVAV.DAT");
    struct Shape {
        int width, height;
        double ratio;
        bool fills;  // alone, the screen fills the room, smoothly scaled
    };
    const Shape shapes[] = {
        {390, 844, 3, true},    {844, 390, 3, true},     {1280, 800, 1, false},
        {360, 740, 2, false},   {800, 600, 1, false},    {800, 600, 1.25, false},
        {800, 600, 1.5, false}, {800, 600, 1.75, false}, {800, 600, 2, false},
        {800, 600, 3, false},   {1920, 1080, 1, false},  {500, 300, 1, true},
    };
    for (const Shape& shape : shapes)
        for (const bool touch : {false, true})
            for (const bool lessMotion : {false, true}) {
                const std::string name = std::to_string(shape.width) + "x" +
                                         std::to_string(shape.height) + "@" +
                                         std::to_string(shape.ratio).substr(0, 4) +
                                         (touch ? "-touch" : "") + (lessMotion ? "-still" : "");
                SCOPED_TRACE(name);
                TabSetup setup{shape.width, shape.height, shape.ratio, touch, false, false};
                Tab& page = open({}, setup, lessMotion);
                ASSERT_TRUE(
                    waitFor([&] { return marked(lessMotion ? "oxu-still" : "oxu-first-frame"); },
                            10s, 5ms));
                ASSERT_EQ(bool(page.evaluate("navigator.maxTouchPoints > 0")), touch);
                // What stands beside the screen: the hint while taps are keys, Play at rest.
                const bool hintShown = touch && !lessMotion;
                ASSERT_EQ(bool(page.evaluate("!document.getElementById('hint').hidden")),
                          hintShown);
                ASSERT_EQ(playOffered("Play"), lessMotion);

                const Box box = canvasBox();
                const double ratio = shape.ratio;
                const int across = int(std::lround(shape.width * ratio));
                const int down = int(std::lround(shape.height * ratio));
                EXPECT_GE(box.left, 0);
                EXPECT_GE(box.top, 0);
                EXPECT_LE(box.right(), shape.width + 0.01);
                EXPECT_LE(box.bottom(), shape.height + 0.01);
                const bool smooth =
                    page.evaluate("document.getElementById('screen').classList.contains('smooth')");
                if (!hintShown && !lessMotion) {
                    const double room =
                        std::min(across / double(screenWidth), down / double(screenHeight));
                    EXPECT_EQ(smooth, shape.fills);
                    const double scale = shape.fills ? room : std::floor(room);
                    EXPECT_NEAR(box.width * ratio, screenWidth * scale, shape.fills ? 1.0 : 0.5);
                    EXPECT_NEAR(box.height * ratio, screenHeight * scale, shape.fills ? 1.0 : 0.5);
                    EXPECT_NEAR(box.left * 2 + box.width, shape.width, 2 / ratio)
                        << "centred across";
                    EXPECT_NEAR(box.top * 2 + box.height, shape.height, 2 / ratio)
                        << "centred down";
                }
                // What stands beside the screen lies in the window, off the screen.
                for (const char* id : {"hint", "play"}) {
                    if (page.evaluate("document.getElementById('" + std::string(id) + "').hidden"))
                        continue;
                    const Box control = boxOf(id);
                    EXPECT_GE(control.left, 0) << id;
                    EXPECT_GE(control.top, 0) << id;
                    EXPECT_LE(control.right(), shape.width + 0.01) << id;
                    EXPECT_LE(control.bottom(), shape.height + 0.01) << id;
                    EXPECT_TRUE(control.right() <= box.left || control.left >= box.right() ||
                                control.bottom() <= box.top || control.top >= box.bottom())
                        << id << " lies over the screen";
                }

                // Every pixel of the screen, against the artwork. Row 21 shows the title as
                // it moves, read from the canvas before and after the screenshot: the two
                // readings agree when the screenshot holds that row.
                std::optional<tools::RgbImage> shot;
                std::optional<CanvasPixels> row21;
                ASSERT_TRUE(waitFor(
                    [&] {
                        if (lessMotion) {
                            shot = screenshot(name);
                            return true;
                        }
                        const CanvasPixels before = readRows(page, {20});
                        shot = screenshot(name);
                        row21 = readRows(page, {20});
                        return before.rgba == row21->rgba;
                    },
                    10s, 0ms));
                ASSERT_EQ(shot->width(), across);
                ASSERT_EQ(shot->height(), down);
                EXPECT_TRUE(showsEveryPixel(*shot, box.left * ratio, box.top * ratio,
                                            box.width * ratio / screenWidth, smooth,
                                            artworkPixels(picture, row21)));
            }
}

// Every way the program can fail to start is told on the page, with what to do, and a
// way to try again where the connection, not the site, failed: the same words in
// every engine, naming the file.
TEST_P(WebPage, AFailureToStartIsToldOnThePage) {
    struct Case {
        const char* name;
        SiteFaults faults;
        bool fromFile;
        bool noWebAssembly;
        std::string told;  // a pattern of the status line
        bool again;        // Try again offered
    };
    const std::string rebuild = "\nBuild the site again \\(scripts/web\\) or copy all five .*";
    const std::string tryAgain =
        "\nTry again; if it fails again, the server or the connection to "
        "it is at fault\\.";
    const std::string wasmKb =
        std::to_string(std::lround(double(fs::file_size(*builtSite() / "oxu-intro.wasm")) / 1024));
    const std::string scriptKb =
        std::to_string(std::lround(double(fs::file_size(*builtSite() / "oxu-intro.js")) / 1024));
    const Case cases[] = {
        {"opened from a file",
         {},
         true,
         false,
         "The intro cannot start from a file on this computer.*\nServe the folder instead: "
         "scripts/web, or any static file server .*",
         false},
        {"no wasm on the server",
         {.missing = {"oxu-intro.wasm"}},
         false,
         false,
         "oxu-intro\\.wasm could not be loaded: the server answered 404 Not Found\\." + rebuild,
         false},
        {"the script not reached",
         {.dropped = {"oxu-intro.js"}},
         false,
         false,
         "oxu-intro\\.js could not be loaded: the server did not answer\\." + tryAgain,
         true},
        {"the wasm cut short",
         {.cut = {"oxu-intro.wasm"}},
         false,
         false,
         "oxu-intro\\.wasm was cut short: [0-9]+ of " + wasmKb +
             " KB came, then the connection closed\\." + tryAgain,
         true},
        {"the script cut short",
         {.cut = {"oxu-intro.js"}},
         false,
         false,
         "oxu-intro\\.js was cut short: [0-9]+ of " + scriptKb +
             " KB came, then the connection closed\\." + tryAgain,
         true},
        {"a damaged wasm",
         {.replaced = {{"oxu-intro.wasm", "<html>not found</html>"}}},
         false,
         false,
         "oxu-intro\\.wasm is damaged: it is no WebAssembly module\\." + rebuild,
         false},
        {"a damaged script",
         {.replaced = {{"oxu-intro.js", "var Module = {;"}}},
         false,
         false,
         "oxu-intro\\.js is damaged: it does not run \\(SyntaxError.*" + rebuild,
         false},
        {"no WebAssembly in the browser",
         {},
         false,
         true,
         "This browser cannot run WebAssembly, which the intro is made of\\.\nOpen the page in a "
         "current browser, or turn WebAssembly on in this one\\.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabSetup setup;
        setup.noWebAssembly = c.noWebAssembly;
        if (c.fromFile) {
            tab_ = browser().open(setup);
            tab_->navigate("file://" + (*builtSite() / "index.html").string());
        } else {
            open(c.faults, setup);
        }
        ASSERT_TRUE(waitFor([&] { return marked("oxu-failed"); }, 10s, 10ms)) << statusLine();
        const std::string told = statusLine();
        EXPECT_TRUE(std::regex_match(told, std::regex(c.told))) << told;
        EXPECT_TRUE(
            tab_->evaluate("!document.getElementById('status').hidden && "
                           "document.getElementById('screen').hidden"));
        EXPECT_EQ(retryOffered(), c.again);
    }
}

// A file that stops coming (a server that takes the request and never answers, or stops
// partway) is told after a while without a byte, naming it, with Try again, which loads
// the page again.
TEST_P(WebPage, AFileThatStopsComingIsToldAndTryAgainLoadsItAgain) {
    struct Case {
        const char* name;
        SiteFaults faults;
        std::string told;
    };
    const std::string wait = "\nTry again, or wait: it may yet come\\.";
    const Case cases[] = {
        {"the script never answered",
         {.unanswered = {"oxu-intro.js"}, .firstRequestOnly = true},
         "oxu-intro\\.js has stopped coming: the server took the request and has sent nothing "
         "for 8 seconds\\." +
             wait},
        {"the wasm stalled partway",
         {.stalled = {"oxu-intro.wasm"}, .firstRequestOnly = true},
         "oxu-intro\\.wasm has stopped coming: [0-9]+ of [0-9]+ KB came, then nothing for 8 "
         "seconds\\." +
             wait},
        {"the picture stalled partway",
         {.stalled = {"ZOVIVAV.DAT"}, .firstRequestOnly = true},
         "ZOVIVAV\\.DAT has stopped coming: [0-9]+ of 4 KB came, then nothing for 8 "
         "seconds\\." +
             wait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.faults);
        ASSERT_TRUE(waitFor([&] { return marked("oxu-stalled"); }, 15s, 50ms)) << statusLine();
        EXPECT_TRUE(std::regex_match(statusLine(), std::regex(c.told))) << statusLine();
        EXPECT_TRUE(retryOffered());
        EXPECT_FALSE(marked("oxu-first-frame"));
        tab_->evaluate("document.getElementById('retry').click()");
        EXPECT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 20ms))
            << "Try again did not load the intro";
    }
}

// With JavaScript off the page says that the intro needs it, and nothing else.
TEST_P(WebPage, WithoutJavaScriptThePageSaysTheIntroNeedsIt) {
    TabSetup setup;
    setup.noScript = true;
    Tab& page = open({}, setup);
    const std::string shown = page.evaluate("document.body.innerText");
    EXPECT_NE(shown.find("The intro needs JavaScript, which is off in this browser: turn it on"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Loading"), std::string::npos) << shown;
    EXPECT_EQ(server_->requests("oxu-intro.wasm"), 0) << "the page's script ran";
}

// While the files load, a line tells how far they have come.
TEST_P(WebPage, ALoadingLineTellsHowFarTheFilesHaveCome) {
    SiteFaults slow;
    slow.slowed = {"oxu-intro.wasm", "oxu-intro.js"};
    const std::uintmax_t total = fs::file_size(*builtSite() / "oxu-intro.wasm") +
                                 fs::file_size(*builtSite() / "oxu-intro.js");
    const std::regex loading("Loading the intro: ([0-9]+) of ([0-9]+) KB");
    std::set<int> counts;
    Tab& page = open(slow);
    ASSERT_TRUE(waitFor(
        [&] {
            std::smatch m;
            const std::string line = statusLine();
            if (std::regex_match(line, m, loading)) {
                EXPECT_EQ(std::stoi(m[2]), std::lround(double(total) / 1024)) << line;
                counts.insert(std::stoi(m[1]));
            }
            return marked("oxu-first-frame");
        },
        20s, 20ms));
    EXPECT_GE(counts.size(), 3u) << "the count grows as the files come";
    EXPECT_TRUE(page.evaluate("document.getElementById('status').hidden"));
}

// A visitor who asked for less motion gets the artwork, still, and a Play control.
TEST_P(WebPage, LessMotionShowsTheArtworkStillAndAPlayControl) {
    const std::vector<std::uint8_t> picture = pictureCells(*builtSite() / "ZOVIVAV.DAT");
    Tab& page = open({}, {}, true);
    ASSERT_TRUE(waitFor([&] { return marked("oxu-still"); }, 10s, 10ms)) << "no still";
    EXPECT_TRUE(playOffered("Play"));
    // The machine then waits for Play: nothing but the visitor can start the intro.
    ASSERT_TRUE(waitFor([&] { return waitsForVisitor(); }, 10s, 10ms))
        << "the still does not wait for the visitor";
    EXPECT_TRUE(showsTheArtwork(readCanvas(page), picture, true));
    EXPECT_NE(screenText().find("artwork by fen mirow [oxu]"), std::string::npos);
    page.evaluate("document.getElementById('play').click()");
    const std::vector<std::string> frames = titleFrames();
    EXPECT_TRUE(waitFor(
        [&] {
            const std::string text =
                rowText(readRows(page, {20}, 31, 17), 20, 31, 47, black, font());
            return text == "ombrelux presents";
        },
        10s, 10ms))
        << "Play did not start the intro";
}

INSTANTIATE_TEST_SUITE_P(Engines, WebPage, ::testing::Values(Engine::Chromium, Engine::Firefox),
                         [](const auto& info) { return engineName(info.param); });

}  // namespace
}  // namespace oxu::webtest
