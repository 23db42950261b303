#include "fatal/CallSite.h"

#include <string_view>

namespace oxu::fatal {
namespace {

// The place is worked out only when a report asks for it: the console opens a site for
// every operation, a marquee frame three.
std::optional<SourcePlace> openSite;

std::string_view baseName(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

FailingPlace placeOf(const SourcePlace& where) {
    // FNV-1a over the file's base name, folded to 16 bits: the same in every build tree.
    std::uint32_t hash = 2166136261u;
    for (const char c : baseName(where.file)) {
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    return {std::uint16_t((hash >> 16) ^ (hash & 0xFFFF)), std::uint16_t(where.line)};
}

CallSite::CallSite(const SourcePlace& where) {
    openSite = where;
}

CallSite::~CallSite() {
    openSite.reset();
}

std::optional<FailingPlace> CallSite::current() {
    if (!openSite) return std::nullopt;
    return placeOf(*openSite);
}

}  // namespace oxu::fatal
