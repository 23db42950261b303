// The ASCII look-alikes of code page 437's glyphs against glibc's transliteration.
#include "platform/terminal/AsciiGlyphs.h"

#include <gtest/gtest.h>
#include <locale.h>

#include "Iconv.h"

namespace oxu::platform::terminal {
namespace {

// glibc's ASCII transliteration of a glyph in the C.UTF-8 locale; nothing where it has
// none.
std::optional<std::string> transliterated(char32_t glyph) {
    const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    if (!utf8) return std::nullopt;
    const locale_t before = uselocale(utf8);
    const auto ascii = test::convert("UTF-8", "ASCII//TRANSLIT", test::utf8Of(glyph).value_or(""));
    uselocale(before);
    freelocale(utf8);
    if (!ascii || ascii->find('?') != std::string::npos) return std::nullopt;
    return ascii;
}

// Printable ASCII stands for itself; every glyph stands for a printable ASCII character,
// and for the one glibc transliterates it to where glibc has a single one (accented
// letters, the single-line box drawing, a few signs). The not sign, which glibc writes
// as the C operator "!", looks like a dash.
TEST(AsciiGlyphs, AreTheLettersAndLinesThatTransliterationGives) {
    ASSERT_EQ(transliterated(U'é'), "e") << "no transliteration here";
    int compared = 0;
    for (int byte = 0; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const char shown = asciiGlyph(std::uint8_t(byte));
        EXPECT_TRUE(shown >= 0x20 && shown <= 0x7E) << int(shown);
        if (byte >= 0x20 && byte <= 0x7E) {
            EXPECT_EQ(shown, char(byte));
            continue;
        }
        const auto ascii = transliterated(test::cp437Chart(byte));
        if (!ascii || ascii->size() != 1 || byte == 0xAA) continue;
        EXPECT_EQ(shown, (*ascii)[0]);
        ++compared;
    }
    EXPECT_GT(compared, 50);
    EXPECT_EQ(asciiGlyph(0xAA), '-');
}

}  // namespace
}  // namespace oxu::platform::terminal
