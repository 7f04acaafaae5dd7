// The effect and filter presets of the library's items, read from their JSON.
#include "kavro_qm/library.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kavro_qm/effects/registry.h"

namespace kavro_qm::library {

namespace {

// Takes the three ways a JSON number can be stored. The result is not checked for being finite, so
// callers that compute with it do that themselves.
std::optional<double> number(const json::Value* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_double()) return v->get_double();
    if (v->is_int64()) return static_cast<double>(v->get_int64());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64());
    return std::nullopt;
}

std::optional<std::string> text(const json::Value* v) {
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return std::string(v->get_string());
}

// Only a literal true counts; 1 or "true" reads as false.
bool flag(const json::Object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v != nullptr && v->is_bool() && v->get_bool();
}

// The preset object of an item whose appId is "qm:" and the preset's own id.
const json::Object* preset_object(std::string_view app_id, const json::Value& data) {
    if (app_id.size() < 3 || !app_id.starts_with("qm:") || !data.is_object()) return nullptr;
    const auto* p = data.get_object().if_contains("preset");
    if (p == nullptr || !p->is_object()) return nullptr;
    const auto id = text(p->get_object().if_contains("id"));
    // An item with the app id "qm:soft-glow" must hold a preset whose id is "soft-glow". Because
    // this check demands a text id, the two preset readers below may dereference that id without
    // testing it again.
    if (!id || std::string("qm:") + *id != app_id) return nullptr;
    return &p->get_object();
}

// The item's own name comes first, then the preset's, then the id, so the name is empty only when
// the id is too.
std::string name_of(std::string_view item_name, const json::Object& p, const std::string& id) {
    if (!item_name.empty()) return std::string(item_name);
    return text(p.if_contains("name")).value_or(id);
}

// The count must match the names. A number set too high would leave empty strings at the end, and
// filter_preset_of would then accept an empty category.
constexpr std::array<std::string_view, 26> FILTER_CATEGORIES = {
    "featured", "new",  "natural",     "life",    "portrait", "landscape", "food",    "cinematic", "mono",
    "retro",    "film", "warm",        "cool",    "night",    "vivid",     "matte",   "pastel",    "moody",
    "contrast", "soft", "alternative", "fashion", "travel",   "creator",   "product", "seasonal"};

}  // namespace

std::span<const std::string_view> filter_categories() { return FILTER_CATEGORIES; }

std::vector<std::string> strs(const json::Value* value) {
    std::vector<std::string> out;
    if (value == nullptr || !value->is_array()) return out;
    for (const auto& e : value->get_array()) {
        if (e.is_string()) out.emplace_back(e.get_string());
    }
    return out;
}

// Entries with no Value form, such as null, nested objects or arrays of mixed types, are left out,
// so a lookup finds no key for them.
effects::Values values_of(const json::Object& object) {
    effects::Values out;
    for (const auto& [k, v] : object) {
        if (auto value = effects::value_from_json(v)) out[std::string(k)] = std::move(*value);
    }
    return out;
}

// Returns nothing unless the preset has a matching id, a text category, and arrays for layers and
// controls. Inside those arrays it is lenient: a malformed layer, control or target is skipped and
// the rest is kept. A control whose targets were all skipped still stays, with an empty list.
std::optional<VideoEffectPreset> effect_preset_of(std::string_view app_id, std::string_view name,
                                                  const json::Value& data) {
    const auto* p = preset_object(app_id, data);
    if (p == nullptr) return std::nullopt;
    VideoEffectPreset e;
    e.id = *text(p->if_contains("id"));
    const auto category = text(p->if_contains("category"));
    const auto* layers = p->if_contains("layers");
    const auto* controls = p->if_contains("controls");
    if (!category || layers == nullptr || !layers->is_array() || controls == nullptr || !controls->is_array())
        return std::nullopt;
    e.name = name_of(name, *p, e.id);
    e.category = *category;
    e.also = strs(p->if_contains("also"));
    e.tags = strs(p->if_contains("tags"));
    e.description = text(p->if_contains("description")).value_or("");
    for (const auto& l : layers->get_array()) {
        if (!l.is_object()) continue;
        auto use = text(l.get_object().if_contains("use"));
        if (!use) continue;
        const auto* with = l.get_object().if_contains("with");
        e.layers.push_back({*use, with && with->is_object() ? values_of(with->get_object()) : effects::Values{}});
    }
    for (const auto& c : controls->get_array()) {
        if (!c.is_object()) continue;
        const auto& o = c.get_object();
        auto key = text(o.if_contains("key"));
        const auto* targets = o.if_contains("targets");
        if (!key || targets == nullptr || !targets->is_array()) continue;
        PresetControl pc{*key,
                         text(o.if_contains("label")).value_or(""),
                         {},
                         number(o.if_contains("min")),
                         number(o.if_contains("max")),
                         number(o.if_contains("step"))};
        for (const auto& t : targets->get_array()) {
            if (!t.is_object()) continue;
            auto layer = number(t.get_object().if_contains("layer"));
            auto param = text(t.get_object().if_contains("param"));
            // The checks must come before the cast, because converting a double that is NaN,
            // negative or too large to an integer is undefined. NaN needs its own test, since it
            // passes both comparisons. A fraction is cut off, so 1.9 means layer 1.
            if (!layer || !param || !std::isfinite(*layer) || *layer < 0 || *layer > 1e9) continue;
            pc.targets.push_back({static_cast<std::size_t>(std::trunc(*layer)), *param,
                                  number(t.get_object().if_contains("scale")),
                                  number(t.get_object().if_contains("offset"))});
        }
        e.controls.push_back(std::move(pc));
    }
    e.timing = text(p->if_contains("timing")).value_or("continuous");
    // A duration of zero, below zero or not finite is treated as absent, so the field keeps its
    // initial value.
    if (auto d = number(p->if_contains("duration")); d && std::isfinite(*d) && *d > 0) e.duration = d;
    e.flashing = flag(*p, "flashing");
    if (const auto* th = p->if_contains("thumb"); th && th->is_object()) {
        e.thumb = {number(th->get_object().if_contains("time")), number(th->get_object().if_contains("amount")),
                   text(th->get_object().if_contains("source"))};
    }
    return e;
}

// Stricter than the effect reader: the id may hold only digits, lower-case letters and hyphens,
// and the category must be one of FILTER_CATEGORIES. The grade has to be an object, but its
// contents cannot make the preset fail, because resolve_grade replaces whatever it cannot read
// with defaults.
std::optional<FilterPreset> filter_preset_of(std::string_view app_id, std::string_view name, const json::Value& data) {
    const auto* p = preset_object(app_id, data);
    if (p == nullptr) return std::nullopt;
    FilterPreset f;
    f.id = *text(p->if_contains("id"));
    const bool id_ok = !f.id.empty() && std::all_of(f.id.begin(), f.id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    });
    const auto category = text(p->if_contains("category"));
    const auto* grade = p->if_contains("grade");
    if (!id_ok || !category || grade == nullptr || !grade->is_object()) return std::nullopt;
    if (std::find(FILTER_CATEGORIES.begin(), FILTER_CATEGORIES.end(), *category) == FILTER_CATEGORIES.end())
        return std::nullopt;
    f.name = name_of(name, *p, f.id);
    f.category = *category;
    f.also = strs(p->if_contains("also"));
    f.grade = grade::params::resolve_grade(*grade);
    f.featured = flag(*p, "featured");
    f.is_new = flag(*p, "isNew");
    // 100 when missing; a given number is taken as it is, without clamping.
    f.default_intensity = number(p->if_contains("defaultIntensity")).value_or(100);
    return f;
}

// A preset is random as soon as one of its layers uses a random primitive. Layers naming an
// unknown primitive do not count.
bool VideoEffectPreset::random() const {
    return std::any_of(layers.begin(), layers.end(), [](const PresetLayer& l) {
        auto prim = effects::by_id(l.use);
        return prim && prim->random();
    });
}

// Picks a thumbnail picture in order of precedence: the preset's own source, then its particle
// layers, then its category. A source that is set ends the search, and any text other than "city"
// gives "landscape". So a "love" preset with firework particles gets "city", since the layers are
// asked before the category.
std::string VideoEffectPreset::photo() const {
    if (thumb.source) return *thumb.source == "city" ? "city" : "landscape";
    for (const auto& l : layers) {
        if (l.use != "particles") continue;
        // True only if the layer holds a string under the key and it matches exactly; a missing
        // key or a value of another type is simply no match.
        auto is = [&](std::string_view k, std::string_view v) {
            auto it = l.with.find(k);
            const auto* s = it == l.with.end() ? nullptr : std::get_if<std::string>(&it->second);
            return s != nullptr && *s == v;
        };
        if (is("emitter", "fireworks") || is("shape", "streak")) return "city";
    }
    for (std::string_view c : {"energy", "light", "party", "scifi", "space", "bokeh", "glow"}) {
        if (category == c) return "city";
    }
    for (std::string_view c : {"horror", "love", "cartoon", "fantasy", "vlog"}) {
        if (category == c) return "face";
    }
    return "landscape";
}

// "featured" and "new" are decided by the flags alone, although both are also category names: a
// filter that lists "new" in also but lacks the flag is not in it.
bool FilterPreset::in_category(std::string_view c) const {
    if (c == "featured") return featured;
    if (c == "all") return true;
    if (c == "new") return is_new;
    return c == category || std::find(also.begin(), also.end(), c) != also.end();
}

}  // namespace kavro_qm::library
