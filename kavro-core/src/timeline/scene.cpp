/*
 * Turns the timeline's data, a zoom, a scroll position and a view width into the boxes to draw.
 * build_scene converts the view into a time window, and each step then adds its own part to one
 * shared Scene. Items, lines, words and captions are narrowed by binary search and so must be
 * sorted by time; overlays and music clips are tested one by one. The x values are content pixels,
 * with the scroll not taken off. join_of separately decides whether a cut's join is drawn and
 * where its transition lies.
 */
#include "kavro_core/timeline/scene.h"

#include "kavro_core/format.h"
#include "kavro_core/separated_sound.h"
#include "kavro_core/timeline/geometry.h"
#include "kavro_core/timeline/track_marks.h"
#include "timeline/boxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kavro_core::timeline::scene {

namespace {

using detail::box_width;
using detail::line_width;
using detail::x_of;

// Compared with scaled widths, so text comes and goes with the zoom. The first four decide whether
// a box carries text; MIN_DROP_PX is a least width instead.
constexpr double MIN_LINE_LABEL_PX = 40;
constexpr double MIN_CAPTION_TEXT_PX = 34;
constexpr double MIN_LABEL_PX = 72;
constexpr double MIN_WORD_TEXT_PX = 24;
constexpr double MIN_DROP_PX = 2;
// More ticks than this are never drawn; only a corrupt zoom asks for them.
constexpr std::size_t MAX_TICKS = 10'000;

// The visible time window of a view.
struct Window {
    double t0;
    double t1;

    // Both ends count, so an element that just touches the window's edge is shown.
    [[nodiscard]] bool shows(double start, double end) const { return end >= t0 && start <= t1; }
};

// [first, last) of the visible elements of a list sorted by start with ends in the same order.
template <class List, class Start, class End>
std::pair<std::size_t, std::size_t> visible(const List& list, const Window& w, Start start, End end) {
    using T = typename List::value_type;
    // For a window of 10 to 20 and spans 0-5, 5-12, 15-25 and 30-40, the first end at or past 10
    // is at index 1 and the first start past 20 at index 3, giving [1, 3).
    auto first = std::partition_point(list.begin(), list.end(), [&](const T& e) { return !(end(e) >= w.t0); });
    // Searching from first on keeps last from falling before it, so callers can subtract the two
    // without wrapping.
    auto last = std::partition_point(first, list.end(), [&](const T& e) { return start(e) <= w.t1; });
    return {static_cast<std::size_t>(first - list.begin()), static_cast<std::size_t>(last - list.begin())};
}

// The number `to_fixed` writes with four decimals, read back; 0 when it does not read.
double four_decimals(double t) {
    // Fast path: the text stands for d / 10^4, d being t × 10^4 rounded. While |t × 10^4| < 1e9 its rounding
    // error is below 1e-7, so away from a tie d is certain, and d / 10^4 is the double that text reads as.
    const double y = t * 10000;
    // NaN and infinity fail this test and go to the text path below.
    if (std::fabs(y) < 1e9) {
        const double f = std::floor(y);
        const double frac = y - f;
        // Close to a tie the product's own rounding could tip the result, so to_fixed decides
        // there.
        if (std::fabs(frac - 0.5) > 1e-6) {
            const double d = frac < 0.5 ? f : f + 1;
            // Keeps the sign of a zero: -0.00001 rounds to d = 0 and comes back as -0.0, as the
            // text "-0.0000" would read.
            return d == 0 ? std::copysign(0.0, t) : d / 10000;
        }
    }
    const std::string text = format::to_fixed(4, t);
    double out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // A number followed by unread characters counts as a failure too.
    return ec == std::errc() && ptr == text.data() + text.size() ? out : 0;
}

void add_ticks(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    const geometry::TickSteps steps = geometry::ruler_ticks_at(scale, in.fps);
    // A window that is not finite would give the loop no usable bounds; the negated test also
    // catches a NaN step.
    if (!std::isfinite(w.t0) || !std::isfinite(w.t1) || !(steps.minor > 0)) return;
    // Time starts at 0, so no tick is drawn left of it.
    const double first = std::max(std::floor(w.t0 / steps.minor), 0.0);
    // Keeps the cast to an integer in range, and the tick numbers exact as doubles.
    if (first > 1e15) return;
    // Minor ticks per major tick, rounded because 0.5 / 0.1 need not be exact in doubles. The
    // lower bound of 1 keeps i % n from dividing by zero.
    const auto n = static_cast<std::uint64_t>(std::max(std::floor(steps.major / steps.minor + 0.5), 1.0));
    // Each time is multiplied out from i, so errors do not add up along the ruler. The small
    // margin keeps a tick that falls on the right edge.
    for (auto i = static_cast<std::uint64_t>(first); steps.minor * static_cast<double>(i) <= w.t1 + 1e-9; ++i) {
        if (scene.ticks.size() >= MAX_TICKS) break;
        const double t = four_decimals(steps.minor * static_cast<double>(i));
        std::optional<std::string> label;
        // i counts from time 0 and not from the window, so the same ticks keep their labels while
        // scrolling.
        if (i % n == 0) label = geometry::tick_label_at(t, steps.major, in.fps);
        scene.ticks.push_back({std::move(label), x_of(t, scale)});
    }
}

void add_lines(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    auto [a, b] = visible(
        in.lines, w, [](const lines::LineSpan& l) { return l.start; }, [](const lines::LineSpan& l) { return l.end; });
    scene.lines.reserve(b - a);
    for (std::size_t k = a; k < b; ++k) {
        const lines::LineSpan& l = in.lines[k];
        LineDraw d;
        d.line = l.index;
        d.x = x_of(l.start, scale);
        d.width = line_width(l.end - l.start, scale);
        // The label is asked for just when it fits; without a callback a wide box gets an empty
        // label.
        if (d.width >= MIN_LINE_LABEL_PX) d.label = in.line_label ? in.line_label(l.index) : std::string();
        d.picked = in.picked_line == l.index;
        scene.lines.push_back(std::move(d));
    }
}

void add_words(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    auto [a, b] = visible(
        in.words, w, [](const lines::TimedWord& t) { return t.start; },
        [](const lines::TimedWord& t) { return t.end; });
    const std::set<std::uint64_t>& starts = in.line_starts.get();
    // Equals no finite column, so the first visible word is drawn.
    double prev = -std::numeric_limits<double>::infinity();
    for (std::size_t k = a; k < b; ++k) {
        const lines::TimedWord& word = in.words[k];
        const double x = x_of(word.start, scale);
        // One word per pixel column.
        const double column = std::floor(x + 0.5);
        // Starts at x 100.2 and 100.4 both round to column 100, so the second word is skipped.
        if (column == prev) continue;
        prev = column;
        const double wide = (word.end - word.start) * scale;
        WordDraw d;
        d.x = x;
        d.width = std::max(wide - 1, 1.0);
        // Tests the full width, before the pixel for the gap is taken off.
        if (wide > MIN_WORD_TEXT_PX) d.text = word.text;
        // k is the word's place in the whole list, not among the visible ones, and is looked up as
        // such.
        d.line_start = starts.contains(k);
        scene.words.push_back(std::move(d));
    }
}

void add_captions(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    // No list differs from an empty one: both draw nothing here, but add_rest sets no_captions
    // just for the missing list.
    if (!in.captions) return;
    const std::span<const CaptionSpan> list = *in.captions;
    auto [a, b] = visible(
        list, w, [](const CaptionSpan& c) { return c.start; }, [](const CaptionSpan& c) { return c.end; });
    scene.captions.reserve(b - a);
    for (std::size_t k = a; k < b; ++k) {
        const CaptionSpan& c = list[k];
        CaptionDraw d;
        d.index = k;
        d.x = x_of(c.start, scale);
        d.width = line_width(c.end - c.start, scale);
        if (d.width >= MIN_CAPTION_TEXT_PX) d.text = c.text;
        d.picked = in.picked_caption == k;
        scene.captions.push_back(std::move(d));
    }
}

void add_overlays(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    const bool link = in.own_project && in.link_marks;
    // Testing each overlay means the list needs no order by time.
    for (const overlays::Overlay& o : in.overlays) {
        if (!w.shows(o.start, o.end)) continue;
        scene.overlays.push_back({overlay_clip(in, o, link, scale), o.id, o.lane});
    }
}

bool music_linked(const SceneInput& in, const music::MusicClip& clip) {
    auto recording = json::str_of(clip.extra, "recording");
    // An empty recording text counts as none.
    if (recording && !recording->empty()) return true;
    if (separated_sound::is_separated(clip.extra)) return true;  // a clip's own sound, kept with its picture
    // Reached by clips that are neither a recording nor a separated sound; for these the setting
    // of their kind decides.
    return clip.sfx ? in.link_kinds.sounds : in.link_kinds.music;
}

void add_music(Scene& scene, const SceneInput& in, const Window& w, double scale) {
    const bool link = in.own_project && in.link_marks;
    for (const music::MusicClip& clip : in.music) {
        if (!w.shows(clip.start, clip.end)) continue;
        MusicDraw d;
        d.id = clip.id;
        d.x = x_of(clip.start, scale);
        d.width = box_width(clip.end - clip.start, scale);
        d.lane = clip.lane;
        d.url = clip.track.url;
        d.offset = clip.offset;
        if (d.width >= MIN_LABEL_PX) d.title = clip.track.title;
        d.volume = volume_of(clip, scale);
        if (clip.beats && !clip.beats->empty()) {
            d.beats = music::shown_beats(clip);
            // Beats are places on the timeline, so they get the left margin as well as the scale.
            for (double& t : d.beats) t = x_of(t, scale);
        }
        // Fades are lengths, not places, so they are scaled without the margin.
        d.fade_in = clip.fade_in * scale;
        d.fade_out = clip.fade_out * scale;
        // The single pick and the set of picks both mark a clip.
        d.picked = (in.picked_music && *in.picked_music == clip.id) || in.picked_music_ids.contains(clip.id);
        d.off = clip.off;
        d.muted = in.muted.contains(TrackId{TrackId::Kind::Music, clip.lane});
        d.linked = link && music_linked(in, clip);
        scene.music.push_back(std::move(d));
    }
}

void count_lanes(Scene& scene, const SceneInput& in) {
    if (in.overlay_lanes) {
        // A given overlay count is taken as it stands, even if an overlay lies in a higher lane.
        scene.overlay_lanes = *in.overlay_lanes;
    } else {
        scene.overlay_lanes = 0;
        // Goes over all overlays, visible or not, so the lane count does not change while
        // scrolling.
        for (const overlays::Overlay& o : in.overlays) scene.overlay_lanes = std::max(scene.overlay_lanes, o.lane + 1);
    }
    scene.music_lanes = in.music_lanes.value_or(1);
    // The given music count is a minimum: a clip in lane 2 raises it to at least 3.
    for (const music::MusicClip& m : in.music) scene.music_lanes = std::max(scene.music_lanes, m.lane + 1);
    scene.effect_lanes = in.effect_lanes;
}

void add_rest(Scene& scene, const SceneInput& in, double scale, double scroll, double width) {
    if (in.drop_box) {
        const DropBox& b = *in.drop_box;
        // The least width keeps a drop of no length visible.
        scene.drop =
            DropDraw{b.new_lane, b.lane, x_of(b.start, scale), std::max((b.end - b.start) * scale, MIN_DROP_PX)};
    }
    if (in.voiceover && in.voice_fades && (in.voice_fades->fade_in > 0 || in.voice_fades->fade_out > 0)) {
        const double a = in.voice_fades->fade_in;
        const double b = in.voice_fades->fade_out;
        const double s = a + b;
        // Fades longer than the whole voiceover share it in proportion.
        const double k = s > 0 && s > in.duration ? in.duration / s : 1;
        scene.fade_boxes =
            FadeBoxes{{LEFT_PX, x_of(a * k, scale)}, {x_of(in.duration - b * k, scale), x_of(in.duration, scale)}};
    }
    // A valid item index wins; an index past the end falls back to insert_at.
    if (in.insert_after && *in.insert_after < in.items.size()) {
        scene.insert_x = x_of(in.items[*in.insert_after].end, scale);
    } else if (in.insert_at) {
        scene.insert_x = x_of(*in.insert_at, scale);
    }
    // The span is the visible part between time 0 and the duration; it stays unset when none of
    // that is in view.
    const double x0 = std::max(scroll, LEFT_PX);
    const double x1 = std::min(x_of(in.duration, scale), scroll + width);
    if (x1 > x0) scene.span = XSpan{x0, x1 - x0};
    scene.row_hiding = in.row_hiding;
    scene.no_captions = !in.captions.has_value();
    scene.own_project = in.own_project;
    scene.own_widget_switch = in.own_project && in.widget_switch;
    scene.voice_picked = in.voice_picked;
    scene.voiceover = in.voiceover;
}

// The window of the transition into `cut`: worked out from the marks read ahead when the windows are those of the
// input's cuts, so that no cut is read; else found in the windows.
std::optional<transitions::TransitionWindow> window_of(const SceneInput& in, std::size_t cut) {
    const transitions::Windows& windows = in.windows.get();
    const TrackMarks* marks = in.marks;
    // The marks are matched to cuts by index, so they are used just when they cover as many cuts
    // as there are items and the windows belong to those items.
    if (marks == nullptr || marks->cuts.size() != in.items.size() || !windows.of(in.items, in.fps)) {
        return windows.find(cut);
    }
    const TrackMarks::Transition* t = marks->transition_at(cut);
    // A transition needs a cut before it; for cut 0 the index cut - 1 below would wrap.
    if (t == nullptr || cut == 0) return std::nullopt;
    const auto& cuts = marks->cuts;
    // The last cut has no next start, which is passed on as an empty value.
    const std::optional<double> after = cut + 1 < cuts.size() ? std::optional(cuts[cut + 1].start) : std::nullopt;
    return transitions::transition_window({cut, t->type, t->length, cuts[cut - 1].start, cuts[cut].start, after},
                                          in.fps, windows.duration());
}

}  // namespace

Scene build_scene(const SceneInput& in, double scale, double scroll, double width) {
    Scene scene;
    // The inverse of x_of: at 100 pixels a second, a scroll of LEFT_PX + 200 and a width of 1000
    // show seconds 2 to 12.
    const Window w{(scroll - LEFT_PX) / scale, (scroll + width - LEFT_PX) / scale};
    add_ticks(scene, in, w, scale);
    add_lines(scene, in, w, scale);
    auto [a, b] = visible(
        in.items, w, [](const model::Item& c) { return c.start; }, [](const model::Item& c) { return c.end; });
    detail::add_main_track(scene, in, scale, a, b);
    // Words belong to the voiceover and are left out without one.
    if (in.voiceover) add_words(scene, in, w, scale);
    add_captions(scene, in, w, scale);
    add_overlays(scene, in, w, scale);
    add_music(scene, in, w, scale);
    count_lanes(scene, in);
    add_rest(scene, in, scale, scroll, width);
    return scene;
}

std::optional<JoinDraw> join_of(const SceneInput& in, std::size_t cut, bool has_transition, double start,
                                double scale) {
    JoinDraw j;
    j.cut = cut;
    j.x = x_of(start, scale);
    j.has_transition = has_transition;
    j.hovered = in.hover_join == cut;
    j.picked = in.picked_join == cut;
    // Returns before the window is looked up, so a plain cut costs no search.
    if (!has_transition && !j.picked && !j.hovered) return std::nullopt;
    // A join that is picked or hovered is still returned when no window is found, just without a
    // transition span.
    if (const auto found = window_of(in, cut)) {
        const transitions::TransitionWindow& win = *found;
        // The window is in frames, so it is divided by the frame rate before scaling: first 45 and
        // 15 frames at 30 a second and 100 pixels a second start at LEFT_PX + 150 and are 50 wide.
        j.transition = XSpan{LEFT_PX + scale * (static_cast<double>(win.first) / in.fps),
                             scale * (static_cast<double>(win.frames) / in.fps)};
    }
    return j;
}

}  // namespace kavro_core::timeline::scene
