#include "TestBrowser.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <thread>

#include "Base64.h"
#include "DevToolsBrowser.h"
#include "WebSocketClient.h"

namespace oxu::webtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// --- Chromium, over its DevTools protocol ----------------------------------------------

class ChromiumTab : public Tab {
  public:
    ChromiumTab(DevToolsBrowser& browser, const TabSetup& setup) : page_(browser) {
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
    }

    void navigate(const std::string& url) override { page_.navigate(url); }
    Json evaluate(const std::string& expression) override { return page_.evaluate(expression); }

    void pressKey(const std::string& key) override {
        if (key == "Escape" || key == "Shift") {
            page_.pressKey(key, key == "Shift" ? "ShiftLeft" : key, key == "Shift" ? 16 : 27);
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

  private:
    BrowserPage page_;
};

class Chromium : public TestBrowser {
  public:
    Chromium(const fs::path& executable, const BrowserOptions& options)
        : browser_(executable, options.reducedMotion
                                   ? std::vector<std::string>{"--force-prefers-reduced-motion"}
                                   : std::vector<std::string>{}) {}
    std::unique_ptr<Tab> open(const TabSetup& setup) override {
        return std::make_unique<ChromiumTab>(browser_, setup);
    }

  private:
    DevToolsBrowser browser_;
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
        }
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

  private:
    fs::path profile_;
    pid_t pid_ = -1;
    std::unique_ptr<WebSocketClient> socket_;
    int nextId_ = 1;
};

class FirefoxTab : public Tab {
  public:
    FirefoxTab(Firefox& browser, const TabSetup& setup) : browser_(browser) {
        context_ = browser_.call("browsingContext.create", {{"type", "tab"}})["context"];
        browser_.call("browsingContext.setViewport",
                      {{"context", context_},
                       {"viewport", {{"width", setup.width}, {"height", setup.height}}},
                       {"devicePixelRatio", setup.pixelRatio}});
        // Firefox 153's BiDi has no touch screen to emulate: the page there sees a
        // desktop's pointer, and a tap comes as a touch pointer's actions all the same.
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
    }

    Json evaluate(const std::string& expression) override {
        // The value travels as JSON text, so that it reads as Chromium's does.
        const Json answer = browser_.call(
            "script.evaluate",
            {{"expression",
              "(async () => { const value = await (" + expression +
                  "); return value === undefined ? 'null' : JSON.stringify(value); })()"},
             {"target", {{"context", context_}}},
             {"awaitPromise", true},
             {"resultOwnership", "none"}});
        if (answer.value("type", "") != "success")
            throw BrowserError("the page threw: " + answer.dump());
        return Json::parse(answer["result"].value("value", std::string("null")));
    }

    void pressKey(const std::string& key) override {
        // WebDriver's key values: U+E00C Escape, U+E008 Shift.
        const std::string value = key == "Escape"  ? "\xEE\x80\x8C"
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

std::unique_ptr<TestBrowser> startBrowser(Engine engine, const BrowserOptions& options) {
    const std::optional<fs::path> executable = installedBrowser(engine);
    if (!executable) throw BrowserError(engineName(engine) + " is not installed");
    if (engine == Engine::Chromium) return std::make_unique<Chromium>(*executable, options);
    return std::make_unique<Firefox>(*executable, options);
}

}  // namespace oxu::webtest
