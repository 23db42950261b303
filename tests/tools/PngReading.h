// Reads a PNG back as 8-bit RGB, so tests can check what the tools wrote.
#pragma once

#include <filesystem>
#include <optional>

#include "tools/RgbImage.h"

namespace oxu::tools {

std::optional<RgbImage> readPng(const std::filesystem::path& path);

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
