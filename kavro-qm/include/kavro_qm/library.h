#pragma once
// Effect and filter presets of the content library, and the installed engine library that holds them with its
// cache of packed grades.

#include "kavro_core/json.h"
#include "kavro_core/library.h"
#include "kavro_qm/effects/types.h"
#include "kavro_qm/grade/pack.h"
#include "kavro_qm/grade/params.h"

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavro_qm::library {

namespace json = kavro_core::json;

struct PresetLayer {
    std::string use;  ///< the primitive's id
    effects::Values with;
};

struct ControlTarget {
    std::size_t layer = 0;
    std::string param;
    std::optional<double> scale, offset;
};

struct PresetControl {
    std::string key;
    std::string label;
    std::vector<ControlTarget> targets;
    std::optional<double> min, max, step;
};

struct Thumb {
    std::optional<double> time, amount;
    std::optional<std::string> source;
};

struct VideoEffectPreset {
    std::string id, name, category;
    std::vector<std::string> also, tags;
    std::string description;
    std::vector<PresetLayer> layers;
    std::vector<PresetControl> controls;
    std::string timing = "continuous";
    std::optional<double> duration;
    bool flashing = false;
    Thumb thumb;

    /// True when some layer's primitive depends on the layer seed.
    [[nodiscard]] bool random() const;
    /// The demo picture the effects panel previews it on: "landscape", "city" or "face".
    [[nodiscard]] std::string photo() const;
};

struct FilterPreset {
    std::string id, name, category;
    std::vector<std::string> also;
    grade::params::Grade grade;
    bool featured = false, is_new = false;
    double default_intensity = 100;

    [[nodiscard]] bool in_category(std::string_view c) const;
};

/// The categories a filter preset may name, in the order a filter list shows them.
[[nodiscard]] std::span<const std::string_view> filter_categories();

[[nodiscard]] std::optional<VideoEffectPreset> effect_preset_of(std::string_view app_id, std::string_view name,
                                                                const json::Value& data);
[[nodiscard]] std::optional<FilterPreset> filter_preset_of(std::string_view app_id, std::string_view name,
                                                           const json::Value& data);
/// The text elements of an array; empty for anything else.
[[nodiscard]] std::vector<std::string> strs(const json::Value* value);
/// The entries of an object that read as values.
[[nodiscard]] effects::Values values_of(const json::Object& object);

/// The installed presets, immutable once built except for the packed-grade cache.
class QmLibrary {
  public:
    [[nodiscard]] static QmLibrary of(const kavro_core::library::Library& library);
    QmLibrary() = default;
    QmLibrary(QmLibrary&& o) noexcept;

    [[nodiscard]] std::shared_ptr<const VideoEffectPreset> effect(std::string_view engine_id) const;
    [[nodiscard]] std::shared_ptr<const FilterPreset> filter(std::string_view engine_id) const;
    /// The filter's grade packed at min(strength, 1), made once per id and strength (at most 32 kept); none for
    /// an unknown filter. Any thread.
    [[nodiscard]] std::shared_ptr<const grade::pack::Packed> packed(std::string_view engine_id, double strength) const;

    std::vector<std::shared_ptr<const VideoEffectPreset>> effects;
    std::vector<std::shared_ptr<const FilterPreset>> filters;
    /// One sentence for each effect preset that can never be drawn (a primitive that is not registered, too many
    /// layers), in the order of the items; such effects are left out of every frame.
    std::vector<std::string> problems;

  private:
    std::unordered_map<std::string, std::size_t> effect_index_, filter_index_;
    mutable std::mutex cache_lock_;
    mutable std::list<std::pair<std::string, std::shared_ptr<const grade::pack::Packed>>> cache_;
};

/// The installed library, or a new empty one before any `set_library`. Any thread.
[[nodiscard]] std::shared_ptr<const QmLibrary> library();
void set_library(std::shared_ptr<const QmLibrary> library);

/// Reads a content-library folder: the items of its kind folders (`Library::open`, each refused file said to
/// `problems`), then the items kept as loose JSON files ("*.json" beside them, at most 4 MiB each, regular files
/// only, in name order); files that do not read are left out, and of items of one kind and key the highest version
/// stays.
[[nodiscard]] kavro_core::library::Library read_item_folder(const std::filesystem::path& folder,
                                                            const kavro_core::library::Problems& problems = {});
/// Installs the presets of content-library items already read (`read_item_folder`) as the library, and gives the
/// library's problems (`QmLibrary::problems`) for the log.
[[nodiscard]] std::vector<std::string> install(const kavro_core::library::Library& items);

}  // namespace kavro_qm::library
