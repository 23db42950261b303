#include "CastReading.h"

#include <gtest/gtest.h>

#include <sstream>

namespace oxu::tools::testing {

Cast parseCast(const std::string& text) {
    Cast cast;
    std::istringstream lines(text);
    std::string line;
    EXPECT_TRUE(std::getline(lines, line));
    cast.header = nlohmann::json::parse(line);
    while (std::getline(lines, line)) {
        const nlohmann::json event = nlohmann::json::parse(line);
        EXPECT_TRUE(event.is_array() && event.size() == 3) << line;
        EXPECT_EQ(event[1], "o") << line;
        cast.events.push_back({event[0].get<double>(), event[2].get<std::string>()});
    }
    return cast;
}

}  // namespace oxu::tools::testing
