// The Basic page of the colour tab: the clip's filter card and the adjust sliders in their five groups. Keyable
// values go through `write_values` (a key at the playhead when keyed); the rest rewrite the object.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kavro_core/adjust.h"
#include "kavro_core/filter.h"
#include "kavro_core/key_values/props.h"
#include "kavro_core/key_values/write.h"
#include "kavro_editor/editor/colour/adjustment_tab.h"
#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/key_controls.h"
#include "kavro_editor/editor/details/kit.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/view.h"
#include "kavro_editor/inspector/fields.h"
#include "kavro_editor/inspector/slider.h"
#include "kavro_editor/widgets.h"
#include "kavro_render/colour/adjust.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/looks.h"

namespace kavro_editor::editor::colour {
namespace {

namespace json = kavro_core::json;
namespace adj = kavro_core::adjust;
namespace kv = kavro_core::key_values;
using details::Cut;
using details::Layer;

// `members` is a view, so the arrays it points to must outlive the group; the ones below are
// constants for that reason.
struct Group {
    std::string_view title;
    std::span<const std::string_view> members;
};

// These strings are also the stored names: a key such as "hdr" is looked up with `adj::index` and
// its keyframes live under "adjust.hdr". Changing the spelling cuts the slider off from saved
// values.
constexpr std::array<std::string_view, 1> ENHANCE = {"hdr"};
constexpr std::array<std::string_view, 5> POLISH = {"backlight", "colorBoost", "dehaze", "soften", "detail"};
constexpr std::array<std::string_view, 3> COLOR = {"temp", "tint", "saturation"};
constexpr std::array<std::string_view, 7> LIGHTNESS = {"exposure", "contrast", "highlight", "shadow",
                                                       "whites",   "blacks",   "brilliance"};
constexpr std::array<std::string_view, 5> EFFECTS = {"sharpen", "clarity", "fade", "vignette", "grain"};
// The order here is the order on the page. The titles do more than label: "Enhance" decides where
// the auto rows go, and each title is part of its group's reset name.
const std::array<Group, 5> GROUPS = {
    {{"Enhance", ENHANCE}, {"Polish", POLISH}, {"Colour", COLOR}, {"Lightness", LIGHTNESS}, {"Effects", EFFECTS}}};

std::string_view label_of(std::string_view key) { return kavro_render::colour::adjust::adjust_label(key); }

// Brilliance has a field of its own and the rest sit in an indexed array, so it is tested before
// the index lookup. An unknown key reads as 0.
double value_of(const adj::Adjust& a, std::string_view key) {
    if (key == adj::BRILLIANCE) return a.brilliance;
    const auto i = adj::index(key);
    return i ? a.values[*i] : 0;
}

// Looks at the stored object, not at the value at the playhead, so it is true wherever the
// playhead stands.
bool keyed(const json::Object& stored, std::string_view key) {
    return key != adj::BRILLIANCE && !kv::keys_of(stored, fmt::format("adjust.{}", key)).empty();
}

// Turns slider keys into property names and leaves brilliance out: "contrast" and "brilliance"
// together give only "adjust.contrast".
std::vector<std::string> keyed_names(std::span<const std::string_view> keys) {
    std::vector<std::string> names;
    for (const std::string_view k : keys) {
        if (k != adj::BRILLIANCE) names.push_back(fmt::format("adjust.{}", k));
    }
    return names;
}

// Indexes and lanes count from 0 and labels from 1, so cut index 0 reads "Filter on cut 1" and
// lane 2 reads "Overlay 3".
std::string filter_label(const Session& session, const Target& target) {
    if (const auto* cut = std::get_if<Cut>(&target)) return fmt::format("Filter on cut {}", cut->index + 1);
    std::uint64_t lane = 0;
    if (const auto* layer = std::get_if<Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) lane = o.lane;
        }
    }
    return fmt::format("Filter of the overlay on Overlay {}", lane + 1);
}

// A name from the built-in looks comes before the one stored with the filter. With neither, the
// id's prefix chooses between the two general words.
std::string filter_name(const kavro_core::filter::ClipFilter& f) {
    if (const auto name = kavro_render::colour::looks::look_name(f.id)) return std::string(*name);
    if (f.name) return *f.name;
    return f.id.starts_with("qm:") ? "Filter" : "LUT";
}

// One edit covers all the cuts, so they change together under a single label.
void filter_on_every_cut(Session& session, const kavro_core::filter::ClipFilter& filter) {
    session.edit({.label = "Filter on every cut"}, [filter](Snapshot s) {
        for (std::size_t i = 0; i < s.items.size(); ++i) {
            const auto& item = s.items[i];
            // Gaps and cuts without a visual have no picture to filter and are passed over.
            if (!item.shot().visual || kavro_core::model::is_gap(item)) continue;
            json::Object extra = item.extra;
            kavro_core::filter::set_filter(extra, filter);
            // The filter is set on a copy and compared first, so `edit(i)` is called only for cuts
            // that really change. A cut that already has this filter is left alone.
            if (extra != item.extra) s.items.edit(i).extra = std::move(extra);
        }
        return s;
    });
}

// The filter's Strength slider with its keyframe controls, a keyed strength written as a key value.
void filter_strength(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const json::Object& values, const kavro_core::filter::ClipFilter& filter, const std::string& label,
                     float x, float cy, float w) {
    // The slider shows the strength from the session's shown values, while `values` holds the
    // stored ones. The stored strength is the fallback when nothing is shown.
    const auto shown = session.shown_extra(target);
    const auto shown_filter = shown ? kavro_core::filter::filter_of(*shown) : std::nullopt;
    const double strength = shown_filter ? shown_filter->strength : filter.strength;
    inspector::SliderSpec spec = details::slider_spec(parts.mask.shift_step, "Strength", "", 0, 0, 100, 1);
    // The slider gives up 58 on the right for the keyframe controls, which begin 54 from the edge:
    // with `w` at 300 it is 242 wide and the controls start at 246.
    if (const auto v = inspector::slider_with(ui, details::kit_colours(ed), spec, x, cy, w - 58, strength)) {
        // A strength with keyframes has to be written as a key value; changing only the filter's
        // base strength would leave the keys as they were. Without keyframes the whole filter is
        // put back with the new number.
        if (!kv::keys_of(values, "filter.strength").empty()) {
            const std::pair<std::string, double> write{"filter.strength", *v};
            session.write_values(target, {&write, 1}, label, "filter-strength");
        } else {
            kavro_core::filter::ClipFilter next = filter;
            next.strength = *v;
            session.change_extra(target, label, "filter-strength",
                                 [next](json::Object& o) { kavro_core::filter::set_filter(o, next); });
        }
    }
    details::key_controls(ui, ed, {x + w - 54, cy + 4, x + w, cy + 30}, session, target, "filter.strength",
                          "Filter strength");
}

}  // namespace

// Draws from `y` downwards and returns the height used. `values` is the target's stored object;
// edits go through `session`, not into it.
float filter_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const json::Object& values, float x, float y, float w) {
    const inspector::Colours c = details::kit_colours(ed);
    const auto filter = kavro_core::filter::filter_of(values);
    const std::string label = filter_label(session, target);
    const std::array<HeadingButton, 1> remove = {{{"x", "Remove filter", filter.has_value()}}};
    if (heading(ui, ed, "Filter", remove, x, y, w, 13)) {
        session.change_extra(target, label, "filter-remove",
                             [](json::Object& v) { kavro_core::filter::set_filter(v, std::nullopt); });
    }
    float cy = y + 26;
    if (!filter) {
        cy += widgets::paragraph(ui, "No filter on this picture.", fonts::sf(400, 12), ed.text_muted, x, cy, w) + 8;
        if (view::btn(ui, ed, {x, cy, x + 120, cy + 28}, "Choose a filter", std::nullopt, "ed-filter-choose").clicked) {
            parts.left_tab = 7;
        }
        // The button's 28 and a gap of 6 make the 34.
        return cy + 34 - y;
    }
    view::text(ui, widgets::LEFT_CENTER, filter_name(*filter), 510, ed.text, x, cy + 8, 12.5f);
    cy += 22;
    // Only "own:" filters depend on a LUT kept in the project, so only they can be missing one.
    // The warning pushes the rest down, but the controls below still work.
    if (filter->id.starts_with("own:")) {
        if (!kavro_render::colour::filter::project_lut(session.doc.folder, filter->id)) {
            cy +=
                widgets::paragraph(ui,
                                   fmt::format("LUT missing \u2014 import \u201c{}\u201d again to see it. The picture "
                                               "is drawn without it.",
                                               filter_name(*filter)),
                                   fonts::sf(400, 12), ed.amber, x, cy, w) +
                6;
        }
    }
    filter_strength(ui, ed, session, parts, target, values, *filter, label, x, cy, w);
    cy += 38;
    // The switch is left out for "qm:" filters, yet its 36 is added either way, so the button
    // below keeps its place.
    if (!filter->id.starts_with("qm:")) {
        if (inspector::switch_busy(ui, c, {x, cy, x + w, cy + 34}, "Protect skin tone", filter->skin, std::nullopt,
                                   false)) {
            // Starts from a copy of the stored filter so that the switch changes the skin setting
            // and keeps the strength and the rest.
            kavro_core::filter::ClipFilter next = *filter;
            next.skin = !next.skin;
            session.change_extra(target, label, "filter-skin",
                                 [next](json::Object& o) { kavro_core::filter::set_filter(o, next); });
        }
    }
    cy += 36;
    // Shown for cuts alone, though its height is counted for every target. With no LUT warning the
    // section is 26 + 22 + 38 + 36 + 34 = 156 high.
    if (std::holds_alternative<Cut>(target) &&
        view::btn(ui, ed, {x, cy, x + 96, cy + 28}, "Apply to all", std::nullopt, "ed-filter-apply-all").clicked) {
        filter_on_every_cut(session, *filter);
    }
    return cy + 34 - y;
}

namespace {

// Creates the worker object the first time it is needed and keeps it in the tab, so a reading in
// progress lasts from one drawing to the next.
look_work::LookWork& looks_of(ColourUi& tab) {
    auto& looks = tab.looks;
    if (!looks) looks = std::make_shared<look_work::LookWork>();
    return *looks;
}

// "Auto adjust" and, under it, the colour match row: the cut to match to between two arrows, and "Match".
float auto_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                float x, float y, float w) {
    auto& looks = looks_of(parts.tab);
    // Read once and used by both buttons. They are still drawn while a reading runs, but their
    // clicks do nothing.
    const bool busy = looks.busy();
    if (view::btn(ui, ed, {x, y, x + 120, y + 28}, busy ? "Reading…" : "Auto adjust", "wand-sparkles", "ed-auto-adjust")
            .clicked &&
        !busy) {
        (void)looks.auto_adjust(session, {target}, "Auto adjust");
    }
    float h = 36;
    std::vector<std::uint64_t> candidates;
    for (const Target& t : look_work::every_cut(session)) {
        const auto index = std::get<Cut>(t).index;
        const auto* own = std::get_if<Cut>(&target);
        // A cut can't be matched to itself, so it is left out; for a target that isn't a cut all
        // of them stay.
        if (own == nullptr || own->index != index) candidates.push_back(index);
    }
    // With no other cut to match to, the row is skipped and only the button's 36 is returned.
    if (candidates.empty()) return h;
    auto& remembered = parts.tab.match_to;
    const auto at = std::find(candidates.begin(), candidates.end(), remembered);
    // `remembered` is a cut index, while `shown` is a position in `candidates`. On cut index 1 of
    // four the candidates are 0, 2 and 3; a remembered 2 gives position 1 and reads "Cut 3". If
    // the remembered cut is no longer a candidate, the first one is shown.
    const std::size_t shown = at == candidates.end() ? 0 : static_cast<std::size_t>(at - candidates.begin());
    const float ry = y + h;
    const ui::Rect words{x, ry + 4, x + 92, ry + 22};
    view::text(ui, widgets::LEFT_CENTER, "Colour match", 400, ed.text, x, ry + 13, 12);
    widgets::readable(ui, words, "Colour match");
    // The last argument enables the arrow only when there is an earlier candidate, which `shown -
    // 1` needs because it is unsigned. The right arrow has the matching test against the end of
    // the list.
    if (view::icon_btn(ui, ed, {x + 96, ry, x + 120, ry + 26}, "chevron-left", "Match to the cut before", ed.text_muted,
                       13, shown > 0)
            .clicked) {
        remembered = candidates[shown - 1];
    }
    const std::string cut = fmt::format("Cut {}", candidates[shown] + 1);
    view::text(ui, widgets::CENTER, cut, 510, ed.text, x + 156, ry + 13, 12);
    widgets::readable(ui, {x + 126, ry + 4, x + 186, ry + 22}, cut);
    if (view::icon_btn(ui, ed, {x + 192, ry, x + 216, ry + 26}, "chevron-right", "Match to the cut after",
                       ed.text_muted, 13, shown + 1 < candidates.size())
            .clicked) {
        remembered = candidates[shown + 1];
    }
    // Right-aligned and 74 wide, but never starting before x + 226, so it stays clear of the arrow
    // that ends at x + 216. A `w` of 320 puts its left edge at x + 246.
    const float right = x + w, left = std::max(x + 226, right - 74);
    if (view::btn(ui, ed, {left, ry, std::max(right, left + 74), ry + 26}, "Match", std::nullopt, "ed-colour-match")
            .clicked &&
        !busy) {
        // Stores the cut that was on display, which matters when it was the fallback and no arrow
        // had been pressed.
        remembered = candidates[shown];
        (void)looks.colour_match(session, target, candidates[shown]);
    }
    return h + 34;
}

// A group's heading with its reset, which zeroes the group's values and drops their keyframes.
void adjust_group_heading(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Target& target,
                          const std::string& label, const Group& g, const adj::Adjust& a, const json::Object& values,
                          float x, float cy, float w) {
    // The reset is offered for keyframes too, because a keyed value can be 0 at the playhead and
    // something else elsewhere.
    bool any = false;
    for (const std::string_view k : g.members) any = any || value_of(a, k) != 0 || keyed(values, k);
    const std::string tip = fmt::format("Reset {}", g.title);
    const std::array<HeadingButton, 1> reset = {{{"rotate-ccw", tip, any}}};
    if (!heading(ui, ed, g.title, reset, x, cy, w, 12)) return;
    // Copied so the edit has a list of its own; the views in it point to string literals and stay
    // valid.
    const std::vector<std::string_view> members(g.members.begin(), g.members.end());
    session.change_extra(target, label, fmt::format("adjust-reset-{}", g.title), [members](json::Object& v) {
        // Read from the object being edited rather than from `a`, which holds the values shown at
        // the playhead. Using `a` would write those into the groups that aren't being reset.
        adj::Adjust next = adj::adjust_of(v);
        for (const std::string_view k : members) {
            if (k == adj::BRILLIANCE) {
                next.brilliance = 0;
            } else if (const auto i = adj::index(k)) {
                next.values[*i] = 0;
            }
        }
        adj::put_adjust(v, next);
        // Zeroing the base values alone would leave the keyframes in place, so they are dropped in
        // the same edit.
        kv::without_keys(v, keyed_names(members));
    });
}

// One value's slider, with keyframe controls for all but brilliance, which is never keyed.
void adjust_slider(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                   const std::string& label, const adj::Adjust& a, std::string_view k, float x, float cy, float w) {
    const auto [lo, hi] = adj::range(k);
    inspector::SliderSpec spec = details::slider_spec(parts.mask.shift_step, label_of(k), "", 0, lo, hi, 1);
    // `spec.gradient` is only a view, so `track` is kept as a named local until the slider has
    // been drawn.
    const auto track = inspector::adjust_track(k);
    if (track) spec.gradient = std::span<const ui::Color>(*track);
    if (const auto v = inspector::slider_with(ui, details::kit_colours(ed), spec, x, cy, w - 58, value_of(a, k))) {
        const std::string merge = fmt::format("adjust-{}", k);
        // Brilliance is changed in the stored object directly, starting from what is stored there
        // so the other values survive. The other keys go through `write_values`, which takes care
        // of keyframes.
        if (k == adj::BRILLIANCE) {
            const double next_value = *v;
            session.change_extra(target, label, merge, [next_value](json::Object& o) {
                adj::Adjust next = adj::adjust_of(o);
                next.brilliance = next_value;
                adj::put_adjust(o, next);
            });
        } else {
            const std::pair<std::string, double> write{fmt::format("adjust.{}", k), *v};
            session.write_values(target, {&write, 1}, label, merge);
        }
    }
    if (k != adj::BRILLIANCE) {
        const std::string prop = fmt::format("adjust.{}", k);
        // Each value gets a child scope named after its key, which keeps the repeated controls
        // apart from one another.
        details::key_controls(ui.child(fmt::format("adjust-key-{}", k)), ed, {x + w - 54, cy + 4, x + w, cy + 30},
                              session, target, prop, label_of(k));
    }
}

}  // namespace

// Works with two views of the target: `a` comes from the shown values and feeds the sliders, while
// `values` is the stored object and tells which properties have keyframes. Returns the total
// height.
float adjust_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const json::Object& values, float x, float y, float w) {
    const auto shown = session.shown_extra(target);
    const adj::Adjust a = adj::adjust_of(shown ? *shown : values);
    const std::string label = adjust_label(session, target);

    bool any_keys = false;
    for (const std::string_view k : adj::KEYS) any_keys = any_keys || keyed(values, k);
    // Saving a preset needs at least one value away from its default; the reset is also offered
    // when there are only keyframes to clear.
    const std::array<HeadingButton, 2> buttons = {{{"bookmark", "Save as preset", a != adj::Adjust{}},
                                                   {"rotate-ccw", "Reset Adjust", a != adj::Adjust{} || any_keys}}};
    const auto clicked = heading(ui, ed, "Adjust", buttons, x, y, w, 13);
    // The result is the position of the clicked button in `buttons`, so 0 is the bookmark and 1
    // the reset. Reordering the array means changing these tests too.
    if (clicked == 0) save_preset(session, parts.looks, target);
    if (clicked == 1) {
        session.change_extra(target, label, "adjust-reset", [](json::Object& v) {
            // A default `Adjust` clears brilliance along with the rest; `keyed_names` leaves it
            // out because it has no keyframes to drop.
            adj::put_adjust(v, adj::Adjust{});
            kv::without_keys(v, keyed_names(adj::KEYS));
        });
    }
    float cy = y + 28;
    // Each group takes 24 for its heading, 34 for each slider and 6 below: Colour, with three
    // sliders, is 132 high.
    for (const Group& g : GROUPS) {
        adjust_group_heading(ui, ed, session, target, label, g, a, values, x, cy, w);
        cy += 24;
        for (const std::string_view k : g.members) {
            adjust_slider(ui, ed, session, parts, target, label, a, k, x, cy, w);
            cy += 34;
        }
        // An adjustment or filter layer has no picture of its own to measure.
        if (g.title == "Enhance" && !std::holds_alternative<details::Effect>(target)) {
            // The height varies, 36 for the button alone or 70 with the match row, so the returned
            // value is added instead of a constant.
            cy += auto_rows(ui, ed, session, parts, target, x, cy, w);
        }
        cy += 6;
    }
    return cy - y;
}

}  // namespace kavro_editor::editor::colour
