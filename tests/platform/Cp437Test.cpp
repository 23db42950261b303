// Code page 437 against sources of its own: glibc's iconv for the printable range and
// the code page's published chart for the graphic forms of the control range.
#include "platform/pc/Cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "Iconv.h"

namespace oxu::platform {
namespace {

using test::cp437Chart;
using test::ibm437;

TEST(Cp437, TheSourcesAreAtHand) {
    ASSERT_TRUE(ibm437('A')) << "iconv has no IBM437 here";
    for (int byte = 0; byte <= 0xFF; ++byte)
        ASSERT_NE(cp437Chart(byte), 0u) << byte;
    EXPECT_EQ(*ibm437(0xB0), U'░');  // iconv's table, as the chart shows it
}

TEST(Cp437, EveryByteShowsItsGlyph) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const char32_t want = cp437Chart(byte);
        EXPECT_EQ(unsigned(cp437ToUnicode(std::uint8_t(byte))), unsigned(want));
    }
}

// Each glyph but the blank of byte 00h leads back to its byte (a key typed as that
// character types the byte); a character the code page lacks leads nowhere.
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
    for (int byte = 1; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(unicodeToCp437(cp437Chart(byte)), std::optional(std::uint8_t(byte)));
    }
    for (const char32_t missing : {U'€', U'✓', U'Ā', char32_t(0x1F600)})
        EXPECT_EQ(unicodeToCp437(missing), std::nullopt) << unsigned(missing);
}

TEST(Cp437, GlyphsAreEncodedAsIconvEncodesThem) {
    for (int byte = 0; byte <= 0xFF; ++byte) {
        const char32_t c = cp437Chart(byte);
        EXPECT_EQ(utf8Encode(c), test::utf8Of(c).value_or("?")) << byte;
    }
    EXPECT_EQ(utf8Encode(0x1F600), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace oxu::platform
