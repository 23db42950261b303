// Text from outside (an argument, a file name) as a message shows it, so that the
// message stays one line and sends a terminal nothing but text.
#pragma once

#include <string>
#include <string_view>

namespace oxu::command {

// `text` with every byte that a terminal could take as a control written as an escape:
// a line end as \n, a tab as \t, any other control byte (C0, DEL) as \xNN, and so the
// C1 controls (U+0080 to U+009F) and every byte that is not part of well-formed UTF-8,
// which some terminals read as C1 controls too. Other UTF-8 stays as it is.
std::string printable(std::string_view text);
// The same between single quotes, as a message names a word: 'WORD'.
std::string quotedWord(std::string_view text);

}  // namespace oxu::command
