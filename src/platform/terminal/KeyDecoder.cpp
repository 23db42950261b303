#include "platform/terminal/KeyDecoder.h"

#include "platform/pc/BiosKeys.h"

namespace oxu::platform::terminal {
namespace {

constexpr std::uint8_t esc = 0x1B;

// The character that a keypad key in application mode types (SS3 M, SS3 j..y, SS3 X).
std::optional<char> keypadCharacter(std::uint8_t final) {
    if (final >= 'p' && final <= 'y') return char('0' + (final - 'p'));
    switch (final) {
        case 'M':
            return '\r';
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'm':
            return '-';
        case 'n':
            return '.';
        case 'o':
            return '/';
        case 'X':
            return '=';
        default:
            return std::nullopt;
    }
}

bool isParameterByte(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool isIntermediateByte(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
// The parameter bytes that mark a private sequence ('<', '=', '>', '?').
bool isPrivateMarker(std::uint8_t b) {
    return b >= 0x3C && b <= 0x3F;
}

// The bits of the xterm modifier parameter less one; the kitty keyboard protocol's
// Meta beyond them.
namespace modifierbit {
constexpr int shift = 1;
constexpr int alt = 2;
constexpr int ctrl = 4;
constexpr int meta = 8;
constexpr int kittyMeta = 32;
}  // namespace modifierbit

// The xterm modifier parameter: 1 + the bits; Meta counts as Alt.
Modifiers modifiersFromParameter(int parameter) {
    if (parameter < 2) return {};
    const int bits = parameter - 1;
    return {.shift = (bits & modifierbit::shift) != 0,
            .alt = (bits & (modifierbit::alt | modifierbit::meta)) != 0,
            .ctrl = (bits & modifierbit::ctrl) != 0};
}

// Alt from the kitty keyboard protocol's Meta bit.
Modifiers kittyMeta(int parameter) {
    return {.alt = parameter >= 2 && ((parameter - 1) & modifierbit::kittyMeta) != 0};
}

std::optional<Special> letterFinal(std::uint8_t final) {
    switch (final) {
        case 'A':
            return Special::Up;
        case 'B':
            return Special::Down;
        case 'C':
            return Special::Right;
        case 'D':
            return Special::Left;
        case 'H':
            return Special::Home;
        case 'F':
            return Special::End;
        case 'P':
            return Special::F1;
        case 'Q':
            return Special::F2;
        case 'R':
            return Special::F3;
        case 'S':
            return Special::F4;
        default:
            return std::nullopt;
    }
}

// The keys of "CSI code ~": editing keys and function keys, the VT220, xterm, rxvt
// and Linux console numbering; codes 25-34 are Shift-F3 to Shift-F10 as rxvt and the
// Linux console send them.
std::optional<BiosKey> tildeKey(int code, Modifiers mods) {
    auto special = [&](Special s) { return std::optional(specialKey(s, mods)); };
    auto shifted = [&](Special s) {
        return std::optional(specialKey(s, mods | Modifiers{.shift = true}));
    };
    switch (code) {
        case 1:
        case 7:
            return special(Special::Home);
        case 2:
            return special(Special::Insert);
        case 3:
            return special(Special::Delete);
        case 4:
        case 8:
            return special(Special::End);
        case 5:
            return special(Special::PageUp);
        case 6:
            return special(Special::PageDown);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return special(Special(int(Special::F1) + code - 11));
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return special(Special(int(Special::F6) + code - 17));
        case 23:
            return special(Special::F11);
        case 24:
            return special(Special::F12);
        case 25:
            return shifted(Special::F3);
        case 26:
            return shifted(Special::F4);
        case 28:
            return shifted(Special::F5);
        case 29:
            return shifted(Special::F6);
        case 31:
            return shifted(Special::F7);
        case 32:
            return shifted(Special::F8);
        case 33:
            return shifted(Special::F9);
        case 34:
            return shifted(Special::F10);
        default:
            return std::nullopt;
    }
}

// What the bytes at the front of the input are.
enum class Status : std::uint8_t {
    Key,           // a key, `length` bytes long
    Drop,          // `length` bytes that are no key
    Incomplete,    // the start of a sequence that may still become a key
    SkipString,    // an operating system command ("ESC ]") begins, dropped up to its end
    SecondPrefix,  // an ESC prefix right after another: the first of them is dropped
};

struct Parse {
    Status status;
    std::size_t length = 0;
    std::optional<BiosKey> key;
};

Parse keyOrDrop(std::size_t length, std::optional<BiosKey> key) {
    return key ? Parse{Status::Key, length, key} : Parse{Status::Drop, length, {}};
}

constexpr std::size_t longestSequence = 48;

struct Parameters {
    bool privateMarker = false;
    std::vector<int> values;  // -1 where a parameter is empty
    int at(std::size_t i, int absent) const {
        return i < values.size() && values[i] >= 0 ? values[i] : absent;
    }
};

Parameters parseParameters(std::string_view text) {
    Parameters p;
    if (!text.empty() && isPrivateMarker(std::uint8_t(text[0]))) {
        p.privateMarker = true;
        return p;
    }
    int value = -1;
    bool inSubParameter = false;
    for (const char ch : text) {
        if (ch == ';') {
            p.values.push_back(value);
            value = -1;
            inSubParameter = false;
        } else if (ch == ':') {
            inSubParameter = true;
        } else if (ch >= '0' && ch <= '9' && !inSubParameter) {
            value = (value < 0 ? 0 : value) * 10 + (ch - '0');
            if (value > 0x10FFFF) value = 0x10FFFF + 1;
        }
    }
    p.values.push_back(value);
    return p;
}

std::optional<BiosKey> csiKey(const Parameters& p, std::string_view intermediates,
                              std::uint8_t final) {
    if (p.privateMarker) return std::nullopt;  // replies and reports, never keys
    const bool rxvtDollar = intermediates == "$";
    if (!intermediates.empty() && !rxvtDollar) return std::nullopt;
    if (rxvtDollar) final = '$';
    const Modifiers mods = modifiersFromParameter(p.at(1, 1));
    if (const auto special = letterFinal(final)) {
        // "CSI A" or "CSI 1;mods A"; a cursor position report "CSI row;col R" is not a key.
        if (p.values.size() > 2 || (p.values.size() == 2 && p.at(0, 1) != 1)) return std::nullopt;
        return specialKey(*special, mods);
    }
    switch (final) {
        case 'Z':
            return characterKey(0x09, mods | Modifiers{.shift = true});
        case 'a':
            return specialKey(Special::Up, {.shift = true});
        case 'b':
            return specialKey(Special::Down, {.shift = true});
        case 'c':
            return specialKey(Special::Right, {.shift = true});
        case 'd':
            return specialKey(Special::Left, {.shift = true});
        case '~':
            if (p.at(0, 0) == 27 && p.values.size() == 3)
                return codePointKey(p.at(2, -1), modifiersFromParameter(p.at(1, 1)));
            return tildeKey(p.at(0, 0), mods);
        case '^':
            return tildeKey(p.at(0, 0), mods | Modifiers{.ctrl = true});
        case '$':
            return tildeKey(p.at(0, 0), mods | Modifiers{.shift = true});
        case '@':
            return tildeKey(p.at(0, 0), mods | Modifiers{.shift = true, .ctrl = true});
        case 'u':
            // The kitty keyboard protocol counts Meta as 32 (8 is Super there, Meta in
            // xterm's own CSI u form); either is taken as Alt, as a PC keyboard has no other.
            return codePointKey(p.at(0, -1), mods | kittyMeta(p.at(1, 1)));
        default:
            return std::nullopt;
    }
}

Parse parseUtf8(std::string_view s, std::size_t start, bool settle) {
    const auto lead = std::uint8_t(s[start]);
    std::size_t length;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return {Status::Drop, start + 1, {}};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (start + i >= s.size())
            return settle ? Parse{Status::Drop, s.size(), {}} : Parse{Status::Incomplete, 0, {}};
        const auto next = std::uint8_t(s[start + i]);
        if ((next & 0xC0) != 0x80) return {Status::Drop, start + i, {}};
        code = code << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {Status::Drop, start + length, {}};
    if (start > 0) return {Status::Drop, start + length, {}};  // Alt with a non-ASCII key
    return keyOrDrop(length, codePointKey(int(code), {}));
}

// Whether a sequence whose bytes before its final byte number `body`, behind `prefix`
// bytes of ESC prefix, is far longer than any key: dropped whole, as the decoder drops
// one that grows that long before its end comes.
bool overLong(std::size_t prefix, std::size_t body) {
    return prefix + body > longestSequence;
}

// "ESC [" ...: a control sequence. A byte that cannot belong to one ends it unfinished:
// the sequence is dropped and that byte is read afresh.
Parse parseCsi(std::string_view s, bool settle, std::size_t prefix) {
    if (s.size() > 2 && s[2] == '[') {  // Linux console F1-F5: "ESC [ [ A".."E"
        if (s.size() == 3)
            return settle ? Parse{Status::Drop, 3, {}} : Parse{Status::Incomplete, 0, {}};
        const char f = s[3];
        if (f >= 'A' && f <= 'E')
            return keyOrDrop(4, specialKey(Special(int(Special::F1) + f - 'A'), {}));
        return {Status::Drop, 3, {}};
    }
    std::size_t j = 2;
    while (j < s.size() && isParameterByte(std::uint8_t(s[j])))
        ++j;
    const std::size_t parametersEnd = j;
    const bool marked = parametersEnd > 2 && isPrivateMarker(std::uint8_t(s[2]));
    while (j < s.size() && isIntermediateByte(std::uint8_t(s[j]))) {
        ++j;
        // rxvt ends Shift-modified editing keys with '$'.
        if (!marked && s[j - 1] == '$' && j == parametersEnd + 1) {
            if (overLong(prefix, parametersEnd)) return {Status::Drop, j, {}};
            return keyOrDrop(j, csiKey(parseParameters(s.substr(2, parametersEnd - 2)), "$", 0));
        }
    }
    if (j == s.size()) {
        if (!settle) return {Status::Incomplete, 0, {}};
        if (s.size() == 2) return keyOrDrop(2, characterKey('[', {.alt = true}));  // Alt-[
        return {Status::Drop, s.size(), {}};
    }
    const auto final = std::uint8_t(s[j]);
    if (final < 0x40 || final > 0x7E) return {Status::Drop, j, {}};
    if (overLong(prefix, j)) return {Status::Drop, j + 1, {}};
    return keyOrDrop(j + 1, csiKey(parseParameters(s.substr(2, parametersEnd - 2)),
                                   s.substr(parametersEnd, j - parametersEnd), final));
}

// "ESC O" ...: keys in application mode, optionally with an old-style modifier digit.
Parse parseSs3(std::string_view s, bool settle, std::size_t prefix) {
    std::size_t j = 2;
    while (j < s.size() && isParameterByte(std::uint8_t(s[j])))
        ++j;
    if (j == s.size()) {
        if (!settle) return {Status::Incomplete, 0, {}};
        if (s.size() == 2) return keyOrDrop(2, characterKey('O', {.alt = true}));  // Alt-O
        return {Status::Drop, s.size(), {}};
    }
    const auto final = std::uint8_t(s[j]);
    if (final < 0x40 || final > 0x7E) return {Status::Drop, j, {}};
    if (overLong(prefix, j)) return {Status::Drop, j + 1, {}};
    const Parameters p = parseParameters(s.substr(2, j - 2));
    const Modifiers mods = modifiersFromParameter(p.values.size() > 1 ? p.at(1, 1) : p.at(0, 1));
    if (const auto special = letterFinal(final))
        return keyOrDrop(j + 1, specialKey(*special, mods));
    if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the arrows
        constexpr Special arrows[] = {Special::Up, Special::Down, Special::Right, Special::Left};
        return keyOrDrop(j + 1, specialKey(arrows[final - 'a'], {.ctrl = true}));
    }
    const std::optional<char> typed = keypadCharacter(final);
    return keyOrDrop(j + 1, typed ? keypadKey(*typed) : std::nullopt);
}

Parse parseEscape(std::string_view s, bool settle, bool metaAllowed = true) {
    if (s.size() == 1)
        return settle ? Parse{Status::Key, 1, escKey} : Parse{Status::Incomplete, 0, {}};
    const auto next = std::uint8_t(s[1]);
    const std::size_t prefix = metaAllowed ? 0 : 1;  // the ESC before, read as Alt
    if (next == '[') return parseCsi(s, settle, prefix);
    if (next == ']') {
        // A terminal's reply (a palette colour that came after the start's time-out),
        // unless nothing follows: then Alt-].
        if (s.size() > 2) return {Status::SkipString, 2, {}};
        return settle ? keyOrDrop(2, characterKey(']', {.alt = true}))
                      : Parse{Status::Incomplete, 0, {}};
    }
    if (next == 'O') return parseSs3(s, settle, prefix);
    if (next == esc) {
        // ESC as a prefix: Alt with the key that follows (rxvt, xterm's metaSendsEscape).
        // Only once: of three ESCs in a row the first is dropped.
        if (!metaAllowed) return {Status::SecondPrefix, 0, {}};
        const Parse inner = parseEscape(s.substr(1), settle, false);
        if (inner.status == Status::SecondPrefix) return {Status::Drop, 1, {}};
        if (inner.status == Status::Incomplete) return inner;
        if (inner.status == Status::SkipString) return {Status::SkipString, inner.length + 1, {}};
        if (inner.status == Status::Drop || !inner.key) return {Status::Drop, inner.length + 1, {}};
        BiosKey key = *inner.key;
        if (key == escKey) return {Status::Key, inner.length + 1, BiosKey{0, escKey.scanCode}};
        if (key.character == 0) {
            // Alt with an editing or function key: the Alt code where the BIOS has one.
            return {Status::Key, inner.length + 1, withAlt(key).value_or(key)};
        }
        return {Status::Drop, inner.length + 1, {}};
    }
    if (next >= 0x80) {
        const Parse inner = parseUtf8(s, 1, settle);
        if (inner.status == Status::Incomplete) return inner;
        return {Status::Drop, std::max<std::size_t>(inner.length, 2), {}};
    }
    return keyOrDrop(2, characterKey(next, {.alt = true}));
}

Parse parseOne(std::string_view s, bool settle) {
    const auto first = std::uint8_t(s[0]);
    if (first == esc) return parseEscape(s, settle);
    if (first < 0x80) return keyOrDrop(1, characterKey(first, {}));
    return parseUtf8(s, 0, settle);
}

}  // namespace

// Where an unfinished sequence stands that grew too long to be a key: of "ESC [", or of
// "ESC O", or behind an ESC prefix, all bytes of its own so far.
KeyDecoder::Skipping KeyDecoder::skippingFrom(std::string_view unfinished) {
    if (unfinished.size() > 1 && std::uint8_t(unfinished[1]) == esc) unfinished.remove_prefix(1);
    if (unfinished[1] == 'O') return Skipping::Ss3Parameters;
    for (std::size_t i = 2; i < unfinished.size(); ++i)
        if (isIntermediateByte(std::uint8_t(unfinished[i]))) return Skipping::CsiIntermediates;
    const auto marker = std::uint8_t(unfinished.size() > 2 ? unfinished[2] : 0);
    return isPrivateMarker(marker) ? Skipping::CsiMarkedParameters : Skipping::CsiParameters;
}

// The bytes of an over-long sequence are dropped as the parser would read them, so that
// the keys do not depend on where the reads split the input: parameters, then
// intermediates, then the final byte, which is the last; any other byte ends the
// sequence and is read afresh.
bool KeyDecoder::skipByte(std::uint8_t b) {
    switch (skipping_) {
        case Skipping::CsiParameters:
        case Skipping::CsiMarkedParameters:
            if (isParameterByte(b)) return true;
            if (isIntermediateByte(b)) {
                // rxvt's '$' right after the parameters ends the sequence.
                skipping_ = b == '$' && skipping_ == Skipping::CsiParameters
                                ? Skipping::None
                                : Skipping::CsiIntermediates;
                return true;
            }
            break;
        case Skipping::CsiIntermediates:
            if (isIntermediateByte(b)) return true;
            break;
        case Skipping::Ss3Parameters:
            if (isParameterByte(b)) return true;
            break;
        case Skipping::None:
            return false;
    }
    skipping_ = Skipping::None;
    return b >= 0x40 && b <= 0x7E;
}

void KeyDecoder::decodePending(std::vector<BiosKey>& out, bool settle) {
    std::size_t at = 0;
    while (at < pending_.size()) {
        if (skippingString_) {
            // Up to BEL, ST (ESC \) or a lone ESC, as rxvt-unicode ends its replies: the
            // ESC ends the string whatever follows it, and is never the Esc key.
            const char b = pending_[at];
            if (b == '\a') {
                skippingString_ = false;
                ++at;
            } else if (b != char(esc)) {
                ++at;
            } else if (at + 1 < pending_.size()) {
                skippingString_ = false;
                at += pending_[at + 1] == '\\' ? 2 : 1;
            } else if (settle) {
                skippingString_ = false;
                ++at;
            } else {
                break;
            }
            continue;
        }
        if (skipping_ != Skipping::None) {
            if (skipByte(std::uint8_t(pending_[at]))) ++at;
            continue;
        }
        const std::string_view rest = std::string_view(pending_).substr(at);
        const Parse p = parseOne(rest, settle);
        if (p.status == Status::Incomplete) {
            if (rest.size() > longestSequence) {
                // Far longer than any key: dropped up to its end.
                skipping_ = skippingFrom(rest);
                at = pending_.size();
            }
            break;
        }
        if (p.key) out.push_back(*p.key);
        if (p.status == Status::SkipString) skippingString_ = true;
        at += p.length;
    }
    pending_.erase(0, at);
}

std::vector<BiosKey> KeyDecoder::feed(std::span<const std::uint8_t> bytes, InputTime now) {
    std::vector<BiosKey> out = expire(now);
    pending_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!bytes.empty()) lastByte_ = now;
    decodePending(out, false);
    return out;
}

std::vector<BiosKey> KeyDecoder::feed(std::string_view bytes, InputTime now) {
    return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), now);
}

std::vector<BiosKey> KeyDecoder::expire(InputTime now) {
    std::vector<BiosKey> out;
    if (deadline() && now - lastByte_ >= escapeTimeout) {
        // An over-long sequence left unfinished that long has ended, as a short one does.
        skipping_ = Skipping::None;
        decodePending(out, true);
    }
    return out;
}

std::optional<InputTime> KeyDecoder::deadline() const {
    if (pending_.empty() && skipping_ == Skipping::None) return std::nullopt;
    return lastByte_ + escapeTimeout;
}

void KeyDecoder::reset() {
    pending_.clear();
    skipping_ = Skipping::None;
    skippingString_ = false;
}

std::vector<BiosKey> decodeAll(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<BiosKey> keys = decoder.feed(bytes, InputTime{0});
    const std::vector<BiosKey> rest = decoder.expire(KeyDecoder::escapeTimeout);
    keys.insert(keys.end(), rest.begin(), rest.end());
    return keys;
}

}  // namespace oxu::platform::terminal
