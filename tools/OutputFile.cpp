#include "tools/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "platform/posix/Descriptor.h"

namespace oxu::tools {
namespace {

using platform::Descriptor;

ToolError cannotWrite(const std::filesystem::path& path, const std::string& why) {
    return ToolError(path.string() + ": cannot write: " + why);
}

ToolError cannotWrite(const std::filesystem::path& path) {
    return cannotWrite(path, std::strerror(errno));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Written directly: a FIFO or a character device, which takes the bytes as they come.
bool takesBytesDirectly(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            throw cannotWrite(path);
        }
        bytes.remove_prefix(std::size_t(n));
    }
}

// The standard output or error that `target` is, if either: a link to it (/dev/stdout,
// /dev/fd/2) writes on the descriptor as the shell opened it.
int standardDescriptorOf(const struct stat& target) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && sameFile(st, target)) return fd;
    }
    return -1;
}

void writeDirectly(const std::filesystem::path& path, std::string_view bytes) {
    const Descriptor fd(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw cannotWrite(path);
    // What was opened is what was looked at, not a file put there since.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw cannotWrite(path);
    if (!takesBytesDirectly(st.st_mode)) throw cannotWrite(path, "changed while it was opened");
    writeAll(fd.get(), bytes, path);
}

// A name in the output's folder that nothing has yet: made once, exclusively. Its
// descriptor.
int createTemporary(const std::filesystem::path& folder, const std::string& name,
                    std::filesystem::path& temporary, const std::filesystem::path& path) {
    // Short enough for any file system's names, whatever the output's name.
    std::string stem = ".";
    stem.append(name, 0, 200).append(".");
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / (stem + std::to_string(random() % 1000000000u) + ".tmp");
        const int fd =
            ::open(temporary.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throw cannotWrite(path);
    }
    throw cannotWrite(path, "no free temporary name beside it");
}

// The output replaced whole by a new regular file; `old` is the file it replaces, whose
// permissions the new one keeps.
void replaceWhole(const std::filesystem::path& path, std::string_view bytes,
                  const struct stat* old) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") throw cannotWrite(path, "not a file name");
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    Descriptor fd(createTemporary(folder, name, temporary, path));
    try {
        if (old && ::fchmod(fd.get(), old->st_mode & 0777) != 0) throw cannotWrite(path);
        writeAll(fd.get(), bytes, path);
        if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) throw cannotWrite(path);
        if (::rename(temporary.c_str(), path.c_str()) != 0) throw cannotWrite(path);
    } catch (const ToolError&) {
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace

void writeOutputFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.empty()) throw cannotWrite(path, "the name is empty");
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno != ENOENT) throw cannotWrite(path);
        replaceWhole(path, bytes, nullptr);
        return;
    }
    if (S_ISREG(entry.st_mode)) {
        replaceWhole(path, bytes, &entry);
        return;
    }
    if (S_ISDIR(entry.st_mode)) throw cannotWrite(path, "is a directory");
    if (S_ISLNK(entry.st_mode)) {
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0)
            throw errno == ENOENT ? cannotWrite(path, "a link to nothing") : cannotWrite(path);
        if (const int fd = standardDescriptorOf(target); fd >= 0) {
            writeAll(fd, bytes, path);
            return;
        }
        if (!takesBytesDirectly(target.st_mode))
            throw cannotWrite(path, "a link is followed only to a FIFO or a character device");
    } else if (!takesBytesDirectly(entry.st_mode)) {
        throw cannotWrite(path, "not a regular file, a FIFO or a character device");
    }
    writeDirectly(path, bytes);
}

void writeOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    writeOutputFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void refuseOutputThatIsInput(const std::filesystem::path& output,
                             const std::filesystem::path& input) {
    struct stat out {};
    struct stat in {};
    if (::stat(output.c_str(), &out) != 0 || ::stat(input.c_str(), &in) != 0) return;
    if (sameFile(out, in))
        throw ToolError(output.string() + ": cannot write: it is the input " + input.string());
}

}  // namespace oxu::tools
