#include "platform/terminal/KeyDecoder.h"

#include <gtest/gtest.h>

#include <random>

namespace oxu::platform::terminal {
namespace {

using namespace std::chrono_literals;

constexpr BiosKey escKey{0x1B, 0x01};

struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<BiosKey> keys;
};

std::string describe(const std::vector<BiosKey>& keys) {
    std::string s;
    char buf[16];
    for (const BiosKey& k : keys) {
        std::snprintf(buf, sizeof buf, "%02X/%02X ", k.character, k.scanCode);
        s += buf;
    }
    return s;
}

TEST(KeyDecoder, TranslatesTerminalSequencesToBiosKeys) {
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"plain letter", "a", {{'a', 0x1E}}},
        {"capital letter", "Q", {{'Q', 0x10}}},
        {"digit and symbol", "1!", {{'1', 0x02}, {'!', 0x02}}},
        {"space", " ", {{' ', 0x39}}},
        {"enter", "\r", {{0x0D, 0x1C}}},
        {"tab", "\t", {{0x09, 0x0F}}},
        {"backspace as DEL", "\x7f", {{0x08, 0x0E}}},
        {"ctrl-c", "\x03", {{0x03, 0x2E}}},
        {"ctrl-a and ctrl-z", "\x01\x1a", {{0x01, 0x1E}, {0x1A, 0x2C}}},
        {"ctrl-space", "\0"sv, {{0x00, 0x03}}},
        {"lone esc", "\x1b", {escKey}},
        {"up", "\x1b[A", {{0, 0x48}}},
        {"down right left", "\x1b[B\x1b[C\x1b[D", {{0, 0x50}, {0, 0x4D}, {0, 0x4B}}},
        {"up in application mode", "\x1bOA", {{0, 0x48}}},
        {"ctrl-up xterm", "\x1b[1;5A", {{0, 0x8D}}},
        {"alt-left xterm", "\x1b[1;3D", {{0, 0x9B}}},
        {"shift-right is plain right", "\x1b[1;2C", {{0, 0x4D}}},
        // Meta (modifier bit 8) is Alt, alone or with Alt itself.
        {"meta-up and meta-left xterm", "\x1b[1;9A\x1b[1;9D", {{0, 0x98}, {0, 0x9B}}},
        {"alt-meta-down", "\x1b[1;11B", {{0, 0xA0}}},
        {"meta-del meta-f5 meta-f1",
         "\x1b[3;9~\x1b[15;9~\x1b[1;9P",
         {{0, 0xA3}, {0, 0x6C}, {0, 0x68}}},
        {"modifyOtherKeys meta-a", "\x1b[27;9;97~", {{0, 0x1E}}},
        {"ctrl-left rxvt", "\x1bOd", {{0, 0x73}}},
        {"shift-up rxvt", "\x1b[a", {{0, 0x48}}},
        {"home end xterm", "\x1b[H\x1b[F", {{0, 0x47}, {0, 0x4F}}},
        {"home end vt220", "\x1b[1~\x1b[4~", {{0, 0x47}, {0, 0x4F}}},
        {"home end rxvt", "\x1b[7~\x1b[8~", {{0, 0x47}, {0, 0x4F}}},
        {"ins del pgup pgdn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {{0, 0x52}, {0, 0x53}, {0, 0x49}, {0, 0x51}}},
        {"ctrl-pgup ctrl-home", "\x1b[5;5~\x1b[1;5H", {{0, 0x84}, {0, 0x77}}},
        {"alt-del", "\x1b[3;3~", {{0, 0xA3}}},
        {"shift-ins rxvt", "\x1b[2$", {{0, 0x52}}},
        {"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 0x3B}, {0, 0x3C}, {0, 0x3D}, {0, 0x3E}}},
        {"f1 f5 vt220", "\x1b[11~\x1b[15~", {{0, 0x3B}, {0, 0x3F}}},
        {"f6-f10",
         "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {{0, 0x40}, {0, 0x41}, {0, 0x42}, {0, 0x43}, {0, 0x44}}},
        {"f11 f12", "\x1b[23~\x1b[24~", {{0, 0x85}, {0, 0x86}}},
        {"shift-f1 xterm", "\x1b[1;2P", {{0, 0x54}}},
        {"ctrl-f3 xterm", "\x1b[1;5R", {{0, 0x60}}},
        {"alt-f4 xterm", "\x1b[1;3S", {{0, 0x6B}}},
        {"shift-f5 ctrl-f10 alt-f12",
         "\x1b[15;2~\x1b[21;5~\x1b[24;3~",
         {{0, 0x58}, {0, 0x67}, {0, 0x8C}}},
        {"shift-f11 ctrl-f12", "\x1b[23;2~\x1b[24;5~", {{0, 0x87}, {0, 0x8A}}},
        {"ctrl-f1 rxvt", "\x1b[11^", {{0, 0x5E}}},
        {"shift-f3 rxvt", "\x1b[25~", {{0, 0x56}}},
        {"f1 f5 linux console", "\x1b[[A\x1b[[E", {{0, 0x3B}, {0, 0x3F}}},
        {"shift-tab", "\x1b[Z", {{0, 0x0F}}},
        {"alt-letter", "\x1bx", {{0, 0x2D}}},
        {"alt-capital", "\x1bX", {{0, 0x2D}}},
        {"alt-digit",
         "\x1b"
         "1\x1b"
         "0",
         {{0, 0x78}, {0, 0x81}}},
        {"alt-backspace", "\x1b\x7f", {{0, 0x0E}}},
        {"alt-enter", "\x1b\r", {{0, 0x1C}}},
        {"alt-esc", "\x1b\x1b", {{0, 0x01}}},
        {"meta prefix with arrow", "\x1b\x1b[A", {{0, 0x98}}},
        {"alt-[ when nothing follows", "\x1b[", {{0, 0x1A}}},
        {"alt-o when nothing follows", "\x1bO", {{0, 0x18}}},
        {"keypad application keys", "\x1bOM\x1bOp\x1bOk", {{0x0D, 0x1C}, {'0', 0x52}, {'+', 0x4E}}},
        {"keypad digits 1-9",
         "\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
         {{'1', 0x4F},
          {'2', 0x50},
          {'3', 0x51},
          {'4', 0x4B},
          {'5', 0x4C},
          {'6', 0x4D},
          {'7', 0x47},
          {'8', 0x48},
          {'9', 0x49}}},
        {"keypad operators",
         "\x1bOj\x1bOm\x1bOn\x1bOo\x1bOX",
         {{'*', 0x37}, {'-', 0x4A}, {'.', 0x53}, {'/', 0x35}, {'=', 0x0D}}},
        {"meta prefix with editing and function keys",
         "\x1b\x1b[3~\x1b\x1b[6~\x1b\x1bOP\x1b\x1b[21~\x1b\x1b[24~",
         {{0, 0xA3}, {0, 0xA1}, {0, 0x68}, {0, 0x71}, {0, 0x8C}}},
        {"meta prefix keeps a key with no Alt code", "\x1b\x1b[1;5A", {{0, 0x8D}}},
        {"kitty esc", "\x1b[27u", {escKey}},
        {"kitty esc with no modifiers", "\x1b[27;1u", {escKey}},
        {"kitty alt-esc", "\x1b[27;3u", {{0, 0x01}}},
        {"kitty ctrl-c", "\x1b[99;5u", {{0x03, 0x2E}}},
        {"kitty alt-a", "\x1b[97;3u", {{0, 0x1E}}},
        {"kitty meta-a and xterm's meta-a", "\x1b[97;33u\x1b[97;9u", {{0, 0x1E}, {0, 0x1E}}},
        {"kitty enter and tab", "\x1b[13u\x1b[9u", {{0x0D, 0x1C}, {0x09, 0x0F}}},
        {"xterm modifyOtherKeys ctrl-enter", "\x1b[27;5;13~", {{0x0A, 0x1C}}},
        {"utf-8 e-acute", "\xc3\xa9", {{0x82, 0}}},
        {"utf-8 pound and block", "\xc2\xa3\xe2\x96\x88", {{0x9C, 0}, {0xDB, 0}}},
        {"utf-8 without a glyph",
         "\xe2\x82\xac"
         "a",
         {{'a', 0x1E}}},
        {"invalid utf-8 lead",
         "\xff"
         "a",
         {{'a', 0x1E}}},
        {"utf-8 cut by ascii",
         "\xc3"
         "a",
         {{'a', 0x1E}}},
        {"overlong utf-8", "\xe0\x80\xaf", {}},
        {"alt with non-ascii", "\x1b\xc3\xa9", {}},
        {"cursor report is no key", "\x1b[12;40R", {}},
        {"device attributes reply", "\x1b[?62;22c", {}},
        {"mode report", "\x1b[?2026;2$y", {}},
        {"focus event", "\x1b[I", {}},
        {"unknown final",
         "\x1b[5z"
         "b",
         {{'b', 0x30}}},
        {"unknown tilde code", "\x1b[99~", {}},
        {"paste markers", "\x1b[200~x\x1b[201~", {{'x', 0x2D}}},
        {"control byte cuts a sequence", "\x1b[1\x03", {{0x03, 0x2E}}},
        {"esc cuts a sequence", "\x1b[1\x1b", {escKey}},
        {"unfinished sequence is dropped", "\x1b[1;5", {}},
        {"three escapes", "\x1b\x1b\x1b", {{0, 0x01}}},
        {"unknown ss3", "\x1bOz", {}},
        {"late palette reply",
         "\x1b]4;1;rgb:0000/0000/aaaa\x1b\\"
         "a",
         {{'a', 0x1E}}},
        {"late palette reply ended by BEL",
         "\x1b]4;1;rgb:00/00/aa\a"
         "b",
         {{'b', 0x30}}},
        {"late palette replies after the meta prefix",
         "\x1b\x1b]4;2;rgb:00/aa/00\x1b\\\x1b]4;3;?\a"
         "c",
         {{'c', 0x2E}}},
        // rxvt-unicode ends its replies with a lone ESC: the reply's end, never Esc.
        {"late palette reply ended by a lone ESC", "\x1b]4;1;rgb:0000/0000/aaaa\x1b", {}},
        {"late palette replies ended by lone ESCs",
         "\x1b]4;1;rgb:00/00/aa\x1b\x1b]4;2;rgb:00/aa/00\x1b"
         "d",
         {{'d', 0x20}}},
        {"a lone ESC ends a reply, then Esc", "\x1b]4;1;rgb:00/00/aa\x1b\x1b", {escKey}},
        {"a lone ESC ends a reply, then up", "\x1b]4;1;rgb:00/00/aa\x1b\x1b[A", {{0, 0x48}}},
        {"alt-] when nothing follows", "\x1b]", {{0, 0x1B}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(decodeAll(c.bytes)), describe(c.keys)) << c.name;
}

// Every printable character is typed by its key of the US keyboard, each with the scan
// code of that key, read off the rows of the keyboard: shifted and not, Ctrl with a
// letter, and Alt (the ESC prefix) with a letter or digit, as the BIOS gives them.
TEST(KeyDecoder, EveryCharacterIsItsKeyOfTheUsKeyboard) {
    struct Row {
        std::uint8_t firstScanCode;
        std::string_view plain, shifted;
    };
    const Row rows[] = {{0x02, "1234567890-=", "!@#$%^&*()_+"},
                        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
                        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
                        {0x39, " ", " "}};
    int keys = 0;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.plain.size(); ++i) {
            const auto scan = std::uint8_t(row.firstScanCode + i);
            for (const char c : {row.plain[i], row.shifted[i]}) {
                const std::vector<BiosKey> want{{std::uint8_t(c), scan}};
                EXPECT_EQ(describe(decodeAll(std::string(1, c))), describe(want)) << c;
                ++keys;
            }
            const char lower = row.plain[i];
            if (lower >= 'a' && lower <= 'z') {
                const std::vector<BiosKey> ctrl{{std::uint8_t(lower - 'a' + 1), scan}};
                const std::vector<BiosKey> alt{{0, scan}};
                // Ctrl-H, I, J and M are the bytes that Backspace, Tab and Enter send.
                if (std::string_view("hijm").find(lower) == std::string_view::npos) {
                    EXPECT_EQ(describe(decodeAll(std::string(1, char(lower - 'a' + 1)))),
                              describe(ctrl))
                        << "ctrl-" << lower;
                }
                EXPECT_EQ(describe(decodeAll(std::string("\x1b") + lower)), describe(alt))
                    << "alt-" << lower;
            }
            if (lower >= '1' && lower <= '9') {  // Alt-1 to Alt-9: 78h-80h, Alt-0 81h
                const std::vector<BiosKey> alt{{0, std::uint8_t(0x78 + (lower - '1'))}};
                EXPECT_EQ(describe(decodeAll(std::string("\x1b") + lower)), describe(alt))
                    << "alt-" << lower;
            }
        }
    }
    EXPECT_EQ(keys, 2 * 48);
}

TEST(KeyDecoder, EscIsLoneOnlyAfterTheTimeOut) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", InputTime{0}).empty());
    ASSERT_TRUE(d.deadline());
    EXPECT_EQ(*d.deadline(), InputTime{50ms});
    EXPECT_TRUE(d.expire(InputTime{49ms}).empty());
    // The rest of the sequence within the time-out: an arrow, no Esc.
    EXPECT_EQ(d.feed("[A", InputTime{40ms}), (std::vector<BiosKey>{{0, 0x48}}));
    EXPECT_FALSE(d.deadline());

    EXPECT_TRUE(d.feed("\x1b", InputTime{100ms}).empty());
    EXPECT_EQ(d.expire(InputTime{150ms}), std::vector<BiosKey>{escKey});
    EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, LateBytesAfterAnEscStartAfresh) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b", InputTime{0}).empty());
    // 60 ms later: the ESC was Esc, and "[A" are two keys of their own.
    EXPECT_EQ(d.feed("[A", InputTime{60ms}),
              (std::vector<BiosKey>{escKey, {'[', 0x1A}, {'A', 0x1E}}));
}

TEST(KeyDecoder, SequencesSplitAcrossReadsJoin) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b[1", InputTime{0}).empty());
    EXPECT_TRUE(d.feed(";5", InputTime{10ms}).empty());
    EXPECT_EQ(d.feed("A\xe2\x96", InputTime{20ms}), (std::vector<BiosKey>{{0, 0x8D}}));
    EXPECT_EQ(d.feed("\x91", InputTime{30ms}), (std::vector<BiosKey>{{0xB0, 0}}));
    // The time-out counts from the last byte, not the first.
    EXPECT_TRUE(d.feed("\x1b[", InputTime{40ms}).empty());
    EXPECT_TRUE(d.feed("2", InputTime{80ms}).empty());
    EXPECT_TRUE(d.expire(InputTime{120ms}).empty());
    EXPECT_EQ(d.feed("~", InputTime{125ms}), (std::vector<BiosKey>{{0, 0x52}}));
}

TEST(KeyDecoder, ReplyCutByATimeOutIsStillDroppedToItsEnd) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed("\x1b]4;5;rgb:00", InputTime{0}).empty());
    EXPECT_FALSE(d.deadline()) << "no key can be pending inside a reply";
    EXPECT_EQ(d.feed("00/aa\x1b", InputTime{200ms}), std::vector<BiosKey>{});
    EXPECT_EQ(d.feed("\\x", InputTime{210ms}), (std::vector<BiosKey>{{'x', 0x2D}}));
}

TEST(KeyDecoder, OverLongSequenceIsSkippedToItsEnd) {
    const std::string junk = "\x1b[" + std::string(200, '1') + "~z";
    EXPECT_EQ(decodeAll(junk), (std::vector<BiosKey>{{'z', 0x2C}}));
    // Left unfinished for the time-out, a long sequence ends as a short one does: what
    // comes after is read afresh.
    for (const std::size_t length : {1, 200}) {
        KeyDecoder d;
        EXPECT_TRUE(d.feed("\x1b[" + std::string(length, '1'), InputTime{0}).empty());
        ASSERT_TRUE(d.deadline()) << length;
        EXPECT_EQ(*d.deadline(), InputTime{50ms});
        EXPECT_TRUE(d.expire(InputTime{60ms}).empty());
        EXPECT_EQ(d.feed("A", InputTime{70ms}), (std::vector<BiosKey>{{'A', 0x1E}})) << length;
    }
}

TEST(KeyDecoder, ResetForgetsAnUnfinishedSequence) {
    KeyDecoder d;
    d.feed("\x1b", InputTime{0});
    d.reset();
    EXPECT_TRUE(d.expire(InputTime{1s}).empty());
}

// Random input, fed in random pieces at random times: Esc comes out only where the
// input holds an ESC that nothing followed within the time-out, or the kitty Esc.
TEST(KeyDecoder, RandomInputNeverYieldsEscWithoutALoneEsc) {
    const std::string alphabet =
        "\x1b\x1b\x1b[[O;;12357~u$^ABPZaz\x7f\x03\r\xc3\xa9\xe2\x96\x88\x80]]\a\\";
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        const int length = std::uniform_int_distribution<int>(1, 40)(rng);
        std::string bytes;
        for (int i = 0; i < length; ++i)
            bytes += rng() % 4 == 0 ? char(rng() % 256) : alphabet[rng() % alphabet.size()];
        // Pieces arrive 0-79 ms apart.
        KeyDecoder d;
        InputTime now{0};
        int escs = 0;
        int loneEscs = 0;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 4, bytes.size() - at);
            for (const BiosKey& k : d.feed(std::string_view(bytes).substr(at, n), now))
                escs += k == escKey;
            at += n;
            const InputTime gap{std::chrono::milliseconds(rng() % 80)};
            if (bytes[at - 1] == '\x1b' && (gap >= KeyDecoder::escapeTimeout || at == bytes.size()))
                ++loneEscs;
            now += gap;
            for (const BiosKey& k : d.expire(now))
                escs += k == escKey;
        }
        for (const BiosKey& k : d.expire(now + 1s))
            escs += k == escKey;
        for (std::size_t p = bytes.find("\x1b[27"); p != std::string::npos;
             p = bytes.find("\x1b[27", p + 1))
            ++loneEscs;  // a kitty Esc may be among them
        EXPECT_LE(escs, loneEscs) << "seed " << seed;
    }
}

// Input that arrives at given times: each piece's bytes at once.
struct Arrival {
    std::string bytes;
    InputTime at;
};

// The keys of the input fed piece by piece, each piece cut into reads where `cuts` says
// (nothing: whole), the time-out let pass at the end.
std::vector<BiosKey> keysOf(const std::vector<Arrival>& input, std::mt19937* cuts) {
    KeyDecoder d;
    std::vector<BiosKey> keys;
    auto take = [&keys](const std::vector<BiosKey>& more) {
        keys.insert(keys.end(), more.begin(), more.end());
    };
    for (const Arrival& a : input) {
        std::size_t at = 0;
        while (at < a.bytes.size()) {
            std::size_t n = a.bytes.size() - at;
            if (cuts) n = std::min<std::size_t>(n, 1 + (*cuts)() % ((*cuts)() % 2 ? 1 : 70));
            take(d.feed(std::string_view(a.bytes).substr(at, n), a.at));
            at += n;
        }
    }
    take(d.expire(input.empty() ? 1s : input.back().at + 1s));
    return keys;
}

// Random input rich in control sequences, long ones among them, with random gaps: the
// keys are the same whether each piece comes in one read, a byte a read, or in reads of
// random lengths.
TEST(KeyDecoder, KeysDoNotDependOnHowReadsSplitTheInput) {
    const std::string parameters = "0123456789;;;;;;::<=>?", intermediates = " !\"#$$$%&'()*+,-./",
                      finals = "@ABCDHPQRSZabcdu~~^$", other = "\x1b\x1b[O]\\\a\r\x7fq\xc3\xa9\xe2";
    std::mt19937 rng(7);
    auto pick = [&rng](const std::string& from) { return from[rng() % from.size()]; };
    for (int trial = 0; trial < 3000; ++trial) {
        std::vector<Arrival> input;
        InputTime now{0};
        const int pieces = 1 + int(rng() % 4);
        for (int p = 0; p < pieces; ++p) {
            std::string bytes;
            const int parts = 1 + int(rng() % 4);
            for (int k = 0; k < parts; ++k) {
                if (rng() % 3 == 0) {
                    for (int n = int(rng() % 5); n >= 0; --n)
                        bytes += rng() % 4 == 0 ? char(rng() % 256) : pick(other);
                    continue;
                }
                bytes += rng() % 4 == 0 ? "\x1b\x1b" : "\x1b";
                bytes += rng() % 4 == 0 ? 'O' : '[';
                const char* firsts[] = {"", "", "1", "5", "27", "?", "2;5"};
                bytes += firsts[rng() % std::size(firsts)];
                // Up to twice as long as any key, often just around the length at which
                // the decoder stops waiting for the end.
                const int length = rng() % 2 ? 40 + int(rng() % 20) : int(rng() % 100);
                const bool mixed = rng() % 4 == 0;
                for (int n = 0; n < length; ++n)
                    bytes += pick(mixed && rng() % 16 == 0 ? intermediates : parameters);
                for (int n = int(rng() % 3); n > 0; --n)
                    bytes += pick(intermediates);
                const int end = int(rng() % 4);
                if (end < 2) bytes += pick(finals);
                if (end == 2) bytes += char(rng() % 256);
            }
            input.push_back({bytes, now});
            now += rng() % 3 == 0 ? 60ms : 10ms;
        }
        const std::vector<BiosKey> whole = keysOf(input, nullptr);
        std::vector<Arrival> bytewise;
        for (const Arrival& a : input)
            for (const char b : a.bytes)
                bytewise.push_back({std::string(1, b), a.at});
        ASSERT_EQ(describe(keysOf(bytewise, nullptr)), describe(whole)) << "trial " << trial;
        ASSERT_EQ(describe(keysOf(input, &rng)), describe(whole)) << "trial " << trial;
    }
    // Cut at the length where the decoder stops waiting for a sequence's end: one read
    // and a byte at a time both give ';' and 'a'.
    const std::string cut = "\x1b[" + std::string(50, '"') + ";a";
    const std::vector<BiosKey> semicolonA = {{';', 0x27}, {'a', 0x1E}};
    EXPECT_EQ(describe(keysOf({{cut, 0us}}, nullptr)), describe(semicolonA));
    std::vector<Arrival> oneByOne;
    for (const char b : cut)
        oneByOne.push_back({std::string(1, b), 0us});
    EXPECT_EQ(describe(keysOf(oneByOne, nullptr)), describe(semicolonA));
}

}  // namespace
}  // namespace oxu::platform::terminal
