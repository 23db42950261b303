// The memory left for strings once the program's fixed data and stack are placed.
#pragma once

#include <cstddef>

namespace oxu::console {

class StringSpace {
  public:
    void setCapacity(std::size_t bytes) { capacity_ = bytes; }
    // Claims room for a string of `bytes`; the run ends with "Out of string space" when
    // the room is not there. The room is given back when the string is dropped.
    void claim(std::size_t bytes) const;

  private:
    std::size_t capacity_ = 64 * 1024;
};

}  // namespace oxu::console
