#include "VtermTerminal.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace oxu::platform::terminal::test {

VtermTerminal::VtermTerminal(int columns, int rows) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {&VtermTerminal::onDamage,
                                                   nullptr,
                                                   nullptr,
                                                   &VtermTerminal::onTermProp,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

VtermTerminal::~VtermTerminal() {
    vterm_free(vt_);
}

int VtermTerminal::onDamage(VTermRect rect, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    for (int r = rect.start_row; r < rect.end_row; ++r)
        for (int c = rect.start_col; c < rect.end_col; ++c)
            self->damage_.insert({r, c});
    return 1;
}

int VtermTerminal::onTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<VtermTerminal*>(user)->cursorVisible_ = value->boolean != 0;
    return 1;
}

void VtermTerminal::applyOsc(std::string_view body) {
    // "104;index;..." resets entries (all without an index).
    if (body.substr(0, 3) == "104") {
        body.remove_prefix(3);
        if (body.empty()) slots_ = {};
        while (!body.empty()) {
            body.remove_prefix(1);
            const auto semi = body.find(';');
            slots_.at(std::size_t(std::atoi(std::string(body.substr(0, semi)).c_str()))).reset();
            body.remove_prefix(semi == std::string_view::npos ? body.size() : semi);
        }
        return;
    }
    // "4;index;rgb:r/g/b" with any number of index and colour pairs, 1-4 hex digits a
    // channel.
    if (body.substr(0, 2) != "4;") throw std::runtime_error("unexpected OSC");
    body.remove_prefix(2);
    while (!body.empty()) {
        const auto semi = body.find(';');
        const int index = std::atoi(std::string(body.substr(0, semi)).c_str());
        body.remove_prefix(semi + 1);
        const auto end = body.find(';');
        const std::string text(body.substr(0, end));
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (text == "?") continue;  // a query changes nothing
        unsigned channel[3];
        int digits[3], n = 0;
        if (std::sscanf(text.c_str(), "rgb:%x%n", &channel[0], &n) != 1)
            throw std::runtime_error("bad OSC 4 colour " + text);
        digits[0] = n - 4;
        std::size_t from = std::size_t(n);
        for (int k = 1; k < 3; ++k) {
            if (std::sscanf(text.c_str() + from, "/%x%n", &channel[k], &n) != 1)
                throw std::runtime_error("bad OSC 4 colour " + text);
            digits[k] = n - 1;
            from += std::size_t(n);
        }
        if (from != text.size()) throw std::runtime_error("bad OSC 4 colour " + text);
        auto scaled = [&](int k) {
            const unsigned largest = (1u << (4 * digits[k])) - 1;
            return std::uint8_t((channel[k] * 255 + largest / 2) / largest);
        };
        slots_.at(std::size_t(index)) = Rgb{scaled(0), scaled(1), scaled(2)};
        ++oscPaletteChanges_;
    }
}

void VtermTerminal::followSynchronizedUpdates(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b[?2026"); at != std::string_view::npos;
         at = bytes.find("\x1b[?2026", at + 1)) {
        const char f = at + 7 < bytes.size() ? bytes[at + 7] : 0;
        if (f == 'h') {
            unpaired_ += synchronizing_;
            synchronizing_ = true;
            ++synchronizedUpdates_;
        } else if (f == 'l') {
            unpaired_ += !synchronizing_;
            synchronizing_ = false;
        }
    }
}

void VtermTerminal::feed(std::string_view bytes) {
    followSynchronizedUpdates(bytes);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto osc = bytes.find("\x1b]", at);
        const auto plainEnd = osc == std::string_view::npos ? bytes.size() : osc;
        if (plainEnd > at) vterm_input_write(vt_, bytes.data() + at, plainEnd - at);
        if (osc == std::string_view::npos) break;
        // The Linux console's palette: "ESC ] P n rrggbb" and "ESC ] R", unterminated.
        if (osc + 2 < bytes.size() && bytes[osc + 2] == 'R') {
            for (int i = 0; i < 16; ++i)
                slots_.at(std::size_t(i)).reset();
            ++linuxPaletteResets_;
            at = osc + 3;
            continue;
        }
        if (osc + 2 < bytes.size() && bytes[osc + 2] == 'P') {
            const std::string text(bytes.substr(osc + 3, 7));
            unsigned n, r, g, b;
            if (text.size() != 7 || std::sscanf(text.c_str(), "%1x%2x%2x%2x", &n, &r, &g, &b) != 4)
                throw std::runtime_error("bad Linux console palette entry " + text);
            slots_.at(n) = Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
            ++oscPaletteChanges_;
            at = osc + 10;
            continue;
        }
        const auto bel = bytes.find('\a', osc);
        const auto st = bytes.find("\x1b\\", osc);
        const auto end = std::min(bel, st);
        if (end == std::string_view::npos) throw std::runtime_error("unterminated OSC");
        applyOsc(bytes.substr(osc + 2, end - osc - 2));
        at = end + (end == bel ? 1 : 2);
    }
    vterm_screen_flush_damage(screen_);
}

void VtermTerminal::resize(int columns, int rows) {
    vterm_set_size(vt_, rows, columns);
}

ShownCell VtermTerminal::cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
    return {c.chars[0], c.fg, c.bg, c.attrs.blink != 0, c.attrs.bold != 0, c.attrs.reverse != 0};
}

std::pair<int, int> VtermTerminal::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.row, pos.col};
}

std::set<std::pair<int, int>> VtermTerminal::takeDamage() {
    return std::exchange(damage_, {});
}

}  // namespace oxu::platform::terminal::test
