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
                    const bool lit = (font()[glyph][std::size_t(y)] >> (7 - x)) & 1;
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

    TestBrowser& browser(bool reducedMotion = false) {
        std::unique_ptr<TestBrowser>& b = browsers_[{GetParam(), reducedMotion}];
        if (!b) b = startBrowser(GetParam(), {reducedMotion});
        return *b;
    }

    // A tab of the browser showing the site served with the given faults.
    Tab& open(SiteFaults faults = {}, const TabSetup& setup = {}, bool reducedMotion = false) {
        tab_.reset();
        server_ = std::make_unique<SiteServer>(*builtSite(), std::move(faults));
        tab_ = browser(reducedMotion).open(setup);
        tab_->navigate(server_->url("index.html"));
        return *tab_;
    }

    // The machine waits for a key or for Play, which only the visitor can give.
    bool waitsForVisitor() { return bool(tab_->evaluate("Module.waitsForVisitor === true")); }

    bool marked(const std::string& name) {
        return tab_->evaluate("performance.getEntriesByName('" + name + "').length > 0");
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
    std::string screenText() {
        return tab_->evaluate("document.getElementById('screen-text').textContent");
    }
    std::vector<std::string> news() {
        return tab_->evaluate(
            "Array.from(document.getElementById('news').childNodes, n => n.textContent)");
    }
    // The canvas's box in CSS pixels.
    struct Box {
        double left, top, width, height;
    };
    Box canvasBox() {
        const Json r = tab_->evaluate(
            "(() => { const r = document.getElementById('screen').getBoundingClientRect(); "
            "return [r.left, r.top, r.width, r.height]; })()");
        return {r[0], r[1], r[2], r[3]};
    }
    void tapScreen() {
        const Box box = canvasBox();
        tab_->tap(int(box.left + box.width / 2), int(box.top + box.height / 2));
    }
    void pressPlay() {
        const Json r = tab_->evaluate(
            "(() => { const r = document.getElementById('play').getBoundingClientRect(); "
            "return [r.left + r.width / 2, r.top + r.height / 2]; })()");
        tab_->tap(int(double(r[0])), int(double(r[1])));
    }

    static std::map<std::pair<Engine, bool>, std::unique_ptr<TestBrowser>> browsers_;
    std::unique_ptr<SiteServer> server_;
    std::unique_ptr<Tab> tab_;
};

std::map<std::pair<Engine, bool>, std::unique_ptr<TestBrowser>> WebPage::browsers_;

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

    // Keys the browser keeps are left to it; the others are the intro's. (The marquee
    // takes these two from the keyboard buffer and ignores them.)
    EXPECT_FALSE(page.evaluate(
        "(() => { const e = new KeyboardEvent('keydown', {key: 'F5', code: 'F5', cancelable: "
        "true}); window.dispatchEvent(e); return e.defaultPrevented; })()"));
    EXPECT_TRUE(page.evaluate(
        "(() => { const e = new KeyboardEvent('keydown', {key: 'x', code: 'KeyX', cancelable: "
        "true}); window.dispatchEvent(e); return e.defaultPrevented; })()"));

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
    EXPECT_NE(screenText().find("ochre xylem ushers - founder: fen mirow"), std::string::npos)
        << screenText();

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
        {"the server has no such file", {{"ZOVIVAV.DAT"}, {}, {}, {}}, false},
        {"the file cannot be fetched, on a phone", {{}, {"ZOVIVAV.DAT"}, {}, {}}, true},
    };
    const std::regex report(
        "File not found in module OXUINTRO at address [0-9A-F]{4}:[0-9A-F]{4} *");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabSetup setup;
        if (c.touch) setup = {390, 844, 3, true, false};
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
    Tab& page = open({}, {390, 844, 3, true, false});
    ASSERT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 5ms)) << "no first frame";
    // Chromium's tab is given a touch screen; Firefox's remote protocol cannot give one.
    if (GetParam() == Engine::Chromium) {
        ASSERT_TRUE(page.evaluate("navigator.maxTouchPoints > 0")) << "no touch screen given";
    }
    if (page.evaluate("navigator.maxTouchPoints > 0")) {
        EXPECT_FALSE(page.evaluate("document.getElementById('hint').hidden"));
        EXPECT_EQ(std::string(page.evaluate("document.getElementById('hint').textContent")),
                  "A tap on the screen is the Esc key");
    } else {
        std::printf("%s tells of no touch screen: no hint to see\n",
                    engineName(GetParam()).c_str());
    }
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

// Every viewport shows the whole 80 x 25 screen, centred. Each canvas pixel is the same
// whole number of device pixels (the largest that fits), whatever the pixel ratio; only a
// dense screen (a phone's, ratio 2 or more) where that would leave more than a fifth of
// the room unused fills the room instead, smoothly scaled, as does a room smaller than
// the canvas.
TEST_P(WebPage, TheWholeScreenFitsEveryViewportWithoutSeams) {
    const std::vector<std::uint8_t> picture = pictureCells(*builtSite() / "ZOVIVAV.DAT");
    struct Viewport {
        TabSetup setup;
        bool fills;  // the screen fills the room, smoothly scaled
    };
    const Viewport viewports[] = {
        {{390, 844, 3, true, false}, true},      {{844, 390, 3, true, false}, true},
        {{360, 740, 2, true, false}, false},     {{800, 600, 1, false, false}, false},
        {{800, 600, 1.25, false, false}, false}, {{800, 600, 1.5, false, false}, false},
        {{800, 600, 1.75, false, false}, false}, {{800, 600, 2, false, false}, false},
        {{800, 600, 3, false, false}, false},    {{1920, 1080, 1, false, false}, false},
        {{500, 300, 1, false, false}, true},
    };
    for (const auto& [setup, fills] : viewports) {
        SCOPED_TRACE(std::to_string(setup.width) + "x" + std::to_string(setup.height) + " at " +
                     std::to_string(setup.pixelRatio));
        open({}, setup);
        ASSERT_TRUE(waitFor([&] { return marked("oxu-first-frame"); }, 10s, 5ms));
        const Box box = canvasBox();
        const double ratio = setup.pixelRatio;
        const int across = int(std::lround(setup.width * ratio));
        const int down = int(std::lround(setup.height * ratio));
        const double room = std::min(across / 640.0, down / 400.0);
        const int scale = int(room);
        if (fills) {
            // As large as the room allows: the limiting side within a device pixel of it.
            EXPECT_NEAR(box.width * ratio, 640 * room, 1.0);
            EXPECT_NEAR(box.height * ratio, 400 * room, 1.0);
        } else {
            ASSERT_GE(scale, 1);
            EXPECT_NEAR(box.width * ratio, 640 * scale, 0.5);
            EXPECT_NEAR(box.height * ratio, 400 * scale, 0.5);
        }
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.left + box.width, setup.width + 0.01);
        EXPECT_LE(box.top + box.height, setup.height + 0.01);
        EXPECT_NEAR(box.left * 2 + box.width, setup.width, 2 / ratio) << "centred across";
        EXPECT_NEAR(box.top * 2 + box.height, setup.height, 2 / ratio) << "centred down";

        const auto image = [&] {
            const fs::path file = fs::temp_directory_path() /
                                  ("oxu-page-shot-" + std::to_string(::getpid()) + ".png");
            std::ofstream(file, std::ios::binary) << tab_->screenshot();
            auto read = tools::readPng(file);
            fs::remove(file);
            return read;
        }();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), across);
        ASSERT_EQ(image->height(), down);
        const double left = box.left * ratio, top = box.top * ratio;
        if (fills) {
            // Smoothly scaled: the middle of every cell of one colour (a blank or a full
            // block) in the artwork's colour, so every cell stands where it should.
            int solid = 0;
            for (int row = 0; row < 25; ++row) {
                if (row == 20) continue;  // the title's row
                for (int column = 0; column < 80; ++column) {
                    const std::size_t i = std::size_t(row * 80 + column) * 2;
                    const std::uint8_t glyph = picture[i], attribute = picture[i + 1];
                    const bool blank = glyph == 0x20 || glyph == 0 || glyph == 0xFF;
                    if (!blank && glyph != 0xDB) continue;
                    const Rgb expected =
                        blank ? vgaColours[(attribute >> 4) & 0x07] : vgaColours[attribute & 0x0F];
                    const double scaleShown = box.width * ratio / 640;
                    const int x = int(left + (column + 0.5) * cellWidth * scaleShown);
                    const int y = int(top + (row + 0.5) * cellHeight * scaleShown);
                    EXPECT_EQ(image->at(x, y), expected) << "cell " << row + 1 << "," << column + 1;
                    ++solid;
                }
            }
            EXPECT_GT(solid, 500) << "the artwork has many cells of one colour";
            continue;
        }
        // The screenshot, read as canvas pixels of `scale` x `scale` device pixels each:
        // all the artwork but the title's row, every pixel of it.
        const int x0 = int(std::lround(left)), y0 = int(std::lround(top));
        CanvasPixels shown;
        shown.width = 640;
        for (int row = 0; row < 25; ++row)
            shown.rows.push_back(row);
        shown.rgba.resize(640 * 400 * 4);
        bool even = true;
        for (int y = 0; y < 400 && even; ++y)
            for (int x = 0; x < 640 && even; ++x) {
                const Rgb c = image->at(x0 + x * scale, y0 + y * scale);
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        even &= image->at(x0 + x * scale + dx, y0 + y * scale + dy) == c;
                const std::size_t i = (std::size_t(y) * 640 + std::size_t(x)) * 4;
                shown.rgba[i] = c.red, shown.rgba[i + 1] = c.green, shown.rgba[i + 2] = c.blue;
            }
        EXPECT_TRUE(even) << "a canvas pixel is not one colour of device pixels";
        EXPECT_TRUE(showsTheArtwork(shown, picture, false));
    }
}

// Every way the program can fail to start is told on the page, with what to do.
TEST_P(WebPage, AFailureToStartIsToldOnThePage) {
    struct Case {
        const char* name;
        SiteFaults faults;
        bool fromFile;
        bool noWebAssembly;
        std::vector<std::string> told;
    };
    const std::string rebuild = "Build the site again (scripts/web)";
    const Case cases[] = {
        {"opened from a file",
         {},
         true,
         false,
         {"cannot start from a file on this computer", "scripts/web", "static file server"}},
        {"no wasm on the server",
         {{"oxu-intro.wasm"}, {}, {}, {}},
         false,
         false,
         {"oxu-intro.wasm could not be loaded: the server answered 404 Not Found.", rebuild}},
        {"the script not reached",
         {{}, {"oxu-intro.js"}, {}, {}},
         false,
         false,
         {"oxu-intro.js could not be loaded: the server did not answer.", rebuild}},
        {"a damaged wasm",
         {{}, {}, {{"oxu-intro.wasm", "<html>not found</html>"}}, {}},
         false,
         false,
         {"oxu-intro.wasm is damaged", rebuild}},
        {"a damaged script",
         {{}, {}, {{"oxu-intro.js", "var Module = {;"}}, {}},
         false,
         false,
         {"oxu-intro.js is damaged: it does not run (SyntaxError", rebuild}},
        {"no WebAssembly in the browser",
         {},
         false,
         true,
         {"This browser cannot run WebAssembly", "current browser"}},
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
        for (const std::string& part : c.told)
            EXPECT_NE(told.find(part), std::string::npos) << told;
        EXPECT_TRUE(
            tab_->evaluate("!document.getElementById('status').hidden && "
                           "document.getElementById('screen').hidden"));
    }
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
