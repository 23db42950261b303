#include "fatal/CallSite.h"

#include <string_view>

namespace oxu::fatal {
namespace {

std::optional<FailingPlace> openSite;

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
    openSite = placeOf(where);
}

CallSite::~CallSite() {
    openSite.reset();
}

std::optional<FailingPlace> CallSite::current() {
    return openSite;
}

}  // namespace oxu::fatal
