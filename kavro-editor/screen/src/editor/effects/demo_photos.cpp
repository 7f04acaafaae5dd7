// The demo photos the effect tiles are previewed over: a street, a city, a landscape and a face, painted from
// formulas (no picture files ship), the photo each effect is shown on, and the photo written once as a PNG.
#include "kavro_editor/editor/effects/previews.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_media/picture.h"
#include "kavro_os/fs.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::effects {

namespace {

using Rgb = std::array<double, 3>;

// An evening sky from deep blue to warm orange, a sun, and two rows of hills.
Rgb landscape_at(double u, double v) {
    Rgb c{40 + 200 * v, 60 + 90 * v, 140 - 60 * v};
    if (std::hypot(u - 0.68, v - 0.42) < 0.09) c = {255, 226, 150};
    // The near hills come first because every point in them also passes the test for the far row:
    // the near edge stays at or below v = 0.71, the far edge at or above 0.68.
    if (v > 0.76 + 0.05 * std::sin(u * 11.0 + 1.3)) return {30 + 20 * u, 70, 45};
    if (v > 0.62 + 0.06 * std::sin(u * 7.0)) return {70, 105, 90};
    return c;
}

// A skyline at dusk: towers of hashed heights with lit windows under a violet sky.
Rgb city_at(double u, double v) {
    // Splits the width into 14 towers, numbered 0 to 13; u = 0.5 falls in tower 7.
    const double column = std::floor(u * 14);
    // The sine of the tower number stands in for a random height, so each painting gives the same
    // skyline. The top lies between v = 0.25 and 0.60.
    const double top = 0.25 + 0.35 * (0.5 + 0.5 * std::sin(column * 12.9898 + 4.1));
    if (v < top) return {70 + 110 * v, 50 + 60 * v, 110 + 40 * v};
    // cx runs from 0 to 1 across the tower and wy counts floors down from its top, each 1/40 of
    // the picture high.
    const double cx = u * 14 - column, wy = (v - top) * 40;
    const bool window =
        cx > 0.2 && cx < 0.8 && wy - std::floor(wy) > 0.35 && std::sin(column * 7.1 + std::floor(wy) * 3.3) > -0.2;
    if (window) return {250, 210, 120};
    // Neighbouring towers differ in shade, cycling through 25, 40 and 55; tower 7 has remainder 1
    // and gets 40.
    const double shade = 25 + 15 * std::fmod(column, 3.0);
    return {shade, shade + 5, shade + 20};
}

// A street in perspective: a road with its lane marks between pavements, and houses on both sides.
Rgb street_at(double u, double v) {
    constexpr double HORIZON = 0.45;
    if (v < HORIZON) {
        const double side = std::abs(u - 0.5);
        // The gap between the houses narrows toward the horizon, to 0.12 on each side of the
        // middle, and the roofline sinks toward the picture's edges.
        if (side > 0.12 + 0.5 * (HORIZON - v) && v > 0.12 + 0.2 * side) {
            const bool window = std::sin(u * 90) > 0.4 && std::sin(v * 70) > 0.3;
            return window ? Rgb{200, 215, 230} : Rgb{170 - 60 * side, 110 - 30 * side, 80};
        }
        return {150 + 80 * v, 185 + 60 * v, 230};
    }
    // Depth is 0 at the horizon and 1 at the bottom edge, where the road's half width reaches 0.5
    // and fills the picture.
    const double depth = (v - HORIZON) / (1 - HORIZON);
    const double half = 0.05 + 0.45 * depth, x = std::abs(u - 0.5);
    if (x > half * 1.35) return {170 - 60 * depth, 110 - 20 * depth, 80};
    if (x > half) return {175, 170, 160};
    // The logarithm packs the lane marks closer together toward the horizon. Adding 0.02 keeps it
    // finite at depth 0.
    const bool mark = x < 0.006 + 0.01 * depth && std::sin(std::log(depth + 0.02) * 30) > 0;
    return mark ? Rgb{240, 240, 230} : Rgb{70 + 20 * depth, 72 + 20 * depth, 78 + 20 * depth};
}

// A face in the middle of a warm wall: hair, skin, eyes, cheeks and a smile.
Rgb face_at(double u, double v, double aspect) {
    // Multiplying by the aspect puts x in units of the picture's height, so the head keeps its
    // proportions at any width.
    const double x = (u - 0.5) * aspect, y = v - 0.52;
    const double head = std::hypot(x / 0.2, y / 0.3);
    if (head > 1) {
        if (std::hypot(x / 0.23, (y + 0.06) / 0.3) < 1 && y < 0.02) return {60, 38, 25};  // hair
        if (v > 0.85 && std::abs(x) < 0.35) return {60, 90, 140};                         // shoulders
        return {215 - 60 * v, 160 - 40 * v, 120 - 30 * v};
    }
    for (const double ex : {-0.075, 0.075}) {
        const double eye = std::hypot((x - ex) / 0.035, (y + 0.05) / 0.022);
        if (eye < 0.45) return {35, 30, 30};
        if (eye < 1) return {245, 245, 240};
    }
    const double smile = std::hypot(x / 0.09, (y - 0.09) / 0.05);
    // Cutting the ellipse at y = 0.1 leaves its lower part, which reads as a smile.
    if (smile < 1 && y > 0.1) return {175, 60, 70};
    const double cheeks = std::min(std::hypot(x - 0.11, y - 0.06), std::hypot(x + 0.11, y - 0.06));
    // Blush is 25 at a cheek's centre and fades to 0 at distance 0.05; halfway, at 0.025, it is
    // 12.5.
    const double blush = std::clamp(1 - cheeks / 0.05, 0.0, 1.0) * 25;
    return {235, 190 - blush, 160 - blush};
}

}  // namespace

// Returns the table's own entry rather than the argument, so the result does not depend on the
// caller's string staying alive. Unknown names become the first photo.
std::string_view photo_name(std::string_view photo) {
    for (const std::string_view known : DEMO_PHOTOS)
        if (photo == known) return known;
    return DEMO_PHOTOS.front();
}

// Paints the photo as RGBA bytes, row by row from the top. A zero width or height is raised to 1,
// which also keeps the divisions below valid.
std::vector<std::uint8_t> demo_picture(std::string_view photo, std::uint32_t width, std::uint32_t height) {
    width = std::max(width, 1u), height = std::max(height, 1u);
    // The cast comes before the multiplication so that the size is not computed in 32 bits, where
    // large pictures would wrap.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    const std::string_view name = photo_name(photo);
    const double aspect = double(width) / height;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Samples at pixel centres: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875.
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            const Rgb c = name == "city"        ? city_at(u, v)
                          : name == "landscape" ? landscape_at(u, v)
                          : name == "face"      ? face_at(u, v, aspect)
                                                : street_at(u, v);
            auto* p = &out[(static_cast<std::size_t>(y) * width + x) * 4];
            // Rounding and clamping come before the narrowing, since a value outside 0 to 255
            // would wrap to an unrelated colour.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::clamp(std::lround(c[k]), 0L, 255L));
            p[3] = 255;
        }
    }
    return out;
}

std::string_view photo_of(std::string_view group) {
    for (const std::string_view g : {"part", "retro", "party", "glitch"})
        if (group == g) return "face";
    if (group == "light" || group == "frame") return "landscape";
    return "street";
}

// Filter previews are settled by prefix, then engine effects by their preset, then the rest by
// their lab group. An engine name without a preset gets the landscape; an effect the lab library
// lacks gets the street.
std::string photo_for(std::string_view effect) {
    if (effect.starts_with(FILTER_PREVIEW)) return "street";
    if (kavro_render::effects::is_engine_name(effect)) {
        const auto preset = kavro_qm::library::library()->effect(effect);
        return preset ? std::string(photo_name(preset->photo())) : "landscape";
    }
    const auto* kept = kavro_render::lab::library()->effect(effect);
    return std::string(photo_of(kept ? std::string_view(kept->group) : std::string_view{}));
}

// The PNG is named after the photo, not the effect, so effects with the same photo share one file.
std::optional<std::filesystem::path> demo_photo(std::string_view effect) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string photo = photo_for(effect);
    const fs::path file = fs::temp_directory_path(ec) / "kavro-fx-demo" / (photo + ".png");
    // Checked before ec is used again, because the next call would overwrite the error from
    // finding the temporary directory.
    if (ec) {
        return std::nullopt;
    }
    // An existing file is returned as it is, so changed painting formulas show only once the old
    // PNG is gone.
    if (fs::is_regular_file(file, ec)) {
        return file;
    }
    fs::create_directories(file.parent_path(), ec);
    const auto png = kavro_media::picture::png(
        kavro_media::picture::Picture{demo_picture(photo, DEMO_PHOTO_W, DEMO_PHOTO_H), DEMO_PHOTO_W, DEMO_PHOTO_H});
    if (!png ||
        !kavro_os::atomic_write(file, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()))) {
        return std::nullopt;
    }
    return file;
}

}  // namespace kavro_editor::editor::effects
