#include "ImageTerminal.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>

namespace oxu::test {
namespace {

using platform::Rgb;

std::vector<int> numbers(std::string_view s) {
    std::vector<int> out;
    int value = 0;
    bool any = false;
    for (const char c : s) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            out.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    out.push_back(any ? value : 0);
    return out;
}

std::vector<std::uint8_t> fromBase64(std::string_view s) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : s) {
        const int d = digit(c);
        if (d < 0) continue;
        bits = bits << 6 | std::uint32_t(d);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(std::uint8_t(bits >> count));
        }
    }
    return out;
}

int key(const std::map<char, std::string>& keys, char k, int otherwise = 0) {
    const auto it = keys.find(k);
    return it == keys.end() ? otherwise : std::atoi(it->second.c_str());
}

}  // namespace

ImageTerminal::ImageTerminal(int columns, int rows, int cellWidth, int cellHeight)
    : columns_(columns), rows_(rows), cellWidth_(cellWidth), cellHeight_(cellHeight) {
    sixels_.resize(std::size_t(width()) * std::size_t(height()));
    sixelSet_.resize(sixels_.size());
}

void ImageTerminal::resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    sixels_.assign(std::size_t(width()) * std::size_t(height()), Rgb{});
    sixelSet_.assign(sixels_.size(), false);
}

std::size_t ImageTerminal::sixelPixels() const {
    return std::size_t(std::count(sixelSet_.begin(), sixelSet_.end(), true));
}

std::string ImageTerminal::feedPart(std::string_view bytes) {
    unfinished_ += bytes;
    // Up to the first sequence that has not ended yet.
    std::size_t whole = 0;
    for (std::size_t i = 0; i < unfinished_.size(); whole = i) {
        if (unfinished_[i] != '\x1b') {
            ++i;
            continue;
        }
        if (i + 1 >= unfinished_.size()) break;
        const char kind = unfinished_[i + 1];
        if (kind == '[') {
            std::size_t j = i + 2;
            while (j < unfinished_.size() && unfinished_[j] >= 0x20 && unfinished_[j] <= 0x3F)
                ++j;
            if (j >= unfinished_.size()) break;
            i = j + 1;
        } else if (kind == '_' || kind == 'P') {
            const std::size_t end = unfinished_.find("\x1b\\", i + 2);
            if (end == std::string::npos) break;
            i = end + 2;
        } else {
            i += 2;
        }
    }
    const std::string problems = feed(std::string_view(unfinished_).substr(0, whole));
    unfinished_.erase(0, whole);
    return problems;
}

std::string ImageTerminal::feed(std::string_view b) {
    problems_.clear();
    for (std::size_t i = 0; i < b.size();) {
        if (b[i] != '\x1b' || i + 1 >= b.size()) {
            ++i;
            continue;
        }
        const char kind = b[i + 1];
        if (kind == '[') {
            std::size_t j = i + 2;
            while (j < b.size() && b[j] >= 0x20 && b[j] <= 0x3F)
                ++j;
            if (j >= b.size()) break;
            csi(b.substr(i + 2, j - i - 2), b[j]);
            i = j + 1;
        } else if (kind == '_' || kind == 'P') {
            const std::size_t end = b.find("\x1b\\", i + 2);
            if (end == b.npos) {
                problems_ += "an unfinished string\n";
                break;
            }
            const std::string_view body = b.substr(i + 2, end - i - 2);
            if (kind == '_') {
                kitty(body);
            } else {
                sixel(body);
            }
            i = end + 2;
        } else {
            i += 2;  // ST alone, and the like
        }
    }
    return problems_;
}

void ImageTerminal::csi(std::string_view p, char final) {
    if (final == 'H') {
        const std::vector<int> n = numbers(p);
        cursorRow_ = std::max(1, n[0]) - 1;
        cursorColumn_ = std::max(1, n.size() > 1 ? n[1] : 1) - 1;
    } else if (final == 'm') {
        const std::vector<int> n = numbers(p);
        for (std::size_t k = 0; k < n.size(); ++k) {
            if (n[k] == 0) penSet_ = false;
            if (n[k] == 48 && k + 4 < n.size() && n[k + 1] == 2) {
                pen_ = Rgb{std::uint8_t(n[k + 2]), std::uint8_t(n[k + 3]), std::uint8_t(n[k + 4])};
                penSet_ = true;
                k += 4;
            }
        }
    } else if (final == 'J' && p == "2") {
        background_ = penSet_ ? pen_ : Rgb{};
        std::fill(sixelSet_.begin(), sixelSet_.end(), false);
    }
}

void ImageTerminal::kitty(std::string_view body) {
    if (!body.starts_with('G')) {
        problems_ += "an APC that is no graphics command\n";
        return;
    }
    const std::size_t semi = body.find(';');
    const std::string_view keyText = body.substr(1, semi == body.npos ? body.npos : semi - 1);
    const std::string_view data = semi == body.npos ? "" : body.substr(semi + 1);
    if (data.size() > 4096) problems_ += "a command with more than 4096 bytes of data\n";
    std::map<char, std::string> keys;
    for (std::size_t at = 0; at < keyText.size();) {
        std::size_t comma = keyText.find(',', at);
        if (comma == keyText.npos) comma = keyText.size();
        const std::string_view kv = keyText.substr(at, comma - at);
        if (kv.size() >= 2 && kv[1] == '=') keys[kv[0]] = std::string(kv.substr(2));
        at = comma + 1;
    }
    const bool more = key(keys, 'm') == 1;
    if (pending_) {
        pendingData_ += data;
        if (more) return;
        pending_ = false;
        kittyCommand(pendingKeys_, pendingData_);
        return;
    }
    if (key(keys, 'q') != 2) problems_ += "a command that the terminal answers\n";
    if (more) {
        pending_ = true;
        pendingKeys_ = keys;
        pendingData_ = std::string(data);
        return;
    }
    kittyCommand(keys, std::string(data));
}

void ImageTerminal::kittyCommand(const std::map<char, std::string>& keys, const std::string& data) {
    const std::string action = keys.count('a') ? keys.at('a') : "t";
    const int id = key(keys, 'i');
    // The pixels of the data, as RGBA.
    auto pixels = [&](int w, int h) {
        std::vector<std::uint8_t> raw = fromBase64(data);
        if (keys.count('o') && keys.at('o') == "z") {
            const int format = key(keys, 'f', 32);
            uLongf size = uLongf(w) * uLongf(h) * (format == 24 ? 3 : 4);
            std::vector<std::uint8_t> out(size);
            if (uncompress(out.data(), &size, raw.data(), uLong(raw.size())) != Z_OK)
                problems_ += "data that does not inflate\n";
            out.resize(size);
            raw = out;
        }
        if (key(keys, 'f', 32) == 24) {
            std::vector<std::uint8_t> rgba;
            for (std::size_t k = 0; k + 2 < raw.size(); k += 3)
                rgba.insert(rgba.end(), {raw[k], raw[k + 1], raw[k + 2], 255});
            raw = rgba;
        }
        if (raw.size() != std::size_t(w) * std::size_t(h) * 4) {
            problems_ += "data of the wrong size\n";
            raw.resize(std::size_t(w) * std::size_t(h) * 4);
        }
        return RgbaImage{w, h, raw};
    };
    if (action == "T") {
        Image image;
        image.frames.push_back(pixels(key(keys, 's'), key(keys, 'v')));
        image.placed = true;
        image.placement = {cursorColumn_, cursorRow_, key(keys, 'c'), key(keys, 'r'),
                           key(keys, 'z')};
        images_[id] = image;
    } else if (action == "f") {
        auto it = images_.find(id);
        if (it == images_.end()) {
            problems_ += "a frame of no image\n";
            return;
        }
        const RgbaImage patch = pixels(key(keys, 's'), key(keys, 'v'));
        std::vector<RgbaImage>& frames = it->second.frames;
        RgbaImage* into = nullptr;
        if (const int r = key(keys, 'r')) {
            if (r < 1 || std::size_t(r) > frames.size()) {
                problems_ += "an edit of no frame\n";
                return;
            }
            into = &frames[std::size_t(r - 1)];
        } else {
            frames.push_back(frames[std::size_t(std::max(1, key(keys, 'c', 1)) - 1)]);
            into = &frames.back();
        }
        const int x0 = key(keys, 'x'), y0 = key(keys, 'y');
        for (int y = 0; y < patch.height; ++y)
            for (int x = 0; x < patch.width; ++x) {
                if (x0 + x >= into->width || y0 + y >= into->height) {
                    problems_ += "an edit beyond the image\n";
                    return;
                }
                std::copy_n(&patch.rgba[std::size_t(y * patch.width + x) * 4], 4,
                            &into->rgba[std::size_t((y0 + y) * into->width + x0 + x) * 4]);
            }
    } else if (action == "c") {
        auto it = images_.find(id);
        if (it == images_.end()) return;
        std::vector<RgbaImage>& frames = it->second.frames;
        const int from = key(keys, 'r'), to = key(keys, 'c');
        if (from < 1 || to < 1 || std::size_t(std::max(from, to)) > frames.size()) {
            problems_ += "a compose of no frame\n";
            return;
        }
        const int w = key(keys, 'w'), h = key(keys, 'h');
        const int sx = key(keys, 'X'), sy = key(keys, 'Y'), dx = key(keys, 'x'),
                  dy = key(keys, 'y');
        if (from == to && sx < dx + w && dx < sx + w && sy < dy + h && dy < sy + h)
            problems_ += "a compose of overlapping rectangles within a frame\n";
        const RgbaImage source = frames[std::size_t(from - 1)];
        RgbaImage& target = frames[std::size_t(to - 1)];
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::copy_n(&source.rgba[std::size_t((sy + y) * source.width + sx + x) * 4], 4,
                            &target.rgba[std::size_t((dy + y) * target.width + dx + x) * 4]);
    } else if (action == "d") {
        images_.erase(id);
    } else if (action != "a") {
        problems_ += "an unknown action " + action + "\n";
    }
}

void ImageTerminal::sixel(std::string_view body) {
    const std::size_t q = body.find('q');
    if (q == body.npos) {
        problems_ += "a DCS that is no sixel image\n";
        return;
    }
    const std::vector<int> params = numbers(body.substr(0, q));
    if (params.size() < 2 || params[1] != 1)
        problems_ += "a sixel image that paints its background\n";
    std::map<int, Rgb> colours;
    int colour = 0, x = 0, band = 0, declaredHeight = 0;
    const int left = cursorColumn_ * cellWidth_, top = cursorRow_ * cellHeight_;
    const int lastRowTop = (rows_ - 1) * cellHeight_;
    auto paint = [&](int bits, int count) {
        for (int n = 0; n < count; ++n, ++x)
            for (int k = 0; k < 6; ++k) {
                if (!(bits >> k & 1)) continue;
                const int px = left + x, py = top + band * 6 + k;
                if (py >= lastRowTop) {
                    problems_ += "a sixel reaching the last row\n";
                    return;
                }
                if (px >= width()) continue;
                sixels_[std::size_t(py * width() + px)] = colours[colour];
                sixelSet_[std::size_t(py * width() + px)] = true;
            }
    };
    std::string_view d = body.substr(q + 1);
    for (std::size_t i = 0; i < d.size();) {
        const char c = d[i];
        auto numberRun = [&] {
            std::size_t j = i + 1;
            while (j < d.size() && ((d[j] >= '0' && d[j] <= '9') || d[j] == ';'))
                ++j;
            const std::string_view s = d.substr(i + 1, j - i - 1);
            i = j;
            return numbers(s);
        };
        if (c == '"') {
            const std::vector<int> n = numberRun();
            if (n.size() >= 4) declaredHeight = n[3];
            if (top + declaredHeight > lastRowTop)
                problems_ += "a sixel image whose height reaches the last row\n";
        } else if (c == '#') {
            const std::vector<int> n = numberRun();
            colour = n[0];
            if (n.size() >= 5 && n[1] == 2)
                colours[colour] = Rgb{std::uint8_t((n[2] * 255 + 50) / 100),
                                      std::uint8_t((n[3] * 255 + 50) / 100),
                                      std::uint8_t((n[4] * 255 + 50) / 100)};
        } else if (c == '!') {
            const std::vector<int> n = numberRun();
            if (i < d.size()) paint(d[i] - 63, n[0]);
            ++i;
        } else if (c == '$') {
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++i;
        } else if (c >= 63 && c <= 126) {
            paint(c - 63, 1);
            ++i;
        } else {
            ++i;
        }
    }
}

std::vector<Rgb> ImageTerminal::screen() const {
    std::vector<Rgb> s(std::size_t(width()) * std::size_t(height()), background_);
    for (std::size_t k = 0; k < s.size(); ++k)
        if (sixelSet_[k]) s[k] = sixels_[k];
    std::vector<const Image*> byLayer;
    for (const auto& [id, image] : images_)
        if (image.placed) byLayer.push_back(&image);
    std::stable_sort(byLayer.begin(), byLayer.end(), [](const Image* a, const Image* b) {
        return a->placement.z < b->placement.z;
    });
    for (const Image* image : byLayer) {
        const RgbaImage& f = image->frames.front();
        const Placement& p = image->placement;
        const int w = p.columns > 0 ? p.columns * cellWidth_ : f.width;
        const int h = p.rows > 0 ? p.rows * cellHeight_ : f.height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = x * f.width / w, sy = y * f.height / h;
                const std::uint8_t* px = &f.rgba[std::size_t(sy * f.width + sx) * 4];
                const int tx = p.column * cellWidth_ + x, ty = p.row * cellHeight_ + y;
                if (px[3] == 0 || tx >= width() || ty >= height()) continue;
                s[std::size_t(ty * width() + tx)] = Rgb{px[0], px[1], px[2]};
            }
    }
    return s;
}

}  // namespace oxu::test
