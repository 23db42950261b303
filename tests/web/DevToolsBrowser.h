// Headless Chromium driven through its DevTools protocol on a pipe (--remote-debugging-
// pipe): commands and answers as JSON messages ended by a NUL byte, commands on the
// browser's descriptor 3, answers and events from its descriptor 4.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace oxu::webtest {

using Json = nlohmann::json;

class DevToolsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Debian's chromium, if it is installed.
std::optional<std::filesystem::path> installedChromium();

class DevToolsBrowser {
  public:
    // Starts the browser headless with a profile of its own, and the flags given besides;
    // DevToolsError if it fails.
    explicit DevToolsBrowser(const std::filesystem::path& executable,
                             const std::vector<std::string>& flags = {});
    ~DevToolsBrowser();
    DevToolsBrowser(const DevToolsBrowser&) = delete;
    DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

    // Sends a command (to a page's session when one is given) and returns its result;
    // DevToolsError for an error answer, a time-out or a browser that went away.
    Json call(const std::string& method, const Json& params = Json::object(),
              const std::string& session = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // The events received so far, oldest first, and forgets them.
    std::vector<Json> takeEvents();
    // The browser's own process, which the others descend from.
    pid_t processId() const { return pid_; }

  private:
    Json receive(std::chrono::steady_clock::time_point deadline);
    // The end of what the browser wrote on its standard output and error.
    std::string logTail() const;

    pid_t pid_ = -1;
    int commands_ = -1;  // our end of the browser's descriptor 3
    int answers_ = -1;   // our end of its descriptor 4
    std::filesystem::path profile_;
    std::string pending_;
    int nextId_ = 1;
    std::vector<Json> events_;
};

// One tab of the browser, attached with a session of its own.
class BrowserPage {
  public:
    // `ownWindow`: in a window of its own, seen beside the others (a tab is hidden behind
    // the one opened after it).
    explicit BrowserPage(DevToolsBrowser& browser, bool ownWindow = false);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    Json call(const std::string& method, const Json& params = Json::object());
    // Loads a page and waits for its load event.
    void navigate(const std::string& url);
    // The value of a JavaScript expression (promises awaited); DevToolsError when it throws.
    Json evaluate(const std::string& expression);
    // A key pressed and released, as the keyboard would: key, code and Windows key code.
    void pressKey(const std::string& key, const std::string& code, int keyCode,
                  const std::string& text = {});
    // The renderer's performance metrics by name (Performance.getMetrics).
    std::map<std::string, double> metrics();

  private:
    DevToolsBrowser& browser_;
    std::string target_;
    std::string session_;
};

}  // namespace oxu::webtest
