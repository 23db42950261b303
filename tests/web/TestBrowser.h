// What the page's tests ask of a browser, whichever engine runs it: Chromium over its
// DevTools protocol, Firefox over WebDriver BiDi. A tab of a given size and pixel ratio
// (a phone's with a touch screen), pages loaded and read through script, keys, taps and
// clicks, and screenshots in device pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace oxu::webtest {

using Json = nlohmann::json;

class BrowserError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class Engine { Chromium, Firefox };

std::string engineName(Engine engine);
// The engine's browser from Debian, if it is installed.
std::optional<std::filesystem::path> installedBrowser(Engine engine);

struct TabSetup {
    int width = 800;  // the viewport in CSS pixels
    int height = 600;
    double pixelRatio = 1;
    bool touchScreen = false;    // a phone's: touch events, coarse pointer, no hover
    bool noWebAssembly = false;  // the page finds no WebAssembly object
    bool noScript = false;       // the page's scripts do not run (JavaScript is off)
};

class Tab {
  public:
    virtual ~Tab() = default;
    // Loads a page and waits for its load event.
    virtual void navigate(const std::string& url) = 0;
    // The value of a JavaScript expression, promises awaited, as JSON; BrowserError when
    // it throws.
    virtual Json evaluate(const std::string& expression) = 0;
    // A key pressed and released: "Escape", "Tab", "Shift" (alone, a key that types
    // nothing), or a lower-case letter.
    virtual void pressKey(const std::string& key) = 0;
    // A finger's tap, and a click of the mouse's main button, at a point of the viewport
    // in CSS pixels.
    virtual void tap(int x, int y) = 0;
    virtual void click(int x, int y) = 0;
    // The viewport as a PNG file, in device pixels.
    virtual std::string screenshot() = 0;
    // The names and texts of the page's accessibility tree, one a line, where the
    // engine's protocol tells them.
    virtual std::optional<std::string> accessibleText() = 0;

    // For profiles (a browser started with `profiling`): the processor seconds that the
    // processes running the tab's page have used so far.
    virtual double processorSeconds() = 0;
    // Counts the script objects that the page makes from now on, collected ones
    // included, by sampling, where the engine's protocol can; the count is taken with
    // allocations().
    virtual bool countAllocations() { return false; }
    struct Allocations {
        double bytes = 0;
        // The largest sources: a function and its script's line, and the bytes made there.
        std::vector<std::pair<std::string, double>> sources;
    };
    virtual Allocations allocations() { return {}; }
};

class TestBrowser {
  public:
    virtual ~TestBrowser() = default;
    virtual std::unique_ptr<Tab> open(const TabSetup& setup) = 0;
};

struct BrowserOptions {
    bool reducedMotion = false;  // the visitor asked for less motion
    // Firefox gives a touch screen, or turns JavaScript off, for the whole browser
    // alone: its tabs that ask for them need a browser started with them (Chromium
    // gives them to each tab as its setup asks).
    bool touchScreen = false;
    bool noScript = false;
    // Tabs opened as windows of their own, seen at once (a tab behind another is hidden
    // and its timers slowed), each page's processes told apart.
    bool profiling = false;
};

// The options of a browser whose tabs can have a setup (the engine's browser started
// with those that it gives to a whole browser alone).
BrowserOptions optionsFor(Engine engine, const TabSetup& setup, bool reducedMotion);

// Starts the engine's installed browser headless with a profile of its own.
std::unique_ptr<TestBrowser> startBrowser(Engine engine, const BrowserOptions& options = {});

}  // namespace oxu::webtest
