// The built site in headless Chromium: the intro played on the page's canvas, read back
// through the canvas's own pixels. (The page's processor time while the marquee waits is
// measured by bench/web_page_profile.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <tuple>

#include "CanvasCells.h"
#include "DevToolsBrowser.h"
#include "SiteServer.h"
#include "WaitFor.h"
#include "console/ScreenPicture.h"
#include "intro/TitleFrames.h"

namespace oxu::webtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using oxu::test::waitFor;

// The site the build made, or nothing when it made none.
std::optional<fs::path> builtSite() {
    const fs::path site = OXU_WEB_SITE;
    if (site.empty() || !fs::exists(site / "index.html")) return std::nullopt;
    return site;
}

// Why the browser tests cannot run here, if they cannot.
std::optional<std::string> whyNotRunnable() {
    if (!builtSite())
        return std::string(
            "skipped: the site is not built (emscripten is not installed, or the "
            "build was configured with OXU_WEB_TESTS=OFF)");
    if (!installedChromium()) return std::string("skipped: chromium is not installed");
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

// The 2000 cells of the picture file, glyph and attribute each.
std::vector<std::uint8_t> pictureCells(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() < console::pictureHeaderSize + 4000) return {};
    return {bytes.begin() + console::pictureHeaderSize,
            bytes.begin() + console::pictureHeaderSize + 4000};
}

std::string spaces(std::size_t n) {
    return std::string(n, ' ');
}

class WebPage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (whyNotRunnable()) return;
        browser_ = std::make_unique<DevToolsBrowser>(*installedChromium());
    }
    static void TearDownTestSuite() { browser_.reset(); }

    void SetUp() override {
        if (const auto why = whyNotRunnable()) GTEST_SKIP() << *why;
    }

    // A page of the browser showing the site served with the given faults.
    BrowserPage& open(SiteFaults faults = {}) {
        server_ = std::make_unique<SiteServer>(*builtSite(), std::move(faults));
        page_ = std::make_unique<BrowserPage>(*browser_);
        page_->call("Network.enable");
        page_->navigate(server_->url("index.html"));
        return *page_;
    }

    bool replayOffered() { return page_->evaluate("!document.getElementById('again').hidden"); }

    static std::unique_ptr<DevToolsBrowser> browser_;
    std::unique_ptr<SiteServer> server_;
    std::unique_ptr<BrowserPage> page_;
};

std::unique_ptr<DevToolsBrowser> WebPage::browser_;

// The 36 title frames, spelled out.
std::vector<std::string> titleFrames() {
    std::vector<std::string> frames;
    for (const intro::TitleFrame& frame : intro::titleFrames)
        frames.emplace_back(frame.text);
    return frames;
}

TEST(WebSite, IsTheFivefilesOfTheIntroInUnder400Kilobytes) {
    const auto site = builtSite();
    if (!site) GTEST_SKIP() << *whyNotRunnable();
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
    std::ifstream html(*site / "index.html");
    const std::string text{std::istreambuf_iterator<char>(html), {}};
    EXPECT_EQ(text.find("http:"), std::string::npos);
    EXPECT_EQ(text.find("https:"), std::string::npos);
    EXPECT_EQ(text.find("//"), std::string::npos);
}

TEST_F(WebPage, PlaysTheIntroFromTheArtworkToTheCredits) {
    const std::vector<std::uint8_t> picture = pictureCells(*builtSite() / "ZOVIVAV.DAT");
    ASSERT_EQ(picture.size(), 4000u);
    BrowserPage& page = open();

    // --- The artwork in the default colours, as soon as the first frame shows ----------
    ASSERT_TRUE(waitFor(
        [&] { return page.evaluate("performance.getEntriesByName('oxu-first-frame').length > 0"); },
        10s, 5ms))
        << "no first frame";
    const CanvasPixels artwork = readCanvas(page);
    const double sinceLoad = page.evaluate(
        "performance.getEntriesByName('oxu-first-frame')[0].startTime - "
        "performance.getEntriesByType('navigation')[0].loadEventEnd");
    const double sinceStart =
        page.evaluate("performance.getEntriesByName('oxu-first-frame')[0].startTime");
    std::printf("first frame: %.1f ms after the load event, %.1f ms after navigation began\n",
                sinceLoad, sinceStart);
    RecordProperty("first_frame_after_load_ms", std::to_string(sinceLoad));
    int plainCells = 0, glyphCells = 0;
    for (int row = 0; row < 25; ++row) {
        if (row == 20) continue;  // the title runs there
        for (int column = 0; column < 80; ++column) {
            const std::uint8_t glyph = picture[std::size_t(row * 80 + column) * 2];
            const std::uint8_t attribute = picture[std::size_t(row * 80 + column) * 2 + 1];
            const Rgb foreground = vgaColours[attribute & 0x0F];
            const Rgb background = vgaColours[(attribute >> 4) & 0x07];
            SCOPED_TRACE("cell " + std::to_string(row + 1) + "," + std::to_string(column + 1));
            if (glyph == 0x00 || glyph == 0x20 || glyph == 0xFF) {
                ASSERT_TRUE(cellIs(artwork, row, column, background));
                ++plainCells;
            } else if (glyph == 0xDB) {
                ASSERT_TRUE(cellIs(artwork, row, column, foreground));
                ++plainCells;
            } else if (glyphCells < 40 && (row * 80 + column) % 7 == 0) {
                // Now and then a glyph of the font, pixel by pixel.
                for (int y = 0; y < cellHeight; ++y)
                    for (int x = 0; x < cellWidth; ++x)
                        ASSERT_EQ(artwork.at(row, column, x, y),
                                  (font()[glyph][std::size_t(y)] >> (7 - x)) & 1 ? foreground
                                                                                 : background);
                ++glyphCells;
            }
        }
    }
    EXPECT_GT(plainCells, 500);
    EXPECT_GE(glyphCells, 20);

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

    // --- Esc: the closing sweep, then the credits on rows 1 and 2 and nothing else -------
    page.pressKey("Escape", "Escape", 27);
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
    EXPECT_TRUE(waitFor([&] { return replayOffered(); }, 2s)) << "no offer to play again";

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
    for (const Json& event : browser_->takeEvents())
        if (event.value("method", "") == "Network.requestWillBeSent") {
            const std::string url = event["params"]["request"]["url"];
            EXPECT_TRUE(url.rfind(server_->url(""), 0) == 0 || url.rfind("data:", 0) == 0) << url;
        }
}

// A missing picture file ends the run with the intro's own report and a key prompt, as
// at a DOS console; a key ends the run and the page offers another.
TEST_F(WebPage, AMissingPictureFileGivesTheReportAndEndsOnAKey) {
    struct Case {
        const char* name;
        SiteFaults faults;
    };
    const Case cases[] = {
        {"the server has no such file", {{"ZOVIVAV.DAT"}, {}}},
        {"the file cannot be fetched", {{}, {"ZOVIVAV.DAT"}}},
    };
    const std::regex report(
        "File not found in module OXUINTRO at address [0-9A-F]{4}:[0-9A-F]{4} *");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserPage& page = open(c.faults);
        auto reportShows = [&] {
            const CanvasPixels screen = readCanvas(page, 0, 5);
            return std::regex_match(rowText(screen, 1, 0, 79, black, font()), report) &&
                   rowText(screen, 3, 0, 79, black, font()) ==
                       "Hit any key to return to system" + spaces(49) &&
                   rowText(screen, 0, 0, 79, black, font()) == spaces(80) &&
                   rowText(screen, 2, 0, 79, black, font()) == spaces(80);
        };
        ASSERT_TRUE(waitFor(reportShows, 10s)) << "no report";
        // A key event that gives no key (Shift alone) wakes the waiting run, which the
        // page's key handler resumes before the event is done: it waits on.
        page.pressKey("Shift", "ShiftLeft", 16);
        EXPECT_FALSE(replayOffered()) << "the prompt waits for a key";

        page.pressKey("a", "KeyA", 65, "a");
        EXPECT_TRUE(waitFor([&] { return replayOffered(); }, 3s)) << "the key did not end it";
        EXPECT_TRUE(reportShows()) << "the report stays";

        // Another run finds the file missing again and waits for a key again.
        page.evaluate("document.getElementById('again').click()");
        EXPECT_FALSE(replayOffered());
        ASSERT_TRUE(waitFor(reportShows, 10s));
        page.pressKey("Shift", "ShiftLeft", 16);
        EXPECT_FALSE(replayOffered());
        page.pressKey("b", "KeyB", 66, "b");
        EXPECT_TRUE(waitFor([&] { return replayOffered(); }, 3s));
    }
}

}  // namespace
}  // namespace oxu::webtest
