// Words from outside as a message shows them: nothing a terminal could take as a control
// reaches it, and text stays as it is.
#include "command/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace oxu::command {
namespace {

TEST(PrintableText, EveryControlIsEscapedAndOtherTextKept) {
    struct Row {
        std::string in, out;
    };
    const Row rows[] = {
        {"ZOVIVAV.DAT", "ZOVIVAV.DAT"},
        {"", ""},
        {"two\nlines\tand\ra bell\a", "two\\nlines\\tand\\x0da bell\\x07"},
        // A window title, an OSC with its BEL; a CSI; DEL.
        {"\x1b]0;x\a", "\\x1b]0;x\\x07"},
        {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        // C1 controls: CSI and OSC as raw bytes, which 8-bit terminals obey, and as the
        // code points U+009B and U+009D in UTF-8, which some UTF-8 terminals obey.
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\xc2\x9d"
         "0;x\xc2\x9c",
         "\\xc2\\x9d0;x\\xc2\\x9c"},
        {"\xc2\x80|\xc2\x9f", "\\xc2\\x80|\\xc2\\x9f"},
        // UTF-8 beyond the controls stays: a no-break space, a box glyph, an emoji.
        {"\xc2\xa0|é|\xe2\x95\x90|\xf0\x9f\x98\x80", "\xc2\xa0|é|\xe2\x95\x90|\xf0\x9f\x98\x80"},
        // Bytes that are no well-formed UTF-8, one escape each: a lone continuation, a
        // lead without its continuation, overlong forms, a surrogate, beyond U+10FFFF,
        // a lead byte at the very end.
        {"a\x80z", "a\\x80z"},
        {"\xe2\x95z", "\\xe2\\x95z"},
        {"\xc0\xaf|\xe0\x80\xaf", "\\xc0\\xaf|\\xe0\\x80\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80|\xf5", "\\xf4\\x90\\x80\\x80|\\xf5"},
        {"end\xe2", "end\\xe2"},
        {"latin-1 caf\xe9!", "latin-1 caf\\xe9!"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(printable(row.in), row.out) << row.out;
        EXPECT_EQ(quotedWord(row.in), "'" + row.out + "'");
    }
}

}  // namespace
}  // namespace oxu::command
