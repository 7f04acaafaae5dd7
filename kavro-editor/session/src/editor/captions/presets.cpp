/*
 * Turns caption settings into named, reusable looks and puts a saved look back onto a clip's
 * captions. Saving and reading both pass through `cs::read_settings`, so a look that it refuses is
 * neither stored nor applied. The look is kept as raw JSON and only read when a preset is used.
 * The caller owns the list, which is kept newest first.
 */
#include "kavro_editor/editor/captions/presets.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_editor::editor::captions::presets {
namespace {

namespace json = kavro_core::json;
namespace cs = kavro_text::captions::settings;

}  // namespace

json::Object CaptionPreset::to_value() const { return json::Object{{"id", id}, {"name", name}, {"look", look}}; }

// A list that is no array gives no presets; an entry without a string id, a string name or a look
// is skipped and the rest still load. The look itself is not checked until `settings_of`.
std::vector<CaptionPreset> presets_of(const json::Value& list) {
    std::vector<CaptionPreset> out;
    if (!list.is_array()) {
        return out;
    }
    for (const json::Value& v : list.get_array()) {
        const json::Object* o = v.if_object();
        if (o == nullptr) {
            continue;
        }
        const auto id = json::str_of(*o, "id");
        const auto name = json::str_of(*o, "name");
        const json::Value* look = o->if_contains("look");
        if (id && name && look != nullptr) {
            out.push_back(CaptionPreset{std::string(*id), std::string(*name), *look});
        }
    }
    return out;
}

json::Value list_value(const std::vector<CaptionPreset>& list) {
    json::Array out;
    out.reserve(list.size());
    for (const CaptionPreset& p : list) {
        out.push_back(p.to_value());
    }
    return out;
}

std::optional<cs::CaptionSettings> settings_of(const CaptionPreset& preset) {
    if (!preset.look.is_object()) {
        return std::nullopt;
    }
    json::Object o = preset.look.get_object();
    // Set on a copy, so the preset keeps its stored look.
    o["on"] = true;
    const json::Value v(std::move(o));
    return cs::read_settings(&v);
}

std::optional<json::Value> look_of(const cs::CaptionSettings& s) {
    json::Object o = s.to_value();
    o["on"] = true;
    const json::Value written(std::move(o));
    const auto clean = cs::read_settings(&written);
    if (!clean) {
        return std::nullopt;
    }
    json::Object look = clean->to_value();
    // These belong to one clip rather than to a style; `apply` takes them from the current
    // settings instead.
    for (const char* key : {"on", "edits", "x", "y"}) {
        look.erase(key);
    }
    return json::Value(std::move(look));
}

std::optional<CaptionPreset> save(std::vector<CaptionPreset>& list, const cs::CaptionSettings& settings,
                                  std::int64_t now_ms) {
    auto look = look_of(settings);
    if (!look) {
        return std::nullopt;
    }
    // Takes the lowest free number: with "My style 1" and "My style 3" in the list, the new one is
    // "My style 2".
    int n = 1;
    while (std::any_of(list.begin(), list.end(),
                       [&](const CaptionPreset& p) { return p.name == fmt::format("My style {}", n); })) {
        ++n;
    }
    CaptionPreset made{fmt::format("p{:x}", std::max<std::int64_t>(now_ms, 0)), fmt::format("My style {}", n),
                       std::move(*look)};
    list.insert(list.begin(), made);
    // The new preset went in at the front, so the cap drops the oldest from the end.
    if (list.size() > MAX_PRESETS) {
        list.resize(MAX_PRESETS);
    }
    return made;
}

std::optional<cs::CaptionSettings> apply(const cs::CaptionSettings& current, const CaptionPreset& preset) {
    auto out = settings_of(preset);
    if (!out) {
        return std::nullopt;
    }
    out->on = current.on;
    out->x = current.x;
    out->y = current.y;
    out->edits = current.edits;
    out->heard = current.heard;
    return out;
}

void remove(std::vector<CaptionPreset>& list, std::string_view id) {
    std::erase_if(list, [&](const CaptionPreset& p) { return p.id == id; });
}

}  // namespace kavro_editor::editor::captions::presets
