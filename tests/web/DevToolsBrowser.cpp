#include "DevToolsBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <system_error>
#include <thread>

namespace oxu::webtest {
namespace {

using namespace std::chrono_literals;

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::filesystem::path freshProfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "oxu-chromium-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw DevToolsError("cannot make a profile folder for the browser");
    return pattern;
}

}  // namespace

std::optional<std::filesystem::path> installedChromium() {
    const std::filesystem::path debian = "/usr/bin/chromium";
    if (::access(debian.c_str(), X_OK) == 0) return debian;
    return std::nullopt;
}

DevToolsBrowser::DevToolsBrowser(const std::filesystem::path& executable,
                                 const std::vector<std::string>& flags)
    : profile_(freshProfile()) {
    int toBrowser[2], fromBrowser[2];
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0)
        throw DevToolsError("cannot make the pipes to the browser");
    std::vector<std::string> args = {
        executable.string(),
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-dev-shm-usage",
        "--window-size=800,600",
        "--user-data-dir=" + profile_.string(),
        "--remote-debugging-pipe",
        "about:blank",
    };
    args.insert(args.end() - 1, flags.begin(), flags.end());
    // The sandbox needs an unprivileged user; as root the browser runs without it.
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = (profile_ / "browser.log").string();

    pid_ = ::fork();
    if (pid_ < 0) throw DevToolsError("cannot start the browser");
    if (pid_ == 0) {
        // The browser reads commands on descriptor 3 and writes answers on 4. The pipes
        // may be 3 or 4 already: they move out of the way first, and dup2 leaves the
        // copies open across exec.
        const int commandsIn = ::fcntl(toBrowser[0], F_DUPFD, 10);
        const int answersOut = ::fcntl(fromBrowser[1], F_DUPFD, 10);
        ::dup2(commandsIn, 3);
        ::dup2(answersOut, 4);
        const int quiet = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (quiet >= 0) {
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) ::dup2(devNull, 0);
        ::setpgid(0, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toBrowser[0]);
    ::close(fromBrowser[1]);
    commands_ = toBrowser[1];
    answers_ = fromBrowser[0];
    call("Target.setDiscoverTargets", {{"discover", false}});
}

DevToolsBrowser::~DevToolsBrowser() {
    if (pid_ > 0) {
        try {
            call("Browser.close", Json::object(), {}, 5s);
        } catch (const DevToolsError&) {
        }
        closeQuietly(commands_);
        closeQuietly(answers_);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(50ms);
        }
        if (!ended) {
            ::kill(-pid_, SIGKILL);  // the browser and the helpers it started
            ::waitpid(pid_, &status, 0);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

Json DevToolsBrowser::receive(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (const auto end = pending_.find('\0'); end != std::string::npos) {
            Json message = Json::parse(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            return message;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw DevToolsError("the browser did not answer in time");
        pollfd p{answers_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[1 << 16];
        const ssize_t n = ::read(answers_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw DevToolsError("the browser closed its end of the pipe; it said:\n" + logTail());
        pending_.append(buffer, std::size_t(n));
    }
}

Json DevToolsBrowser::call(const std::string& method, const Json& params,
                           const std::string& session, std::chrono::milliseconds timeout) {
    if (commands_ < 0) throw DevToolsError("the browser is gone");
    const int id = nextId_++;
    Json command = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) command["sessionId"] = session;
    std::string bytes = command.dump();
    bytes.push_back('\0');
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(commands_, bytes.data() + sent, bytes.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw DevToolsError("cannot send " + method + " to the browser");
        sent += std::size_t(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Json message = receive(deadline);
        if (!message.contains("id")) {
            events_.push_back(std::move(message));
            continue;
        }
        if (message["id"] != id) continue;
        if (message.contains("error")) throw DevToolsError(method + ": " + message["error"].dump());
        return message.value("result", Json::object());
    }
}

std::string DevToolsBrowser::logTail() const {
    std::ifstream in(profile_ / "browser.log");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    return log.size() > 3000 ? log.substr(log.size() - 3000) : log;
}

std::vector<Json> DevToolsBrowser::takeEvents() {
    return std::exchange(events_, {});
}

BrowserPage::BrowserPage(DevToolsBrowser& browser, bool ownWindow) : browser_(browser) {
    target_ = browser_.call("Target.createTarget",
                            {{"url", "about:blank"}, {"newWindow", ownWindow}})["targetId"];
    session_ = browser_.call("Target.attachToTarget",
                             {{"targetId", target_}, {"flatten", true}})["sessionId"];
    call("Page.enable");
    call("Runtime.enable");
    call("Performance.enable");
}

BrowserPage::~BrowserPage() {
    try {
        browser_.call("Target.closeTarget", {{"targetId", target_}});
    } catch (const DevToolsError&) {
    }
}

Json BrowserPage::call(const std::string& method, const Json& params) {
    return browser_.call(method, params, session_);
}

void BrowserPage::navigate(const std::string& url) {
    browser_.takeEvents();
    call("Page.navigate", {{"url", url}});
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        for (const Json& event : browser_.takeEvents())
            if (event.value("method", "") == "Page.loadEventFired" &&
                event.value("sessionId", "") == session_)
                return;
        if (std::chrono::steady_clock::now() > deadline)
            throw DevToolsError("the page did not load: " + url);
        evaluate("0");  // lets the events come in
        std::this_thread::sleep_for(10ms);
    }
}

Json BrowserPage::evaluate(const std::string& expression) {
    const Json result =
        call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails"))
        throw DevToolsError("the page threw: " + result["exceptionDetails"].dump());
    return result["result"].value("value", Json());
}

void BrowserPage::pressKey(const std::string& key, const std::string& code, int keyCode,
                           const std::string& text) {
    Json down = {{"type", text.empty() ? "rawKeyDown" : "keyDown"},
                 {"key", key},
                 {"code", code},
                 {"windowsVirtualKeyCode", keyCode},
                 {"nativeVirtualKeyCode", keyCode}};
    if (!text.empty()) down["text"] = text;
    call("Input.dispatchKeyEvent", down);
    call("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                    {"key", key},
                                    {"code", code},
                                    {"windowsVirtualKeyCode", keyCode},
                                    {"nativeVirtualKeyCode", keyCode}});
}

std::map<std::string, double> BrowserPage::metrics() {
    std::map<std::string, double> byName;
    const Json answer = call("Performance.getMetrics");
    for (const Json& m : answer["metrics"])
        byName[m["name"]] = m["value"];
    if (!byName.count("Timestamp") || !byName.count("ProcessTime"))
        throw DevToolsError("Performance.getMetrics gave " + answer.dump());
    return byName;
}

}  // namespace oxu::webtest
