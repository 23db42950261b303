// The key decoder on bytes that arrive in pieces with time gaps between them: no fault,
// the same keys whether each piece comes in one read or a byte a read (at its time),
// with a time-out passing or not between pieces, and the same keys with a terminal's
// late reply before them, however the reply ends (BEL, ST, or a lone ESC as
// rxvt-unicode ends it): a reply is never a key.
//
// Input: pieces of [gap in milliseconds][length][bytes...]; the gap's high bit asks for
// a look at the time-out (`expire`) just before the piece.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/KeyDecoder.h"

namespace {

using oxu::platform::BiosKey;
using oxu::platform::terminal::InputTime;
using oxu::platform::terminal::KeyDecoder;

struct Piece {
    std::string bytes;
    InputTime at;
    bool expireFirst;
};

std::vector<BiosKey> decode(const std::vector<Piece>& pieces, bool bytewise) {
    KeyDecoder d;
    std::vector<BiosKey> keys;
    auto take = [&keys](const std::vector<BiosKey>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
    };
    for (const Piece& p : pieces) {
        if (p.expireFirst) take(d.expire(p.at));
        if (!bytewise) {
            take(d.feed(p.bytes, p.at));
            continue;
        }
        for (const char b : p.bytes)
            take(d.feed(std::string_view(&b, 1), p.at));
    }
    take(d.expire((pieces.empty() ? InputTime{0} : pieces.back().at) + std::chrono::seconds(1)));
    if (d.deadline()) {
        std::fprintf(stderr, "key decoder: unsettled after the time-out\n");
        std::abort();
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Piece> pieces;
    InputTime now{0};
    for (std::size_t i = 0; i + 1 < size;) {
        const std::uint8_t gap = data[i], length = data[i + 1];
        i += 2;
        const std::size_t n = std::min<std::size_t>(length, size - i);
        now += std::chrono::milliseconds(gap & 0x7F);
        pieces.push_back(
            {std::string(reinterpret_cast<const char*>(data + i), n), now, (gap & 0x80) != 0});
        i += n;
    }
    const std::vector<BiosKey> keys = decode(pieces, false);
    if (keys != decode(pieces, true)) {
        std::fprintf(stderr, "key decoder: the keys depend on how the reads split the input\n");
        std::abort();
    }
    // The reply comes first, its end chosen by the input; the input follows once the
    // decoder's time-out has passed.
    static constexpr const char* ends[] = {"\a", "\x1b\\", "\x1b"};
    std::vector<Piece> replied{
        {std::string("\x1b]4;1;rgb:cdcd/0101/0000") + ends[size % 3], InputTime{0}, false}};
    for (Piece p : pieces) {
        p.at += KeyDecoder::escapeTimeout + std::chrono::milliseconds(1);
        replied.push_back(std::move(p));
    }
    if (decode(replied, false) != keys) {
        std::fprintf(stderr, "key decoder: a late reply is read as keys\n");
        std::abort();
    }
    return 0;
}
