#include "SiteServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace oxu::webtest {
namespace {

using namespace std::chrono_literals;

std::string contentType(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript";
    if (ext == ".wasm") return "application/wasm";
    return "application/octet-stream";
}

// A slowed file goes out this many bytes every 40 ms: 100 KB a second.
constexpr std::size_t slowPiece = 4096;

void sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

}  // namespace

SiteServer::SiteServer(std::filesystem::path root, SiteFaults faults, const std::string& address)
    : root_(std::move(root)), faults_(std::move(faults)), address_(address) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = 0;  // a free port
    socklen_t length = sizeof bound;
    if (::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1)
        throw std::runtime_error("no IPv4 address: " + address);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        throw std::runtime_error("cannot listen on " + address);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SiteServer::~SiteServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    for (std::thread& connection : connections_)
        connection.join();
    ::close(listener_);
}

std::string SiteServer::url(const std::string& path) const {
    return "http://" + address_ + ":" + std::to_string(port_) + "/" + path;
}

int SiteServer::requests(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = requests_.find(name);
    return found == requests_.end() ? 0 : found->second;
}

void SiteServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        connections_.emplace_back([this, connection] {
            answer(connection);
            ::close(connection);
        });
    }
}

bool SiteServer::hits(const std::set<std::string>& fault, const std::string& name,
                      int request) const {
    return fault.count(name) != 0 && (!faults_.firstRequestOnly || request == 1);
}

void SiteServer::holdOpen() const {
    while (!stopping_)
        std::this_thread::sleep_for(20ms);
}

void SiteServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd p{connection, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, std::size_t(n));
    }
    std::istringstream line(request.substr(0, request.find("\r\n")));
    std::string method, target;
    line >> method >> target;
    std::string name = target.substr(0, target.find('?'));
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    if (name.empty()) name = "index.html";
    int count = 0;
    {
        const std::lock_guard lock(mutex_);
        count = ++requests_[name];
    }

    if (hits(faults_.dropped, name, count)) return;
    if (hits(faults_.unanswered, name, count)) return holdOpen();
    const std::filesystem::path file = root_ / name;
    std::ifstream in(file, std::ios::binary);
    const bool servable = method == "GET" && name.find("..") == std::string::npos &&
                          !hits(faults_.missing, name, count) &&
                          std::filesystem::is_regular_file(file) && in;
    if (!servable) {
        sendAll(connection,
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::ostringstream body;
    body << in.rdbuf();
    const auto replacement = faults_.replaced.find(name);
    const bool replaced =
        replacement != faults_.replaced.end() && (!faults_.firstRequestOnly || count == 1);
    const std::string bytes = replaced ? replacement->second : body.str();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType(file) +
                             "\r\nContent-Length: " + std::to_string(bytes.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    const bool stalled = hits(faults_.stalled, name, count);
    if (stalled || hits(faults_.cut, name, count)) {
        sendAll(connection, head + bytes.substr(0, bytes.size() / 3));
        if (stalled) holdOpen();
        return;
    }
    if (!hits(faults_.slowed, name, count)) {
        sendAll(connection, head + bytes);
        return;
    }
    sendAll(connection, head);
    for (std::size_t at = 0; at < bytes.size() && !stopping_; at += slowPiece) {
        sendAll(connection, bytes.substr(at, slowPiece));
        std::this_thread::sleep_for(40ms);
    }
}

}  // namespace oxu::webtest
