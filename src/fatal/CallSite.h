// Where in the intro's code the console operation now running was called from. Each
// operation that the intro calls opens a CallSite with the caller's source location;
// the outermost one stands, so a failure found deep inside an operation still names
// the intro's call.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>

namespace oxu::fatal {

// The failing place as the report prints it: two 16-bit numbers.
struct FailingPlace {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend constexpr bool operator==(FailingPlace, FailingPlace) = default;
};

// A place that names a call for as long as the source stays as it is: the segment is
// a hash of the calling file's name, the offset its line.
FailingPlace placeOf(const std::source_location& where);

class CallSite {
  public:
    explicit CallSite(const std::source_location& where);
    ~CallSite();
    CallSite(const CallSite&) = delete;
    CallSite& operator=(const CallSite&) = delete;

    // The outermost call site open now, if any.
    static std::optional<FailingPlace> current();

  private:
    bool outermost_;
};

}  // namespace oxu::fatal
