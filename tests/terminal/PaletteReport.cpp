// Asks the controlling terminal for its palette colours 0-16 and its default
// foreground and background (OSC 4, 10, 11), and writes its replies, as they came, to
// a file: run before and after a program, the two files tell whether the program gave
// the terminal's colours back.
//   usage: terminal_palette_report FILE
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) return 2;
    termios saved;
    if (tcgetattr(tty, &saved) != 0) return 2;
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(tty, TCSANOW, &raw);
    std::string query;
    for (int i = 0; i <= 16; ++i)
        query += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
    query += "\x1b]10;?\x1b\\\x1b]11;?\x1b\\\x1b[c";
    std::string replies;
    if (::write(tty, query.data(), query.size()) == ssize_t(query.size())) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Until the device attributes ("ESC [ ? ... c"), which every terminal sends last.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{tty, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(tty, buf, sizeof buf);
            if (n <= 0) break;
            replies.append(buf, std::size_t(n));
            const auto da = replies.rfind("\x1b[?");
            if (da != std::string::npos && replies.find('c', da) != std::string::npos) break;
        }
    }
    tcsetattr(tty, TCSANOW, &saved);
    std::ofstream(argv[1], std::ios::binary) << replies;
    return 0;
}
