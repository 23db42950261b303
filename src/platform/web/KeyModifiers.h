// The modifier keys held with a key, as bits of the one number that the page's key
// handler hands over with every key. This is their one home: the build writes these
// values into the page's script (KeyModifiers.cmake), so the two sides cannot differ.
#pragma once

namespace oxu::platform::web::modifierbit {

inline constexpr int shift = 1;
inline constexpr int ctrl = 2;
inline constexpr int alt = 4;
inline constexpr int altGraph = 8;
inline constexpr int meta = 16;

}  // namespace oxu::platform::web::modifierbit
