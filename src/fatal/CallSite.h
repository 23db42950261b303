// Where in the intro's code the console operation now running was called from. Each
// operation that the intro calls opens a CallSite with the caller's source location for
// as long as it runs, so a failure found deep inside an operation still names the
// intro's call. The operations call none of one another: sites do not nest.
#pragma once

#include <cstdint>
#include <optional>

namespace oxu::fatal {

// A place in the source: the file and line of a call. Taken as a default argument,
// `current()` names the place of the call that left the argument out.
struct SourcePlace {
    const char* file = "";
    unsigned line = 0;
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// The failing place as the report prints it: two 16-bit numbers.
struct FailingPlace {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend constexpr bool operator==(FailingPlace, FailingPlace) = default;
};

// A place that names a call for as long as the source stays as it is: the segment is
// a hash of the calling file's name, the offset its line.
FailingPlace placeOf(const SourcePlace& where);

class CallSite {
  public:
    explicit CallSite(const SourcePlace& where);
    ~CallSite();
    CallSite(const CallSite&) = delete;
    CallSite& operator=(const CallSite&) = delete;

    // The call site open now, if any.
    static std::optional<FailingPlace> current();
};

}  // namespace oxu::fatal
