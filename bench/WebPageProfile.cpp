// The web page in headless Chromium: the site's size, the first frame after the page has
// loaded, and the processor time the page takes while the marquee waits between frames.
//   bench/web_page_profile SITE_DIR [seconds to measure]
// Exits 1 when the page takes 2% of a core or more while the marquee waits.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "web/DevToolsBrowser.h"
#include "web/SiteServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using oxu::webtest::BrowserPage;
using oxu::webtest::DevToolsBrowser;
using oxu::webtest::SiteServer;

bool waitFor(BrowserPage& page, const char* expression, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (page.evaluate(expression).get<bool>()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: web_page_profile SITE_DIR [seconds]\n");
        return 2;
    }
    const fs::path site = argv[1];
    const double measured = argc > 2 ? std::atof(argv[2]) : 10.0;
    const auto chromium = oxu::webtest::installedChromium();
    if (!chromium || !fs::exists(site / "index.html")) {
        std::fprintf(stderr, "web_page_profile: needs chromium and a built site in %s\n",
                     site.c_str());
        return 2;
    }
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(site))
        bytes += entry.file_size();
    std::printf("site: %ju bytes\n", bytes);

    SiteServer server(site);
    DevToolsBrowser browser(*chromium);
    BrowserPage page(browser);
    page.navigate(server.url("index.html"));
    if (!waitFor(page, "performance.getEntriesByName('oxu-first-frame').length > 0", 10s)) {
        std::fprintf(stderr, "web_page_profile: no first frame\n");
        return 2;
    }
    const double sinceLoad = page.evaluate(
        "performance.getEntriesByName('oxu-first-frame')[0].startTime - "
        "performance.getEntriesByType('navigation')[0].loadEventEnd");
    std::printf("first frame: %.1f ms after the load event\n", sinceLoad);

    // The marquee starts about 13 s in; measure once it runs.
    std::this_thread::sleep_for(15s);
    const auto before = page.metrics();
    std::this_thread::sleep_for(std::chrono::duration<double>(measured));
    const auto after = page.metrics();
    const double seconds = after.at("Timestamp") - before.at("Timestamp");
    const double process = (after.at("ProcessTime") - before.at("ProcessTime")) / seconds;
    const double task = (after.at("TaskDuration") - before.at("TaskDuration")) / seconds;
    std::printf(
        "while the marquee waits: %.2f%% of a core (renderer process), %.2f%% in tasks of its "
        "main thread\n",
        process * 100, task * 100);
    return process < 0.02 ? 0 : 1;
}
