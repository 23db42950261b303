// The error that the artwork tools report to their user: one line, ready to print.
#pragma once

#include <stdexcept>
#include <string>

#include "command/PrintableText.h"

namespace oxu::tools {

using command::printable;
using command::quotedWord;

// Its message is one printable line whatever outside text went into it.
class ToolError : public std::runtime_error {
  public:
    explicit ToolError(const std::string& message) : std::runtime_error(printable(message)) {}
};

}  // namespace oxu::tools
