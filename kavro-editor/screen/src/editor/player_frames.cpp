// The player's drawn-frame cache and its frame arithmetic: the preview's and the drawing's sizes, the frame shown at
// a time, and the name and PNG a snapshot of the picture is written with.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/format.h"
#include "kavro_core/frames.h"
#include "kavro_editor/editor/player_frames.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::player {

Pixels DrawnFrames::get(std::uint64_t key) {
    const auto it = frames_.find(key);
    if (it == frames_.end()) {
        return nullptr;
    }
    it->second.tick = ++tick_;
    ++hits_;
    return it->second.pixels;
}

void DrawnFrames::put(std::uint64_t key, Pixels pixels, std::size_t budget) {
    const std::size_t size = pixels ? pixels->size() : 0;
    if (budget == 0 || size > budget) {
        frames_.clear();
        bytes_ = 0;
        return;
    }
    // The same pixels kept under another key (a frame an edit left as it was) move to this key: counted once.
    if (pixels) {
        const auto same = std::find_if(frames_.begin(), frames_.end(),
                                       [&](const auto& f) { return f.first != key && f.second.pixels == pixels; });
        if (same != frames_.end()) {
            bytes_ -= size;
            frames_.erase(same);
        }
    }
    bytes_ += size;
    const auto [it, added] = frames_.try_emplace(key);
    if (!added) {
        bytes_ -= it->second.pixels ? it->second.pixels->size() : 0;
    }
    it->second = Entry{std::move(pixels), ++tick_};
    while (bytes_ > budget && !frames_.empty()) {
        const auto oldest = std::min_element(
            frames_.begin(), frames_.end(), [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
        bytes_ -= oldest->second.pixels ? oldest->second.pixels->size() : 0;
        frames_.erase(oldest);
    }
}

std::pair<std::uint32_t, std::uint32_t> preview_dims(std::string_view frame, std::uint8_t quality) {
    static constexpr std::uint32_t SHORT[] = {1080, 540, 360, 270};
    return kavro_core::frames::picture_size(SHORT[std::min<std::uint8_t>(quality, 3)], frame);
}

namespace {

// The largest size of exactly the shape of `shape` that fits in `screen`, when it is within 2 % of it either way
// (else `screen`). A picture of the screen's rounded size is a pixel off the project's shape, so every clip of that
// shape would be scaled by a fraction of a pixel; at the shape it fills the frame texel for pixel, and a frame of one
// clip under an effect the CPU draws is drawn on the CPU.
std::pair<std::uint32_t, std::uint32_t> of_shape(std::pair<std::uint32_t, std::uint32_t> screen,
                                                 std::pair<std::uint32_t, std::uint32_t> shape) {
    const std::uint32_t g = std::gcd(shape.first, shape.second);
    if (g == 0) return screen;
    const std::uint64_t a = shape.first / g, b = shape.second / g;
    const std::uint64_t k = std::min(screen.first / a, screen.second / b);
    if (k == 0 || a * k * 50 < std::uint64_t{screen.first} * 49 || b * k * 50 < std::uint64_t{screen.second} * 49)
        return screen;
    return {static_cast<std::uint32_t>(a * k), static_cast<std::uint32_t>(b * k)};
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> render_size(float w, float h, float ppp,
                                                    std::pair<std::uint32_t, std::uint32_t> preview) {
    const double p = ppp > 0 ? ppp : 1;
    const double longest = p * std::max({static_cast<double>(w), static_cast<double>(h), 1e-9});
    const double scale = std::min(1920 / longest, 1.0);
    const auto side = [&](float v) {
        return static_cast<std::uint32_t>(std::max(std::round(p * std::max(v, 0.0f) * scale), 2.0));
    };
    const auto screen = of_shape({side(w), side(h)}, preview);
    if (preview.first >= screen.first && preview.second >= screen.second) {
        return screen;
    }
    return preview;
}

std::optional<std::chrono::milliseconds> drag_left(const edit::Editing& editing,
                                                   std::chrono::steady_clock::time_point now) {
    if (!editing.merge_key || editing.merge_edits != editing.edit_count) return std::nullopt;
    const auto since = now - editing.merge_at;
    if (since < std::chrono::steady_clock::duration::zero() || since >= DRAG_QUIET) return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(DRAG_QUIET - since);
}

std::pair<std::uint32_t, std::uint32_t> drag_size(std::pair<std::uint32_t, std::uint32_t> size) {
    return {std::max(size.first / 2, 2u), std::max(size.second / 2, 2u)};
}

std::string snapshot_name(std::string_view project_name, unsigned fps, double seconds) {
    std::string clean;
    bool replaced = false;
    for (const char c : project_name) {
        const auto u = static_cast<unsigned char>(c);
        const bool keep =
            (u < 0x80 && std::isalnum(u)) || c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '_';
        if (keep) {
            clean += c;
            replaced = false;
        } else if (!replaced) {
            clean += '_';
            replaced = true;
        }
    }
    const auto first = clean.find_first_not_of(" \t\n\r\f\v");
    const auto last = clean.find_last_not_of(" \t\n\r\f\v");
    clean = first == std::string::npos ? std::string() : clean.substr(first, last - first + 1);
    if (clean.empty()) {
        clean = "Kavro";
    }
    return fmt::format("{} {}.png", clean, kavro_core::format::frame_timecode(fps, "-", seconds));
}

std::vector<unsigned char> png_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4) {
        return {};
    }
    return kavro_media::picture::png(kavro_media::picture::Picture{rgba, width, height})
        .value_or(std::vector<unsigned char>{});
}

}  // namespace kavro_editor::editor::player
