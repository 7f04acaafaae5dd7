/*
 * Turns overlays and music clips into the values their timeline boxes are drawn from. The helpers
 * in `detail` each work out one optional part of a box, and the main track's cut boxes use them as
 * well as `overlay_clip`. Data flows from times in seconds, through the scale, to a pixel width,
 * and that width then decides which texts and samples are worth adding. `volume_of` stands apart
 * and yields a line with its key points instead of a box.
 */
#include "kavro_core/clip_sound.h"
#include "kavro_core/format.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/media_views.h"
#include "kavro_core/speed.h"
#include "kavro_core/timeline/scene.h"
#include "timeline/boxes.h"

#include <charconv>
#include <cmath>

namespace kavro_core::timeline::scene {

namespace {

constexpr double MIN_LENGTH_TEXT_PX = 38;
constexpr double MIN_SPEED_PX = 24;
constexpr std::size_t SPEED_SAMPLES = 24;
constexpr double MIN_DB = -60;
constexpr double MIN_OVERLAY_LABEL_PX = 6;
constexpr double MIN_GRAPHIC_LABEL_PX = 20;
constexpr double MIN_MEDIA_LABEL_PX = 72;

// A function-local static, so the returned reference stays valid after the call and one empty set
// serves every input.
const std::set<std::uint64_t>& no_line_starts() {
    static const std::set<std::uint64_t> none;
    return none;
}

const transitions::Windows& no_windows() {
    static const transitions::Windows none;
    return none;
}

// A whole count from a double, inside the 64-bit range; NaN counts as 0.
std::int64_t whole(double x) {
    // Just under 2^63 (about 9.22e18): converting a double outside the integer's range is
    // undefined, so infinities are clamped here too. NaN needs its own test because clamping would
    // let it through.
    constexpr double LIMIT = 9.2e18;
    if (std::isnan(x)) return 0;
    return static_cast<std::int64_t>(std::clamp(x, -LIMIT, LIMIT));
}

// A count of at least two digits, zero-padded.
void append_2(std::string& out, std::int64_t v) {
    if (v >= 0 && v < 100) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
        return;
    }
    // Reached by negatives and by counts of three or more digits. 24 bytes hold any signed 64-bit
    // value, so the conversion cannot run out of room.
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

// A kind missing from both lists gives None, the same as a visual with no graphic kind at all.
Graphic graphic_of(const model::Visual& v) {
    auto kind = model::graphic_kind(v);
    if (!kind) return Graphic::None;
    if (*kind == "text" || *kind == "chart" || *kind == "glyphworks") return Graphic::TextLike;
    if (*kind == "shape" || *kind == "sticker" || *kind == "animated" || *kind == "glyphworks-shape") {
        return Graphic::ShapeLike;
    }
    return Graphic::None;
}

// Maps -60 dB to 0 and +20 dB to 1, so 0 dB lands at 0.75. Nothing is clamped: levels beyond that
// range fall outside 0 to 1.
double level_y(double db) { return (db + 60) / 80; }

}  // namespace

SceneInput::SceneInput(const lists::List<model::Item>& items_, double duration_, double fps_)
    : items(items_), duration(duration_), fps(fps_), line_starts(no_line_starts()), windows(no_windows()) {}

namespace detail {

std::optional<std::string> length_text(double length, double width) {
    // Written as a negated comparison so that a NaN width is turned away as well.
    if (!(width >= MIN_LENGTH_TEXT_PX)) return std::nullopt;
    std::string text = format::to_fixed(1, std::isfinite(length) ? length : 0);
    text += 's';
    return text;
}

std::string timecode(double length, double fps) {
    const std::int64_t frames = std::max<std::int64_t>(whole(frame_grid::frames(length, fps)), 0);
    // The rate is rounded to whole frames and kept at 1 or more, as it is the divisor below. At
    // 29.97 fps it becomes 30, so 95 frames read 00:00:03:05.
    const std::int64_t r = std::max<std::int64_t>(whole(std::floor(fps + 0.5)), 1);
    const std::int64_t s = frames / r;
    // Written by hand: every cut box in view gets one each frame.
    std::string text;
    append_2(text, s / 3600);
    text += ':';
    append_2(text, (s % 3600) / 60);
    text += ':';
    append_2(text, s % 60);
    text += ':';
    append_2(text, frames % r);
    return text;
}

std::optional<std::string> thumb_of(const model::Visual* visual) {
    if (visual == nullptr) return std::nullopt;
    auto url = media_views::thumbnail_url(*visual);
    if (!url) return std::nullopt;
    return std::string(*url);
}

std::optional<std::vector<double>> speed_samples(const model::Shown& clip, double width) {
    if (!(width >= MIN_SPEED_PX) || !clip.is_clip() || !clip.extra().contains("curve")) return std::nullopt;
    auto curve = speed::curve_of(clip);
    if (!curve) return std::nullopt;
    return speed::curve_samples(*curve, SPEED_SAMPLES);
}

std::optional<WaveDraw> wave_of(const SceneInput& input, const model::Shown& clip, TrackId row) {
    if (!clip.is_clip() || clip.is_off() || !clip.extra().contains("sound")) return std::nullopt;
    auto sound = clip_sound::clip_sound_of(clip.extra());
    if (!sound || input.muted.contains(row)) return std::nullopt;
    double gain = 1;
    // A volume of -60 dB or lower counts as silence and draws no wave; one that is not finite
    // leaves the gain at 1.
    if (std::isfinite(sound->volume_db)) {
        if (sound->volume_db <= MIN_DB) return std::nullopt;
        gain = std::pow(10.0, sound->volume_db / 20);
        if (!(gain > 0)) return std::nullopt;
    }
    const double length = clip.end() - clip.start();
    const double from = clip.video_offset();
    // The range is in source time, so speed stretches it: a 3 s clip at offset 2 and rate 2 covers
    // 2 to 8.
    return WaveDraw{clip.visual()->id, from, from + length * speed::rate_of(clip), gain};
}

}  // namespace detail

ClipDraw overlay_clip(const SceneInput& input, const overlays::Overlay& overlay, bool link, double scale) {
    const auto shown = model::shown(overlay);
    const double length = overlay.end - overlay.start;
    ClipDraw d;
    d.x = detail::x_of(overlay.start, scale);
    // Set before the label, length text and speed samples, which all depend on it.
    d.width = detail::box_width(length, scale);
    d.narrow = d.width < detail::NARROW_PX;
    d.layer = true;
    d.thumb = detail::thumb_of(&overlay.visual);
    d.video = shown.is_clip();
    d.length = detail::length_text(length, d.width);
    d.graphic = graphic_of(overlay.visual);

    // Any graphic kind gets the lower limit, even one that `graphic_of` maps to None.
    const double label_px = model::graphic_kind(overlay.visual) ? MIN_GRAPHIC_LABEL_PX : MIN_MEDIA_LABEL_PX;
    if (input.overlay_label && d.width >= MIN_OVERLAY_LABEL_PX && d.width >= label_px) {
        std::string label = input.overlay_label(overlay);
        if (!label.empty()) d.label = std::move(label);
    }
    d.picked =
        (input.picked_overlay && *input.picked_overlay == overlay.id) || input.picked_overlays.contains(overlay.id);
    d.off = shown.is_off();
    d.speed = detail::speed_samples(shown, d.width);
    d.timecode = detail::timecode(length, input.fps);
    d.wave = detail::wave_of(input, shown, TrackId{TrackId::Kind::Overlay, overlay.lane});
    d.linked = link && linkage::linked_overlay(overlay, input.link_kinds);
    return d;
}

VolumeDraw volume_of(const music::MusicClip& clip, double scale) {
    const double s = clip.start;
    const double e = clip.end;
    const double x0 = detail::x_of(s, scale);
    const double x1 = detail::x_of(e, scale);
    VolumeDraw out;
    // Without keys the level is constant, so two end points are enough and `keys` stays empty.
    if (!clip.volume_keys || clip.volume_keys->empty()) {
        const double y = level_y(clip.volume_db);
        out.line = {{x0, y}, {x1, y}};
        return out;
    }
    const std::vector<music::VolumeKey>& keys = *clip.volume_keys;
    const double o = clip.offset;
    for (const music::VolumeKey& k : keys) {
        // Key times count from the start of the source, not of the clip: with start 10 and offset
        // 2, a key at 5 sits at 13 on the timeline.
        const double p = json::round_us(s + (k.t - o));
        // The small tolerance keeps a key that rounding has pushed just past an edge.
        if (s - 1e-6 <= p && p <= e + 1e-6) out.keys.push_back({detail::x_of(p, scale), level_y(k.db)});
    }
    out.line.reserve(out.keys.size() + 2);
    // Both end levels are read from the full key list, so keys trimmed out of view can still shape
    // the line at the clip's edges.
    out.line.push_back({x0, level_y(music::db_at(keys, json::round_us(o)))});
    out.line.insert(out.line.end(), out.keys.begin(), out.keys.end());
    out.line.push_back({x1, level_y(music::db_at(keys, json::round_us(o + (e - s))))});
    return out;
}

}  // namespace kavro_core::timeline::scene
