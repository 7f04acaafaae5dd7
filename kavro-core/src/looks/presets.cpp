/*
 * Keeps a list of named adjustment presets, converting it from and to JSON and applying edits. The
 * editing functions take the list by value and return the changed list, so the caller has to store
 * the result. Renaming and removing return nothing when no preset has the id, which tells the
 * caller that nothing changed. Adjustments go through read_adjust and adjust_json both when loaded
 * and when saved, so both routes give the same form.
 */
#include "kavro_core/looks/presets.h"

#include "kavro_core/adjust.h"
#include "kavro_core/text.h"
#include "kavro_core/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace kavro_core::looks::presets {
namespace {

// An entry may be an object or an array holding id, name and adjust in that order; presets_json
// writes only the object form.
std::optional<AdjustPreset> preset_of(const json::Value& entry) {
    const json::Value* id = nullptr;
    const json::Value* name = nullptr;
    const json::Value* adjust = nullptr;
    if (const auto* o = entry.if_object()) {
        id = o->if_contains("id");
        name = o->if_contains("name");
        adjust = o->if_contains("adjust");
    } else if (const auto* a = entry.if_array(); a && a->size() >= 3) {
        id = &(*a)[0];
        name = &(*a)[1];
        adjust = &(*a)[2];
    }
    if (id == nullptr || !id->is_string() || name == nullptr || !name->is_string() || adjust == nullptr ||
        !adjust->is_object()) {
        return std::nullopt;
    }
    return AdjustPreset{std::string(id->get_string()), std::string(name->get_string()),
                        adjust::adjust_json(adjust::read_adjust(adjust->get_object()))};
}

}  // namespace

std::vector<AdjustPreset> presets_of(const json::Value& list) {
    std::vector<AdjustPreset> out;
    const auto* a = list.if_array();
    if (a == nullptr) return out;
    for (const auto& entry : *a) {
        // An unusable entry is skipped without losing the others, and their order is kept.
        if (auto p = preset_of(entry)) out.push_back(std::move(*p));
    }
    return out;
}

json::Value presets_json(const std::vector<AdjustPreset>& presets) {
    json::Array out;
    for (const auto& p : presets) {
        json::Object o;
        o["id"] = p.id;
        o["name"] = p.name;
        o["adjust"] = p.adjust;
        out.emplace_back(std::move(o));
    }
    return json::Value(std::move(out));
}

std::string clean_name(std::string_view name, std::size_t count) {
    // Trimming comes before the cut, so leading spaces don't use up the allowed length. A blank
    // name with a count of 4 becomes "Preset 5".
    const std::string_view kept = utf8::first(text::trim_ascii(name), NAME_CHARS);
    if (kept.empty()) return fmt::format("Preset {}", count + 1);
    return std::string(kept);
}

std::vector<AdjustPreset> saved(std::vector<AdjustPreset> list, std::string_view name, const json::Object& adjust,
                                std::int64_t now_ms, std::uint64_t counter) {
    // A time before zero is raised to zero ahead of the unsigned cast. Time 255 and counter 2 give
    // "adj-ff-2"; the counter separates presets saved in the same millisecond.
    AdjustPreset p{fmt::format("adj-{:x}-{:x}", static_cast<std::uint64_t>(std::max<std::int64_t>(now_ms, 0)), counter),
                   clean_name(name, list.size()), adjust::adjust_json(adjust::read_adjust(adjust))};
    list.insert(list.begin(), std::move(p));
    // The newest preset is put in front, so shortening the list drops the oldest from the end.
    if (list.size() > MOST) list.resize(MOST);
    return list;
}

std::optional<std::vector<AdjustPreset>> renamed(std::vector<AdjustPreset> list, std::string_view id,
                                                 std::string_view name) {
    // A blank name is refused instead of being replaced by a numbered one, so the count passed
    // below is just a filler.
    if (text::trim_ascii(name).empty()) return std::nullopt;
    bool found = false;
    for (auto& p : list) {
        // The loop doesn't stop at the first match: entries sharing the id are all renamed, just
        // as removed takes them all out.
        if (p.id != id) continue;
        p.name = clean_name(name, 0);
        found = true;
    }
    if (!found) return std::nullopt;
    return list;
}

std::optional<std::vector<AdjustPreset>> removed(std::vector<AdjustPreset> list, std::string_view id) {
    const auto n = std::erase_if(list, [&](const AdjustPreset& p) { return p.id == id; });
    if (n == 0) return std::nullopt;
    return list;
}

}  // namespace kavro_core::looks::presets
