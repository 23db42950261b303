// A static file server on a loopback address for the browser tests: serves a folder's
// files over HTTP/1.1 on a port of its own, each connection in a thread of its own, and
// can answer chosen files as a server or a link with a fault would: 404, the connection
// closed without an answer, other bytes, sent slowly, never answered, stalled partway,
// or cut short.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace oxu::webtest {

struct SiteFaults {
    std::set<std::string> missing{};                // answered 404 Not Found
    std::set<std::string> dropped{};                // the connection closed without an answer
    std::map<std::string, std::string> replaced{};  // answered with these bytes instead
    std::set<std::string> slowed{};                 // sent a little at a time, as on a slow link
    std::set<std::string> unanswered{};  // the request taken, and then nothing, the connection open
    std::set<std::string> stalled{};     // the head and a third of the body, then nothing more
    std::set<std::string> cut{};  // the head and a third of the body, then the connection closed
    // Each fault hits only the file's first request: the next one finds the file whole.
    bool firstRequestOnly = false;
};

class SiteServer {
  public:
    // Listens on `address` (127.0.0.1 by default; any of 127.0.0.0/8, each a site of its
    // own to a browser).
    explicit SiteServer(std::filesystem::path root, SiteFaults faults = {},
                        const std::string& address = "127.0.0.1");
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // The address of a file of the site, e.g. url("index.html").
    std::string url(const std::string& path) const;
    // How many requests for a file have come.
    int requests(const std::string& name) const;

  private:
    void serve();
    void answer(int connection);
    // Whether a fault hits this request of a file.
    bool hits(const std::set<std::string>& fault, const std::string& name, int request) const;
    // Waits until the server stops.
    void holdOpen() const;

    std::filesystem::path root_;
    SiteFaults faults_;
    std::string address_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
    std::vector<std::thread> connections_;
    std::thread thread_;
};

}  // namespace oxu::webtest
