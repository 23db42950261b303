#include "VtermTerminal.h"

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
    // "4;index;rgb:rr/gg/bb" with any number of index and colour pairs.
    if (body.substr(0, 2) != "4;") throw std::runtime_error("unexpected OSC");
    body.remove_prefix(2);
    while (!body.empty()) {
        const auto semi = body.find(';');
        const int index = std::atoi(std::string(body.substr(0, semi)).c_str());
        body.remove_prefix(semi + 1);
        const auto end = body.find(';');
        const std::string spec(body.substr(0, end));
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        unsigned r, g, b;
        if (std::sscanf(spec.c_str(), "rgb:%2x/%2x/%2x", &r, &g, &b) != 3 || spec.size() != 12)
            throw std::runtime_error("bad OSC 4 colour " + spec);
        slots_.at(std::size_t(index)) = Rgb{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
        ++oscPaletteChanges_;
    }
}

void VtermTerminal::feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto osc = bytes.find("\x1b]", at);
        const auto plainEnd = osc == std::string_view::npos ? bytes.size() : osc;
        if (plainEnd > at) vterm_input_write(vt_, bytes.data() + at, plainEnd - at);
        if (osc == std::string_view::npos) break;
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
