#include "platform/posix/InstalledFiles.h"

#include <unistd.h>

#include <utility>
#include <vector>

#ifndef OXU_DATA_FROM_BINARY
#error "OXU_DATA_FROM_BINARY: the data folder relative to the executable's, set by the build"
#endif

namespace oxu::platform {
namespace {

// The faults that mean the data folder holds no such file: the current directory's
// answer then stands, so a missing installation changes no report.
bool notThere(const FileFault& fault) {
    return !fault.critical &&
           (fault.error == DosError::FileNotFound || fault.error == DosError::PathNotFound);
}

}  // namespace

InstalledFiles::InstalledFiles(std::optional<std::string> dataDirectory)
    : dataDirectory_(std::move(dataDirectory)) {}

OpenResult InstalledFiles::openForReading(const std::string& path, ShareMode share) {
    const OpenResult here = PosixFiles::openForReading(path, share);
    if (here.handle || !dataDirectory_ || here.fault.critical ||
        here.fault.error != DosError::FileNotFound)
        return here;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (path != joinPath(currentDirectory(), name)) return here;  // not the current directory's
    const OpenResult installed = PosixFiles::openForReading(joinPath(*dataDirectory_, name), share);
    return installed.handle || !notThere(installed.fault) ? installed : here;
}

// Plain string work rather than std::filesystem: its code is the one part of the C++
// library a run would use for this alone, and it costs every run about 320 KB resident
// (on a server, each of hundreds of viewers).
std::string dataDirectoryOf(std::string_view executable, std::string_view dataFromBinary) {
    std::string joined(dataFromBinary);
    if (!dataFromBinary.starts_with('/'))
        joined = std::string(executable.substr(0, executable.rfind('/') + 1)) + joined;
    std::vector<std::string_view> words;
    for (std::string_view rest = joined; !rest.empty();) {
        const std::size_t slash = rest.find('/');
        const std::string_view word = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (word == ".." && !words.empty()) {
            words.pop_back();
        } else if (!word.empty() && word != "." && word != "..") {
            words.push_back(word);
        }
    }
    std::string out;
    for (const std::string_view word : words)
        out.append("/").append(word);
    return out.empty() ? "/" : out;
}

std::optional<std::string> installedDataDirectory() {
    std::string self(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
        if (n < 0) return std::nullopt;
        if (std::size_t(n) < self.size()) {
            self.resize(std::size_t(n));
            break;
        }
        if (self.size() >= 65536) return std::nullopt;
        self.resize(self.size() * 2);  // cut short: try a larger buffer
    }
    if (!self.starts_with('/')) return std::nullopt;
    return dataDirectoryOf(self, OXU_DATA_FROM_BINARY);
}

}  // namespace oxu::platform
