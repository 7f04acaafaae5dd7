// The crop window's ratio boxes and its commit.
#include "kavro_editor/editor/clip_windows.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "kavro_core/looks.h"
#include "kavro_core/looks/edit.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::clip_windows {
namespace {

namespace looks = kavro_core::looks;

// Works out crop boxes as fractions of the picture and saves them as insets from its four edges. A
// box is handled the way the viewer sees the clip, after flips and quarter turns, while the
// document stores it for the unturned source; facing_of supplies the turn between the two. box_of
// goes from stored to shown, and commit_crop goes back and writes only when the result differs.
// facing_picture applies the same turn to the pixels, so that box and picture agree. Fractions are
// rounded to six decimals on both ways.
double round_to(double v, double scale) { return std::floor(v * scale + 0.5) / scale; }

}  // namespace

// Gives width over height. An unknown key, or "original" without a usable media size, gives
// nothing.
std::optional<double> lock_of(std::string_view key, double media_width, double media_height) {
    if (key == "original") {
        return media_width > 0 && media_height > 0 ? std::optional(media_width / media_height) : std::nullopt;
    }
    for (const auto& [k, r] : CROP_RATIOS) {
        if (k == key) return r;
    }
    return std::nullopt;
}

// Gives the largest centred box of the ratio. Keys with nothing to cut, "original" among them,
// give the full box.
Box ratio_box(std::string_view key, double media_width, double media_height) {
    const auto lock = key == "original" ? std::nullopt : lock_of(key, media_width, media_height);
    if (!lock || !(media_width > 0) || !(media_height > 0) || !(*lock > 0)) return FULL;
    const double m = media_width / media_height;
    if (std::abs(m - *lock) < 1e-6) return FULL;
    if (m > *lock) {
        // Media wider than the ratio loses equal strips left and right: 1920 by 1080 at ratio 1
        // gives x = (1 - 1080 / 1920) / 2 = 0.21875 and a width of 0.5625. The finer first
        // rounding turns float noise into an exact 0 for the next check.
        const double x = round_to((1 - media_height * *lock / media_width) / 2, 1e9);
        if (x == 0) return FULL;
        return {round_to(x, 1e6), 0, round_to(1 - 2 * x, 1e6), 1};
    }
    // The same for taller media, cut at top and bottom: 1080 by 1920 at ratio 1 gives y 0.21875
    // and height 0.5625.
    const double y = round_to((1 - media_width / (media_height * *lock)) / 2, 1e9);
    if (y == 0) return FULL;
    return {0, round_to(y, 1e6), 1, round_to(1 - 2 * y, 1e6)};
}

kavro_render::crop_box::Facing facing_of(const Session& s, const details::Target& target) {
    const auto extra = s.target_extra(target);
    const looks::Flip flip = extra ? looks::flip_of(*extra) : looks::Flip{};
    const double rotation = s.box_now(target).value_or(looks::Transform{}).rotation;
    return kavro_render::crop_box::facing_of(flip.h, flip.v, rotation);
}

kavro_media::picture::Picture facing_picture(const kavro_media::picture::Picture& picture,
                                             const kavro_render::crop_box::Facing& facing) {
    if (facing == kavro_render::crop_box::Facing{}) return picture;
    const auto [w, h] = kavro_render::crop_box::shown_size(picture.width, picture.height, facing);
    kavro_media::picture::Picture out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    // The copy below indexes by width and height, so a buffer of another size is returned unturned
    // instead of being read out of bounds.
    if (picture.rgba.size() != std::size_t{picture.width} * picture.height * 4) return picture;
    out.rgba.resize(picture.rgba.size());
    const auto pixel = [](double f, std::uint32_t n) {
        // Holds the index to the last pixel when the fraction reaches 1. In a row of 4, x = 1 has
        // its centre at 0.375; mirrored that is 0.625, which picks pixel 2.
        return std::min(static_cast<std::size_t>(std::max(f * n, 0.0)), std::size_t{n} - 1);
    };
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t x = 0; x < out.width; ++x) {
            // Pixel centres map onto pixel centres under mirrors and quarter turns.
            const auto [u, v] = kavro_render::crop_box::source_at({(x + 0.5) / w, (y + 0.5) / h}, facing);
            const std::size_t from = (pixel(v, picture.height) * picture.width + pixel(u, picture.width)) * 4;
            std::copy_n(picture.rgba.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        out.rgba.begin() + static_cast<std::ptrdiff_t>((std::size_t{y} * out.width + x) * 4));
        }
    }
    return out;
}

// Nothing means the target cannot be cropped; the full box means it can but has no crop.
std::optional<Box> box_of(const Session& s, const details::Target& target) {
    if (std::holds_alternative<details::Effect>(target)) return std::nullopt;
    const auto extra = s.target_extra(target);
    if (!extra) return std::nullopt;
    const auto crop = looks::crop_of(*extra);
    if (!crop) return FULL;
    // Insets become a position and size: l 0.1 and r 0.2 leave a width of 0.7.
    const Box kept{crop->l, crop->t, 1 - crop->l - crop->r, 1 - crop->t - crop->b};
    const Box shown = kavro_render::crop_box::shown_of(kept, facing_of(s, target));
    return Box{round_to(shown.x, 1e6), round_to(shown.y, 1e6), round_to(shown.w, 1e6), round_to(shown.h, 1e6)};
}

bool commit_crop(Session& s, const details::Target& target, const Box& shown) {
    const auto now = box_of(s, target);
    if (!now) return false;
    const Box box = kavro_render::crop_box::kept_of(shown, facing_of(s, target));
    looks::Crop crop{round_to(box.x, 1e6), round_to(box.y, 1e6), round_to(1 - box.x - box.w, 1e6),
                     round_to(1 - box.y - box.h, 1e6)};
    // Written and read back through the look reader: its limits decide what is kept.
    kavro_core::json::Object written;
    looks::set_crop(written, crop);
    const auto kept = looks::crop_of(written);
    const auto extra = s.target_extra(target);
    // Compares what the reader would keep, not the raw box, so a change that its limits undo makes
    // no step. extra is present here, since box_of found it above.
    if (kept == looks::crop_of(*extra)) return false;
    std::string label;
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        label = fmt::format("Crop of cut {}", cut->index + 1);
    } else {
        std::uint64_t lane = 0;
        for (const auto& o : s.doc.overlays) {
            if (o.id == std::get<details::Layer>(target).id) lane = o.lane;
        }
        label = fmt::format("Crop of the overlay on Overlay {}", lane + 1);
    }
    return s.change_extra(target, label, "crop-window",
                          [&kept](kavro_core::json::Object& values) { looks::set_crop(values, kept); });
}

}  // namespace kavro_editor::editor::clip_windows
