// The error that the artwork tools report to their user: one line, ready to print.
#pragma once

#include <stdexcept>
#include <string>

namespace oxu::tools {

class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace oxu::tools
