// The web page's cost while the marquee waits, beside a page that only puts a strip of the
// marquee's window on the same canvas at the marquee's rate, in headless Chromium and
// Firefox: both pages at once, each in windows and processes of its own, measured over
// the same seconds. Prints the site's size, the first frame, each page's processor time
// and frames, the ratio of the two, and in Chromium the script objects made a frame.
//   bench/web_page_profile SITE_DIR [seconds to measure, 60 by default]
// Exits 1 when the intro's page costs more than 1.2 times the strip page in an engine, or
// its frames make garbage, saying which goal it missed; 2 when it cannot measure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pc/GlyphCell.h"
#include "web/SiteServer.h"
#include "web/TestBrowser.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using oxu::webtest::Engine;
using oxu::webtest::Json;
using oxu::webtest::SiteFaults;
using oxu::webtest::SiteServer;
using oxu::webtest::Tab;

constexpr double ratioGoal = 1.2;

// The program of the strip page, in place of the intro's script: the page around it is
// the intro's own, so the two differ in the program alone. On a canvas of the display's
// 720 x 400 dots it puts a strip of the marquee's window, 73 cells across row 21 (657 x
// 16), in one of eight looks, every 150 ms.
std::string stripProgram() {
    std::string program = R"(
(function() {
    const canvas = Module.canvas;
    canvas.width = SCREEN_WIDTH;
    canvas.height = SCREEN_HEIGHT;
    if (Module.onScreenSize) Module.onScreenSize();
    const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
    const looks = [];
    for (let k = 0; k < 8; ++k) {
        const image = new ImageData(STRIP_WIDTH, STRIP_HEIGHT);
        const pixels = new Uint32Array(image.data.buffer);
        for (let i = 0; i < pixels.length; ++i)
            pixels[i] = (((i % STRIP_WIDTH) + k) >> 3) % 3 ? 0xff000000 : 0xffaa0000;
        looks.push(image);
    }
    let frames = 0;
    function frame() {
        context.putImageData(looks[frames % 8], STRIP_LEFT, STRIP_TOP);
        Module.framesShown = ++frames;
        setTimeout(frame, 150);
    }
    frame();
    Module.onFirstFrame();
})();
)";
    using oxu::platform::cellHeight;
    using oxu::platform::cellWidth;
    const std::pair<const char*, int> values[] = {
        {"SCREEN_WIDTH", 80 * cellWidth}, {"SCREEN_HEIGHT", 25 * cellHeight},
        {"STRIP_WIDTH", 73 * cellWidth},  {"STRIP_HEIGHT", cellHeight},
        {"STRIP_LEFT", 3 * cellWidth},    {"STRIP_TOP", 20 * cellHeight},
    };
    for (const auto& [name, value] : values)
        for (std::size_t at; (at = program.find(name)) != std::string::npos;)
            program.replace(at, std::string_view(name).size(), std::to_string(value));
    return program;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

bool marked(Tab& tab, const char* name) {
    return tab.evaluate("performance.getEntriesByName('" + std::string(name) + "').length > 0");
}

struct Measured {
    double share = 0;   // of a core
    double frames = 0;  // a second
};

// One engine's figures; the goals it missed are added to `missed`.
bool profile(Engine engine, const fs::path& site, double seconds,
             std::vector<std::string>& missed) {
    const std::string name = oxu::webtest::engineName(engine);
    if (!oxu::webtest::installedBrowser(engine)) {
        std::printf("%s: not installed, not measured\n", name.c_str());
        return false;
    }
    const auto browser = oxu::webtest::startBrowser(engine, {.profiling = true});
    // Two sites (127.0.0.1 and 127.0.0.2), so that each page has processes of its own.
    SiteServer introSite(site);
    SiteFaults strip;
    strip.replaced["oxu-intro.js"] = stripProgram();
    SiteServer stripSite(site, strip, "127.0.0.2");

    const std::unique_ptr<Tab> intro = browser->open({});
    intro->navigate(introSite.url("index.html"));
    if (!waitFor([&] { return marked(*intro, "oxu-first-frame"); }, 10s)) {
        std::fprintf(stderr, "web_page_profile: %s shows no first frame\n", name.c_str());
        return false;
    }
    const double sinceLoad = intro->evaluate(
        "performance.getEntriesByName('oxu-first-frame')[0].startTime - "
        "performance.getEntriesByType('navigation')[0].loadEventEnd");
    std::printf("%s: first frame %.1f ms after the load event\n", name.c_str(), sinceLoad);
    // The marquee runs once its first passage has been read.
    if (!waitFor(
            [&] {
                return bool(
                    intro->evaluate("Array.from(document.getElementById('news').childNodes).some("
                                    "n => n.textContent === 'ochre xylem ushers')"));
            },
            40s)) {
        std::fprintf(stderr, "web_page_profile: %s shows no marquee\n", name.c_str());
        return false;
    }
    const std::unique_ptr<Tab> stripPage = browser->open({});
    stripPage->navigate(stripSite.url("index.html"));
    if (!waitFor([&] { return marked(*stripPage, "oxu-first-frame"); }, 10s)) {
        std::fprintf(stderr, "web_page_profile: %s shows no strip\n", name.c_str());
        return false;
    }
    std::this_thread::sleep_for(1s);  // past the strip page's start

    Tab* const tabs[2] = {intro.get(), stripPage.get()};
    double cpu[2], frames[2];
    for (int i = 0; i < 2; ++i) {
        cpu[i] = tabs[i]->processorSeconds();
        frames[i] = tabs[i]->evaluate("Module.framesShown");
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Measured measured[2];
    for (int i = 0; i < 2; ++i) {
        measured[i].share = (tabs[i]->processorSeconds() - cpu[i]) / elapsed;
        measured[i].frames =
            (double(tabs[i]->evaluate("Module.framesShown")) - frames[i]) / elapsed;
    }
    // The garbage, counted apart: its sampling costs the page processor time.
    const double framesBefore = intro->evaluate("Module.framesShown");
    const bool counting = intro->countAllocations();
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 10.0)));
    const Tab::Allocations made = counting ? intro->allocations() : Tab::Allocations{};
    const double framesCounted = double(intro->evaluate("Module.framesShown")) - framesBefore;

    const double ratio = measured[0].share / measured[1].share;
    std::printf(
        "%s: the intro's page %.2f%% of a core (%.2f frames a second), the strip page %.2f%% "
        "(%.2f frames a second): %.2fx (goal %.1fx)\n",
        name.c_str(), measured[0].share * 100, measured[0].frames, measured[1].share * 100,
        measured[1].frames, ratio, ratioGoal);
    if (ratio > ratioGoal) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%s: the intro's page costs %.2fx the strip page (goal %.1fx)", name.c_str(),
                      ratio, ratioGoal);
        missed.push_back(line);
    }
    if (counting) {
        const double perFrame = made.bytes / framesCounted;
        std::printf(
            "%s: script objects made by the intro's page: %.0f bytes in %.0f frames, %.1f a frame "
            "(goal none)\n",
            name.c_str(), made.bytes, framesCounted, perFrame);
        for (std::size_t i = 0; i < made.sources.size() && i < 5; ++i)
            std::printf("  %8.0f bytes  %s\n", made.sources[i].second,
                        made.sources[i].first.c_str());
        if (made.bytes > 0) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "%s: the marquee's frames make %.1f bytes of garbage a frame (goal none)",
                          name.c_str(), perFrame);
            missed.push_back(line);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: web_page_profile SITE_DIR [seconds]\n");
        return 2;
    }
    const fs::path site = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    if (!fs::exists(site / "index.html")) {
        std::fprintf(stderr, "web_page_profile: no built site in %s\n", site.c_str());
        return 2;
    }
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(site))
        bytes += entry.file_size();
    std::printf("site: %ju bytes\n", bytes);

    std::vector<std::string> missed;
    bool any = false;
    for (const Engine engine : {Engine::Chromium, Engine::Firefox}) {
        try {
            any |= profile(engine, site, seconds, missed);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "web_page_profile: %s: %s\n",
                         oxu::webtest::engineName(engine).c_str(), error.what());
            return 2;
        }
    }
    if (!any) return 2;
    for (const std::string& goal : missed)
        std::printf("missed: %s\n", goal.c_str());
    return missed.empty() ? 0 : 1;
}
