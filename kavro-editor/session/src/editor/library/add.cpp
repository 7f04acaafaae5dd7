/*
 * Puts library pictures into the open project: drawn backgrounds, ready visuals and green screen
 * clips. Each entry point turns away lyric projects first, then picks a place by the kind of
 * project and, for a ready visual, by the picked cut. Changes go through the session's own editing
 * calls, and failures are told to the person through the session or shown by the return value. The
 * green screen path builds its new overlay list aside and hands it over as one edit, so a refusal
 * before that leaves the project untouched.
 */
#include "kavro_editor/editor/library_add.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "kavro_core/edits/layers.h"
#include "kavro_media/import.h"
#include "kavro_media/picture.h"

namespace kavro_editor::editor::library_add {

namespace {

// Seconds a background lasts on the main track of an own-footage project.
constexpr double BACKGROUND_SECONDS = 5;

// The whole text must be a number above zero: "16x" fails because reading stops early, and "nan"
// fails because the test is written as !(v > 0), which a NaN does not pass.
std::optional<double> number(std::string_view s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !(v > 0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

// The short side is always 1080 and the long side follows the ratio. A missing colon, a bad number
// or a ratio beyond 10 to 1 gives 1920 by 1080, so the picture's size stays bounded.
std::pair<std::uint32_t, std::uint32_t> background_size(std::string_view frame) {
    const auto colon = frame.find(':');
    const auto w = colon == std::string_view::npos ? std::nullopt : number(frame.substr(0, colon));
    const auto h = colon == std::string_view::npos ? std::nullopt : number(frame.substr(colon + 1));
    if (!w || !h || *w / *h > 10 || *h / *w > 10) return {1920, 1080};
    const double ratio = std::max(*w, *h) / std::min(*w, *h);
    // Half the side is rounded and then doubled, which keeps it even. For "4:3", 1080 * 1.333 *
    // 0.5 is 720, so the side is 1440; "16:9" gives 1920.
    const auto long_side = static_cast<std::uint32_t>(2 * std::floor(1080 * ratio * 0.5 + 0.5));
    return *w >= *h ? std::pair{long_side, 1080U} : std::pair{1080U, long_side};
}

bool add_background(Session& s, const kavro_text::backgrounds::LibraryBackground& background) {
    if (s.doc.project.kind == kavro_core::model::Kind::Lyric) return false;
    const auto [w, h] = background_size(s.doc.frame());
    const auto rgba = kavro_text::backgrounds::draw(background.look, w, h);
    const auto png = rgba.empty() ? std::nullopt : kavro_media::picture::png({rgba, w, h});
    // An empty drawing and a failed PNG both end as the same error value, so one check below
    // covers them and a failed import.
    auto visual = png ? kavro_media::import::own_picture(s.doc.folder, *png, "png", background.name)
                      : tl::expected<kavro_core::model::Visual, kavro_media::MediaError>(
                            tl::unexpect, kavro_media::plain("The background could not be drawn."));
    if (!visual) {
        s.say(visual.error().text);
        return false;
    }
    if (kavro_core::model::is_own(s.doc.project)) {
        return s.add_to_own_video({std::move(*visual)}, std::nullopt, BACKGROUND_SECONDS);
    }
    return s.add_overlay(std::move(*visual), 1, s.playhead_frame_start()).has_value();
}

kavro_core::keying::ChromaKey green_key() { return {"#00B140", 35, 20, 10, false}; }

// The visual is moved in exactly one branch. A picked cut has its visual replaced; only with no
// usable pick does the visual become an overlay at the playhead.
bool place_library_visual(Session& s, kavro_core::model::Visual visual) {
    if (s.doc.project.kind == kavro_core::model::Kind::Lyric) return false;
    if (kavro_core::model::is_own(s.doc.project)) {
        return s.add_to_own_video({std::move(visual)}, std::nullopt, BACKGROUND_SECONDS);
    }
    // The pick is an index, so it is checked against the present number of cuts before it is used.
    if (const auto cut = s.editing.pick.cut; cut && *cut < s.doc.project.items.size()) {
        return s.apply_visual(static_cast<std::size_t>(*cut), std::move(visual));
    }
    return s.add_overlay(std::move(visual), 1, s.playhead_frame_start()).has_value();
}

std::optional<std::string> add_green_screen(Session& s, kavro_core::model::Visual visual) {
    namespace layers = kavro_core::edits::layers;
    if (s.doc.project.kind == kavro_core::model::Kind::Lyric) return std::nullopt;
    if (s.doc.overlays.size() >= layers::MAX_LAYERS) {
        s.say(fmt::format("At most {} pictures over the video.", layers::MAX_LAYERS));
        return std::nullopt;
    }
    double length = s.doc.project.duration;
    // An own-footage project may still have no length, in which case the clip's own is used. This
    // has to come before the visual is moved away below.
    if (kavro_core::model::is_own(s.doc.project) && !(length > 0)) length = layers::own_length(visual);
    // The layer runs from the playhead for its length, never past the end; its track is one free over that span.
    const double start = std::clamp(s.playhead_frame_start(), 0.0, std::max(0.0, length - 0.5));
    // With a length of 30 and the playhead at 29.8, start is 29.5 and end is 30; with the playhead
    // at 10, the end is 30 and not 40.
    const double end = std::min(start + length, std::max(length, start));
    const std::string id = layers::new_overlay_id();
    const auto lane_free = layers::landing_lane(s.doc.overlays, 1, std::nullopt, start, end);
    auto placed =
        lane_free ? layers::place_drop(s.doc.overlays, std::move(visual), lane_free, start, length, id) : std::nullopt;
    if (!placed) {
        s.say(fmt::format("At most {} tracks of pictures over the video.", layers::MAX_LANES));
        return std::nullopt;
    }
    auto& list = placed->first;
    std::uint64_t lane = 0;
    // The new layer is found by its id, made above. Its end is only ever raised, and its lane is
    // noted for the label, which counts tracks from 1.
    list.edit_if([&](const kavro_core::overlays::Overlay& o) { return o.id == id; },
                 [&](kavro_core::overlays::Overlay& o) {
                     kavro_core::keying::set_chroma(o.extra.edit(), green_key());
                     o.end = std::max(o.end, end);
                     lane = o.lane;
                 });
    const bool done =
        s.edit({.label = fmt::format("Add green screen on track {}", lane + 1)}, [list = std::move(list)](Snapshot n) {
            n.overlays = list;
            return n;
        });
    if (!done) return std::nullopt;
    // The pick is set only after the edit has gone through, so it never names a layer that was
    // refused.
    s.editing.pick = Pick::of_overlay(id);
    for (const auto& o : s.doc.overlays) {
        if (o.id == id) s.tell_placed(o.visual);
    }
    return id;
}

}  // namespace kavro_editor::editor::library_add
