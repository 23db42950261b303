// A fresh, empty directory for one test's files.
#pragma once

#include <filesystem>

namespace oxu::tools {

// A fresh, empty directory for one test's files, removed again at the end of the test.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace oxu::tools
