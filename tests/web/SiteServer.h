// A static file server on 127.0.0.1 for the browser tests: serves a folder's files
// over HTTP/1.1 on a port of its own, and can answer chosen files with 404 or drop the
// connection instead, as a server that lacks them or cannot be reached would, answer
// them with other bytes, or send them slowly.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace oxu::webtest {

struct SiteFaults {
    std::set<std::string> missing;                // answered 404 Not Found
    std::set<std::string> dropped;                // the connection closed without an answer
    std::map<std::string, std::string> replaced;  // answered with these bytes instead
    std::set<std::string> slowed;                 // sent a little at a time, as on a slow link
};

class SiteServer {
  public:
    explicit SiteServer(std::filesystem::path root, SiteFaults faults = {});
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    // The address of a file of the site, e.g. url("index.html").
    std::string url(const std::string& path) const;

  private:
    void serve();
    void answer(int connection);

    std::filesystem::path root_;
    SiteFaults faults_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace oxu::webtest
