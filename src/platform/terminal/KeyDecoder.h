// Turns the bytes a terminal sends for key presses into the keys a PC keyboard
// BIOS would deliver: character code and scan code.
//
// Cursor and editing keys come as the keypad's keys do (character 0, then the scan
// code), which both BIOS read functions return unchanged. A lone ESC byte is the Esc
// key only once nothing has followed it for `escapeTimeout`; a sequence that is not
// understood is dropped whole and never read as Esc, and so is a terminal's reply to a
// query that came too late to be taken as one, however it ends (BEL, ST, or a lone ESC
// as rxvt-unicode ends it). The decoder is a function of the
// bytes and the times they arrived at: it reads no clock of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/PcTypes.h"

namespace oxu::platform::terminal {

// Monotonic time at which input arrived, from any fixed origin.
using InputTime = std::chrono::microseconds;

class KeyDecoder {
  public:
    static constexpr InputTime escapeTimeout = std::chrono::milliseconds(50);

    // Decodes bytes that arrived at `now` and returns the keys they complete. A
    // sequence left unfinished by an earlier call that has waited `escapeTimeout`
    // or longer is settled first, as `expire` would have settled it.
    std::vector<BiosKey> feed(std::span<const std::uint8_t> bytes, InputTime now);
    std::vector<BiosKey> feed(std::string_view bytes, InputTime now);

    // Settles an unfinished sequence whose last byte came `escapeTimeout` or more
    // before `now`: a lone ESC becomes Esc, ESC ESC Alt-Esc, the rest is dropped.
    std::vector<BiosKey> expire(InputTime now);

    // When `expire` will settle the unfinished sequence, if there is one.
    std::optional<InputTime> deadline() const;

    // Forgets any unfinished sequence (the input was flushed).
    void reset();

  private:
    // Inside an over-long sequence, dropped up to its end: which of its parts comes.
    enum class Skipping : std::uint8_t {
        None,
        CsiParameters,
        CsiMarkedParameters,  // after a private marker ("ESC [ ?")
        CsiIntermediates,
        Ss3Parameters,
    };
    static Skipping skippingFrom(std::string_view unfinished);
    // Whether byte `b` belongs to the sequence skipped; it ends the skip otherwise.
    bool skipByte(std::uint8_t b);
    void decodePending(std::vector<BiosKey>& out, bool settle);

    std::string pending_;
    InputTime lastByte_{};
    Skipping skipping_ = Skipping::None;
    bool skippingString_ = false;  // inside an operating system command's string
};

// Decodes bytes that arrive together, then lets the escape time-out pass.
std::vector<BiosKey> decodeAll(std::string_view bytes);

}  // namespace oxu::platform::terminal
