// A WebSocket client on a TCP connection to 127.0.0.1 (RFC 6455 framing by wslay): text
// messages out and in, each wait bounded by a deadline.
#pragma once

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

struct wslay_event_context;

namespace oxu::webtest {

class WebSocketError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class WebSocketClient {
  public:
    // Connects to ws://127.0.0.1:port/path and completes the opening handshake;
    // WebSocketError if either fails.
    WebSocketClient(int port, const std::string& path);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    void send(const std::string& text, std::chrono::steady_clock::time_point deadline);
    // The next text message; WebSocketError at the deadline or when the peer closed.
    std::string receive(std::chrono::steady_clock::time_point deadline);

    // For wslay's callbacks.
    long readSome(unsigned char* into, unsigned long size);
    long writeSome(const unsigned char* bytes, unsigned long size);
    void received(std::string message) { messages_.push_back(std::move(message)); }

  private:
    // Waits until the socket can take or give bytes, and moves them.
    void pump(std::chrono::steady_clock::time_point deadline);

    int socket_ = -1;
    wslay_event_context* context_ = nullptr;
    std::deque<std::string> messages_;
    bool closed_ = false;
};

}  // namespace oxu::webtest
