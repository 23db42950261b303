// The web page in headless Chromium: the site's size, the first frame after the page has
// loaded, and the processor time and wake-ups of the browser's renderer and GPU processes
// while the marquee waits between frames.
//   bench/web_page_profile SITE_DIR [seconds to measure]
// Exits 1 when the renderer takes 0.5% of a core or more while the marquee waits.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProcessUsage.h"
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

// A process of the browser, by the kind Chromium gives in its command line.
struct BrowserProcess {
    pid_t pid;
    std::string kind;  // renderer, gpu-process, utility, ... or "browser"
};

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;  // gone meanwhile
    std::istringstream rest(line.substr(close + 1));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// Every process descended from this one that runs Chromium.
std::vector<BrowserProcess> browserProcesses() {
    std::vector<BrowserProcess> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        pid_t up = pid;
        while (up > 1 && up != getpid())
            up = parentOf(up);
        if (up != getpid() || pid == getpid()) continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string args{std::istreambuf_iterator<char>(cmdline), {}};
        const auto type = args.find("--type=");
        std::string kind = "browser";
        if (type != std::string::npos)
            kind =
                args.substr(type + 7, args.find_first_of(std::string(" \0", 2), type) - type - 7);
        found.push_back({pid, kind});
    }
    return found;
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
    const std::vector<BrowserProcess> processes = browserProcesses();
    std::vector<oxu::bench::ProcessUsage> usageBefore;
    for (const BrowserProcess& p : processes)
        usageBefore.push_back(oxu::bench::usageOf(p.pid));
    const auto before = page.metrics();
    std::this_thread::sleep_for(std::chrono::duration<double>(measured));
    const auto after = page.metrics();
    double rendererShare = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const oxu::bench::ProcessUsage now = oxu::bench::usageOf(processes[i].pid);
        const double share = (now.cpu - usageBefore[i].cpu) / measured;
        if (processes[i].kind == "renderer") rendererShare += share;
        if (share < 0.0001) continue;  // the idle helpers
        std::printf("%-12s %6d: %.2f%% of a core, %.1f wake-ups a second\n",
                    processes[i].kind.c_str(), int(processes[i].pid), share * 100,
                    double(now.wakeUps - usageBefore[i].wakeUps) / measured);
    }
    const double seconds = after.at("Timestamp") - before.at("Timestamp");
    const double process = (after.at("ProcessTime") - before.at("ProcessTime")) / seconds;
    const double task = (after.at("TaskDuration") - before.at("TaskDuration")) / seconds;
    std::printf(
        "while the marquee waits: %.2f%% of a core (renderer process), %.2f%% in tasks of its "
        "main thread\n",
        process * 100, task * 100);
    return rendererShare < 0.005 ? 0 : 1;
}
