// What /proc tells about the processes of a server: its descendants, what each runs, its
// environment, its sockets.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oxu::test {

// Who is whose parent, as /proc tells it at one moment.
class ProcessTable {
  public:
    ProcessTable();
    // Every process below `ancestor`, its children before their children.
    std::vector<pid_t> descendants(pid_t ancestor) const;

  private:
    std::multimap<pid_t, pid_t> children_;
};

inline std::vector<pid_t> descendants(pid_t ancestor) {
    return ProcessTable().descendants(ancestor);
}
// The parent of a running process, if it runs.
std::optional<pid_t> parentOf(pid_t pid);
// Whether the process runs: it exists and is not a zombie.
bool processRuns(pid_t pid);
// The program a process runs (its /proc/PID/exe), empty when it cannot be read.
std::string executableOf(pid_t pid);
std::map<std::string, std::string> environmentOf(pid_t pid);

// The sockets a process holds that listen: TCP as "tcp ADDRESS:PORT" (127.0.0.1:22,
// [::]:22), Unix sockets as "unix PATH".
std::vector<std::string> listeningSockets(pid_t pid);
struct TcpConnection {
    std::string localAddress;
    int localPort;
    std::string remoteAddress;
    int remotePort;
};
// The TCP connections each process holds.
std::map<pid_t, std::vector<TcpConnection>> tcpConnections(const std::vector<pid_t>& pids);

}  // namespace oxu::test
