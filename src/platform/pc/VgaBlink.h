// The VGA's two blinking things in text mode, both counted in frames of its 70 Hz
// refresh: characters whose attribute has the blink bit show their glyph for 16 frames
// and hide it for 16, the cursor shows for 8 frames and hides for 8.
#pragma once

namespace oxu::platform {

// Frames a second in the 400-line text modes: the 25.175 MHz dot clock over 800 dots a
// line and 449 lines a frame.
inline constexpr double vgaFrameHertz = 25'175'000.0 / (800.0 * 449.0);
inline constexpr int textBlinkFrames = 16;
inline constexpr int cursorBlinkFrames = 8;

struct BlinkPhase {
    bool textShown = true;    // blinking characters show their glyph
    bool cursorShown = true;  // the cursor shows
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// The phase `seconds` after the display started (0 or later).
BlinkPhase blinkPhaseAt(double seconds);

// The first moment after `seconds` at which the cursor's phase changes, and with it
// possibly the text's (whose half period is two of the cursor's).
double nextBlinkChange(double seconds);
// The first moment after `seconds` at which the text's phase changes.
double nextTextBlinkChange(double seconds);

}  // namespace oxu::platform
