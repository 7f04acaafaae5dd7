// Video templates: the kept layout of an own-footage project (its main-track scenes with their lengths and looks,
// its text, shape and chart layers, its effect layers and its library music), and the pure functions that make
// one from an open project and fill a new project from one.
//
// Templates are kept as a list (newest first, at most 20) under the preferences key "templates" and travel in the
// preset folder under "kavro.videoTemplates.v1"; this module only fixes the entries' form.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/json.h"
#include "kavro_core/lists.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::templates {

/// How many templates the kept list holds at most.
inline constexpr std::size_t MAX_TEMPLATES = 20;
/// The preset folder's key of the kept list.
inline constexpr std::string_view PRESET_KEY = "kavro.videoTemplates.v1";

/// One kept template. Its JSON form is an object with exactly the keys "v", "id", "name", "createdAt", "frame",
/// "orientation", "slots", "overlays", "effects" and "music", in this order.
struct VideoTemplate {
    std::uint8_t v = 1;       ///< format version; 1 for every template made here
    std::string id;           ///< "tpl-" and 12 lowercase hexadecimal digits
    std::string name;         ///< the project's name, trimmed; "Template" when empty
    std::string created_at;   ///< RFC 3339, UTC, milliseconds
    std::string frame;        ///< the project's frame ratio ("9:16", "16:9", …)
    std::string orientation;  ///< the project's orientation option, as it was
    /// One object per scene in timeline order: "length" (seconds), "kind" ("video" or "image") and the look keys
    /// the scene's cut had.
    std::vector<json::Object> slots;
    lists::List<overlays::Overlay> overlays;
    lists::List<effects::EffectClip> effects;
    lists::List<music::MusicClip> music;

    bool operator==(const VideoTemplate&) const = default;
};

/// The look keys a slot copies from its cut, in the order they are written.
inline constexpr std::string_view LOOK_KEYS[] = {"transitionIn", "animation", "adjust", "filter", "grade",    "opacity",
                                                 "crop",         "flip",      "mask",   "chroma", "stabilize"};

/// What `template_from` reads of an open project.
struct TemplateSource {
    std::string frame;        ///< the frame ratio text of the document
    std::string orientation;  ///< the orientation option
    lists::List<model::Item> items;
    lists::List<overlays::Overlay> overlays;
    lists::List<effects::EffectClip> effects;
    lists::List<music::MusicClip> music;
    bool own = false;  ///< the project's kind is "own"
};

/// floor(x × 1000 + 0.5) / 1000: the millisecond rounding of templates.
[[nodiscard]] double round3(double x);

/// A scene's "length" in seconds; 0 when it is not a finite number.
[[nodiscard]] double slot_length(const json::Object& slot);
/// Whether a scene takes a clip ("kind": "video") rather than a picture.
[[nodiscard]] bool slot_takes_clip(const json::Object& slot);

// ---- Reading and writing ------------------------------------------------------------------------

/// Reads one template: an object with all ten keys (a missing key fails; other keys are ignored), or an array of
/// exactly ten values in key order. Layers, effects and music are read with the document's own readers.
[[nodiscard]] json::Read<VideoTemplate> read_template(const json::Value& v);
/// Reads a list of templates; an error in one template is an error of the whole list.
[[nodiscard]] json::Read<std::vector<VideoTemplate>> read_templates(const json::Value& v);
/// No cap on the values `parse_with_templates` reads.
inline constexpr std::size_t NO_VALUE_CAP = static_cast<std::size_t>(-1);
/// The error of `parse_with_templates` stopped at its cap of values.
[[nodiscard]] json::ReadError too_many_values(std::size_t cap);
/// Parses a JSON document like `json::parse`, and fails with "duplicate field `{key}`" when an object of a
/// template list names one of the ten keys twice: a template at the top level of an array (a list on its own)
/// or in the array under "templates" of an object (the preferences document). A text of more than `max_values`
/// values fails with `too_many_values(max_values)` as soon as the count is passed.
[[nodiscard]] json::Read<json::Value> parse_with_templates(std::string_view text,
                                                           std::size_t max_values = NO_VALUE_CAP);

[[nodiscard]] json::Object write_template(const VideoTemplate& t);
[[nodiscard]] json::Array write_templates(const std::vector<VideoTemplate>& list);

// ---- Making and keeping ---------------------------------------------------------------------------

/// The template of an open project, named `name` (trimmed; "Template" when empty); none for a project that is not
/// of the own kind or whose main track has no cut with a picture or clip.
[[nodiscard]] std::optional<VideoTemplate> template_from(const TemplateSource& source, std::string_view name,
                                                         std::string id, std::string created_at);

/// The kept list with `added` first, any older template of the same id removed, cut to `MAX_TEMPLATES`.
[[nodiscard]] std::vector<VideoTemplate> keep_template(std::vector<VideoTemplate> list, VideoTemplate added);

// ---- Filling --------------------------------------------------------------------------------------

/// Completes a per-scene choice: every empty pick takes the chosen visuals in turn (A, –, B, –, – gives A, A, B,
/// B, A). Empty when nothing was chosen.
[[nodiscard]] std::vector<model::Visual> slot_visuals(const std::vector<std::optional<model::Visual>>& picks);

/// The main track of a new project: one cut per scene, scene k showing visual k (starting over when the visuals
/// run out), lasting the scene's length but a video no longer than its footage, back to back from 0. Empty when
/// there is no visual or no scene.
[[nodiscard]] lists::List<model::Item> filled_items(const VideoTemplate& t, const std::vector<model::Visual>& visuals);

/// The template's layers, effect clips and music fitted to a main track of `length` seconds.
struct Fitted {
    lists::List<overlays::Overlay> overlays;
    lists::List<effects::EffectClip> effects;
    lists::List<music::MusicClip> music;
};
[[nodiscard]] Fitted fit_layers(const VideoTemplate& t, double length);

}  // namespace kavro_core::templates
