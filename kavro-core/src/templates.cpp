/*
 * Makes reusable templates from a project's cuts and layers, stores them as JSON and lays them out
 * again over other visuals. template_from reduces cuts to slots (a length, a kind and the looks)
 * and keeps the layers, effects and music that can be reused; keep_template puts the result in a
 * list. Reading is strict: the first bad value refuses the template, and with it the list it is
 * in. To apply a template, slot_visuals settles one visual for each slot, filled_items turns slots
 * into cuts laid end to end, and fit_layers trims the rest to a given length.
 */
#include "kavro_core/templates.h"
#include "kavro_core/edit_rules.h"

#include "detail/record_text.h"
#include "detail/text.h"
#include "kavro_core/own_track.h"
#include "kavro_core/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_core::templates {
namespace {

using json::Array;
using json::Object;
using json::Value;

// The order matters: from_values picks values by their index here, a template stored as an array
// follows it, and the first missing key in this order is the one reported. A new key needs its
// place in from_values and the new count wherever ten is written.
constexpr std::array<std::string_view, 10> KEYS = {"v",           "id",    "name",     "createdAt", "frame",
                                                   "orientation", "slots", "overlays", "effects",   "music"};
constexpr std::string_view TYPE = "struct VideoTemplate";

bool is_key(std::string_view key) { return std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end(); }

// A template object is declared at the top of a list, or in the list under "templates" of a document.
bool declared(json::detail::KeyPath path, std::string_view key) {
    // Keys deeper down, such as a slot's own "id", have a longer path and don't count as a
    // template's.
    const bool in_list = path.size() == 1 && path[0].is_index;
    const bool in_document = path.size() == 2 && !path[0].is_index && path[0].key == "templates" && path[1].is_index;
    return (in_list || in_document) && is_key(key);
}

json::Read<std::string> text(const Value& v) {
    if (!v.is_string()) return tl::make_unexpected(json::wrong_type(v, "a string"));
    return std::string(v.get_string());
}

// An integer may be held as signed or unsigned, so both are tried. 256 and -1 are reported as
// invalid values, while 2.0 is refused as the wrong type because it is held as a double.
json::Read<std::uint8_t> version(const Value& v) {
    if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 255) return static_cast<std::uint8_t>(v.get_int64());
    if (v.is_uint64() && v.get_uint64() <= 255) return static_cast<std::uint8_t>(v.get_uint64());
    if (v.is_int64() || v.is_uint64()) {
        return tl::make_unexpected(json::ReadError{fmt::format("invalid value: {}, expected u8", json::describe(v))});
    }
    return tl::make_unexpected(json::wrong_type(v, "u8"));
}

// Only the shape is checked here. What a slot holds is kept as it is, so code that reads a slot
// must cope with a missing or odd "length" or "kind".
json::Read<std::vector<Object>> slots_of(const Value& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    std::vector<Object> out;
    out.reserve(v.get_array().size());
    for (const Value& s : v.get_array()) {
        if (!s.is_object()) return tl::make_unexpected(json::wrong_type(s, "a map"));
        out.push_back(s.get_object());
    }
    return out;
}

// Reads the ten values, given in key order.
json::Read<VideoTemplate> from_values(const std::array<const Value*, 10>& at) {
    // The ten pointers must not be null; read_template makes sure of that before calling.
    VideoTemplate t;
    auto v = version(*at[0]);
    if (!v) return tl::make_unexpected(v.error());
    t.v = *v;
    // These stand in the order of KEYS from index 1 to 5; swapping two would silently swap their
    // texts.
    std::string* texts[] = {&t.id, &t.name, &t.created_at, &t.frame, &t.orientation};
    for (std::size_t i = 0; i < 5; ++i) {
        auto s = text(*at[i + 1]);
        if (!s) return tl::make_unexpected(s.error());
        *texts[i] = std::move(*s);
    }
    auto slots = slots_of(*at[6]);
    if (!slots) return tl::make_unexpected(slots.error());
    t.slots = std::move(*slots);
    // The list readers are given copies, so the document being read stays whole.
    auto overlays = overlays::read_overlays(Value(*at[7]));
    if (!overlays) return tl::make_unexpected(overlays.error());
    t.overlays = std::move(*overlays);
    auto effects = effects::read_effect_clips(Value(*at[8]));
    if (!effects) return tl::make_unexpected(effects.error());
    t.effects = std::move(*effects);
    auto music = music::read_music_clips(Value(*at[9]));
    if (!music) return tl::make_unexpected(music.error());
    t.music = std::move(*music);
    return t;
}

// Copies the look keys `from` has onto `to`, in table order; `first` leaves out "transitionIn".
void copy_looks(const Object& from, Object& to, bool first) {
    for (std::string_view key : LOOK_KEYS) {
        if (first && key == "transitionIn") continue;
        if (const Value* v = from.if_contains(key)) json::set(to, key, *v);
    }
}

// The longest a cut of this visual may last, or nothing when there is no limit. A duration that is
// missing, zero, negative or NaN sets no limit; taking zero as one would give an empty cut.
std::optional<double> limit_of(const model::Visual& v) {
    if (v.kind != "video") return std::nullopt;
    const auto d = json::num_of(v.extra, "durationSeconds");
    if (!d || !(*d > 0)) return std::nullopt;
    return *d;
}

constexpr double EPS = 0.000001;

// The fitting rule shared by layers and effect clips: kept whole, cut to `r`, or dropped.
template <class Clip>
lists::List<Clip> fitted(const lists::List<Clip>& clips, double length, double r, double keep_at_least) {
    lists::List<Clip> out;
    for (const Clip& c : clips) {
        // A clip that ends within EPS past the length is kept with its end untouched, so rounding
        // doesn't count as overrun.
        if (c.end <= length + EPS) {
            out.push_back(c);
        } else if (length - c.start >= keep_at_least) {
            // With a length of 10 and keep_at_least 0.499999, a clip from 9.5 to 12 is cut to end
            // at 10, while one from 9.6 is dropped. The minimums passed in sit just under round
            // values so that an exact half still passes.
            Clip cut = c;
            cut.end = r;
            out.push_back(std::move(cut));
        }
    }
    return out;
}

}  // namespace

// Rounds to thousandths with halves going up, for negative numbers too: 0.0625 gives 0.063 and
// -0.0625 gives -0.062.
double round3(double x) { return std::floor(x * 1000 + 0.5) / 1000; }

// A length that is missing, no number or not finite counts as 0.
double slot_length(const json::Object& slot) {
    const auto v = json::num_of(slot, "length");
    return v && std::isfinite(*v) ? *v : 0.0;
}

// A slot with another kind, or with none, gives false.
bool slot_takes_clip(const json::Object& slot) { return json::str_of(slot, "kind") == "video"; }

// Accepts an object with the ten keys or an array of exactly ten values. Other keys of an object
// are ignored and are lost when the template is written again.
json::Read<VideoTemplate> read_template(const Value& v) {
    std::array<const Value*, 10> at{};
    if (const Array* a = v.if_array()) {
        if (a->size() != KEYS.size()) return tl::make_unexpected(json::invalid_length(a->size(), "10 elements"));
        for (std::size_t i = 0; i < KEYS.size(); ++i) at[i] = &(*a)[i];
        return from_values(at);
    }
    const Object* o = v.if_object();
    if (o == nullptr) return tl::make_unexpected(json::wrong_type(v, TYPE));
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        at[i] = o->if_contains(KEYS[i]);
        if (at[i] == nullptr) return tl::make_unexpected(json::missing_field(KEYS[i]));
    }
    return from_values(at);
}

json::Read<std::vector<VideoTemplate>> read_templates(const Value& v) {
    if (!v.is_array()) return tl::make_unexpected(json::wrong_type(v, "a sequence"));
    std::vector<VideoTemplate> out;
    out.reserve(v.get_array().size());
    for (const Value& one : v.get_array()) {
        // One bad template refuses the whole list; none is skipped quietly.
        auto t = read_template(one);
        if (!t) return tl::make_unexpected(t.error());
        out.push_back(std::move(*t));
    }
    return out;
}

json::ReadError too_many_values(std::size_t cap) { return json::detail::too_many_values(cap); }

json::Read<Value> parse_with_templates(std::string_view text, std::size_t max_values) {
    return json::detail::parse_record_text(text, &declared, max_values);
}

// The ten keys are written even when their lists are empty, because read_template refuses an
// object that lacks one.
Object write_template(const VideoTemplate& t) {
    Object o;
    o.emplace("v", t.v);
    o.emplace("id", t.id);
    o.emplace("name", t.name);
    o.emplace("createdAt", t.created_at);
    o.emplace("frame", t.frame);
    o.emplace("orientation", t.orientation);
    Array slots;
    for (const Object& s : t.slots) slots.emplace_back(s);
    o.emplace("slots", std::move(slots));
    o.emplace("overlays", overlays::write_overlays(t.overlays));
    o.emplace("effects", effects::write_effect_clips(t.effects));
    o.emplace("music", music::write_music_clips(t.music));
    return o;
}

Array write_templates(const std::vector<VideoTemplate>& list) {
    Array out;
    for (const VideoTemplate& t : list) out.emplace_back(write_template(t));
    return out;
}

// Gives nothing when the source isn't `own` or when no cut yields a slot.
std::optional<VideoTemplate> template_from(const TemplateSource& source, std::string_view name, std::string id,
                                           std::string created_at) {
    if (!source.own) return std::nullopt;
    VideoTemplate t;
    for (const model::Item& cut : source.items) {
        // Gaps and cuts without a visual leave no slot, and the time they took isn't kept.
        if (!cut.shot().visual || model::is_gap(cut)) continue;
        Object slot;
        slot.emplace("length", json::num_value(round3(cut.end - cut.start)));
        // Every kind other than "video" is stored as "image".
        slot.emplace("kind", cut.shot().visual->kind == "video" ? "video" : "image");
        copy_looks(cut.extra, slot, false);
        t.slots.push_back(std::move(slot));
    }
    if (t.slots.empty()) return std::nullopt;
    // Removed after the loop because the first slot need not come from the first cut: when a gap
    // opens the project, it is a later cut whose transition must go.
    json::remove(t.slots.front(), "transitionIn");

    const std::string_view trimmed = kavro_core::text::trim(name);
    t.name = trimmed.empty() ? std::string("Template") : std::string(trimmed);
    t.id = std::move(id);
    t.created_at = std::move(created_at);
    t.frame = source.frame;
    t.orientation = source.orientation;
    for (const overlays::Overlay& layer : source.overlays) {
        const auto kind = model::graphic_kind(layer.visual);
        // Layers of other kinds, and those that are no graphic, are left out of the template.
        if (kind && (*kind == "chart" || *kind == "glyphworks" || *kind == "glyphworks-shape")) {
            t.overlays.push_back(layer);
        }
    }
    t.effects = source.effects;
    for (const music::MusicClip& clip : source.music) {
        // Music that comes from a file is left out as well.
        if (clip.track.source != "file") t.music.push_back(clip);
    }
    return t;
}

std::vector<VideoTemplate> keep_template(std::vector<VideoTemplate> list, VideoTemplate added) {
    // Saving under an id already in the list replaces that template and moves it to the front.
    // This must run before `added` is moved from, as it compares with its id.
    std::erase_if(list, [&](const VideoTemplate& t) { return t.id == added.id; });
    list.insert(list.begin(), std::move(added));
    // The new template is at the front, so a full list loses the one at its end.
    if (list.size() > MAX_TEMPLATES) list.resize(MAX_TEMPLATES);
    return list;
}

std::vector<model::Visual> slot_visuals(const std::vector<std::optional<model::Visual>>& picks) {
    std::vector<model::Visual> chosen;
    for (const auto& p : picks) {
        if (p) chosen.push_back(*p);
    }
    // Without a single pick there is nothing to repeat, and the modulo below would divide by zero.
    // filled_items makes no cuts from an empty list.
    if (chosen.empty()) return {};
    std::vector<model::Visual> out;
    out.reserve(picks.size());
    std::size_t counter = 0;
    for (const auto& p : picks) {
        if (p) {
            out.push_back(*p);
        } else {
            // Empty slots take the picks in turn, counted apart from the filled ones: A, none, B,
            // none, none becomes A, A, B, B, A.
            out.push_back(chosen[counter % chosen.size()]);
            ++counter;
        }
    }
    return out;
}

lists::List<model::Item> filled_items(const VideoTemplate& t, const std::vector<model::Visual>& visuals) {
    lists::List<model::Item> out;
    if (visuals.empty() || t.slots.empty()) return out;
    double sum = 0;
    for (std::size_t k = 0; k < t.slots.size(); ++k) {
        const Object& slot = t.slots[k];
        // With fewer visuals than slots, the visuals start over from the first.
        const model::Visual& visual = visuals[k % visuals.size()];
        const double length = json::num_of(slot, "length").value_or(0);
        const auto limit = limit_of(visual);
        // A clip shorter than its slot shortens the cut: a slot of 5 seconds with a clip of 3.2
        // lasts 3.2, and the cuts after it move up, so the video can end before the template did.
        const double d = round3(limit ? std::min(length, *limit) : length);
        model::Item cut;
        // The start and the previous end are the same sum, rounded the same way, so cuts meet
        // without gap or overlap.
        cut.start = round3(sum);
        sum += d;
        cut.end = round3(sum);
        auto& shot = cut.edit_shot();
        shot.phrase_index = 0;
        shot.visual = visual;
        shot.video_offset = 0;
        shot.motion = own_track::neutral_motion();
        // The first cut gets no "transitionIn", even when a stored template has one in its first
        // slot.
        copy_looks(slot, cut.extra.edit(), k == 0);
        if (visual.kind == "video") cut.extra["sound"] = Object{{"volumeDb", 0}};
        out.push_back(std::move(cut));
    }
    return out;
}

Fitted fit_layers(const VideoTemplate& t, double length) {
    const double r = round3(length);
    Fitted out;
    // Layers need about half a second left to be kept and effects about a tenth. Lanes are
    // compacted after the fitting, so they are worked out from the layers that remain.
    out.overlays = overlays::compact_lanes(fitted(t.overlays, length, r, 0.499999));
    out.effects = fitted(t.effects, length, r, 0.099999);
    for (const music::MusicClip& c : t.music) {
        if (c.end <= length + EPS) {
            // Music follows the same pattern as `fitted`, but sound_kept decides whether the rest
            // is worth keeping, and it is given the time up to the rounded end, which is where the
            // cut clip stops.
            out.music.push_back(c);
        } else if (edit_rules::sound_kept(r - c.start)) {
            music::MusicClip cut = c;
            cut.end = r;
            out.music.push_back(std::move(cut));
        }
    }
    return out;
}

}  // namespace kavro_core::templates
