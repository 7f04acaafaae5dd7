#include "kavro_editor/editor/effect_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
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

std::vector<Section> engine_sections(const LibraryIndex& index) {
    using Preset = std::shared_ptr<const kavro_qm::library::VideoEffectPreset>;
    struct Entry {
        kavro_core::library::IndexItem item;
        Preset preset;
        std::optional<std::filesystem::path> picture;
    };
    const auto library = kavro_qm::library::library();
    const auto& categories = kavro_qm::effects::registry().categories;
    std::vector<Entry> entries;
    if (index.index != nullptr) {
        for (auto& item : kavro_core::library::index_items(*index.index, "effect")) {
            if (!kavro_render::effects::is_engine_name(item.app_id)) continue;
            auto picture = kavro_core::library::preview_of(item, index.folder);
            Preset preset = library->effect(item.app_id);
            entries.push_back({std::move(item), std::move(preset), std::move(picture)});
        }
    }
    if (entries.empty()) {
        for (const auto& preset : library->effects) {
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
            std::any_of(categories.begin(), categories.end(), [&](const auto& c) { return c.id == e.item.group; });
        if (!known) e.item.group = e.preset->category;
    }
    std::vector<Section> out;
    for (const auto& category : categories) {
        Section section{category.id, category.label, {}};
        for (const Entry& e : entries) {
            bool in = false;
            if (category.id == FEATURED_SECTION) {
                in = e.item.featured ? *e.item.featured : e.preset && in_section(*e.preset, FEATURED_SECTION);
            } else {
                in = e.item.group == category.id ||
                     (e.preset && e.preset->category == e.item.group && in_section(*e.preset, category.id));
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

std::vector<Section> filter_sections() {
    std::vector<Section> out;
    const auto library = kavro_qm::library::library();
    for (const std::string_view category : kavro_qm::library::filter_categories()) {
        std::string label(category);
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        Section section{std::string(category), std::move(label), {}};
        for (const auto& preset : library->filters) {
            if (preset && preset->in_category(category)) {
                section.tiles.push_back({"qm:" + preset->id, preset->name, std::string(ENGINE_GROUP), true});
            }
        }
        if (!section.tiles.empty()) {
            out.push_back(std::move(section));
        }
    }
    return out;
}

bool matches(const EffectTile& tile, std::string_view label, std::string_view search) {
    const std::string text = search_words::lowered(fmt::format("{} {}", tile.name, label));
    return search_words::every_word(search,
                                    [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

}  // namespace kavro_editor::editor::effects
