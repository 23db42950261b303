#include "TestBrowser.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "Base64.h"
#include "DevToolsBrowser.h"
#include "WebSocketClient.h"

namespace oxu::webtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- Processes, from /proc -------------------------------------------------------------

// The fields of /proc/PID/stat after the command's name, from the state on.
std::vector<std::string> statFields(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;  // gone meanwhile
    std::istringstream rest(line.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every process below `root`.
std::vector<pid_t> descendantsOf(pid_t root) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::vector<std::string> fields = statFields(std::stoi(name));
        if (fields.size() > 1) parents[std::stoi(name)] = std::stoi(fields[1]);
    }
    std::vector<pid_t> found;
    for (const auto& [pid, parent] : parents) {
        pid_t up = parent;
        while (up > 1 && up != root && parents.count(up))
            up = parents[up];
        if (up == root) found.push_back(pid);
    }
    return found;
}

// The processor time that a process's threads have used, to the nanosecond.
double processorSecondsOf(pid_t pid) {
    std::error_code missing;
    double seconds = 0;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", missing)) {
        std::ifstream schedstat(task.path() / "schedstat");
        std::uint64_t nanoseconds = 0;
        if (schedstat >> nanoseconds) seconds += double(nanoseconds) / 1e9;
    }
    return seconds;
}

// The processes a browser runs its pages in (each command line holds `mark`), and
// those that came with one page: the ones there after it loaded that were not there
// before its tab opened.
class PageProcesses {
  public:
    PageProcesses(pid_t browser, std::string mark) : browser_(browser), mark_(std::move(mark)) {
        before_ = all();
    }
    // After the page has loaded.
    void loaded() {
        if (!came_.empty()) return;
        for (const pid_t pid : all())
            if (!before_.count(pid)) came_.insert(pid);
    }
    double processorSeconds() const {
        if (came_.empty()) throw BrowserError("no process came with the page");
        double seconds = 0;
        for (const pid_t pid : came_)
            seconds += processorSecondsOf(pid);
        return seconds;
    }

  private:
    std::set<pid_t> all() const {
        std::set<pid_t> found;
        for (const pid_t pid : descendantsOf(browser_))
            if (commandLineOf(pid).find(mark_) != std::string::npos) found.insert(pid);
        return found;
    }

    pid_t browser_;
    std::string mark_;
    std::set<pid_t> before_;
    std::set<pid_t> came_;
};

// --- Chromium, over its DevTools protocol ----------------------------------------------

class ChromiumTab : public Tab {
  public:
    // The page's processes are looked for before its tab opens.
    ChromiumTab(DevToolsBrowser& browser, const TabSetup& setup, bool profiling)
        : processes_(profiling ? std::optional<PageProcesses>(std::in_place, browser.processId(),
                                                              "--type=renderer")
                               : std::nullopt),
          page_(browser, profiling) {
        page_.call("Emulation.setDeviceMetricsOverride", {{"width", setup.width},
                                                          {"height", setup.height},
                                                          {"deviceScaleFactor", setup.pixelRatio},
                                                          {"mobile", setup.touchScreen}});
        if (setup.touchScreen)
            page_.call("Emulation.setTouchEmulationEnabled",
                       {{"enabled", true}, {"maxTouchPoints", 5}});
        if (setup.noWebAssembly)
            page_.call("Page.addScriptToEvaluateOnNewDocument",
                       {{"source", "delete window.WebAssembly;"}});
        if (setup.noScript) page_.call("Emulation.setScriptExecutionDisabled", {{"value", true}});
    }

    void navigate(const std::string& url) override {
        page_.navigate(url);
        if (processes_) processes_->loaded();
    }
    Json evaluate(const std::string& expression) override { return page_.evaluate(expression); }

    void pressKey(const std::string& key) override {
        if (key == "Escape" || key == "Shift" || key == "Tab") {
            page_.pressKey(key, key == "Shift" ? "ShiftLeft" : key,
                           key == "Shift" ? 16
                           : key == "Tab" ? 9
                                          : 27);
            return;
        }
        const char upper = char(std::toupper(static_cast<unsigned char>(key.at(0))));
        page_.pressKey(key, std::string("Key") + upper, upper, key);
    }

    void tap(int x, int y) override {
        page_.call("Input.dispatchTouchEvent",
                   {{"type", "touchStart"}, {"touchPoints", Json::array({{{"x", x}, {"y", y}}})}});
        page_.call("Input.dispatchTouchEvent",
                   {{"type", "touchEnd"}, {"touchPoints", Json::array()}});
    }

    void click(int x, int y) override {
        for (const char* type : {"mousePressed", "mouseReleased"})
            page_.call("Input.dispatchMouseEvent", {{"type", type},
                                                    {"x", x},
                                                    {"y", y},
                                                    {"button", "left"},
                                                    {"buttons", 1},
                                                    {"clickCount", 1}});
    }

    std::string screenshot() override {
        return decodeBase64(page_.call("Page.captureScreenshot", {{"format", "png"}})["data"]);
    }

    std::optional<std::string> accessibleText() override {
        page_.call("Accessibility.enable");
        std::string text;
        const Json tree = page_.call("Accessibility.getFullAXTree");
        for (const Json& node : tree.value("nodes", Json::array())) {
            const Json name = node.value("name", Json::object());
            if (name.contains("value") && name["value"].is_string())
                text += name["value"].get<std::string>() + "\n";
        }
        return text;
    }

    double processorSeconds() override {
        if (!processes_) throw BrowserError("the browser was not started for profiles");
        return processes_->processorSeconds();
    }

    bool countAllocations() override {
        page_.call("HeapProfiler.enable");
        page_.call("HeapProfiler.collectGarbage");
        page_.call("HeapProfiler.startSampling", {{"samplingInterval", 16},
                                                  {"includeObjectsCollectedByMajorGC", true},
                                                  {"includeObjectsCollectedByMinorGC", true}});
        return true;
    }

    Allocations allocations() override {
        const Json profile = page_.call("HeapProfiler.stopSampling")["profile"];
        Allocations made;
        std::map<std::string, double> bySource;
        std::vector<const Json*> nodes = {&profile["head"]};
        while (!nodes.empty()) {
            const Json& node = *nodes.back();
            nodes.pop_back();
            const double bytes = node.value("selfSize", 0.0);
            if (bytes > 0) {
                const Json& frame = node.at("callFrame");
                const std::string url = frame.value("url", "");
                const std::string name = frame.value("functionName", "");
                bySource[(name.empty() ? "(anonymous)" : name) + " " +
                         url.substr(url.rfind('/') + 1) + ":" +
                         std::to_string(frame.value("lineNumber", 0) + 1) + ":" +
                         std::to_string(frame.value("columnNumber", 0) + 1)] += bytes;
                made.bytes += bytes;
            }
            if (node.contains("children"))
                for (const Json& child : node.at("children"))
                    nodes.push_back(&child);
        }
        made.sources.assign(bySource.begin(), bySource.end());
        std::sort(made.sources.begin(), made.sources.end(),
                  [](const auto& a, const auto& b) { return a.second > b.second; });
        return made;
    }

  private:
    std::optional<PageProcesses> processes_;
    BrowserPage page_;
};

class Chromium : public TestBrowser {
  public:
    static std::vector<std::string> flags(const BrowserOptions& options) {
        std::vector<std::string> flags;
        if (options.reducedMotion) flags.push_back("--force-prefers-reduced-motion");
        // No renderer started ahead of need, which a later page would take.
        if (options.profiling) flags.push_back("--disable-features=SpareRendererForSitePerProcess");
        return flags;
    }

    Chromium(const fs::path& executable, const BrowserOptions& options)
        : browser_(executable, flags(options)), profiling_(options.profiling) {}
    std::unique_ptr<Tab> open(const TabSetup& setup) override {
        return std::make_unique<ChromiumTab>(browser_, setup, profiling_);
    }

  private:
    DevToolsBrowser browser_;
    bool profiling_ = false;
};

// --- Firefox, over WebDriver BiDi on its remote debugging port --------------------------

// Preferences that keep Firefox off the network and quiet: no updates, reports, remote
// settings, safe browsing or first-run pages.
constexpr const char* quietPreferences[] = {
    R"(user_pref("app.update.disabledForTesting", true);)",
    R"(user_pref("browser.aboutwelcome.enabled", false);)",
    R"(user_pref("browser.newtabpage.enabled", false);)",
    R"(user_pref("browser.safebrowsing.blockedURIs.enabled", false);)",
    R"(user_pref("browser.safebrowsing.downloads.enabled", false);)",
    R"(user_pref("browser.safebrowsing.malware.enabled", false);)",
    R"(user_pref("browser.safebrowsing.phishing.enabled", false);)",
    R"(user_pref("browser.shell.checkDefaultBrowser", false);)",
    R"(user_pref("browser.startup.homepage_override.mstone", "ignore");)",
    R"(user_pref("browser.startup.page", 0);)",
    R"(user_pref("datareporting.policy.dataSubmissionEnabled", false);)",
    R"(user_pref("extensions.update.enabled", false);)",
    R"(user_pref("network.captive-portal-service.enabled", false);)",
    R"(user_pref("network.connectivity-service.enabled", false);)",
    R"(user_pref("services.settings.server", "data:,#remote-settings-dummy/v1");)",
    R"(user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);)",
};

fs::path freshFolder(const char* prefix) {
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw BrowserError("cannot make a folder for the browser");
    return pattern;
}

class Firefox : public TestBrowser {
  public:
    Firefox(const fs::path& executable, const BrowserOptions& options)
        : profile_(freshFolder("oxu-firefox-")) {
        {
            std::ofstream prefs(profile_ / "user.js");
            for (const char* line : quietPreferences)
                prefs << line << "\n";
            if (options.reducedMotion)
                prefs << R"(user_pref("ui.prefersReducedMotion", 1);)"
                      << "\n";
            // No page process started ahead of need, which a later page would take.
            if (options.profiling)
                prefs << R"(user_pref("dom.ipc.processPrelaunch.enabled", false);)"
                      << "\n";
            // A touch screen: touch points, and a coarse pointer that may hover.
            if (options.touchScreen)
                prefs << R"(user_pref("dom.maxtouchpoints.testing.value", 5);)"
                      << "\n"
                      << R"(user_pref("ui.primaryPointerCapabilities", 5);)"
                      << "\n";
            if (options.noScript)
                prefs << R"(user_pref("javascript.enabled", false);)"
                      << "\n";
        }
        profiling_ = options.profiling;
        touchScreen_ = options.touchScreen;
        noScript_ = options.noScript;
        const std::string log = (profile_ / "browser.log").string();
        std::vector<std::string> args = {executable.string(), "--headless",
                                         "--no-remote",       "--profile",
                                         profile_.string(),   "--remote-debugging-port=0",
                                         "about:blank"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ < 0) throw BrowserError("cannot start Firefox");
        if (pid_ == 0) {
            const int quiet = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (quiet >= 0) {
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            ::setpgid(0, 0);
            ::setenv("MOZ_CRASHREPORTER_DISABLE", "1", 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Firefox tells the port it listens on in its profile.
        const auto deadline = Clock::now() + 60s;
        int port = 0;
        while (port == 0) {
            std::ifstream server(profile_ / "WebDriverBiDiServer.json");
            try {
                if (server) port = Json::parse(server).value("ws_port", 0);
            } catch (const Json::exception&) {
            }
            if (port != 0) break;
            if (int status = 0; ::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw BrowserError("Firefox ended at its start");
            }
            if (Clock::now() > deadline) throw BrowserError("Firefox did not listen in time");
            std::this_thread::sleep_for(50ms);
        }
        socket_ = std::make_unique<WebSocketClient>(port, "/session");
        call("session.new", {{"capabilities", Json::object()}});
    }

    ~Firefox() override {
        if (socket_) {
            try {
                call("browser.close", Json::object(), 5s);
            } catch (const std::exception&) {
            }
            socket_.reset();
        }
        if (pid_ > 0) {
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 100 && !ended; ++i) {
                ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
                if (!ended) std::this_thread::sleep_for(50ms);
            }
            ::kill(-pid_, SIGKILL);  // what it started and left
            if (!ended) ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        fs::remove_all(profile_, ignored);
    }

    // A command and its result; BrowserError for an error answer or a time-out.
    Json call(const std::string& method, const Json& params,
              std::chrono::milliseconds timeout = 30s) {
        const int id = nextId_++;
        const auto deadline = Clock::now() + timeout;
        try {
            socket_->send(Json{{"id", id}, {"method", method}, {"params", params}}.dump(),
                          deadline);
            for (;;) {
                const Json message = Json::parse(socket_->receive(deadline));
                if (message.value("id", 0) != id) continue;  // an event, or an older answer
                if (message.value("type", "") == "error")
                    throw BrowserError(method + ": " + message.value("error", "") + ": " +
                                       message.value("message", ""));
                return message.value("result", Json::object());
            }
        } catch (const WebSocketError& error) {
            throw BrowserError(method + ": " + error.what());
        }
    }

    std::unique_ptr<Tab> open(const TabSetup& setup) override;

    bool profiling() const { return profiling_; }
    bool touchScreen() const { return touchScreen_; }
    bool noScript() const { return noScript_; }
    pid_t processId() const { return pid_; }

  private:
    bool profiling_ = false;
    bool touchScreen_ = false;
    bool noScript_ = false;
    fs::path profile_;
    pid_t pid_ = -1;
    std::unique_ptr<WebSocketClient> socket_;
    int nextId_ = 1;
};

class FirefoxTab : public Tab {
  public:
    FirefoxTab(Firefox& browser, const TabSetup& setup) : browser_(browser) {
        if (setup.touchScreen != browser_.touchScreen() || setup.noScript != browser_.noScript())
            throw BrowserError(
                "Firefox gives a touch screen or no scripts to a whole browser: "
                "start it with the options of optionsFor");
        if (browser_.profiling()) processes_.emplace(browser_.processId(), "-isForBrowser");
        context_ = browser_.call("browsingContext.create",
                                 {{"type", browser_.profiling() ? "window" : "tab"}})["context"];
        browser_.call("browsingContext.setViewport",
                      {{"context", context_},
                       {"viewport", {{"width", setup.width}, {"height", setup.height}}},
                       {"devicePixelRatio", setup.pixelRatio}});
        if (setup.noWebAssembly)
            browser_.call("script.addPreloadScript",
                          {{"functionDeclaration", "() => { delete window.WebAssembly; }"},
                           {"contexts", Json::array({context_})}});
    }
    ~FirefoxTab() override {
        try {
            browser_.call("browsingContext.close", {{"context", context_}});
        } catch (const std::exception&) {
        }
    }

    void navigate(const std::string& url) override {
        browser_.call("browsingContext.navigate",
                      {{"context", context_}, {"url", url}, {"wait", "complete"}});
        if (processes_) processes_->loaded();
    }

    Json evaluate(const std::string& expression) override {
        // The value travels as JSON text, so that it reads as Chromium's does. Without
        // scripts the page runs no promise's reactions: nothing can be awaited there.
        const bool await = !browser_.noScript();
        const Json answer = browser_.call(
            "script.evaluate",
            {{"expression",
              std::string(await ? "(async () => { const value = await ("
                                : "(() => { const value = (") +
                  expression +
                  "); return value === undefined ? 'null' : JSON.stringify(value); })()"},
             {"target", {{"context", context_}}},
             {"awaitPromise", await},
             {"resultOwnership", "none"}});
        if (answer.value("type", "") != "success")
            throw BrowserError("the page threw: " + answer.dump());
        return Json::parse(answer["result"].value("value", std::string("null")));
    }

    void pressKey(const std::string& key) override {
        // WebDriver's key values: U+E00C Escape, U+E004 Tab, U+E008 Shift.
        const std::string value = key == "Escape"  ? "\xEE\x80\x8C"
                                  : key == "Tab"   ? "\xEE\x80\x84"
                                  : key == "Shift" ? "\xEE\x80\x88"
                                                   : key;
        perform({{"type", "key"},
                 {"id", "keyboard"},
                 {"actions", Json::array({{{"type", "keyDown"}, {"value", value}},
                                          {{"type", "keyUp"}, {"value", value}}})}});
    }

    void tap(int x, int y) override { press("touch", x, y); }
    void click(int x, int y) override { press("mouse", x, y); }

    std::string screenshot() override {
        return decodeBase64(
            browser_.call("browsingContext.captureScreenshot", {{"context", context_}})["data"]);
    }

    std::optional<std::string> accessibleText() override { return std::nullopt; }

    double processorSeconds() override {
        if (!processes_) throw BrowserError("the browser was not started for profiles");
        return processes_->processorSeconds();
    }

  private:
    void perform(const Json& source) {
        browser_.call("input.performActions",
                      {{"context", context_}, {"actions", Json::array({source})}});
    }
    void press(const char* pointer, int x, int y) {
        perform({{"type", "pointer"},
                 {"id", std::string(pointer) + "-pointer"},
                 {"parameters", {{"pointerType", pointer}}},
                 {"actions", Json::array({{{"type", "pointerMove"}, {"x", x}, {"y", y}},
                                          {{"type", "pointerDown"}, {"button", 0}},
                                          {{"type", "pointerUp"}, {"button", 0}}})}});
    }

    Firefox& browser_;
    std::string context_;
    std::optional<PageProcesses> processes_;
};

std::unique_ptr<Tab> Firefox::open(const TabSetup& setup) {
    return std::make_unique<FirefoxTab>(*this, setup);
}

}  // namespace

std::string engineName(Engine engine) {
    return engine == Engine::Chromium ? "Chromium" : "Firefox";
}

std::optional<fs::path> installedBrowser(Engine engine) {
    const fs::path debian =
        engine == Engine::Chromium ? "/usr/bin/chromium" : "/usr/bin/firefox-esr";
    if (::access(debian.c_str(), X_OK) == 0) return debian;
    return std::nullopt;
}

BrowserOptions optionsFor(Engine engine, const TabSetup& setup, bool reducedMotion) {
    BrowserOptions options;
    options.reducedMotion = reducedMotion;
    options.touchScreen = engine == Engine::Firefox && setup.touchScreen;
    options.noScript = engine == Engine::Firefox && setup.noScript;
    return options;
}

std::unique_ptr<TestBrowser> startBrowser(Engine engine, const BrowserOptions& options) {
    const std::optional<fs::path> executable = installedBrowser(engine);
    if (!executable) throw BrowserError(engineName(engine) + " is not installed");
    if (engine == Engine::Chromium) return std::make_unique<Chromium>(*executable, options);
    return std::make_unique<Firefox>(*executable, options);
}

}  // namespace oxu::webtest
