// What the timeline's keyframe panels share: the lane table, the quick eases and curve presets, the key time text,
// the row of the keyframe target and the Delete key's first say.
#include "kavro_editor/editor/timeline/keyframes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "kavro_editor/editor/session.h"
#include "kavro_render/colour/adjust.h"

namespace kavro_editor::editor::timeline::keyframes {

namespace {

// The properties that get a lane, in lane order, with the names the lanes show (an adjustment's name comes from the
// adjustment table).
struct LaneProp {
    // Compared whole, so "mask.x" and "x" are separate lanes.
    std::string_view key;
    // Blank for the adjustments, which is harmless only because prop_name answers those before it
    // looks here.
    std::string_view name;
};
// The size must match the number of rows: a spare one would hold an empty key, and has_lane would
// then accept an empty property.
constexpr std::array<LaneProp, 40> LANE_PROPS = {{
    {"x", "X"},
    {"y", "Y"},
    {"scale", "Scale"},
    {"scaleY", "Height"},
    {"rotation", "Rotate"},
    {"opacity", "Opacity"},
    {"adjust.hdr", ""},
    {"adjust.backlight", ""},
    {"adjust.colorBoost", ""},
    {"adjust.dehaze", ""},
    {"adjust.soften", ""},
    {"adjust.detail", ""},
    {"adjust.temp", ""},
    {"adjust.tint", ""},
    {"adjust.saturation", ""},
    {"adjust.exposure", ""},
    {"adjust.contrast", ""},
    {"adjust.highlight", ""},
    {"adjust.shadow", ""},
    {"adjust.whites", ""},
    {"adjust.blacks", ""},
    {"adjust.sharpen", ""},
    {"adjust.clarity", ""},
    {"adjust.fade", ""},
    {"adjust.vignette", ""},
    {"adjust.grain", ""},
    {"volume", "Volume"},
    {"pan", "Pan"},
    {"chroma.intensity", "Chroma intensity"},
    {"chroma.shadow", "Chroma shadow"},
    {"chroma.feather", "Feather edge"},
    {"filter.strength", "Filter strength"},
    {"mask.x", "Position X"},
    {"mask.y", "Position Y"},
    {"mask.w", "Width"},
    {"mask.h", "Height"},
    {"mask.rotation", "Rotation"},
    {"mask.feather", "Feather"},
    {"mask.radius", "Round corners"},
    {"intensity", "Intensity"},
}};

// The dot is part of the prefix, so cutting it off "adjust.hdr" leaves "hdr", the key the
// adjustment table is asked for.
constexpr std::string_view ADJUST = "adjust.";

// The pointer leads into the constant table, so it stays valid for the whole run; null means the
// property gets no lane.
const LaneProp* lane_prop(std::string_view key) {
    const auto* found =
        std::find_if(LANE_PROPS.begin(), LANE_PROPS.end(), [&](const LaneProp& p) { return p.key == key; });
    return found == LANE_PROPS.end() ? nullptr : found;
}

// Three decimals, halves away from zero: 0.12345 becomes 0.123.
double round3(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

bool KeysUi::blocks(float x, float y) const {
    return std::any_of(blocking.begin(), blocking.end(), [&](const ui::Rect& r) { return r.contains(x, y); });
}

// An empty ease stands for linear. The array is built on the first call and lives on, so
// references and names taken from it stay valid.
const std::array<QuickEase, 4>& quick_eases() {
    static const std::array<QuickEase, 4> eases = {{
        {"Linear", std::nullopt},
        {"Ease in", Ease::in()},
        {"Ease out", Ease::out()},
        {"Easing", Ease::in_out()},
    }};
    return eases;
}

// Two empty optionals compare equal, so a key without an ease is named "Linear". An ease equal to
// none of the four gives an empty name.
std::string_view quick_name(const std::optional<Ease>& ease) {
    for (const QuickEase& q : quick_eases()) {
        if (q.ease == ease) {
            return q.name;
        }
    }
    return {};
}

double ease_value(const std::optional<Ease>& ease, double e) { return ease ? ease->apply(e) : e; }

// Each curve is the two handles of a cubic Bezier from (0, 0) to (1, 1), as x1, y1, x2, y2. The
// Back curves reach -0.5 and 1.5 in y, the limits moved_handle allows a resting handle.
const std::array<Preset, 24>& presets() {
    static const std::array<Preset, 24> all = {{
        {"Sine in", {0.12, 0, 0.39, 0}},      {"Sine out", {0.61, 1, 0.88, 1}},
        {"Sine in-out", {0.37, 0, 0.63, 1}},  {"Quad in", {0.11, 0, 0.5, 0}},
        {"Quad out", {0.5, 1, 0.89, 1}},      {"Quad in-out", {0.45, 0, 0.55, 1}},
        {"Cubic in", {0.32, 0, 0.67, 0}},     {"Cubic out", {0.33, 1, 0.68, 1}},
        {"Cubic in-out", {0.65, 0, 0.35, 1}}, {"Quart in", {0.5, 0, 0.75, 0}},
        {"Quart out", {0.25, 1, 0.5, 1}},     {"Quart in-out", {0.76, 0, 0.24, 1}},
        {"Quint in", {0.64, 0, 0.78, 0}},     {"Quint out", {0.22, 1, 0.36, 1}},
        {"Quint in-out", {0.83, 0, 0.17, 1}}, {"Expo in", {0.7, 0, 0.84, 0}},
        {"Expo out", {0.16, 1, 0.3, 1}},      {"Expo in-out", {0.87, 0, 0.13, 1}},
        {"Circ in", {0.55, 0, 1, 0.45}},      {"Circ out", {0, 0.55, 0.45, 1}},
        {"Circ in-out", {0.85, 0, 0.15, 1}},  {"Back in", {0.36, 0, 0.66, -0.5}},
        {"Back out", {0.34, 1.5, 0.64, 1}},   {"Back in-out", {0.68, -0.5, 0.32, 1.5}},
    }};
    return all;
}

// The handles an editor can start from for any ease. Without one they lie on the diagonal, which
// draws the straight line; the named kinds get fixed handles and only a custom ease brings its
// own.
Curve start_curve(const std::optional<Ease>& ease) {
    if (!ease) {
        return {0.333, 0.333, 0.667, 0.667};
    }
    switch (ease->kind) {
        case Ease::Kind::In:
            return {0.55, 0, 1, 0.45};
        case Ease::Kind::Out:
            return {0, 0.55, 0.45, 1};
        case Ease::Kind::InOut:
            return {0.65, 0, 0.35, 1};
        case Ease::Kind::Custom:
            break;
    }
    return ease->points;
}

// Handle 0 is the first pair, any other number the second. Dragging handle 1 of "Back out" to
// (1.2, -0.4) gives {0.34, 1.5, 1, -0.25}: the first handle keeps its overshoot, the second is
// held in range.
Curve moved_handle(const Curve& curve, int handle, double p, double v) {
    Curve out = {std::clamp(curve[0], 0.0, 1.0), std::clamp(curve[1], -0.5, 1.5), std::clamp(curve[2], 0.0, 1.0),
                 std::clamp(curve[3], -0.5, 1.5)};
    const std::size_t at = handle == 0 ? 0 : 2;
    out[at] = std::clamp(p, 0.0, 1.0);
    // Narrower than the range of the resting handle, so a preset's 1.5 drops to 1.25 as soon as
    // that handle itself is moved, even sideways.
    out[at + 1] = std::clamp(v, -0.25, 1.25);
    for (double& n : out) {
        n = round3(n);
    }
    return out;
}

bool has_lane(std::string_view prop) { return lane_prop(prop) != nullptr; }

// Whatever no test catches ends up under "Transform", "intensity" and unknown properties included,
// so a new family of keys needs its own test here.
std::string_view group_of(std::string_view prop) {
    if (prop == "volume" || prop == "pan") {
        return "Audio";
    }
    if (prop == "opacity") {
        return "Blend";
    }
    if (prop == "filter.strength") {
        return "Filter";
    }
    if (prop.starts_with("chroma.")) {
        return "Chroma key";
    }
    if (prop.starts_with(ADJUST)) {
        return "Adjust";
    }
    if (prop.starts_with("mask.")) {
        return "Mask";
    }
    return "Transform";
}

// Adjustments go first because their table rows have blank names. A property without a lane falls
// back to its own key without the prefixes: "param.p_blur" reads "blur".
std::string prop_name(std::string_view prop) {
    if (prop.starts_with(ADJUST)) {
        return std::string(kavro_render::colour::adjust::adjust_label(prop.substr(ADJUST.size())));
    }
    if (const LaneProp* p = lane_prop(prop)) {
        return std::string(p->name);
    }
    while (prop.starts_with("param.")) {
        prop.remove_prefix(6);
    }
    // Runs after the "param." loop and not again before it, so "p_param.x" comes out as "param.x".
    while (prop.starts_with("p_")) {
        prop.remove_prefix(2);
    }
    return std::string(prop);
}

// Walking the table rather than the input gives lane order, drops keys without a lane and removes
// duplicates: "opacity", "x", "x" gives "x", "opacity".
std::vector<std::string> lanes_of(const std::vector<std::string>& keyed) {
    std::vector<std::string> out;
    for (const LaneProp& p : LANE_PROPS) {
        if (std::find(keyed.begin(), keyed.end(), p.key) != keyed.end()) {
            out.emplace_back(p.key);
        }
    }
    return out;
}

std::string key_time_text(double t) {
    // Rounding to whole hundredths before splitting lets the carry reach the minutes: 59.996
    // becomes 6000 and reads "1:00.00", not "0:60.00". Negative times and NaN fail the test and
    // read as zero.
    const auto cs = t > 0 ? static_cast<std::uint64_t>(std::floor(t * 100 + 0.5)) : 0;
    // 359,999 hundredths is "59:59.99"; the next one needs the hour form, "1:00:00.00".
    if (cs <= 359'999) {
        return fmt::format("{}:{:02}.{:02}", cs / 6000, (cs / 100) % 60, cs % 100);
    }
    return fmt::format("{}:{:02}:{:02}.{:02}", cs / 360'000, (cs / 6000) % 60, (cs / 100) % 60, cs % 100);
}

namespace {

// The record a target names, as its span and its kept values; none when it is gone.
struct Record {
    double start = 0;
    double end = 0;
    // Borrowed from the session's document, so a record must not be kept across an edit.
    const kavro_core::json::Kept* values = nullptr;
    std::optional<std::uint64_t> lane;  ///< of a layer or an effect clip
};

// A cut is named by its index, which may be past the end by now, while layers and effect clips are
// searched by id. The last lookup assumes an effect, so a further kind of target has to be handled
// before it.
std::optional<Record> record_of(const Session& session, const details::Target& target) {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& items = session.doc.project.items;
        if (cut->index >= items.size()) {
            return std::nullopt;
        }
        const auto& item = items[cut->index];
        return Record{item.start, item.end, &item.extra, std::nullopt};
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        for (const auto& o : session.doc.overlays) {
            if (o.id == layer->id) {
                return Record{o.start, o.end, &o.extra, o.lane};
            }
        }
        return std::nullopt;
    }
    const auto& id = std::get<details::Effect>(target).id;
    for (const auto& e : session.doc.effects) {
        if (e.id == id) {
            return Record{e.start, e.end, &e.extra, e.lane};
        }
    }
    return std::nullopt;
}

}  // namespace

// Gives the span, the keys and the vertical place of the selected target, or nothing when there is
// no target or its record is gone.
std::optional<TargetRow> target_row(const Session& session, const kavro_core::timeline::geometry::LaneLayout& layout) {
    const auto target = session.selected_key_target();
    const auto record = target ? record_of(session, *target) : std::nullopt;
    if (!record) {
        return std::nullopt;
    }
    // The keyframes are read once per kept tree, so a frame that draws them reads no JSON.
    TargetRow row{*target, record->start, record->end, 0, 0, &kavro_core::keyframes::keys_of(*record->values)};
    // Only a main-track cut has no lane.
    if (!record->lane) {
        row.top = layout.main.top;
        row.height = layout.main.height;
        return row;
    }
    const std::uint64_t lane = *record->lane;
    const bool layer = std::holds_alternative<details::Layer>(*target);
    const auto& rows = layer ? layout.overlays : layout.effects;
    // The lane number comes from the document and the rows from the layout, which may have fewer
    // of them, hence the check before indexing.
    if (lane < rows.size()) {
        row.top = rows[lane].top;
        row.height = rows[lane].height;
        return row;
    }
    if (layer) {
        // A lane not laid out yet stands where a new layer lane would open, as tall as its size would make it.
        row.height = kavro_core::timeline::geometry::layer_row_height(layout.media, layout.sizes, lane);
        row.top = layout.layers_top - row.height;
    } else {
        row.height = 24;
        row.top = layout.top;
    }
    return row;
}

// Returning false without touching the pick happens when the keyframes aren't shown, no key is
// picked or no target is selected.
bool delete_picked_key(Session& session, bool shown, KeysUi& keys) {
    if (!shown || !keys.picked) {
        return false;
    }
    const auto target = session.selected_key_target();
    if (!target) {
        return false;
    }
    // The pick is taken out before the deletion, so it is cleared even if the session reports that
    // nothing was deleted.
    const PickedKey picked = *std::exchange(keys.picked, std::nullopt);
    return session.delete_prop_key(*target, picked.prop, picked.time);
}

}  // namespace kavro_editor::editor::timeline::keyframes
