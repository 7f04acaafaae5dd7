#include "kavro_editor/editor/effect_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "editor/search_words.h"
#include "kavro_core/effects.h"
#include "kavro_core/library/index_items.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/library.h"
#include "kavro_render/effects.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor::effects {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> GROUPS = {{
    {"part", "Blur a part"},
    {"basic", "Basic"},
    {"light", "Light"},
    {"motion", "Motion"},
    {"retro", "Retro"},
    {"glitch", "Glitch"},
    {"distort", "Distort"},
    {"frame", "Frame"},
    {"party", "Party"},
}};

// The engine section of featured presets.
constexpr std::string_view FEATURED_SECTION = "trending";

bool in_section(const kavro_qm::library::VideoEffectPreset& preset, std::string_view key) {
    return preset.category == key || std::find(preset.also.begin(), preset.also.end(), key) != preset.also.end();
}

}  // namespace

const std::vector<std::string_view>& group_keys() {
    static const std::vector<std::string_view> keys = [] {
        std::vector<std::string_view> out;
        for (const auto& [key, label] : GROUPS) {
            out.push_back(key);
        }
        return out;
    }();
    return keys;
}

std::string_view group_name(std::string_view key) {
    for (const auto& [k, label] : GROUPS) {
        if (k == key) {
            return label;
        }
    }
    return "Basic";
}

std::vector<EffectTile> library_tiles(const LibraryIndex& index) {
    std::vector<EffectTile> out;
    // Held for the loop: a library installed meanwhile must not free the one read.
    const auto kept = kavro_render::lab::library();
    const auto filed = [](std::string group) {
        const bool known = std::any_of(GROUPS.begin(), GROUPS.end(), [&](const auto& g) { return g.first == group; });
        return known ? std::move(group) : std::string("basic");
    };
    if (index.index != nullptr) {
        for (auto& item : kavro_core::library::index_items(*index.index, "effect")) {
            if (item.app_id.starts_with("qm:") || !kavro_core::effects::is_effect_shape(item.app_id)) continue;
            EffectTile tile{item.app_id, item.name, item.group, false,
                            kavro_core::library::preview_of(item, index.folder)};
            if (const auto* e = kept->effect(item.app_id)) {
                tile.name = e->title.empty() ? e->name : e->title;
                tile.group = e->group;
                tile.ready = true;
            }
            tile.group = filed(std::move(tile.group));
            out.push_back(std::move(tile));
        }
        if (!out.empty()) return out;
    }
    for (const auto& e : kept->effects) {
        out.push_back({e.name, e.title.empty() ? e.name : e.title, filed(e.group), true, std::nullopt});
    }
    return out;
}

namespace {

// The filter sections in the order the Filters tab lists them; the first is the featured one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> FILTER_SECTIONS = {{
    {"featured", "Featured"},   {"natural", "Natural"},   {"life", "Life"},           {"portrait", "Portrait"},
    {"landscape", "Landscape"}, {"food", "Food"},         {"cinematic", "Cinematic"}, {"mono", "Mono"},
    {"retro", "Retro"},         {"film", "Film"},         {"warm", "Warm"},           {"cool", "Cool"},
    {"night", "Night"},         {"vivid", "Vivid"},       {"matte", "Matte"},         {"pastel", "Pastel"},
    {"moody", "Moody"},         {"contrast", "Contrast"}, {"soft", "Soft"},           {"alternative", "Alternative"},
    {"fashion", "Fashion"},     {"travel", "Travel"},     {"creator", "Creator"},     {"product", "Product"},
    {"seasonal", "Seasonal"},
}};

// What the grouping asks of an engine library about the presets of one kind (effects or filters).
template <class Preset>
struct PresetsOf {
    const std::vector<std::shared_ptr<const Preset>>& all;                // in the library's order
    std::function<std::shared_ptr<const Preset>(std::string_view)> find;  // by "qm:" id
    std::function<bool(const Preset&)> featured;                          // in the featured section
    std::function<bool(const Preset&, std::string_view)> in;              // counts under a section key
};

// The engine's presets of one kind in the sections `pairs` (key, label), in pair order: the index's engine items of
// `kind`, named and filed by their preset where the index leaves that out, else every preset the library holds. An
// item is in its group's section, in the sections its preset's other categories name when the preset is filed
// under that group, and in the featured section `featured_key` as the index says (else as the preset is). A
// section without a tile is left out.
template <class Preset, class Pairs>
std::vector<Section> sections(const LibraryIndex& index, std::string_view kind, const Pairs& pairs,
                              std::string_view featured_key, const PresetsOf<Preset>& presets) {
    struct Entry {
        kavro_core::library::IndexItem item;
        std::shared_ptr<const Preset> preset;
        std::optional<std::filesystem::path> picture;
    };
    std::vector<Entry> entries;
    if (index.index != nullptr) {
        for (auto& item : kavro_core::library::index_items(*index.index, kind)) {
            if (!kavro_render::effects::is_engine_name(item.app_id)) continue;
            auto picture = kavro_core::library::preview_of(item, index.folder);
            auto preset = presets.find(item.app_id);
            entries.push_back({std::move(item), std::move(preset), std::move(picture)});
        }
    }
    if (entries.empty()) {
        for (const auto& preset : presets.all) {
            if (!preset) continue;
            kavro_core::library::IndexItem item;
            item.app_id = "qm:" + preset->id;
            entries.push_back({std::move(item), preset, std::nullopt});
        }
    }
    // A known preset names an entry the index leaves unnamed, and files one the index files nowhere it knows.
    for (Entry& e : entries) {
        if (!e.preset) continue;
        if (e.item.name.empty()) e.item.name = e.preset->name;
        const bool known =
            std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == e.item.group; });
        if (!known) e.item.group = e.preset->category;
    }
    std::vector<Section> out;
    for (const auto& [key, label] : pairs) {
        Section section{std::string(key), std::string(label), {}};
        for (const Entry& e : entries) {
            bool in = false;
            if (key == featured_key) {
                in = e.item.featured ? *e.item.featured : e.preset && presets.featured(*e.preset);
            } else {
                in = e.item.group == key ||
                     (e.preset && e.preset->category == e.item.group && presets.in(*e.preset, key));
            }
            if (in) {
                section.tiles.push_back(
                    {e.item.app_id, e.item.name, std::string(ENGINE_GROUP), e.preset != nullptr, e.picture});
            }
        }
        if (!section.tiles.empty()) {
            out.push_back(std::move(section));
        }
    }
    return out;
}

}  // namespace

std::vector<Section> engine_sections(const LibraryIndex& index) {
    using kavro_qm::library::VideoEffectPreset;
    const auto library = kavro_qm::library::library();
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (const auto& category : kavro_qm::effects::registry().categories)
        pairs.emplace_back(category.id, category.label);
    const PresetsOf<VideoEffectPreset> presets{
        library->effects, [&](std::string_view id) { return library->effect(id); },
        [](const VideoEffectPreset& p) { return in_section(p, FEATURED_SECTION); },
        [](const VideoEffectPreset& p, std::string_view key) { return in_section(p, key); }};
    return sections(index, "effect", pairs, FEATURED_SECTION, presets);
}

std::vector<Section> filter_sections(const LibraryIndex& index) {
    using kavro_qm::library::FilterPreset;
    const auto library = kavro_qm::library::library();
    const PresetsOf<FilterPreset> presets{
        library->filters, [&](std::string_view id) { return library->filter(id); },
        [](const FilterPreset& p) { return p.featured; },
        [](const FilterPreset& p, std::string_view key) { return p.in_category(key); }};
    return sections(index, "filter", FILTER_SECTIONS, FILTER_SECTIONS.front().first, presets);
}

bool matches(const EffectTile& tile, std::string_view label, std::string_view search) {
    const std::string text = search_words::lowered(fmt::format("{} {}", tile.name, label));
    return search_words::every_word(search,
                                    [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

}  // namespace kavro_editor::editor::effects
