// The recorder's arguments (the input's first byte chooses the command, the rest is the
// words, split at NUL bytes): the parser decides without fault; a fault is one line of
// text, without a control byte; arguments it takes are within their bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/RecordArguments.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "record arguments: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace oxu::tools;
    if (size == 0) return 0;
    const auto command = RecordCommand(data[0] % 4);
    std::vector<std::string> words;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        words.emplace_back(rest.substr(0, nul));
        rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    }
    const ParsedArguments parsed = parseRecordArguments(command, words);
    if (!parsed.error.empty()) {
        if (parsed.error.find('\n') != std::string::npos)
            fail("a fault of two lines", parsed.error);
        for (const char c : parsed.error)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail("a control byte in a fault", parsed.error);
        return 0;
    }
    const RecordArguments& a = parsed.arguments;
    if (a.help) return 0;
    if (a.output.empty()) fail("no output file", "");
    if (a.esc.count < 0 || a.esc > longestRun)
        fail("Esc out of bounds", std::to_string(a.esc.count));
    if (a.at.count < 0 || a.at > longestRun)
        fail("moment out of bounds", std::to_string(a.at.count));
    if (a.scale < 1 || a.scale > largestScale) fail("scale out of bounds", std::to_string(a.scale));
    if (a.picture && a.picture->empty()) fail("an empty picture name", "");
    return 0;
}
