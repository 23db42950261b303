// A cast file read back for the tests: its header and its output events.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace oxu::tools::testing {

struct CastEvent {
    double time = 0;
    std::string bytes;
};

struct Cast {
    nlohmann::json header;
    std::vector<CastEvent> events;
};

// Each line one JSON text: the header, then events of the form [time, "o", bytes].
Cast parseCast(const std::string& text);

}  // namespace oxu::tools::testing
