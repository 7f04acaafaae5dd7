/*
 * Draws one frame of the timeline and acts on the mouse input that falls on it. The toolbar runs
 * first, then assemble builds the scene and lane layout or takes those of an earlier frame, then
 * wheel and pointer change scroll, selection, playhead and the drag in progress, and the painting
 * steps come last. Everything after assemble relies on drawn_, layout_, origin_ and args_, so the
 * order in run must hold. What has to outlast the frame, such as the press, the marquee, the
 * hovered time and the kept scene, lives in the state's timeline_view. While a clip is dragged,
 * the drag's preview is drawn in place of the document's lists.
 */
#include "editor/timeline/frame.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/timeline/draw.h"
#include "editor/timeline/rules.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/lines.h"
#include "kavro_core/speed.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/tracks_view.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline {

namespace {

namespace scene = kavro_core::timeline::scene;
using drag::Target;

using kavro_editor::editor::timeline::rules::MIN_SCALE;
// Height of the ruler band at the top of the lanes. Track painting is clipped below it, and a
// press inside it scrubs where one below it may start a marquee.
constexpr float RULER = 24;
// How far the pointer may stray from the press, in points, and still make a click. Only a larger
// distance starts a drag or a marquee, so 4 is a click and 4.1 is not.
constexpr float DRAG_SLOP = 4;

// A tooltip with the current key of an action after it, when it has one.
std::string with_key(std::string text, std::string_view action) {
    const auto key = keymap::shortcut_label(action);
    return key.empty() ? text : text + " " + key;
}

bool own_project(const EditorState& s) { return kavro_core::model::is_own(s.doc.project); }
// In a lyric project clips cannot be dragged, cut points are not shown and both record buttons are
// disabled.
bool lyric_project(const EditorState& s) { return s.doc.project.kind == kavro_core::model::Kind::Lyric; }

double fps_of(const EditorState& s) { return s.doc.frame_rate(); }

// Keeps the scroll between zero and the point where the project's end sits near the middle of the
// lanes. With a width of 1000, 60 seconds and a zoom of 20, the content counts 500 + 1200 + 32 =
// 1732, so the scroll stops at 732. A project of 10 seconds counts 732, less than the width, and
// cannot scroll.
void clamp_scroll_x(EditorState& state, double width) {
    const double most = std::max(std::max(width / 2 + std::ceil(state.length() * state.zoom) + 32, width) - width, 0.0);
    // Written as a negated comparison so that a scroll that is not a number is reset too; "scroll
    // < 0" would let it through.
    if (!(state.scroll >= 0)) {
        state.scroll = 0;
    }
    state.scroll = std::min(state.scroll, most);
}

// Fits the project into the lanes when there is no scale yet, and again as it grows, but only
// while the zoom is still the one set here. A zoom chosen by the user differs from fitted_scale
// and is left alone.
void auto_fit(EditorState& state, double width) {
    View& v = state.timeline_view;
    const double d = state.length();
    // The exact comparison works because fitted_scale is a plain copy of the zoom. At a width of
    // 1000 and a zoom of 10, a project of 80 seconds takes 816 points and stays as it is, while
    // one of 95 seconds takes 966, more than 920, and is fitted again. Once fitted with some
    // length, a project that gets shorter is not refitted.
    const bool due = state.zoom <= 0 || (v.fitted_scale && d > 0 && state.zoom == *v.fitted_scale &&
                                         (v.fitted_duration <= 0 || d * state.zoom + 16 > 0.92 * width));
    if (!due) {
        return;
    }
    state.zoom = auto_fit_scale(d, width);
    v.fitted_scale = state.zoom;
    v.fitted_duration = d;
}

// Adds an accessibility node for something painted by hand, which no widget announces. Nothing is
// drawn.
void add_node(const ui::Ui& ui, std::string_view key, std::string label, const ui::Rect& bounds,
              ui::a11y::Role role = ui::a11y::Role::Label) {
    ui::a11y::Node node;
    // The id is made from the label, so this must come before the label is moved into the node.
    node.id = ui.id_of(key, label);
    node.role = role;
    node.label = std::move(label);
    node.bounds = bounds;
    ui.gui().a11y().add(std::move(node));
}

// Rectangles that do not meet come out with their max below their min rather than as an empty
// rectangle. That is why the code that adds nodes tests width and height for being above zero.
ui::Rect intersect(const ui::Rect& a, const ui::Rect& b) {
    return {std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y), std::min(a.max_x, b.max_x),
            std::min(a.max_y, b.max_y)};
}

// How many lists of cuts the view keeps the marks of: the one drawn, and those an undo or redo draws next.
constexpr std::size_t KEPT_MARKS = 4;

// The marks of `items`: those kept for that list (an earlier frame's, or the opening's), else read from the cuts,
// only those that differ from the list of the newest kept marks when there are some. `keep`: the list is the
// document's, whose marks later frames read again (a drag's preview changes every frame).
std::shared_ptr<const scene::TrackMarks> marks_of(View& view, const edit::List<kavro_core::model::Item>& items,
                                                  bool keep) {
    // The kept lists stand with the most recently used first: the front one is the base for
    // working out the marks of a new list, and the back one is dropped when there are too many.
    auto& kept = view.marks;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->describes(items)) {
            // Moves the entry found to the front and shifts those before it by one: A B C with C
            // found becomes C A B. The iterator then points at another entry, so the result is
            // read from the front.
            if (keep && it != kept.begin()) {
                std::rotate(kept.begin(), it, std::next(it));
                return kept.front().marks;
            }
            return it->marks;
        }
    }
    // Starting from the front entry saves reading each cut again after a small edit. The full
    // reading is for the first list, or for a front entry that holds no marks.
    auto marks = std::make_shared<const scene::TrackMarks>(
        kept.empty() || !kept.front().marks ? scene::TrackMarks::of(items)
                                            : scene::TrackMarks::after(*kept.front().marks, kept.front().items, items));
    // The marks of a drag's preview are returned but not stored. Stored, a few frames of dragging
    // would push out those of the document.
    if (keep) {
        kept.insert(kept.begin(), scene::ListMarks{items, marks});
        while (kept.size() > KEPT_MARKS) {
            // The oldest list may be the last holder of its table: it is freed off this thread.
            edit::Snapshot s;
            s.items = std::move(kept.back().items);
            kept.pop_back();
            edit::free_elsewhere(std::move(s));
        }
    }
    return marks;
}

}  // namespace

// What the lanes are drawn from, beside the scene and lane layout built from it. The document's lists are held, so
// that a list changed since (copied on change) is told apart by its storage alone; the derived word and line lists
// never change while the document is open. An idle frame, or one that only moves the playhead, takes the scene
// built for an earlier one instead of walking every cut, layer, clip and word of the project again.
struct View::Drawn {
    edit::List<kavro_core::model::Item> items;
    edit::List<kavro_core::overlays::Overlay> overlays;
    edit::List<kavro_core::music::MusicClip> music;
    edit::List<kavro_core::effects::EffectClip> effects;
    kavro_core::lines::Words words;
    // Only the address and the count are compared; nothing is read through this pointer. The same
    // goes for line_starts below.
    const void* spans = nullptr;
    std::size_t span_count = 0;
    const std::set<std::uint64_t>* line_starts = nullptr;
    std::size_t line_start_count = 0;
    double duration = 0;
    double fps = 0;
    double zoom = 0;
    double scroll = 0;
    double width = 0;
    double height = 0;
    edit::Pick pick;
    std::optional<std::size_t> hover_join;
    std::optional<std::string> open_compound;
    kavro_core::timeline::scene::TrackSet muted;
    bool link_marks = false;
    kavro_core::linkage::LinkKinds link_kinds;
    int track_size = 0;
    int wave_size = 0;

    // From here on come the results built from the fields above. They take no part in same_input.
    kavro_core::timeline::scene::Scene scene;
    geometry::LaneLayout layout;
    geometry::LaneInput lanes;
    // Strips for cuts are keyed by the cut's index, those for layers by the layer's id.
    std::map<std::size_t, paint::Strip> cut_strips;
    std::map<std::string, paint::Strip> layer_strips;
    /// The marks of `items` (its transitions for the cut points among them).
    std::shared_ptr<const scene::TrackMarks> marks;

    /// Whether `o` was drawn from the same things.
    [[nodiscard]] bool same_input(const Drawn& o) const {
        // Lists are compared by storage and numbers exactly, since both were copied from the state
        // unchanged. A new value that the scene depends on must be added to the fields, filled in
        // assemble and compared here; otherwise an old scene goes on being drawn after it changes.
        // Drag previews and media landings are not compared, because assemble neither reuses nor
        // keeps a scene for them.
        return items.shares(o.items) && overlays.shares(o.overlays) && music.shares(o.music) &&
               effects.shares(o.effects) && words.all().data() == o.words.all().data() &&
               words.size() == o.words.size() && spans == o.spans && span_count == o.span_count &&
               line_starts == o.line_starts && line_start_count == o.line_start_count && duration == o.duration &&
               fps == o.fps && zoom == o.zoom && scroll == o.scroll && width == o.width && height == o.height &&
               pick == o.pick && hover_join == o.hover_join && open_compound == o.open_compound && muted == o.muted &&
               link_marks == o.link_marks && link_kinds == o.link_kinds && track_size == o.track_size &&
               wave_size == o.wave_size;
    }
};

// May be called only after assemble has set drawn_ in this frame.
const kavro_core::timeline::scene::Scene& Frame::scene() const { return drawn_->scene; }

Frame::Frame(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, EditorState& state)
    : ui_(ui), ed_(ed), state_(state), colors_(paint::Colors::of(ed.night)), rect_(rect), r_(rect) {}

// The inverse of how clips are placed, x = origin + 16 + time * zoom, where 16 is the margin
// before time zero. With an origin of 100 and a zoom of 50, x = 216 gives 2 seconds, and anything
// left of 116 gives 0. The end is not limited here: callers that need a time inside the project
// clamp it to the length. It needs origin_, so it works only after assemble.
double Frame::time_at(float screen_x) const {
    return std::max((screen_x - origin_.first - 16) / std::max(state_.zoom, MIN_SCALE), 0.0);
}

// Screen to content coordinates, the ones the lane layout and the hit tests use. The x still
// includes the 16 point margin, so it is not yet a time.
std::pair<double, double> Frame::content(float x, float y) const { return {x - origin_.first, y - origin_.second}; }

void Frame::run() {
    state_.end_scrub_sound();
    ui::fill_rect(ui_, rect_, colors_.panel, 8);
    lanes_ = {r_.min_x + HEADS_WIDTH, r_.min_y + TOOLBAR_HEIGHT, r_.max_x - 4, r_.max_y - 4};
    // A panel narrower than the track heads would give a negative width, which the fit and the
    // scroll limits must not see.
    width_ = std::max(static_cast<double>(lanes_.width()), 0.0);
    state_.view_width = width_;
    auto_fit(state_, width_);
    // The negated test also stops a zoom that is not a number. The toolbar, the scene and the time
    // conversions below all count on a positive, finite scale.
    if (!(state_.zoom > 0) || !std::isfinite(state_.zoom)) {
        // Lanes too narrow to fit anything yet; the fit is tried again next frame.
        return;
    }
    // Runs before assemble on purpose: its buttons can undo, split, delete or zoom, and the scene
    // built next already shows the result.
    toolbar();
    assemble();

    const ui::Response lanes = widgets::hit_below(ui_, lanes_, ui_.id_of("ed-lanes"), "Timeline");
    wheel(lanes);
    pointer(lanes);

    // wheel and pointer may have scrolled since assemble filled args_. label_left takes the new
    // scroll, while args_.left and origin_ keep the one the scene was laid out for.
    args_.label_left = state_.scroll;
    const ui::Rect tracks{lanes_.min_x, lanes_.min_y + RULER, lanes_.max_x, lanes_.max_y};
    // The clip starts below the ruler so that lanes scrolled upwards do not paint over it. The
    // ruler and the playhead come after the clip is popped: the ruler lies outside it, and the
    // playhead crosses both areas.
    ui::push_clip(ui_, tracks);
    paint_lanes();
    effect_clips();
    cut_points();
    clip_labels();
    trim_label();
    ui::pop_clip(ui_);
    ruler();
    playhead();
    // Rows that act by themselves are finished inside the menu. Only what it asks for in return is
    // passed on, as a request on the state.
    if (auto ask = menus::menu(ui_, ed_, state_, ImGui::GetTime())) {
        menus::serve(state_, *ask);
    }
    tracks_view::toolbar_menus(ui_, ed_, state_);
}

// Keeps the time of the hovered frame while the preview axis is on; with the axis off it touches
// nothing. The time is dropped while a button is held, during playback, during a drag, with a tool
// other than select, and when the pointer is outside the tracks, the ruler included.
void Frame::hover_preview(const std::optional<std::pair<float, float>>& p, bool held) {
    View& view = state_.timeline_view;
    if (state_.editing.preview_axis) {
        const bool counts = p && p->first >= lanes_.min_x && p->first <= lanes_.max_x &&
                            p->second > lanes_.min_y + RULER && p->second <= lanes_.max_y;
        if (held || state_.playing || state_.editing.tool != edit::Tool::Select || state_.timeline_drag || !counts) {
            view.hover_time.reset();
        } else {
            const double fps = fps_of(state_);
            // Clamped to the project, then rounded to the nearest frame: at 25 frames a second,
            // 1.03 becomes 25.75, then 26, then 1.04.
            const double t = std::round(std::clamp(time_at(p->first), 0.0, state_.length()) * fps) / fps;
            // Rounded times can be compared exactly. The test makes the sound start once for each
            // newly hovered frame, not again on each redraw while the pointer rests.
            if (!view.hover_time || *view.hover_time != t) {
                view.hover_time = t;
                if (state_.editing.axis_audio) {
                    state_.scrub_sound(t);  // a short burst of the sound at the hovered frame
                }
            }
        }
    }
}

// Draws each control and acts on it at once, so a control further down already sees what an
// earlier one changed. The editing buttons are placed from the left edge and the zoom, linkage and
// recording ones from the right edge.
void Frame::toolbar() {
    const float x0 = r_.min_x;
    const float xr = r_.max_x;
    const float y0 = r_.min_y;
    const ui::Ui bar = ui_.child("tl-toolbar");
    // Draws a 28 by 28 point icon button and returns true only for a click while it is enabled, so
    // callers need not test that again.
    auto button = [&](float left, std::string_view icon, std::string_view label, bool enabled, bool on = false) {
        const ui::Rect rect{left, y0 + 2, left + 28, y0 + 30};
        if (on) {
            ui::fill_rect(bar, rect, colors_.field, 6);
        }
        const ui::Color ink = !enabled ? colors_.ink_disabled : on ? colors_.accent_ink : colors_.ink_soft;
        return view::icon_btn(bar, ed_, rect, icon, label, ink, 16, enabled).clicked && enabled;
    };
    auto separator = [&](float x) { ui::fill_rect(bar, {x, y0 + 7, x + 1, y0 + 21}, colors_.border); };

    static constexpr std::string_view TOOL_ICONS[] = {"mouse-pointer-2", "kv-split", "hand"};
    static constexpr std::string_view TOOL_LABELS[] = {"Select tool (A)", "Blade tool (B)", "Hand tool (H)"};
    // The tool's number indexes both tables above, so their order has to follow that of
    // edit::Tool. The % 3 keeps the index inside them whatever the value.
    const auto tool = static_cast<std::size_t>(state_.editing.tool);
    // The tool button: the tool's icon with a small chevron; a click swaps select and blade (hand goes back to select).
    const ui::Rect tool_rect{x0 + 8, y0 + 2, x0 + 42, y0 + 30};
    const ui::Response tool_hit =
        widgets::hit(bar, tool_rect, bar.id_of("ed-tool-menu"), TOOL_LABELS[tool % 3], widgets::Sense::Click);
    if (tool_hit.hovered) {
        ui::fill_rect(bar, tool_rect, colors_.raised, 6);
        ui::tooltip(bar, TOOL_LABELS[tool % 3]);
    }
    icons::paint(bar, {x0 + 12, y0 + 8, x0 + 28, y0 + 24}, TOOL_ICONS[tool % 3], colors_.ink_soft, 16);
    icons::paint(bar, {x0 + 29.5f, y0 + 11.5f, x0 + 38.5f, y0 + 20.5f}, "chevron-down", colors_.ink_dim, 9);
    if (tool_hit.clicked) {
        state_.editing.tool = state_.editing.tool == edit::Tool::Select ? edit::Tool::Blade : edit::Tool::Select;
    }
    separator(x0 + 50);
    const auto& undo_steps = state_.editing.history.undo_steps();
    const auto& redo_steps = state_.editing.history.redo_steps();
    if (button(x0 + 59, "undo-2", "Undo", !undo_steps.empty())) {
        state_.undo();
    }
    if (button(x0 + 89, "redo-2", "Redo", !redo_steps.empty())) {
        state_.redo();
    }
    // These repeat the rectangles of the two buttons above, which start at 59 and 89 and are 28
    // wide. If a button moves, its rectangle must move with it, or the tooltip appears in the
    // wrong place. The tooltip names the newest step, and it also shows when there is no step.
    const ui::Rect undo_rect{x0 + 59, y0 + 2, x0 + 87, y0 + 30};
    const ui::Rect redo_rect{x0 + 89, y0 + 2, x0 + 117, y0 + 30};
    if (const auto p = ui::pointer()) {
        if (undo_rect.contains(p->first, p->second)) {
            ui::tooltip(bar, with_key(undo_steps.empty() ? "Undo" : "Undo " + undo_steps.back().label, "undo"));
        } else if (redo_rect.contains(p->first, p->second)) {
            ui::tooltip(bar, with_key(redo_steps.empty() ? "Redo" : "Redo " + redo_steps.back().label, "redo"));
        }
    }
    separator(x0 + 125);
    if (button(x0 + 134, "kv-split", "Split", state_.can_split())) {
        state_.split_at_playhead();
    }
    if (button(x0 + 164, "kv-delete-left", "Delete left", state_.can_delete_side(Side::Left))) {
        state_.delete_side(Side::Left);
    }
    if (button(x0 + 194, "kv-delete-right", "Delete right", state_.can_delete_side(Side::Right))) {
        state_.delete_side(Side::Right);
    }
    if (button(x0 + 224, "trash-2", "Delete", !state_.editing.pick.is_empty())) {
        state_.delete_selection();
    }
    if (button(x0 + 254, "kv-marker", "Add a marker", true)) {
        (void)state_.add_marker_at_playhead(false);
    }
    keyframe_button(bar, x0 + 284, y0);

    // Zoom controls first, each working on the scale the one before it left.
    if (button(xr - 36, "zoom-in", "Zoom the timeline in", true)) {
        state_.zoom_to(state_.zoom * 2);
    }
    if (button(xr - 208, "zoom-out", "Zoom the timeline out", true)) {
        state_.zoom_to(state_.zoom * 0.5);
    }
    if (button(xr - 238, "kv-zoom-fit", "Fit the whole video", true)) {
        (void)state_.fit();
    }
    const ui::Rect slider{xr - 176, y0 + 5, xr - 40, y0 + 27};
    const ui::Response zoom = widgets::hit(bar, slider, bar.id_of("ed-zoom"), "Zoom", widgets::Sense::Click);
    const int value = slider_value(state_.zoom);
    ui::fill_rect(bar, {slider.min_x + 10, slider.center_y() - 1.5f, slider.max_x - 10, slider.center_y() + 1.5f},
                  colors_.shade, 2);
    // The knob runs on a track inset by 10 points at each end. The slider is 136 wide, which
    // leaves 116, so a value of 50 puts the knob 68 points from its left edge.
    const float knob = slider.min_x + 10 + (slider.width() - 20) * static_cast<float>(value) / 100;
    ui::fill_rect(bar, {knob - 5, slider.center_y() - 5, knob + 5, slider.center_y() + 5}, colors_.ink_strong, 5);
    if ((zoom.pressed || zoom.dragged) && ui::pointer()) {
        // Takes the pointer back through the same inset. The clamp holds the value at 0 or 100
        // when the drag runs past an end, and the result is rounded to a whole step before it
        // becomes a scale. A plain press counts as well as a drag.
        const double p =
            std::clamp((ui::pointer()->first - slider.min_x - 10) / std::max(slider.width() - 20, 1.0f), 0.0f, 1.0f);
        const double next = slider_scale(static_cast<int>(std::lround(100 * p)));
        state_.zoom_to(next);
    }
    separator(xr - 246);
    const bool own = own_project(state_);
    if (button(xr - 340, "kv-linkage", "Linkage", own, own && state_.editing.linkage)) {
        state_.editing.linkage = !state_.editing.linkage;
    }
    View& view = state_.timeline_view;
    // A menu chevron flips its menu open, anchored 120 points left of the chevron and under the band.
    auto chevron = [&](float left, std::string_view label, std::optional<std::pair<float, float>>& menu) {
        const ui::Rect more{left, y0 + 3, left + 14, y0 + 29};
        const ui::Response r = widgets::hit(bar, more, bar.id_of(label), label, widgets::Sense::Click);
        icons::paint(bar, more, "chevron-down", colors_.ink_dim, 9);
        if (r.clicked) {
            menu = menu ? std::nullopt : std::optional(std::pair{left - 120, y0 + 33});
        }
    };
    chevron(xr - 312, "Linkage — more", view.link_menu);
    if (button(xr - 296, "kv-axis", "Preview axis", true, state_.editing.preview_axis)) {
        state_.editing.preview_axis = !state_.editing.preview_axis;
        // hover_preview leaves the hovered time alone while the axis is off, so it is cleared
        // here; otherwise an old time would still be there when the axis is turned on again.
        view.hover_time.reset();
    }
    chevron(xr - 268, "Preview axis — more", view.axis_menu);
    if (button(xr - 370, "kv-snap", "Snapping", true, state_.editing.snapping)) {
        state_.editing.snapping = !state_.editing.snapping;
    }
    if (button(xr - 400, "kv-magnet", "Main track magnet", own, own && state_.editing.magnet)) {
        state_.toggle_magnet();
    }
    separator(xr - 409);
    const bool records = !lyric_project(state_);
    if (button(xr - 446, "mic", "Record a voiceover", records)) {
        state_.toggle_recorder();
    }
    if (button(xr - 478, "monitor-play", "Record screen", records)) {
        state_.open_screen_recorder();
    }
}

// One button for both directions: the state's word decides the label, the tooltip and whether it
// can be clicked, and a click calls the same toggle for adding and removing.
void Frame::keyframe_button(const ui::Ui& bar, float left, float y0) {
    struct Look {
        std::string_view label;
        std::string tip;
        bool enabled;
    };
    // The key of the command is shown as this system writes it (and as the user may have changed it).
    const std::string key = keymap::shortcut_label("keyEverything");
    const auto keyed = [&](std::string_view text) {
        return key.empty() ? std::string(text) : fmt::format("{} ({})", text, key);
    };
    const std::string add_tip = keyed("Keyframe every value of the selected clip at the playhead");
    const std::string_view word = state_.key_button_state();
    // Only "add" and "remove" enable the button. "none" and "off" explain in the tooltip what is
    // needed first, and any other word shows the add tooltip on a disabled button.
    const Look look = word == "none"     ? Look{"Add keyframe", "Select a clip to keyframe it", false}
                      : word == "off"    ? Look{"Add keyframe", "Move the playhead onto it to set a keyframe.", false}
                      : word == "add"    ? Look{"Add keyframe", add_tip, true}
                      : word == "remove" ? Look{"Delete keyframe", keyed("Delete the keyframes at the playhead"), true}
                                         : Look{"Add keyframe", add_tip, false};
    const bool on = word == "remove";
    const ui::Rect rect{left, y0 + 2, left + 28, y0 + 30};
    // A disabled button still senses hovering, because its tooltip is what tells the user why it
    // cannot be used.
    const ui::Response r = widgets::hit(bar, rect, bar.id_of("ed-icon", look.label), look.label,
                                        look.enabled ? widgets::Sense::Click : widgets::Sense::Hover);
    if (on) {
        ui::fill_rect(bar, rect, colors_.field, 6);
    } else if (look.enabled && r.hovered) {
        ui::fill_rect(bar, rect, colors_.raised, 6);
    }
    const ui::Color ink = !look.enabled ? colors_.ink_disabled : on ? colors_.accent_ink : colors_.ink_soft;
    icons::paint(bar, rect, "diamond", ink, 15);
    if (r.hovered) {
        ui::tooltip(bar, look.tip);
    }
    if (r.clicked && look.enabled) {
        (void)state_.toggle_keys_at_playhead();
    }
}

// Settles what this frame shows: the lists to draw, the scene and layout made from them, the
// scroll limits, the origin and the arguments for the painters. Lists come from the drag's preview
// when there is one, so the lanes show the outcome of a drag before the document has changed.
void Frame::assemble() {
    View& view = state_.timeline_view;
    const auto& doc = state_.doc;
    const std::optional<edit::Snapshot>& preview =
        state_.timeline_drag ? state_.timeline_drag->preview : std::optional<edit::Snapshot>();
    const auto items = preview ? preview->items : doc.project.items;
    const auto overlays = preview ? preview->overlays : doc.overlays;
    const auto music = preview ? preview->music : doc.music;
    const auto effects = preview ? preview->effects : doc.effects;
    // The document's own transition windows do not fit the cuts of a preview, so a preview gets
    // windows worked out from its lists. Without one, this stays empty and doc.windows is used
    // further down.
    const kavro_core::transitions::Windows windows =
        preview ? kavro_core::transitions::Windows(items, fps_of(state_), state_.length())
                : kavro_core::transitions::Windows();

    // wheel, pointer and the edge scrolling of a drag limit the scroll only at zero. Its upper end
    // is enforced here, in the next frame, before anything is placed by it.
    clamp_scroll_x(state_, width_);

    // Hover values read the last frame's layout: this frame's does not exist yet.
    view.hover_join.reset();
    // A join lies between two cuts, so with fewer than two there is none to be near.
    if (view.last && items.size() >= 2) {
        if (const auto p = ui::pointer(); p && view.last->lanes.contains(p->first, p->second)) {
            const double y = p->second - view.last->origin.second;
            if (geometry::hit_lane(view.last->layout, y).kind == geometry::LaneHit::Kind::Main) {
                const double t =
                    std::max((p->first - view.last->origin.first - 16) / std::max(state_.zoom, MIN_SCALE), 0.0);
                const std::size_t n = items.size();
                // Picks the nearer of the two joins around the cut under the pointer; join k is
                // the start of cut k, and cut 0 has none before it. With starts at 0, 4 and 10, a
                // time of 6 lies in cut 1 and compares join 1 (2 away) with join 2 (4 away),
                // giving 1; a time of 8 gives 2. A time in cut 0 gives join 1, one past the end
                // counts as the last cut, and a tie goes to the earlier join.
                const std::size_t i = kavro_core::lines::cut_index_at(items, t).value_or(n - 1);
                const std::size_t j = std::max<std::size_t>(i, 1);
                const std::size_t k = std::min(i + 1, n - 1);
                view.hover_join = std::abs(items[k].start - t) < std::abs(items[j].start - t) ? k : j;
            }
        }
    }

    // Media dragged in from the bin: where it would land, kept for the drop and shown on the lanes.
    std::optional<drag::MediaLanding> media;
    if (state_.media_drag) {
        if (const auto p = ui::pointer()) {
            media = drag::media_drop_at(state_, state_.media_drag->visual, p->first, p->second);
        }
        // Set anew on each frame of the drag, and emptied when there is no landing place, so that
        // a drop cannot use a place the pointer has left.
        state_.media_drag->target = media ? std::optional(drag::drop_target_of(*media)) : std::nullopt;
    }

    // What this frame draws from; the scene of an earlier frame drawn from the same things is taken again.
    const bool reusable = !preview && !media;
    // A scene made for a preview or a media landing is used for this frame only. Such frames
    // neither look at the kept scene nor replace it, so the document's scene is still there when
    // the drag ends.
    auto next = std::make_shared<View::Drawn>();
    next->items = items;
    next->overlays = overlays;
    next->music = music;
    next->effects = effects;
    next->words = doc.words;
    next->spans = doc.spans.data();
    next->span_count = doc.spans.size();
    next->line_starts = &doc.line_starts;
    next->line_start_count = doc.line_starts.size();
    next->duration = state_.length();
    next->fps = fps_of(state_);
    next->zoom = state_.zoom;
    next->scroll = state_.scroll;
    next->width = width_;
    next->height = lanes_.height();
    next->pick = state_.editing.pick;
    next->hover_join = view.hover_join;
    next->open_compound = view.open_compound;
    next->muted = state_.editing.muted;
    next->link_marks = own_project(state_) && state_.editing.linkage;
    next->link_kinds = state_.editing.link_kinds;
    next->track_size = static_cast<int>(state_.track_size);
    next->wave_size = static_cast<int>(state_.wave_size);
    if (reusable && view.drawn && view.drawn->same_input(*next)) {
        drawn_ = view.drawn;
    } else {
        // The marks are held by next, and the scene input below only borrows them through a plain
        // pointer. They must therefore be stored here before build_scene runs.
        next->marks = marks_of(view, items, !preview);
        scene::SceneInput in(items, state_.length(), fps_of(state_));
        in.marks = next->marks.get();
        if (media) {
            using Landing = drag::MediaLanding::Kind;
            // Turns the landing place into one mark: the cut it falls onto, a line after a cut, a
            // line at the beginning, or a box on a lane. For an end landing with cut = 3 the line
            // goes after cut 2. The case cut = 0 is kept apart because subtracting 1 from an
            // unsigned zero would wrap.
            if (media->kind == Landing::OntoCut) {
                in.drop_cut = media->cut;
            } else if (media->kind == Landing::MainEnd && media->cut > 0) {
                in.insert_after = media->cut - 1;
            } else if (media->kind == Landing::MainEnd) {
                in.insert_at = 0;
            } else {
                in.drop_box = scene::DropBox{media->new_lane, media->lane, media->start, media->end};
            }
        }
        in.thin_cuts = true;
        in.words = doc.words;
        in.line_starts = doc.line_starts;
        in.lines = doc.spans;
        in.windows = preview ? windows : doc.windows;
        in.overlays = overlays;
        in.music = music;
        // The count is the highest lane in use plus one, and lanes above 3 count as 3, so there
        // are at most four. Effects on lanes 0 and 2 give 3 lanes, and an effect on lane 9 gives
        // 4. With no effects there is no lane.
        std::uint64_t effect_lanes = 0;
        for (const auto& e : effects) {
            effect_lanes = std::max(effect_lanes, std::min<std::uint64_t>(e.lane, 3) + 1);
        }
        in.effect_lanes = effect_lanes;
        // Counted the same way, but starting from 1, so a music lane is there even when the
        // project has no music.
        std::uint64_t music_lanes = 1;
        for (const auto& m : music) {
            music_lanes = std::max(music_lanes, std::min<std::uint64_t>(m.lane, 3) + 1);
        }
        in.music_lanes = music_lanes;
        const auto& pick = state_.editing.pick;
        for (const auto c : pick.cuts()) {
            in.picked_cuts.insert(static_cast<std::size_t>(c));
        }
        in.picked_overlay = pick.overlay;
        in.picked_overlays = {pick.overlay_set.begin(), pick.overlay_set.end()};
        in.picked_music = pick.music;
        in.picked_music_ids = {pick.music_set.begin(), pick.music_set.end()};
        if (pick.transition) {
            in.picked_join = static_cast<std::size_t>(*pick.transition);
        }
        in.hover_join = view.hover_join;
        in.voice_picked = pick.voice;
        in.open_compound = view.open_compound;
        in.muted = state_.editing.muted;
        in.own_project = own_project(state_);
        in.link_marks = in.own_project && state_.editing.linkage;
        in.link_kinds = state_.editing.link_kinds;
        in.visual_label = [](const kavro_core::model::Visual& v) {
            return std::string(kavro_core::model::creator_name(v).value_or(""));
        };
        in.overlay_label = [](const kavro_core::overlays::Overlay& o) {
            return std::string(kavro_core::model::creator_name(o.visual).value_or(""));
        };

        next->scene = scene::build_scene(in, state_.zoom, state_.scroll, width_);
        // Only adds to what build_scene marked: a clip already picked stays so, and one whose cut
        // is in the selection becomes so.
        for (auto& clip : next->scene.clips) {
            clip.picked = clip.picked || in.picked_cuts.contains(clip.index);
        }

        geometry::LaneInput& lanes = next->lanes;
        lanes.height = std::max(static_cast<double>(lanes_.height()) - RULER, 0.0);
        lanes.media = geometry::media_lanes(overlays);
        lanes.own_project = in.own_project;
        lanes.wave = static_cast<geometry::WaveSize>(state_.wave_size);
        next->layout =
            paint::scene_layout(next->scene, static_cast<geometry::TrackSize>(state_.track_size), next->lanes);

        // Filmstrip strips for the clips in view only: the painter asks for no others.
        for (const auto& clip : next->scene.clips) {
            // The scene's index is checked against the list before it is used. Only cuts that show
            // a video get a strip; the others have no entry in the map.
            if (clip.index < items.size()) {
                const auto& cut = items[clip.index];
                if (cut.visual && cut.visual->kind == "video") {
                    next->cut_strips[clip.index] = {cut.visual->id, cut.start, cut.video_offset,
                                                    kavro_core::speed::rate_of(kavro_core::model::shown(cut))};
                }
            }
        }
        // When no layer is in the scene, the layers are not walked at all. Otherwise each video
        // layer gets an entry, found by its id.
        if (!next->scene.overlays.empty()) {
            for (const auto& o : overlays) {
                if (o.visual.kind == "video") {
                    next->layer_strips[o.id] = {o.visual.id, o.start, o.video_offset,
                                                kavro_core::speed::rate_of(kavro_core::model::shown(o))};
                }
            }
        }
        // The frame takes its own share before next is moved into the view; the other way round
        // drawn_ would be empty.
        drawn_ = next;
        if (reusable) {
            view.drawn = std::move(next);
        }
    }

    lane_input_ = drawn_->lanes;
    layout_ = drawn_->layout;
    const auto track = static_cast<geometry::TrackSize>(state_.track_size);
    // Limits the vertical scroll to what does not fit: a layout of 500 in a height of 300 scrolls
    // from 0 to 200, and a layout that fits does not scroll. A scroll that is not finite goes to 0
    // first, since clamp would hand a value that is not a number straight back.
    const double visible = std::max(static_cast<double>(lanes_.height()), 0.0);
    const double most_y = std::max(std::max(layout_.height, visible) - visible, 0.0);
    view.scroll_y = std::clamp(std::isfinite(view.scroll_y) ? view.scroll_y : 0.0, 0.0, most_y);
    // Where the content's top left corner lies on the screen. It stays as it is for the rest of
    // the frame, so hit tests and painting agree even after pointer has changed the scroll.
    origin_ = {static_cast<float>(lanes_.min_x - state_.scroll), static_cast<float>(lanes_.min_y - view.scroll_y)};
    // Kept for the next frame, which looks for the join near the pointer before its own layout
    // exists.
    view.last = View::Last{lanes_, origin_, layout_};

    args_.left = state_.scroll;
    args_.width = width_;
    // args_ points into this member, so it is filled before its address is taken and must stay
    // unchanged until painting is done.
    sources_.emplace(ui_.gui(), state_.media);
    args_.sources = &*sources_;
    args_.voice_peaks = voice_level(state_.media.voice(), state_.zoom);
    args_.zoom = state_.zoom;
    args_.duration = state_.length();
    args_.origin = origin_;
    args_.time = ImGui::GetTime();
    args_.colors = colors_;
    args_.lanes = lane_input_;
    args_.track_size = track;
    args_.wave_size = lane_input_.wave;
    args_.voice_gain = state_.editing.muted.contains(TrackId{TrackId::Kind::Voice, 0}) ? 0 : 1;
    args_.cut_strips = drawn_->cut_strips;
    args_.layer_strips = drawn_->layer_strips;
}

// Scrolls in both directions, or zooms when the control key is down. It acts only while the lanes
// themselves are hovered.
void Frame::wheel(const ui::Response& lanes) {
    if (!lanes.hovered) {
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const double dx = io.MouseWheelH * 40;
    const double dy = io.MouseWheel * 40;
    const bool command = io.KeyCtrl;
    // An exponential makes opposite turns cancel out: one step of the wheel is 40, which gives a
    // factor of e^0.2, about 1.22, and one step back gives about 0.82.
    const double f = command ? (dy == 0 ? 1 : std::exp(dy / 200)) : 1;
    if (std::abs(f - 1) > 0.0001) {
        const auto p = ui::pointer();
        // The zoom is centred on the pointer, measured from the left edge of the lanes, or on
        // their middle when there is no pointer.
        const double anchor = p ? p->first - lanes_.min_x : width_ / 2;
        zoom_about(state_, f, anchor);
    } else if (!command) {
        // Stops only at zero; the far ends are limited by assemble in the next frame. With the
        // control key down and no vertical turn, nothing moves.
        state_.scroll = std::max(state_.scroll - dx, 0.0);
        state_.timeline_view.scroll_y = std::max(state_.timeline_view.scroll_y - dy, 0.0);
    }
}

// Follows one press from button down to release through view.press. The three stages run in this
// order within one call: take the press, act while the button is held, finish on release. What the
// press hit decides the rest: a clip can be dragged, empty space below the ruler starts a marquee,
// and the empty ruler scrubs.
void Frame::pointer(const ui::Response& lanes) {
    View& view = state_.timeline_view;
    const ImGuiIO& io = ImGui::GetIO();
    const auto p = ui::pointer();
    const bool command = io.KeyCtrl;
    const bool shift = io.KeyShift;
    const bool option = io.KeyAlt;
    const float ruler_bottom = lanes_.min_y + RULER;

    // The hand tool only pans. The scroll goes against the mouse movement, so the content follows
    // the hand, and the return leaves out menus, clicks and hovering.
    if (state_.editing.tool == edit::Tool::Hand) {
        if (p && lanes_.contains(p->first, p->second)) {
            if (io.MouseDown[0]) {
                state_.scroll = std::max(state_.scroll - io.MouseDelta.x, 0.0);
                view.scroll_y = std::max(view.scroll_y - io.MouseDelta.y, 0.0);
            }
        }
        // A press taken with another tool is dropped, so it cannot turn into a drag or a click
        // after switching back.
        view.press.reset();
        return;
    }

    // A secondary click opens the context menu for what lies under the pointer (nothing: the timeline's own).
    if (io.MouseClicked[1] && p && lanes.hovered && lanes_.contains(p->first, p->second) && !state_.timeline_drag) {
        const auto [cx, cy] = content(p->first, p->second);
        menus::open_at(state_, drag::hit(state_, layout_, p->second < ruler_bottom, cx, cy), p->first, p->second,
                       ImGui::GetTime());
    }

    hover_preview(p, io.MouseDown[0]);

    // The press is taken where the button went down, which may lie before this frame's pointer position.
    const std::optional<std::pair<float, float>> down =
        io.MouseClicked[0] && p ? std::optional(std::pair{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y})
                                : std::nullopt;
    if (down && lanes.hovered && lanes_.contains(down->first, down->second)) {
        const auto [cx, cy] = content(down->first, down->second);
        auto target = drag::hit(state_, layout_, down->second < ruler_bottom, cx, cy);
        // Saved before the seek or scrub just below moves the playhead.
        view.playhead_at_press = state_.playhead;
        if (target && target->kind == Target::Kind::Marker) {
            for (const auto& m : state_.doc.markers) {
                if (m.id == target->id) {
                    state_.seek(m.time);
                }
            }
        } else if (!target) {
            // A press on nothing moves the playhead at once, in the ruler and in the empty part of
            // the lanes alike; it does not wait for the release.
            state_.scrub_to(std::clamp(time_at(down->first), 0.0, state_.length()));
        }
        view.press = drag::Press{down->first, down->second, std::move(target)};
    }

    if (view.press && io.MouseDown[0] && p) {
        const drag::Press& press = *view.press;
        const float moved = std::hypot(p->first - press.x, p->second - press.y);
        if (press.target) {
            // A drag begins once the pointer has left the slop, with the select tool and outside
            // lyric projects. Otherwise the press stays without a drag and can still end as a
            // click.
            if (!state_.timeline_drag && moved > DRAG_SLOP && !lyric_project(state_) &&
                state_.editing.tool == edit::Tool::Select) {
                // Measured at the place of the press, not at the pointer's present one, so the
                // clip does not jump by the distance it took to leave the slop. A clip starting at
                // 2 seconds and pressed at 3.5 gets a grab of 1.5.
                const double t0 = std::max((press.x - origin_.first - 16) / std::max(state_.zoom, MIN_SCALE), 0.0);
                const auto [start, end] = drag::start_of(state_, *press.target);
                drag::TlDrag d;
                d.target = *press.target;
                d.grab = t0 - start;
                d.shown = start;
                d.start = start;
                state_.timeline_drag = std::move(d);
            }
            if (state_.timeline_drag) {
                // Within 24 points of either side the lanes scroll by 12 points a frame. The right
                // end is limited by assemble in the next frame.
                if (p->first < lanes_.min_x + 24) {
                    state_.scroll = std::max(state_.scroll - 12, 0.0);
                } else if (p->first > lanes_.max_x - 24) {
                    state_.scroll += 12;
                }
                auto& d = *state_.timeline_drag;
                const double y = p->second - origin_.second;
                // Worked out afresh on each frame, so moving away from the gap between two lanes
                // takes the new lane back. A drag by an edge changes a length and never opens a
                // lane.
                d.new_lane.reset();
                if (!d.target.edge) {
                    if (d.target.kind == Target::Kind::Layer) {
                        d.new_lane = drag::insert_at(layout_, y);
                    } else if (d.target.kind == Target::Kind::Effect) {
                        d.new_lane = drag::effect_slot_at(layout_, y);
                    } else if (d.target.kind == Target::Kind::Music) {
                        d.new_lane = drag::music_slot_at(layout_, y);
                    }
                }
                drag::update(state_, d, geometry::hit_lane(layout_, y), layout_, command, option, time_at(p->first));
                if (const auto at = drag::follow_time(state_, d)) {
                    state_.seek(*at);
                }
                // Asks for the next frame immediately. A pointer held still near the side sends no
                // input, and the scrolling there would stop without this.
                ui_.gui().window().repaint_after(std::chrono::milliseconds(0));
            }
        } else if (press.y >= ruler_bottom) {
            // Once begun, the marquee goes on even when the pointer comes back within the slop of
            // its first corner.
            if (view.marquee || moved > DRAG_SLOP) {
                if (p->first < lanes_.min_x + 24) {
                    state_.scroll = std::max(state_.scroll - 12, 0.0);
                } else if (p->first > lanes_.max_x - 24) {
                    state_.scroll += 12;
                }
                if (!view.marquee) {
                    view.marquee = drag::Marquee{};
                    // With control or shift the box adds to the selection as it was when the box
                    // began; without them it starts from nothing.
                    view.marquee->base = command || shift ? std::optional<edit::Pick>(state_.editing.pick)
                                                          : std::optional<edit::Pick>(edit::Pick{});
                    // Corners are kept in content coordinates, so the first one stays at the same
                    // time and lane while the lanes scroll beneath the pointer.
                    const auto [x0, y0] = content(press.x, press.y);
                    view.marquee->x0 = x0;
                    view.marquee->y0 = y0;
                }
                const auto [x1, y1] = content(p->first, p->second);
                view.marquee->x1 = x1;
                view.marquee->y1 = y1;
                const auto& m = *view.marquee;
                // Built from the base again on each frame and not from the last result, so clips
                // are let go when the box shrinks away from them.
                state_.editing.pick = drag::add_picks(m.base.value_or(edit::Pick{}),
                                                      drag::marquee_pick(state_, layout_, m.x0, m.y0, m.x1, m.y1));
            }
        } else {
            state_.scrub_to(std::clamp(time_at(p->first), 0.0, state_.length()));
        }
    }

    // Comes after the handling of the press, so a button that goes down and up within one frame
    // still makes a click. The second condition ends a press whose button is already down again.
    if (view.press && (!io.MouseDown[0] || io.MouseReleased[0])) {
        // The press is moved out and cleared before anything acts on it, and the drag below is
        // treated the same way. finish and click therefore run on a state that no longer has them
        // in progress.
        const drag::Press press = std::move(*view.press);
        view.press.reset();
        // The selection was already set while the box was drawn, so the release only takes the box
        // away.
        if (view.marquee) {
            view.marquee.reset();
        } else if (state_.timeline_drag) {
            drag::TlDrag d = std::move(*state_.timeline_drag);
            state_.timeline_drag.reset();
            drag::finish(state_, std::move(d));
        } else {
            // If the pointer has gone by the time of the release, the place of the press stands in
            // for it, which makes this a click.
            const float rx = p ? p->first : press.x;
            const float ry = p ? p->second : press.y;
            const bool near = std::hypot(rx - press.x, ry - press.y) <= DRAG_SLOP;
            // A press on the empty ruler has already moved the playhead and is not a click. One on
            // a marker in the ruler has a target and is. A press that wandered beyond the slop
            // without becoming a drag does nothing here.
            if (near && !(press.y < ruler_bottom && !press.target)) {
                drag::click(state_, press.target, command, shift, time_at(press.x));
            }
        }
    }

    // The cursor over what lies under the pointer.
    if (!state_.timeline_drag && p && lanes_.contains(p->first, p->second)) {
        const auto [cx, cy] = content(p->first, p->second);
        if (const auto target = drag::hit(state_, layout_, p->second < ruler_bottom, cx, cy)) {
            // With the blade, the hand shows over anything that can be hit, edges included, so the
            // resize cursor appears only with the select tool.
            if (state_.editing.tool == edit::Tool::Blade) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            } else if (target->is_edge()) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
            }
        }
    } else if (state_.timeline_drag) {
        ImGui::SetMouseCursor(state_.timeline_drag->target.is_edge() ? ImGuiMouseCursor_ResizeEW
                                                                     : ImGuiMouseCursor_ResizeAll);
    }

    if (view.marquee) {
        const auto& m = *view.marquee;
        // The box can be drawn in any direction, so the corners are sorted before they are moved
        // to the screen.
        const ui::Rect box{static_cast<float>(std::min(m.x0, m.x1) + origin_.first),
                           static_cast<float>(std::min(m.y0, m.y1) + origin_.second),
                           static_cast<float>(std::max(m.x0, m.x1) + origin_.first),
                           static_cast<float>(std::max(m.y0, m.y1) + origin_.second)};
        // Cut to the tracks by hand: it is drawn on a foreground layer before run sets up the clip
        // for the tracks, and would otherwise cover the ruler.
        const ui::Rect shown = intersect(box, {lanes_.min_x, ruler_bottom, lanes_.max_x, lanes_.max_y});
        const ui::Ui top = ui_.child("tl-marquee", ui::Layer::Foreground);
        ui::fill_rect(top, shown, ui::Color{18, 18, 18, 18});
        ui::stroke_rect(top, shown, ui::Color{28, 28, 28, 28}, 0, 1);
    }
}

void Frame::paint_lanes() { paint::paint_scene(ui_, scene(), args_); }

// Draws the effect clips directly from the preview or the document, since they are not among the
// clips of the scene. The pen carries the origin, so positions here are in content coordinates.
void Frame::effect_clips() {
    const paint::draw::Pen pen{ui_, origin_};
    const auto& effects = state_.timeline_drag && state_.timeline_drag->preview ? state_.timeline_drag->preview->effects
                                                                                : state_.doc.effects;
    const auto font = fonts::sf(510, 10.5f);
    for (const auto& e : effects) {
        // At most four lanes are laid out, so an effect on a lane without a box is left out
        // instead of reading past the end.
        if (e.lane >= layout_.effects.size()) {
            continue;
        }
        const auto& box = layout_.effects[e.lane];
        const double x = 16 + e.start * state_.zoom;
        const double w = (e.end - e.start) * state_.zoom;
        if (x + w < state_.scroll || x > state_.scroll + width_) {
            continue;
        }
        const ui::Color body = e.effect == "adjust"   ? colors_.adjust_clip
                               : e.effect == "filter" ? colors_.filter_clip
                                                      : colors_.effect_clip;
        paint::draw::fill(pen, x, box.top + 1, w, box.height - 2, body, 4);
        if (state_.editing.pick.effect == e.id) {
            paint::draw::outline(pen, x + 1, box.top + 2, w - 2, box.height - 4, colors_.ink, 4, 1.5);
        }
        // A clip of 20 points or less gets no name. The text is fitted to the width less 10 and
        // clipped to the box, so it cannot run into the next clip.
        if (w > 20) {
            paint::draw::clip(pen, x, box.top, w, box.height);
            paint::draw::text(pen, paint::fit_text(font, e.effect, w - 10), font, x + 6, box.top + box.height / 2,
                              colors_.on_clip);
            paint::draw::unclip(pen);
        }
        // The node's bounds are in screen coordinates and cut to the lanes. A clip scrolled out of
        // sight vertically leaves nothing and gets no node.
        const ui::Rect r = intersect(
            {static_cast<float>(x + origin_.first), static_cast<float>(box.top + 1 + origin_.second),
             static_cast<float>(x + w + origin_.first), static_cast<float>(box.top + box.height - 1 + origin_.second)},
            lanes_);
        if (r.width() > 0 && r.height() > 0) {
            add_node(ui_, "tl-effect", e.effect + " effect", r);
        }
    }
}

// Marks the joins between cuts on the main lane: a plus button where there is no transition, and
// an accessibility node over the transition where there is one. It gathers the few joins that can
// show and then handles each one once.
void Frame::cut_points() {
    if (lyric_project(state_) || layout_.main.height <= 0) {
        return;
    }
    const auto& items = state_.timeline_drag && state_.timeline_drag->preview ? state_.timeline_drag->preview->items
                                                                              : state_.doc.project.items;
    const paint::draw::Pen pen{ui_, origin_};
    const double z = layout_.main.top;
    const double h = layout_.main.height;
    const double icon_top = z + 1 + (h - 18) * 0.5;
    const auto p = ui::pointer();
    const auto& pick = state_.editing.pick;
    const ui::Rect tracks{lanes_.min_x, lanes_.min_y + RULER, lanes_.max_x, lanes_.max_y};
    auto screen = [this](double x0, double y0, double x1, double y1) {
        return ui::Rect{static_cast<float>(x0 + origin_.first), static_cast<float>(y0 + origin_.second),
                        static_cast<float>(x1 + origin_.first), static_cast<float>(y1 + origin_.second)};
    };
    // The points that show: those of the cuts a transition leads into, the picked and the near one, and the one
    // under the pointer; a project's other cuts are not walked.
    std::vector<std::size_t> shown;
    // These were made in assemble, while pointer may have moved, begun or ended a drag since. The
    // list read here can thus be another one than the marks describe, which is why each cut's
    // index is checked before use.
    const scene::TrackMarks& marks = *drawn_->marks;
    const auto& with_transition = marks.transitions;
    const double from = (state_.scroll - 20 - 16) / std::max(state_.zoom, MIN_SCALE);
    // Finds the first transition in view by halving, which needs the marks in the order of their
    // cuts and the cuts in the order of their starts. Both ends reach 20 points beyond the view,
    // for marks that are only partly visible.
    const auto first = std::lower_bound(with_transition.begin(), with_transition.end(), from,
                                        [&](const scene::TrackMarks::Transition& w, double t) {
                                            return w.cut < items.size() && items[w.cut].start < t;
                                        });
    const double to = (state_.scroll + width_ + 20 - 16) / std::max(state_.zoom, MIN_SCALE);
    for (auto it = first; it != with_transition.end() && it->cut < items.size() && items[it->cut].start <= to; ++it) {
        shown.push_back(it->cut);
    }
    for (const auto& i : {pick.transition, state_.timeline_view.hover_join}) {
        if (i) {
            shown.push_back(static_cast<std::size_t>(*i));
        }
    }
    if (p && tracks.contains(p->first, p->second)) {
        // Points whose button (18 points wide) may hold the pointer.
        const double t = (p->first - origin_.first - 16 - 9) / std::max(state_.zoom, MIN_SCALE);
        // Jumps to the first join whose button still reaches the pointer, and the loop ends at the
        // first one lying wholly to its right. With a zoom of 10 and the pointer at content x =
        // 116, these are the joins from 9.1 to 10.9 seconds.
        const auto at = std::lower_bound(items.begin(), items.end(), t,
                                         [](const kavro_core::model::Item& c, double t) { return c.start < t; });
        for (auto i = static_cast<std::size_t>(at - items.begin()); i < items.size(); ++i) {
            if (16 + items[i].start * state_.zoom + origin_.first > p->first + 9) {
                break;
            }
            shown.push_back(i);
        }
    }
    // One join can come from several sources, say picked and under the pointer. Without removing
    // the repeats it would be drawn and announced twice.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (const std::size_t i : shown) {
        // Index 0 is the start of the project, with no cut before it.
        if (i < 1 || i >= items.size()) {
            continue;
        }
        const double b = 16 + items[i].start * state_.zoom;
        if (b < state_.scroll - 20 || b > state_.scroll + width_ + 20) {
            continue;
        }
        const scene::TrackMarks::Transition* transition = marks.transition_at(i);
        if (transition == nullptr) {
            const ui::Rect button = screen(b - 9, z + h - 22, b + 9, z + h - 4);
            const bool hovered = p && tracks.contains(p->first, p->second) && button.contains(p->first, p->second);
            const bool picked = pick.transition == i;
            const bool near = state_.timeline_view.hover_join == i;
            if (!(picked || near || hovered)) {
                continue;
            }
            // A join can be near and picked at once: the fill then shows near, while the outline
            // shows picked, unless the pointer is on the button.
            const ui::Color fill = near ? colors_.good.times(0.55f) : picked ? colors_.accent : ui::Color{0, 0, 0, 153};
            const ui::Color edge = hovered  ? colors_.white
                                   : picked ? colors_.accent_ink
                                            : ui::Color{230, 230, 230, 230};
            paint::draw::fill(pen, b - 9, z + h - 22, 18, 18, fill, 5);
            paint::draw::outline(pen, b - 9, z + h - 22, 18, 18, edge, 5, 1);
            paint::draw::segment(pen, b - 4.5, z + h - 13, b + 4.5, z + h - 13, colors_.white, 1.5);
            paint::draw::segment(pen, b, z + h - 17.5, b, z + h - 8.5, colors_.white, 1.5);
            const ui::Rect shown = intersect(button, tracks);
            if (shown.width() > 0 && shown.height() > 0) {
                // Join i lies between the cuts with indexes i - 1 and i. Counted from one, as the
                // user sees them, these are i and i + 1, so join 1 reads "1 → 2".
                add_node(ui_, "tl-cut-point", fmt::format("Cut point {} → {}: add a transition", i, i + 1), shown,
                         ui::a11y::Role::Button);
            }
        } else {
            // Half the width of the mark. A picked transition spans its real length but at least
            // 16 points: 2 seconds at a zoom of 50 give 50 on each side, and 0.2 seconds would
            // give 5 and are raised to 8.
            const double w = pick.transition == i ? std::max(transition->length * state_.zoom * 0.5, 8.0) : 8.0;
            const ui::Rect mark = intersect(screen(b - w, icon_top, b + w, icon_top + 16), tracks);
            if (mark.width() > 0 && mark.height() > 0) {
                add_node(ui_, "tl-cut-point",
                         fmt::format("Cut point {} → {}: {}, {:.1f} s", i, i + 1, transition->type, transition->length),
                         mark, ui::a11y::Role::Button);
            }
        }
    }
}

// Draws nothing: it adds accessibility nodes for the cuts, layers and music clips of the scene,
// with bounds cut to the tracks. What lies outside them gets none.
void Frame::clip_labels() {
    auto screen = [this](double x, double y, double w, double h) {
        return intersect({static_cast<float>(x + origin_.first), static_cast<float>(y + origin_.second),
                          static_cast<float>(x + w + origin_.first), static_cast<float>(y + h + origin_.second)},
                         {lanes_.min_x, lanes_.min_y + RULER, lanes_.max_x, lanes_.max_y});
    };
    const auto& drawn = scene();
    // In an own project the gaps at the very end are not announced. A gap with a clip after it
    // still is, since the walk back stops at the last real clip.
    std::size_t last = drawn.clips.size();
    if (drawn.own_project) {
        while (last > 0 && drawn.clips[last - 1].gap) {
            --last;
        }
    }
    for (std::size_t i = 0; i < last; ++i) {
        const auto& clip = drawn.clips[i];
        const ui::Rect r = screen(clip.x, layout_.main.top + 1, clip.width, layout_.main.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            add_node(ui_, "tl-cut", fmt::format("Cut {}", clip.index + 1), r);
        }
    }
    for (const auto& o : drawn.overlays) {
        if (o.lane >= layout_.overlays.size()) {
            continue;
        }
        const auto& box = layout_.overlays[o.lane];
        const ui::Rect r = screen(o.clip.x, box.top + 1, o.clip.width, box.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            add_node(ui_, "tl-layer", fmt::format("Layer {}", o.clip.label.value_or(o.id)), r);
        }
    }
    for (const auto& m : drawn.music) {
        if (m.lane >= layout_.music.size()) {
            continue;
        }
        const auto& box = layout_.music[m.lane];
        const ui::Rect r = screen(m.x, box.top + 1, m.width, box.height - 2);
        if (r.width() > 0 && r.height() > 0) {
            add_node(ui_, "tl-music", fmt::format("Music {}", m.title.value_or(m.id)), r);
        }
    }
}

// While an edge is dragged, the length the trim leaves the clip, on a pill over the dragged edge above the clip's
// lane (inside its top when no room is left above it).
void Frame::trim_label() {
    if (!state_.timeline_drag) {
        return;
    }
    const drag::TlDrag& d = *state_.timeline_drag;
    const auto clip = drag::trimmed_clip(state_, d);
    if (!clip) {
        return;
    }
    // Gives null when the lane has no box, and then no label is drawn.
    auto lane = [&](const std::vector<geometry::LaneBox>& boxes) {
        return clip->lane < boxes.size() ? &boxes[clip->lane] : nullptr;
    };
    const geometry::LaneBox* box = d.target.kind == Target::Kind::Layer    ? lane(layout_.overlays)
                                   : d.target.kind == Target::Kind::Music  ? lane(layout_.music)
                                   : d.target.kind == Target::Kind::Effect ? lane(layout_.effects)
                                                                           : &layout_.main;
    if (box == nullptr) {
        return;
    }
    // The end of a cut is a target kind of its own, while layers, music and effects tell the end
    // by their edge. Both must be tested, or the pill would sit on the wrong side.
    const bool at_end = d.target.kind == Target::Kind::CutEnd || d.target.edge == drag::Edge::End;
    const std::string text = fmt::format("{:.1f} s", clip->end - clip->start);
    const auto font = fonts::sf(590, 11);
    const double w = paint::text_width(text, font) + 12;
    constexpr double H = 15;
    const double x = 16 + (at_end ? clip->end : clip->start) * state_.zoom - w / 2;
    const double above = box->top - H - 3;
    // The pill needs 18 points above the lane, 15 for itself and 3 of space. The comparison is
    // made in screen coordinates because the room left depends on the vertical scroll.
    const double y = above + origin_.second >= lanes_.min_y + RULER ? above : box->top + 3;
    const paint::draw::Pen pen{ui_, origin_};
    paint::draw::fill(pen, x, y, w, H, colors_.ink, 4);
    paint::draw::text(pen, text, font, x + 6, y + H / 2, colors_.panel);
    const ui::Rect shown =
        intersect({static_cast<float>(x + origin_.first), static_cast<float>(y + origin_.second),
                   static_cast<float>(x + w + origin_.first), static_cast<float>(y + H + origin_.second)},
                  {lanes_.min_x, lanes_.min_y + RULER, lanes_.max_x, lanes_.max_y});
    if (shown.width() > 0 && shown.height() > 0) {
        add_node(ui_, "tl-trim-length", "Length after the trim: " + text, shown);
    }
}

void Frame::ruler() {
    const ui::Rect band{lanes_.min_x, lanes_.min_y, lanes_.min_x + static_cast<float>(width_), lanes_.min_y + RULER};
    ui::fill_rect(ui_, band, colors_.panel);
    ui::push_clip(ui_, band);
    // A copy of the arguments whose vertical origin is fixed at the top of the lanes, so the ruler
    // follows the horizontal scroll but not the vertical one.
    paint::PaintArgs ruler_args = args_;
    ruler_args.origin = {origin_.first, lanes_.min_y};
    paint::paint_ruler(ui_, scene().ticks, ruler_args);

    const double fps = fps_of(state_);
    auto px = [this](double t) { return lanes_.min_x + 16 + t * state_.zoom - state_.scroll; };
    if (state_.mark_in || state_.mark_out) {
        // A missing in point counts as the beginning and a missing out point as the project's end,
        // so one point alone already marks a range. Points outside the project are pulled to its
        // ends.
        const double a = std::max(state_.mark_in.value_or(0), 0.0);
        const double b = std::min(state_.mark_out.value_or(state_.length()), state_.length());
        // A range of up to half a frame is not drawn, and neither is one whose points are the
        // wrong way round. At 25 frames a second the limit is 0.02 seconds.
        if (b - a > 0.5 / fps) {
            const ui::Rect inout{static_cast<float>(px(a)), lanes_.min_y + 2, static_cast<float>(px(b)),
                                 lanes_.min_y + 22};
            ui::fill_rect(ui_, inout, colors_.accent.times(state_.looping ? 0.35f : 0.2f), 2);
            ui::fill_rect(ui_, {inout.min_x, inout.min_y, inout.min_x + 2, inout.max_y}, colors_.accent);
            ui::fill_rect(ui_, {inout.max_x - 2, inout.min_y, inout.max_x, inout.max_y}, colors_.accent);
            add_node(ui_, "tl-inout", "In and out points", intersect(inout, band));
        }
    }
    const auto& markers = state_.timeline_drag && state_.timeline_drag->preview ? state_.timeline_drag->preview->markers
                                                                                : state_.doc.markers;
    // px already gives screen positions, so this pen must not add an origin.
    const paint::draw::Pen pen{ui_, {0, 0}};
    const float t_top = lanes_.min_y + 12;
    for (const auto& m : markers) {
        const double x = px(m.time);
        // A marker reaches 5 points to each side, so one is skipped only when no part of it can
        // show.
        if (x < lanes_.min_x - 6 || x > lanes_.max_x + 6) {
            continue;
        }
        const bool picked = state_.editing.pick.marker == m.id;
        const ui::Color fill = picked ? colors_.white : ui::Color::hex(m.hex());
        paint::draw::convex(
            pen, {{x - 5, t_top}, {x + 5, t_top}, {x + 5, t_top + 7.2}, {x, t_top + 12}, {x - 5, t_top + 7.2}}, fill);
        if (picked) {
            paint::draw::path(
                pen, {{x - 5, t_top}, {x + 5, t_top}, {x + 5, t_top + 7.2}, {x, t_top + 12}, {x - 5, t_top + 7.2}},
                colors_.ink, 1.5, true);
        }
        add_node(ui_, "tl-marker", state_.marker_name(m.id),
                 {static_cast<float>(x - 5), t_top, static_cast<float>(x + 5), t_top + 12});
    }
    ui::pop_clip(ui_);
}

// Draws the vertical lines over everything else: the snap line, the hovered frame and the playhead
// itself. It also turns the page during playback.
void Frame::playhead() {
    View& view = state_.timeline_view;
    const double fps = fps_of(state_);
    auto px = [this](double t) { return lanes_.min_x + 16 + t * state_.zoom - state_.scroll; };
    ui::push_clip(ui_, lanes_);
    if (state_.timeline_drag && state_.timeline_drag->snap) {
        // A line one point wide is centred on half a coordinate so that it fills one column
        // instead of being smeared over two.
        const float x = static_cast<float>(std::round(px(*state_.timeline_drag->snap)) + 0.5);
        ui::line(ui_, x, lanes_.min_y, x, lanes_.max_y, colors_.snap, 1);
    }

    if (state_.editing.preview_axis && view.hover_time && !state_.playing) {
        const float x = static_cast<float>(std::round(px(*view.hover_time)) + 0.5);
        ui::line(ui_, x, lanes_.min_y, x, lanes_.max_y, colors_.ink_dim, 1);
        add_node(ui_, "tl-hover", "Hovered frame", {x - 1, lanes_.min_y, x + 1, lanes_.max_y});
    }

    // Follow the playhead while playing: page forward when it passes the right edge.
    const double head = state_.playhead * state_.zoom + 16;
    if (state_.playing) {
        // The page turns 24 points before the right edge. After a jump that margin is dropped, so
        // landing close to the edge does not move the view.
        const bool out = head < state_.scroll || head > state_.scroll + width_ - (view.jumped ? 0 : 24);
        const bool was_in =
            view.previous_playhead_x >= state_.scroll && view.previous_playhead_x <= state_.scroll + width_;
        // Without a jump, the page turns only if the playhead was in view on the frame before. A
        // user who scrolled away during playback is therefore not pulled back.
        if (out && (view.jumped || was_in)) {
            // Puts the playhead a tenth of the width in from the left: at 2000 with a width of
            // 1000 the scroll becomes 1900.
            state_.scroll = std::max(head - 0.1 * width_, 0.0);
        }
    }
    view.jumped = false;
    // Stored when stopped too, so that the first frame of playback has a position to compare with.
    view.previous_playhead_x = head;

    // The current frame is shaded in the ruler only when a frame is at least 8 points wide: at 30
    // frames a second that takes a zoom of 240.
    if (static_cast<float>(state_.zoom / fps) >= 8.0f) {
        // The small addition guards against rounding: a playhead on frame 7 may multiply out to
        // 6.9999999, and floor alone would shade frame 6.
        const double f = std::floor(state_.playhead * fps + 0.000001) / fps;
        ui::fill_rect(ui_,
                      {static_cast<float>(px(f)), lanes_.min_y + 2, static_cast<float>(px(f) + state_.zoom / fps),
                       lanes_.min_y + 22},
                      colors_.raised.times(0.8f), 2);
    }
    const float x = static_cast<float>(std::round(px(state_.playhead)) + 0.5);
    ui::line(ui_, x, lanes_.min_y + 4, x, lanes_.max_y, colors_.playhead, 1);
    const ui::Rect cap{x - 5, lanes_.min_y, x + 5, lanes_.min_y + 14};
    ui::fill_rect(ui_, cap, colors_.panel, 1);
    ui::stroke_rect(ui_, cap, colors_.playhead_edge, 1, 2);
    ui::line(ui_, x, lanes_.min_y + 2, x, lanes_.min_y + 12, colors_.playhead, 1);
    add_node(ui_, "tl-playhead", "Playhead", cap);
    ui::pop_clip(ui_);
}

}  // namespace kavro_editor::editor::timeline
