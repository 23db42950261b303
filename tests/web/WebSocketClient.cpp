/*
 * Drives a WebSocket connection to a loopback port from one thread, with wslay doing the framing
 * and plain sockets the transport. The constructor performs the HTTP upgrade by hand on a blocking
 * socket, then switches it to non-blocking and gives wslay the callbacks. After that, sending and
 * receiving both loop over pump, which polls once and lets wslay call back into readSome and
 * writeSome. Text messages that arrive on the way collect in messages_ until receive takes them.
 * Failures and missed deadlines surface as WebSocketError.
 */
#include "WebSocketClient.h"

#include "Base64.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wslay/wslay.h>

#include <cerrno>

namespace oxu::webtest {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll takes a negative timeout as "wait forever". Fractions are cut off,
// so with 0.6 ms left the result is 0 and poll only checks without waiting.
int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Translates readSome's result for wslay: -2 means nothing to read yet and becomes WOULDBLOCK,
// which ends the read without an error, while -1 becomes a callback failure that makes
// wslay_event_recv fail.
ssize_t onRecv(wslay_event_context_ptr context, uint8_t* buffer, size_t length, int, void* user) {
    const long n = static_cast<WebSocketClient*>(user)->readSome(buffer, length);
    if (n < 0)
        wslay_event_set_error(context, n == -2 ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
    return n < 0 ? -1 : n;
}

ssize_t onSend(wslay_event_context_ptr context, const uint8_t* data, size_t length, int,
               void* user) {
    const long n = static_cast<WebSocketClient*>(user)->writeSome(data, length);
    if (n < 0)
        wslay_event_set_error(context, n == -2 ? WSLAY_ERR_WOULDBLOCK : WSLAY_ERR_CALLBACK_FAILURE);
    return n < 0 ? -1 : n;
}

// The protocol requires clients to mask their frames, so wslay asks for a fresh key here. A short
// read counts as failure, so a partly filled key is not used.
int onMask(wslay_event_context_ptr, uint8_t* buffer, size_t length, void*) {
    return ::getrandom(buffer, length, 0) == ssize_t(length) ? 0 : -1;
}

// Runs inside wslay_event_recv, once a message is complete. Binary and control messages are
// dropped here.
void onMessage(wslay_event_context_ptr, const wslay_event_on_msg_recv_arg* message, void* user) {
    if (message->opcode == WSLAY_TEXT_FRAME)
        static_cast<WebSocketClient*>(user)->received(
            std::string(reinterpret_cast<const char*>(message->msg), message->msg_length));
}

}  // namespace

WebSocketClient::WebSocketClient(int port, const std::string& path) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 ||
        ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw WebSocketError("cannot connect to 127.0.0.1:" + std::to_string(port));

    std::string key(16, '\0');
    if (::getrandom(key.data(), key.size(), 0) != ssize_t(key.size()))
        throw WebSocketError("no random bytes for the handshake");
    const std::string request = "GET " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: " +
                                encodeBase64(key) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (::send(socket_, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        throw WebSocketError("cannot send the handshake");
    // The answer's head, a byte at a time so that no frame after it is taken.
    std::string answer;
    // One deadline covers the whole answer, so a peer that trickles bytes cannot extend the wait.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!answer.ends_with("\r\n\r\n")) {
        pollfd p{socket_, POLLIN, 0};
        if (::poll(&p, 1, millisecondsUntil(deadline)) <= 0)
            throw WebSocketError("no answer to the handshake");
        char c;
        if (::recv(socket_, &c, 1, 0) != 1) throw WebSocketError("the handshake was cut off");
        answer += c;
        // Checked after the append: 8192 bytes still pass, the next one throws.
        if (answer.size() > 8192) throw WebSocketError("an endless handshake answer");
    }
    // A match at position 0 only, so this is a prefix test. The loop above ended on a blank line,
    // so a '\r' exists and the error shows just the status line.
    if (answer.rfind("HTTP/1.1 101", 0) != 0)
        throw WebSocketError("the handshake was refused: " + answer.substr(0, answer.find('\r')));
    ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);

    // The null entries are the per-frame hooks; only whole messages matter here. wslay keeps this
    // as its user pointer, so the object must stay at the same address while the context lives.
    wslay_event_callbacks callbacks{onRecv, onSend, onMask, nullptr, nullptr, nullptr, onMessage};
    if (wslay_event_context_client_init(&context_, &callbacks, this) != 0)
        throw WebSocketError("cannot set up the WebSocket");
}

WebSocketClient::~WebSocketClient() {
    if (context_) wslay_event_context_free(context_);
    if (socket_ >= 0) ::close(socket_);
}

// Returns the byte count, -2 when the socket has nothing now, or -1 after setting closed_. A recv
// of 0 is the peer's orderly end and also counts as closed.
long WebSocketClient::readSome(unsigned char* into, unsigned long size) {
    for (;;) {
        const ssize_t n = ::recv(socket_, into, size, 0);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -2;
        closed_ = true;
        return -1;
    }
}

long WebSocketClient::writeSome(const unsigned char* bytes, unsigned long size) {
    for (;;) {
        const ssize_t n = ::send(socket_, bytes, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        closed_ = true;
        return -1;
    }
}

// Does one round of waiting and I/O, so callers must loop on their own condition. An interrupted
// poll simply returns, and the next round computes the remaining time again.
void WebSocketClient::pump(Clock::time_point deadline) {
    if (closed_) throw WebSocketError("the WebSocket is closed");
    // POLLOUT is asked for only when wslay has output, since an idle socket is nearly always
    // writable and poll would return at once.
    pollfd p{socket_, short(POLLIN | (wslay_event_want_write(context_) ? POLLOUT : 0)), 0};
    const int ready = ::poll(&p, 1, millisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) return;
    if (ready == 0) throw WebSocketError("the WebSocket's peer did not answer in time");
    if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && wslay_event_recv(context_) != 0)
        closed_ = true;
    if ((p.revents & POLLOUT) && wslay_event_send(context_) != 0) closed_ = true;
    // Messages read just before the close are still delivered; the error then comes from the next
    // pump, at its first check.
    if (closed_ && messages_.empty()) throw WebSocketError("the WebSocket's peer closed it");
}

void WebSocketClient::send(const std::string& text, Clock::time_point deadline) {
    const wslay_event_msg message{WSLAY_TEXT_FRAME, reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size()};
    if (wslay_event_queue_msg(context_, &message) != 0)
        throw WebSocketError("cannot queue a message");
    // Pumping also reads, so messages arriving during a send are queued for a later receive.
    while (wslay_event_want_write(context_))
        pump(deadline);
}

std::string WebSocketClient::receive(Clock::time_point deadline) {
    // A message already queued is returned even if the deadline has passed or the connection has
    // closed.
    while (messages_.empty())
        pump(deadline);
    std::string message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

}  // namespace oxu::webtest
