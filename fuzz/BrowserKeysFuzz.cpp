// The browser's key translation on any keydown event (code, key, modifiers): no fault;
// nothing for a key held with Meta; the browser keeps the keys held with Meta and the
// function keys, and gives a plain character to the page.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/web/BrowserKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace oxu::platform::web;
    FuzzedDataProvider input(data, size);
    const std::uint8_t held = input.ConsumeIntegral<std::uint8_t>();
    const std::string code = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRemainingBytesAsString();
    BrowserKey k{code,
                 key,
                 (held & 1) != 0,
                 (held & 2) != 0,
                 (held & 4) != 0,
                 (held & 8) != 0,
                 (held & 16) != 0};
    const auto bios = biosKeyFor(k);
    if (k.meta && bios) {
        std::fprintf(stderr, "browser keys: a key held with Meta goes to the PC\n");
        std::abort();
    }
    bool functionKey = false;
    for (int n = 1; n <= 12; ++n)
        functionKey = functionKey || key == "F" + std::to_string(n);
    const bool plainCharacter = !k.shift && !k.ctrl && !k.alt && !k.altGraph && !k.meta &&
                                key.size() == 1 && key[0] >= 0x20 && key[0] < 0x7F;
    const bool kept = browserKeepsKey(k);
    if ((k.meta && !kept) || (functionKey && !kept) || (plainCharacter && kept)) {
        std::fprintf(stderr, "browser keys: kept %d for '%s'\n", int(kept), key.c_str());
        std::abort();
    }
    return 0;
}
