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
#include <thread>

namespace oxu::webtest {
namespace {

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

SiteServer::SiteServer(std::filesystem::path root, SiteFaults faults)
    : root_(std::move(root)), faults_(std::move(faults)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // a free port
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

SiteServer::~SiteServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
}

std::string SiteServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void SiteServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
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

    if (faults_.dropped.count(name)) return;
    const std::filesystem::path file = root_ / name;
    std::ifstream in(file, std::ios::binary);
    const bool servable = method == "GET" && name.find("..") == std::string::npos &&
                          !faults_.missing.count(name) && std::filesystem::is_regular_file(file) &&
                          in;
    if (!servable) {
        sendAll(connection,
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::ostringstream body;
    body << in.rdbuf();
    const auto replacement = faults_.replaced.find(name);
    const std::string bytes =
        replacement != faults_.replaced.end() ? replacement->second : body.str();
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType(file) +
                             "\r\nContent-Length: " + std::to_string(bytes.size()) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    if (!faults_.slowed.count(name)) {
        sendAll(connection, head + bytes);
        return;
    }
    sendAll(connection, head);
    for (std::size_t at = 0; at < bytes.size() && !stopping_; at += slowPiece) {
        sendAll(connection, bytes.substr(at, slowPiece));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

}  // namespace oxu::webtest
