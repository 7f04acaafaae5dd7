// The picked clip's keyframes on the timeline: the diamonds along its row and the key lanes under it. A press on
// either is kept from the lanes below by the blocking rectangles the next frame's pointer reads.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/timeline/draw.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/key_values/props.h"
#include "kavro_editor/editor/commands.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/timeline/keyframes.h"
#include "kavro_editor/editor/timeline/widget.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/icons.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::editor::timeline::keyframes {

namespace {

namespace kv = kavro_core::key_values;
using paint::draw::Pen;

// Key times closer than a microsecond count as the same key. Keys are recognised by time and not
// by index, and times that went through floating-point sums seldom compare exactly equal.
constexpr double SAME_TIME = 0.000001;
constexpr ui::Color DIAMOND_EDGE{0, 0, 0, 140};

// Lanes panel geometry, points.
constexpr double LANES_GAP = 2;
// A very short clip still gets a panel this wide, so the lanes can reach past the clip's right
// end.
constexpr double MIN_WIDTH = 320;
// These heights are used twice, by height() to size the panel and by groups() to place its rows.
// An open group of 3 lanes and a closed one come to 26 + 4 + 20 + 66 + 20 = 136.
constexpr double HEADER = 26;
constexpr double BOTTOM = 4;
constexpr double EMPTY_HEIGHT = 30;
constexpr double GROUP_HEAD = 20;
constexpr double LANE_ROW = 22;

// The frame's playhead seconds, snapped as a seek from a key puts it.
double key_seek_time(const Session& state, double t) {
    const double fps = state.doc.frame_rate();
    return kavro_core::frame_grid::snap(t, fps);
}

void diamond(const Pen& pen, double x, double cy, double half, ui::Color fill) {
    paint::draw::convex(pen, {{x, cy - half}, {x + half, cy}, {x, cy + half}, {x - half, cy}}, fill);
    paint::draw::path(pen, {{x, cy - half}, {x + half, cy}, {x, cy + half}, {x - half, cy}}, DIAMOND_EDGE, 1, true);
}

void diamond_ring(const Pen& pen, double x, double cy, double half, ui::Color c, double stroke) {
    paint::draw::path(pen, {{x, cy - half}, {x + half, cy}, {x, cy + half}, {x - half, cy}}, c, stroke, true);
}

// Tests a box given by its centre and half sizes against the band, edges included, so a key half
// scrolled out is still drawn and can still be grabbed.
bool touches(const ui::Rect& band, double x, double cy, double half_w, double half_h) {
    return x - half_w <= band.max_x && x + half_w >= band.min_x && cy - half_h <= band.max_y &&
           cy + half_h >= band.min_y;
}

// A drag is reported after the pointer has already moved a little, so the place of the press is
// used while the button is down. Measuring from the current position would leave the key trailing
// by that distance.
float press_x() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.MouseDown[0] ? io.MouseClickedPos[0].x : io.MousePos.x;
}

// What one key's widget did this frame: start, follow and end a drag of it, a click and a secondary click.
struct KeyGesture {
    bool clicked = false;
    bool released = false;  ///< a drag of this key ended; `drag` is what it came to
    std::optional<KeyDrag> drag;
};

// Shared by the row's diamonds and the lanes. The drag lives in KeysUi because it spans many
// frames, and the callers draw the key at `to` meanwhile; the document changes only when they act
// on `released`. `started` describes the key this widget stands for, and `scale` is points per
// second.
KeyGesture follow_key(KeysUi& keys, const ui::Response& r, KeyDrag started, double length, double scale) {
    KeyGesture g;
    if (r.drag_started) {
        started.grab_x = press_x();
        keys.drag = started;
    }
    // There is one drag for all keys, so each widget checks that it is its own by clip, property
    // and starting time. An empty property means a diamond on the clip's row, which keeps it apart
    // from a lane key at the same time.
    const bool ours = keys.drag && keys.drag->target == started.target && keys.drag->prop == started.prop &&
                      std::abs(keys.drag->from - started.from) < SAME_TIME;
    if (ours && r.dragged) {
        if (const auto p = ui::pointer()) {
            // Counted from the starting time and not from the last frame, so no error builds up. A
            // key at 1.0 s grabbed at x 300 and pulled to 350 with a scale of 100 lands on 1.5 s.
            // The result stays within the clip, and the inner max keeps the bounds in order for a
            // negative length.
            keys.drag->to =
                std::clamp(keys.drag->from + (p->first - keys.drag->grab_x) / scale, 0.0, std::max(length, 0.0));
        }
    }
    // The button's state is looked at as well as drag_stopped, so a drag whose stop was not
    // reported to this widget still ends here. The exchange empties the shared drag before the
    // caller edits anything.
    if (ours && (r.drag_stopped || !ImGui::GetIO().MouseDown[0])) {
        g.drag = std::exchange(keys.drag, std::nullopt);
        g.released = true;
        return g;
    }
    // A key that is being dragged reports no click, so the frame that starts a drag does not also
    // move the playhead.
    g.clicked = r.clicked && !ours;
    return g;
}

// Records which key the menu is for, where it opens and when. An empty property stands for the
// clip's row; with no pointer the position falls back to the origin.
void open_menu(KeysUi& keys, const details::Target& target, std::optional<std::string> prop, double t) {
    const auto p = ui::pointer().value_or(std::pair{0.0f, 0.0f});
    keys.menu = EaseMenu{target, std::move(prop), t, p, ImGui::GetTime()};
}

}  // namespace

// Draws the diamonds along the picked clip's row and handles presses on them. It has to run before
// key_lanes in a frame, because it empties the blocking list that key_lanes then adds to; the
// other way round the panel's rectangle would be lost.
void diamonds(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& state, KeysUi& keys, double zoom,
              const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin) {
    keys.blocking.clear();
    const auto row = target_row(state, layout);
    if (!row) {
        return;
    }
    const double length = row->end - row->start;
    RowDiamonds& kept = keys.row_diamonds;
    // Times and labels are rebuilt only when an edit, another clip, a moved edge or another
    // reading of the keys changes them, so a still timeline formats no text per frame.
    if (kept.edit_count != state.editing.edit_count || kept.target != row->target || kept.start != row->start ||
        kept.end != row->end || kept.reading != row->keys) {
        kept = {state.editing.edit_count,          row->target, row->start, row->end, row->keys,
                kv::key_times(*row->keys, length), {}};
        // Key times count from the clip's start, while the label names the time on the timeline.
        // labels[n] belongs to times[n].
        for (const double t : kept.times) {
            kept.labels.push_back("Keyframe at " + key_time_text(row->start + t));
        }
    }
    // An edit made from this loop leaves them as they are until the next frame's look above.
    const std::vector<double>& times = kept.times;
    const std::vector<std::string>& labels = kept.labels;
    if (times.empty()) {
        return;
    }
    const std::uint32_t seed = ui::detail::mix(ui.id(), "ed-kf");
    const paint::Colors colors = paint::Colors::of(ed.night);
    const Pen pen{ui, {0, 0}};
    // The diamonds' centre line lies 8 points above the row's lower edge.
    const double cy = origin.second + row->top + row->height - 8;
    const double scale = zoom;
    ui::push_clip(ui, band);
    for (std::size_t n = 0; n < times.size(); ++n) {
        const double t = times[n];
        // A lane's drag carries a property and is passed over here, so the row's diamond stays put
        // while a single property's key is being moved.
        const bool dragged = keys.drag && keys.drag->target == row->target && !keys.drag->prop &&
                             std::abs(keys.drag->from - t) < SAME_TIME;
        const double shown = dragged ? keys.drag->to : t;
        // The 16 is the inset of time zero from the origin, the same as in the panel. With the
        // origin at 100, a clip at 2 s, a key at 0.5 s and zoom 80, x is 100 + 16 + 200 = 316.
        const double x = origin.first + 16 + (row->start + shown) * scale;
        // A key outside the band gets neither a control nor a blocking rectangle, so it cannot
        // catch a press meant for something else.
        if (!touches(band, x, cy, 6, 6)) {
            continue;
        }
        const ui::Rect box{static_cast<float>(x - 6), static_cast<float>(cy - 6), static_cast<float>(x + 6),
                           static_cast<float>(cy + 6)};
        keys.blocking.push_back(box);
        // The same id as ui.id_of("ed-kf", microseconds), the family hashed once for the row.
        const std::uint32_t mixed = ui::detail::mix(seed, static_cast<std::int64_t>(t * 1'000'000));
        const ui::Response r = widgets::hit(ui, box, mixed == 0 ? 1 : mixed, labels[n], widgets::Sense::Click);
        diamond(pen, x, cy, 5, colors.white);
        if (dragged || r.hovered) {
            diamond_ring(pen, x, cy, 6.5, colors.accent, 1);
        }
        // The drag starts with `from` and `to` both on this key, and follow_key fills in the grab
        // point.
        const KeyGesture g = follow_key(keys, r, KeyDrag{row->target, std::nullopt, t, t, 0}, length, scale);
        if (g.released && g.drag) {
            (void)state.move_keys(row->target, g.drag->from, g.drag->to);
        } else if (g.clicked) {
            // seek takes timeline seconds, so the clip's start is added back to the key's time.
            state.seek(key_seek_time(state, row->start + t));
        }
        if (r.hovered) {
            ui::tooltip(ui, "Keyframe \u2014 drag to move it, right-click for its curve");
        }
        if (r.secondary_clicked) {
            open_menu(keys, row->target, std::nullopt, t);
        }
    }
    ui::pop_clip(ui);
}

namespace {

// One frame of the key lanes panel, its steps in drawing order.
class LanesPanel {
  public:
    LanesPanel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& state, KeysUi& keys, double zoom,
               TargetRow row, std::pair<float, float> origin)
        : ui_(ui),
          ed_(ed),
          colors_(paint::Colors::of(ed.night)),
          band_(band),
          state_(state),
          keys_(keys),
          zoom_(zoom),
          row_(std::move(row)),
          origin_(origin) {}

    // The first steps depend on each other: the labels need the lanes, check_pick looks through
    // the keys stored with the labels, and the focus relies on a pick already checked. The focus
    // must be known before the header and rows are drawn.
    void run() {
        std::vector<std::string> keyed;
        for (const auto& p : row_.keys->props) {
            if (p.listed) {
                keyed.push_back(p.name);
            }
        }
        lanes_ = lanes_of(keyed);
        keep_labels();
        check_pick();
        focus_ = focus_prop();
        // Kept just above zero, so a clip with no length or a negative one still gives a panel of
        // MIN_WIDTH.
        const double length = std::max(row_.end - row_.start, SAME_TIME);
        x0_ = origin_.first + row_.start * zoom_ + 16;
        x1_ = x0_ + std::max(length * zoom_, MIN_WIDTH);
        y0_ = origin_.second + row_.top + row_.height + LANES_GAP;
        y1_ = y0_ + height();
        // The rows below make room for the panel from the next frame on.
        keys_.room = std::pair{row_.top + row_.height, height() + 2 * LANES_GAP};
        const ui::Rect panel{static_cast<float>(x0_), static_cast<float>(y0_), static_cast<float>(x1_),
                             static_cast<float>(y1_)};
        // The part of the panel inside the band. Drawing is clipped to it, and keys outside it are
        // skipped.
        visible_ = {std::max(panel.min_x, band_.min_x), std::max(panel.min_y, band_.min_y),
                    std::min(panel.max_x, band_.max_x), std::min(panel.max_y, band_.max_y)};
        if (visible_.min_x >= visible_.max_x || visible_.min_y >= visible_.max_y) {
            return;
        }
        // The whole visible panel is blocked, gaps between keys included, so a press on an empty
        // stretch of a lane does not reach the clips behind it.
        keys_.blocking.push_back(visible_);
        (void)widgets::hit_below(ui_, visible_, ui_.id_of("ed-key-lanes"), "Keyframes under the clip");
        ui::push_clip(ui_, visible_);
        ui::fill_rect(ui_, panel, colors_.shade, 6);
        ui::stroke_rect(ui_, panel, colors_.border, 6, 1);
        if (lanes_.empty()) {
            const std::vector<std::string> keys = commands::key_labels("keyEverything");
            const std::string hint =
                keys.empty() ? std::string("No keyframes yet")
                             : fmt::format("No keyframes yet \u2014 {} keys everything at the playhead", keys.front());
            paint::draw::text(pen(), hint, fonts::sf(400, 11.5f), x0_ + 10, (y0_ + y1_) / 2, colors_.ink_muted);
        } else {
            if (focus_) {
                header();
            }
            groups();
        }
        // The clip is lifted first because the lane names stand left of the band, outside the
        // visible part, and the curve editor must not be cut off by the panel either.
        ui::pop_clip(ui_);
        lane_names();
        // Comes after the rows, so it lies over them and already sees a key that was picked
        // earlier in this frame.
        if (keys_.curve_open && keys_.picked) {
            curve();
        }
    }

  private:
    [[nodiscard]] Pen pen() const { return {ui_, {0, 0}}; }

    // The keys of a lane's property, sorted by time; none for a property without a lane.
    [[nodiscard]] const kv::Keys& lane_keys(std::string_view prop) const {
        // Static so that a reference can be returned for an unknown property. The stored keys
        // share the order of lanes_, which holds only after keep_labels has run for this frame.
        static const kv::Keys none;
        const auto at = std::find(lanes_.begin(), lanes_.end(), prop);
        return at == lanes_.end() ? none : keys_.lane_labels.keys[static_cast<std::size_t>(at - lanes_.begin())];
    }

    // The names, keys and key labels of the lanes, made again only when the document, the clip or its lanes
    // changed. Each lane's keys are copied out then: an edit made from this frame may drop the reading they live in.
    void keep_labels() {
        LaneLabels& kept = keys_.lane_labels;
        // The clip's end is not compared, since names, keys and labels depend on its start alone.
        // Names, keys and labels are all indexed by lane, and labels[i][n] belongs to keys[i][n].
        if (kept.edit_count == state_.editing.edit_count && kept.target == row_.target && kept.start == row_.start &&
            kept.reading == row_.keys && kept.lanes == lanes_) {
            return;
        }
        kept = {state_.editing.edit_count, row_.target, row_.start, row_.keys, lanes_, {}, {}, {}};
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            kept.names.push_back(prop_name(lanes_[i]));
            kept.keys.push_back(row_.keys->timed(lanes_[i]));
            std::vector<std::string>& labels = kept.labels.emplace_back();
            for (const kv::Key& key : kept.keys.back()) {
                labels.push_back(fmt_key_label(kept.names.back(), row_.start + key.time, key.ease));
            }
        }
    }

    // Lets go of a pick whose key is no longer there, for instance after it was deleted or another
    // clip was chosen, and closes the curve editor along with it. Later steps can then take a pick
    // to name a key that exists.
    void check_pick() {
        if (keys_.picked) {
            const kv::Keys& k = lane_keys(keys_.picked->prop);
            if (std::none_of(k.begin(), k.end(),
                             [&](const kv::Key& key) { return std::abs(key.time - keys_.picked->time) < SAME_TIME; })) {
                keys_.picked.reset();
            }
        }
        if (!keys_.picked) {
            keys_.curve_open = false;
        }
    }

    // The property the header works on: the picked key's, else the first lane in an open group.
    // With every group closed there is none and the header stays empty, though height() and
    // groups() keep its space.
    [[nodiscard]] std::optional<std::string> focus_prop() const {
        if (keys_.picked) {
            return keys_.picked->prop;
        }
        for (const std::string& lane : lanes_) {
            if (!keys_.collapsed.contains(std::string(group_of(lane)))) {
                return lane;
            }
        }
        return std::nullopt;
    }

    // Runs of lanes of one group, as the lanes are ordered.
    [[nodiscard]] std::vector<std::pair<std::string_view, std::vector<std::string>>> runs() const {
        std::vector<std::pair<std::string_view, std::vector<std::string>>> out;
        for (const std::string& lane : lanes_) {
            const std::string_view g = group_of(lane);
            // Only neighbours are joined: a group that turns up again after another one starts a
            // second run. Sorting is left to lanes_of.
            if (out.empty() || out.back().first != g) {
                out.push_back({g, {}});
            }
            out.back().second.push_back(lane);
        }
        return out;
    }

    [[nodiscard]] double height() const {
        if (lanes_.empty()) {
            return EMPTY_HEIGHT;
        }
        // Must add up exactly what groups() steps through, or the last rows would be clipped or a
        // blank strip left under them.
        double h = HEADER + BOTTOM;
        for (const auto& [name, lanes] : runs()) {
            h += GROUP_HEAD +
                 (keys_.collapsed.contains(std::string(name)) ? 0 : LANE_ROW * static_cast<double>(lanes.size()));
        }
        return h;
    }

    // Two layers of optional: the outer one is empty when no key is picked, the inner one when the
    // picked key has no ease of its own. The header needs the difference, as only the second may
    // light up a quick ease.
    [[nodiscard]] std::optional<std::optional<Ease>> picked_ease() const {
        if (!keys_.picked) {
            return std::nullopt;
        }
        for (const kv::Key& k : lane_keys(keys_.picked->prop)) {
            if (std::abs(k.time - keys_.picked->time) < SAME_TIME) {
                return k.ease;
            }
        }
        return std::nullopt;
    }

    [[nodiscard]] ui::Rect at(double l, double t, double r, double b) const {
        return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
    }

    void header() {
        const std::string& prop = *focus_;
        paint::draw::text(pen(), prop_name(prop), fonts::sf(590, 11.5f), x0_ + 10, y0_ + 13, colors_.ink_strong);
        const auto ease = picked_ease();
        const bool picked = keys_.picked.has_value();
        for (std::size_t i = 0; i < quick_eases().size(); ++i) {
            const QuickEase& q = quick_eases()[i];
            // Buttons of 26 in steps of 28 from 114: four of them stand at 114, 142, 170 and 198
            // and end just before the curve button at 226.
            const double left = x0_ + 114 + 28 * static_cast<double>(i);
            const ui::Rect r = at(left, y0_ + 3, left + 26, y0_ + 23);
            // Without a picked key the buttons still answer hovering with their names but take no
            // clicks, as there is no key to give the ease to.
            const ui::Response hit = widgets::hit(ui_, r, ui_.id_of("ed-key-ease", q.name), q.name,
                                                  picked ? widgets::Sense::Click : widgets::Sense::Hover);
            // Compares the inner optionals, so a quick ease that is itself empty matches a picked
            // key without an ease.
            const bool matches = ease && *ease == q.ease;
            if (matches) {
                ui::fill_rect(ui_, r, colors_.raised, 4);
            }
            thumbnail(r, q.ease, !picked ? colors_.ink_disabled : matches ? colors_.accent_ink : colors_.ink_soft);
            if (hit.hovered) {
                ui::tooltip(ui_, q.name);
            }
            if (hit.clicked && picked) {
                (void)state_.set_prop_ease(row_.target, prop, q.ease, keys_.picked->time);
            }
        }
        curve_button(ease);
        tools(prop);
    }

    // Samples the ease at eleven even steps into a drawing 16 wide and 12 high. Screen y grows
    // downwards, so the value is subtracted from the bottom: progress 0.5 with value 0.5 lands 13
    // from the left and 10 above the lower edge.
    void thumbnail(const ui::Rect& r, const std::optional<Ease>& ease, ui::Color c) const {
        ImVec2 points[11];
        for (int i = 0; i <= 10; ++i) {
            const double e = i / 10.0;
            points[i] = ImVec2(r.min_x + 5 + static_cast<float>(16 * e),
                               r.max_y - 4 - static_cast<float>(12 * ease_value(ease, e)));
        }
        pen().list()->AddPolyline(points, 11, ui::detail::im_color(c), 0, 1.3f);
    }

    void curve_button(const std::optional<std::optional<Ease>>& ease) {
        const bool picked = keys_.picked.has_value();
        // Needs a picked key, an ease on it and the custom kind, tested in that order so that no
        // empty optional is read.
        const bool custom = ease && *ease && (*ease)->kind == Ease::Kind::Custom;
        const ui::Rect r = at(x0_ + 226, y0_ + 3, x0_ + 252, y0_ + 23);
        const ui::Response hit = widgets::hit(ui_, r, ui_.id_of("ed-key-ease", "curve"), "Custom curve",
                                              picked ? widgets::Sense::Click : widgets::Sense::Hover);
        if (custom || keys_.curve_open) {
            ui::fill_rect(ui_, r, colors_.raised, 4);
        }
        icons::paint(ui_, {r.min_x + 3, r.min_y + 3, r.max_x - 3, r.max_y - 3}, "activity",
                     !picked  ? colors_.ink_disabled
                     : custom ? colors_.accent_ink
                              : colors_.ink_soft,
                     13);
        if (hit.hovered) {
            ui::tooltip(ui_, "Custom curve");
        }
        if (hit.clicked) {
            keys_.curve_open = picked && !keys_.curve_open;
        }
    }

    // Previous key, add or delete, and next key, for the focused property. They go by the playhead
    // or the property and not by the pick, so they work with no key picked.
    void tools(const std::string& prop) {
        for (int i = 0; i < 3; ++i) {
            const double left = x0_ + 264 + 24 * i;
            const ui::Rect r = at(left, y0_ + 3, left + 22, y0_ + 23);
            const ui::Rect inner{r.min_x + 4, r.min_y + 4, r.max_x - 4, r.max_y - 4};
            if (i == 1) {
                // Read before the click is handled, so the label and the diamond show the state
                // that the click acts on; the change appears in the next frame.
                const bool on = on_key(prop);
                if (widgets::hit(ui_, r, ui_.id_of("ed-key-lane-tool", i), on ? "Delete keyframe" : "Add keyframe",
                                 widgets::Sense::Click)
                        .clicked) {
                    (void)state_.toggle_prop_key(row_.target, prop);
                }
                const double cx = (r.min_x + r.max_x) / 2.0;
                const double cy = (r.min_y + r.max_y) / 2.0;
                if (on) {
                    paint::draw::convex(pen(), {{cx, cy - 4.5}, {cx + 4.5, cy}, {cx, cy + 4.5}, {cx - 4.5, cy}},
                                        colors_.accent);
                }
                diamond_ring(pen(), cx, cy, 4.5, on ? colors_.accent : colors_.ink_soft, 1.2);
                continue;
            }
            const int direction = i == 0 ? -1 : 1;
            if (widgets::hit(ui_, r, ui_.id_of("ed-key-lane-tool", i), i == 0 ? "Last keyframe" : "Next keyframe",
                             widgets::Sense::Click)
                    .clicked) {
                (void)state_.go_to_prop_key(row_.target, prop, direction);
            }
            icons::paint(ui_, inner, i == 0 ? "chevron-left" : "chevron-right", colors_.ink_soft, 11);
        }
    }

    // The lanes' names stand in the heads beside their rows, right-aligned towards the lanes: in the lanes the keys
    // at the clip's start would be drawn over them.
    void lane_names() {
        // A strip as wide as the heads, left of the band with 8 points to spare, and limited to
        // the panel's visible height so that names scrolled away do not show beside other rows.
        const ui::Rect heads{band_.min_x - HEADS_WIDTH, visible_.min_y, band_.min_x - 8, visible_.max_y};
        if (named_rows_.empty() || heads.min_x >= heads.max_x) {
            return;
        }
        const auto font = fonts::sf(400, 11);
        ui::push_clip(ui_, heads);
        for (const auto& [lane, cy] : named_rows_) {
            const std::string& name = keys_.lane_labels.names[lane];
            const double w = widgets::text_width(ui_, name, font);
            // Right-aligned while the name fits. A longer one starts 4 points in from the strip's
            // left edge and is clipped on the right, so its beginning stays readable.
            const double left = std::max<double>(heads.max_x - w, heads.min_x + 4);
            const ui::Rect line = at(left, cy - LANE_ROW / 2 + 3, heads.max_x, cy + LANE_ROW / 2 - 3);
            if (line.max_y <= heads.min_y || line.min_y >= heads.max_y) {
                continue;
            }
            widgets::readable(ui_, line, name);
            paint::draw::text(pen(), name, font, left, cy, colors_.ink_soft);
        }
        ui::pop_clip(ui_);
    }

    // Whether the playhead's frame on the clip holds a key of the property.
    [[nodiscard]] bool on_key(const std::string& prop) const {
        const double fps = state_.doc.frame_rate();
        const double f = kavro_core::frame_grid::shown(state_.playhead, fps);
        const double sf = kavro_core::frame_grid::frames(row_.start, fps);
        // At least one frame long, so a clip shorter than a frame can still have the playhead on
        // it. The end is not part of the range: a playhead on the frame where the clip ends is off
        // it.
        const double ef = std::max(sf + 1, kavro_core::frame_grid::frames(row_.end, fps));
        if (f < sf || f >= ef) {
            return false;
        }
        // The frame's time from the clip's start, rounded to microseconds to drop floating-point
        // residue. At 25 frames a second, frame 60 on a clip starting at 2 s gives 2.4 - 2 = 0.4,
        // and the key is looked up at that time.
        const double t = std::clamp(std::floor((f / fps - row_.start) * 1'000'000 + 0.5) / 1'000'000, 0.0,
                                    std::max(row_.end - row_.start, 0.0));
        return kv::key_index_at(lane_keys(prop), t).has_value();
    }

    void groups() {
        double y = y0_ + HEADER;
        for (const auto& [name, lanes] : runs()) {
            const std::string group(name);
            // Read once before the click, so the rows drawn now still fit the height worked out at
            // the start of the frame. Opening or closing takes effect in the next one.
            const bool collapsed = keys_.collapsed.contains(group);
            // The clickable head is cut to the visible part, so it cannot take presses outside the
            // band; its text and chevron keep their full position and are clipped while drawing.
            const ui::Rect head{visible_.min_x, static_cast<float>(std::max<double>(y, visible_.min_y)), visible_.max_x,
                                static_cast<float>(std::min<double>(y + GROUP_HEAD, visible_.max_y))};
            if (head.min_y < head.max_y &&
                widgets::hit(ui_, head, ui_.id_of("ed-key-head", group), group, widgets::Sense::Click).clicked) {
                if (collapsed) {
                    keys_.collapsed.erase(group);
                } else {
                    keys_.collapsed.insert(group);
                }
            }
            const auto font = fonts::sf(590, 10.5f);
            paint::draw::text(pen(), group, font, x0_ + 10, y + 10, colors_.ink_muted);
            const float tw = widgets::text_width(ui_, group, font);
            const auto cx = static_cast<float>(x0_ + 16 + tw);
            const auto cy = static_cast<float>(y + 10);
            icons::paint(ui_, {cx - 5, cy - 5, cx + 5, cy + 5}, collapsed ? "chevron-down" : "chevron-up",
                         colors_.ink_muted, 9);
            y += GROUP_HEAD;
            if (collapsed) {
                continue;
            }
            for (const std::string& lane : lanes) {
                lane_row(lane, y);
                y += LANE_ROW;
            }
        }
    }

    // Draws one lane and runs its keys. `top` is a screen position, and the row's middle is noted
    // in named_rows_ for lane_names, which paints once the clip is lifted.
    void lane_row(const std::string& prop, double top) {
        const double cy = top + LANE_ROW / 2;
        if (focus_ && *focus_ == prop) {
            ui::fill_rect(ui_, at(x0_, top, x1_, top + LANE_ROW), colors_.raised.times(0.5f));
        }
        const auto lane = static_cast<std::size_t>(std::find(lanes_.begin(), lanes_.end(), prop) - lanes_.begin());
        const LaneLabels& kept = keys_.lane_labels;
        named_rows_.emplace_back(lane, cy);
        const double length = row_.end - row_.start;
        // A diamond drawn where the last one of the lane lies, in the same colour, would paint nothing new: a
        // zoomed-out lane puts dozens of keys on one spot (each still has its control).
        std::optional<std::pair<double, ui::Color>> painted;
        // Where the lane's last real control stands, kept apart from `painted` because the two use
        // different distances and only this one decides who gets the pointer.
        std::optional<double> controlled;
        const kv::Keys& keys = kept.keys[lane];
        // The same ids as ui_.id_of("ed-kf-prop", prop, microseconds), the lane's part hashed once.
        const std::uint32_t seed = ui::detail::mix(ui::detail::mix(ui_.id(), "ed-kf-prop"), prop);
        for (std::size_t n = 0; n < keys.size(); ++n) {
            const kv::Key& key = keys[n];
            const double k = key.time;
            const bool dragged = keys_.drag && keys_.drag->target == row_.target && keys_.drag->prop == prop &&
                                 std::abs(keys_.drag->from - k) < SAME_TIME;
            // No inset is added here, since x0_ already holds it along with the clip's start.
            const double x = x0_ + zoom_ * (dragged ? keys_.drag->to : k);
            if (!touches(visible_, x, cy, 6, 7)) {
                continue;
            }
            const bool picked =
                keys_.picked && keys_.picked->prop == prop && std::abs(keys_.picked->time - k) < SAME_TIME;
            const std::string& label = kept.labels[lane][n];
            // The picked key takes the accent, a key with an ease the strong ink, and one without
            // is white.
            const ui::Color fill = picked ? colors_.accent : key.ease ? colors_.ink_strong : colors_.white;
            // Measured from the last diamond drawn, not the last key. At 2 points a second, keys
            // at 0, 0.1 and 0.2 s stand at 0, 0.2 and 0.4: the second is left out and the third is
            // drawn. A change of colour is drawn at any distance.
            if (!painted || std::abs(painted->first - x) >= 0.25 || painted->second != fill) {
                diamond(pen(), x, cy, 5, fill);
                painted = std::pair{x, fill};
            }
            const ui::Rect box = at(x - 6, cy - 7, x + 6, cy + 7);
            const std::uint32_t mixed = ui::detail::mix(seed, static_cast<std::int64_t>(k * 1'000'000));
            const std::uint32_t id = mixed == 0 ? 1 : mixed;
            // A key standing where the lane's last control stands can never take the pointer from it (the first
            // control over a spot does): it is listed and drawn, but not made a control.
            if (controlled && std::abs(*controlled - x) < 0.5 && !dragged && !picked) {
                ui_.gui().a11y().add({id, ui::a11y::Role::Button, label, box, true, std::nullopt});
                continue;
            }
            controlled = x;
            const ui::Response r = widgets::hit(ui_, box, id, label, widgets::Sense::Click);
            const KeyGesture g = follow_key(keys_, r, KeyDrag{row_.target, prop, k, k, 0}, length, zoom_);
            if (g.released && g.drag) {
                // The dropped time is snapped before the move, and the pick takes that same
                // snapped value; with the raw time check_pick would not find the key in the next
                // frame and would drop the pick.
                const double s = state_.snap_key_time(row_.start, row_.end, g.drag->to);
                if (state_.move_prop_key(row_.target, prop, g.drag->from, s)) {
                    keys_.picked = PickedKey{prop, s};
                }
            } else if (g.clicked) {
                // A click both picks the key and brings the playhead to it, so the header's tools
                // and the picture refer to the same moment.
                keys_.picked = PickedKey{prop, k};
                state_.seek(key_seek_time(state_, row_.start + k));
            }
            if (r.hovered) {
                ui::tooltip(ui_, "Drag it in time; right-click for its curve or Delete");
            }
            if (r.secondary_clicked) {
                open_menu(keys_, row_.target, prop, k);
            }
        }
    }

    [[nodiscard]] static std::string fmt_key_label(const std::string& name, double t, const std::optional<Ease>& ease) {
        std::string label = name + " at " + key_time_text(t);
        // A key with an ease gets its name after a dot, in the form "name at time · ease"; one
        // without ends at the time.
        if (ease) {
            label += " \u00b7 ";
            label += quick_name(ease);
        }
        return label;
    }

    // Needs a picked key, which run() checks before calling. The editor returns what was changed,
    // and it is written to the key at the picked time.
    void curve() {
        const std::string& prop = keys_.picked->prop;
        const double tk = keys_.picked->time;
        const auto ease = picked_ease();
        const Curve c = start_curve(ease ? *ease : std::nullopt);
        const kv::Keys& keys = lane_keys(prop);
        const auto at = kv::key_index_at(keys, tk);
        // A curve can stretch over several keys. The most it may cover is the number of keys after
        // this one: with 5 keys and index 1 that is 3. The last key has none after it, and the
        // limit is then held at 1.
        const std::size_t span = at ? keys[*at].span : 1;
        const std::size_t most = std::max<std::size_t>(at ? keys.size() - *at - 1 : 0, 1);
        const CurveOutcome out = curve_editor(ui_, ed_, c, span, most, keys_.curve_open, keys_.blocking,
                                              static_cast<float>(x0_ + 84), static_cast<float>(y0_), band_.min_y);
        // One edit a frame at most: when the editor returns both a curve and a span, the curve is
        // applied.
        if (out.curve) {
            const Curve& n = *out.curve;
            (void)state_.set_prop_curve(row_.target, prop, n[0], n[1], n[2], n[3], tk);
        } else if (out.span) {
            (void)state_.set_prop_span(row_.target, prop, *out.span, tk);
        }
    }

    // References are enough because the panel is a temporary that key_lanes runs and drops within
    // one call.
    const ui::Ui& ui_;
    const tokens::Ed& ed_;
    paint::Colors colors_;
    ui::Rect band_;
    Session& state_;
    KeysUi& keys_;
    double zoom_;  ///< the timeline zoom, points per second
    TargetRow row_;
    std::pair<float, float> origin_;
    std::vector<std::string> lanes_;
    std::optional<std::string> focus_;
    std::vector<std::pair<std::size_t, double>> named_rows_;  ///< each lane row drawn: its lane and middle height
    // The panel's edges on screen before clipping, as doubles; they are turned into floats only
    // where a rectangle is made.
    double x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
    ui::Rect visible_;
};

}  // namespace

// Goes after diamonds, as it adds to the blocking list without clearing it. With no row for the
// picked clip the room is given back, so the rows below close up again.
void key_lanes(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& band, Session& state, KeysUi& keys, double zoom,
               const kavro_core::timeline::geometry::LaneLayout& layout, std::pair<float, float> origin) {
    auto row = target_row(state, layout);
    if (!row) {
        keys.room.reset();
        return;
    }
    LanesPanel(ui, ed, band, state, keys, zoom, std::move(*row), origin).run();
}

}  // namespace kavro_editor::editor::timeline::keyframes
