#include "tools/ToolFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/Descriptor.h"

namespace oxu::tools {

using platform::Descriptor;

std::string readInputFile(const std::filesystem::path& path, std::string_view what) {
    const std::string name = path.string();
    std::string suffix;
    // With "the font" a message ends in "cannot open the font"; with nothing given it ends at
    // "open", without a trailing space.
    if (!what.empty()) suffix.append(" ").append(what);
    const auto tooLarge = [&] {
        return UnfitInputFile(name + ": larger than " + std::to_string(largestInputFile >> 20) +
                              " MiB");
    };
    // Not blocking: opening a FIFO would wait for a writer. What it opened is looked at
    // before anything is read.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw ToolError(name + ": cannot open" + suffix);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw ToolError(name + ": cannot read" + suffix);
    if (S_ISDIR(st.st_mode)) throw UnfitInputFile(name + ": is a directory");
    if (!S_ISREG(st.st_mode)) throw UnfitInputFile(name + ": is not a regular file");
    // A file of exactly the limit, 64 << 20 = 67108864 bytes, still passes.
    if (std::uintmax_t(st.st_size) > largestInputFile) throw tooLarge();
    std::string bytes;
    bytes.reserve(std::size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before any byte arrived, so the read is tried again.
            if (errno == EINTR) continue;
            throw ToolError(name + ": cannot read" + suffix);
        }
        bytes.append(buffer, std::size_t(n));
        // A file that grows while it is read.
        if (bytes.size() > largestInputFile) throw tooLarge();
    }
    return bytes;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    const std::string bytes = readInputFile(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace oxu::tools
