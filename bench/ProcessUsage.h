// What a process has used so far, read from /proc: processor time, the time it waited
// for a processor and wake-ups (voluntary context switches) of all its threads, its resident
// memory, in all and as its proportional share of the pages it shares with others, and the bytes it
// has written (to files, pipes, terminals and sockets alike).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace oxu::bench {

struct ProcessUsage {
    double cpu = 0;           // seconds on a processor
    double waitedForCpu = 0;  // seconds ready to run but waiting for a processor
    long wakeUps = 0;
    long residentKiB = 0;
    long proportionalKiB = 0;
    long writtenBytes = 0;
};

// The value of a "Name:   value" line of a /proc file; 0 when there is none.
inline long procField(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return 0;
}

// Nothing (all 0) for a process that has gone.
inline ProcessUsage usageOf(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    ProcessUsage u;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        // The time on a processor, then the time it waited for one while ready to run.
        double running = 0, waiting = 0;
        if (schedstat >> running >> waiting) {
            u.cpu += running / 1e9;
            u.waitedForCpu += waiting / 1e9;
        }
        u.wakeUps += procField(task.path() / "status", "voluntary_ctxt_switches:");
    }
    u.residentKiB = procField(proc / "status", "VmRSS:");
    u.proportionalKiB = procField(proc / "smaps_rollup", "Pss:");
    u.writtenBytes = procField(proc / "io", "wchar:");
    return u;
}

}  // namespace oxu::bench
