#include "kavro_editor/editor/effect_tiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "editor/search_words.h"
#include "kavro_qm/effects/registry.h"
#include "kavro_qm/library.h"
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

std::vector<EffectTile> library_tiles() {
    std::vector<EffectTile> out;
    // Held for the loop: a library installed meanwhile must not free the one read.
    const auto kept = kavro_render::lab::library();
    for (const auto& e : kept->effects) {
        const bool known = std::any_of(GROUPS.begin(), GROUPS.end(), [&](const auto& g) { return g.first == e.group; });
        out.push_back({e.name, e.title.empty() ? e.name : e.title, known ? e.group : "basic", true});
    }
    return out;
}

std::vector<Section> engine_sections() {
    std::vector<Section> out;
    const auto library = kavro_qm::library::library();
    for (const auto& category : kavro_qm::effects::registry().categories) {
        Section section{category.id, category.label, {}};
        for (const auto& preset : library->effects) {
            if (preset && in_section(*preset, category.id)) {
                section.tiles.push_back({"qm:" + preset->id, preset->name, std::string(ENGINE_GROUP), true});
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
