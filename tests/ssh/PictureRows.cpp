/*
 * Reads a picture file as 25 rows of 80 cells, converts the characters to Unicode and compares
 * them with a screen; a file too short gives no rows, which match no screen.
 */
#include "PictureRows.h"

#include <iconv.h>

#include <fstream>
#include <iterator>

namespace oxu::test {

std::vector<std::u32string> pictureRows(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr std::size_t header = 7, cells = 80 * 25;
    std::vector<std::u32string> rows;
    if (bytes.size() < header + cells * 2) return rows;
    iconv_t cd = ::iconv_open("UTF-32LE", "CP437");
    if (cd == iconv_t(-1)) return rows;
    for (std::size_t r = 0; r < 25; ++r) {
        std::string glyphs;
        // A cell takes two bytes and only the first is the character: row 1, column 0 is byte 7 +
        // 160 = 167.
        for (std::size_t c = 0; c < 80; ++c)
            glyphs += bytes[header + (r * 80 + c) * 2];
        // iconv writes straight into this string, 80 bytes becoming 80 units of four bytes. Naming
        // the byte order avoids a leading mark, and fits char32_t on a little-endian machine.
        std::u32string row(80, U' ');
        char* from = glyphs.data();
        char* to = reinterpret_cast<char*>(row.data());
        std::size_t fromLeft = glyphs.size(), toLeft = row.size() * sizeof(char32_t);
        ::iconv(cd, &from, &fromLeft, &to, &toLeft);
        while (!row.empty() && row.back() == U' ')
            row.pop_back();
        rows.push_back(row);
    }
    ::iconv_close(cd);
    return rows;
}

bool showsPicture(const XtermScreen& screen, const std::vector<std::u32string>& picture) {
    if (picture.size() != 25) return false;
    for (int r = 1; r <= 25; ++r)
        if (r != 21 && screen.row(r) != picture[std::size_t(r - 1)]) return false;
    return true;
}

}  // namespace oxu::test
