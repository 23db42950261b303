#include "ProcessTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ProgramRuns.h"

namespace oxu::test {
namespace {

namespace fs = std::filesystem;

// The fields of /proc/PID/stat after the command's name: [0] is the state, [1] the parent.
std::vector<std::string> statFields(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream rest(stat.substr(close + 1));
    for (std::string f; rest >> f;)
        fields.push_back(f);
    return fields;
}

std::vector<pid_t> allProcesses() {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos)
            pids.push_back(pid_t(std::stol(name)));
    }
    return pids;
}

// The inodes of the sockets a process holds.
std::set<unsigned long> socketInodes(pid_t pid) {
    std::set<unsigned long> inodes;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(e.path(), linkError).string();
        if (!linkError && target.starts_with("socket:["))
            inodes.insert(std::stoul(target.substr(8)));
    }
    return inodes;
}

struct TcpSocket {
    TcpConnection ends;  // addresses as 127.0.0.1, 0.0.0.0, [::]
    bool listening;
};

// /proc/net/tcp and tcp6 by inode.
std::map<unsigned long, TcpSocket> tcpSockets() {
    std::map<unsigned long, TcpSocket> sockets;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(readFile(table));
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
                timeout >> inode;
            auto address = [](const std::string& a) {
                const std::string hex = a.substr(0, a.find(':'));
                if (hex.size() != 8)
                    return hex.find_first_not_of('0') == std::string::npos ? std::string("[::]")
                                                                           : "[" + hex + "]";
                const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
                return std::to_string(v & 0xff) + "." + std::to_string(v >> 8 & 0xff) + "." +
                       std::to_string(v >> 16 & 0xff) + "." + std::to_string(v >> 24);
            };
            auto port = [](const std::string& address) {
                return int(std::strtol(address.substr(address.find(':') + 1).c_str(), nullptr, 16));
            };
            sockets[inode] = {{address(local), port(local), address(remote), port(remote)},
                              state == "0A"};
        }
    }
    return sockets;
}

}  // namespace

ProcessTable::ProcessTable() {
    for (const pid_t pid : allProcesses()) {
        const auto fields = statFields(pid);
        if (fields.size() > 1) children_.emplace(pid_t(std::stol(fields[1])), pid);
    }
}

std::vector<pid_t> ProcessTable::descendants(pid_t ancestor) const {
    std::vector<pid_t> found;
    std::vector<pid_t> queue{ancestor};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto [from, to] = children_.equal_range(queue[i]);
        for (auto it = from; it != to; ++it) {
            found.push_back(it->second);
            queue.push_back(it->second);
        }
    }
    return found;
}

std::optional<pid_t> parentOf(pid_t pid) {
    const auto fields = statFields(pid);
    if (fields.size() < 2) return std::nullopt;
    return pid_t(std::stol(fields[1]));
}

bool processRuns(pid_t pid) {
    const auto fields = statFields(pid);
    return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

std::string executableOf(pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

std::map<std::string, std::string> environmentOf(pid_t pid) {
    std::map<std::string, std::string> env;
    const std::string all = readFile("/proc/" + std::to_string(pid) + "/environ");
    std::istringstream entries(all);
    for (std::string entry; std::getline(entries, entry, '\0');) {
        const auto eq = entry.find('=');
        env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    return env;
}

std::vector<std::string> listeningSockets(pid_t pid) {
    const auto inodes = socketInodes(pid);
    std::vector<std::string> found;
    for (const auto& [inode, s] : tcpSockets())
        if (s.listening && inodes.count(inode))
            found.push_back("tcp " + s.ends.localAddress + ":" + std::to_string(s.ends.localPort));
    std::istringstream lines(readFile("/proc/net/unix"));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string slot, references, protocol, flags, type, state, path;
        unsigned long inode = 0;
        f >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
        const bool listening = std::strtoul(flags.c_str(), nullptr, 16) & 0x10000;
        if (listening && inodes.count(inode)) found.push_back("unix " + path);
    }
    return found;
}

std::map<pid_t, std::vector<TcpConnection>> tcpConnections(const std::vector<pid_t>& pids) {
    const auto sockets = tcpSockets();
    std::map<pid_t, std::vector<TcpConnection>> found;
    for (const pid_t pid : pids) {
        auto& connections = found[pid];
        for (const unsigned long inode : socketInodes(pid)) {
            const auto s = sockets.find(inode);
            if (s != sockets.end() && !s->second.listening) connections.push_back(s->second.ends);
        }
    }
    return found;
}

}  // namespace oxu::test
