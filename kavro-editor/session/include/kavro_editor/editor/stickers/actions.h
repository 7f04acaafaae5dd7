#pragma once
// Stickers, emoji and live shapes placed as new layers of the open project, each as one undo step, with the rules
// every caller shares (the Stickers tab, the brand kit, the pen tool, keys and callers without a window). Every new
// layer goes through `place_layer`; a refusal is said in one sentence and leaves the project as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/stickers/library.h"

namespace kavro_editor::editor::stickers {

/// Own sticker files larger than this are refused.
inline constexpr std::uint64_t MAX_STICKER_BYTES = 50ULL * 1024 * 1024;
/// The side an emoji sticker is drawn at, in pixels.
inline constexpr std::uint32_t EMOJI_PX = 512;

inline constexpr std::string_view NOT_A_PICTURE = "This file couldn\u2019t be read as a picture.";
inline constexpr std::string_view TOO_LARGE = "Sticker files up to 50 MB can be used.";
inline constexpr std::string_view NOT_MADE = "The sticker could not be made.";
inline constexpr std::string_view NOT_FETCHED =
    "The sticker couldn't be downloaded \u2014 check the internet and try again";

/// Where a sticker goes: none for the playhead on the lowest free lane, else the spot it was dropped on.
using Spot = std::optional<media_actions::LayerSpot>;

/// Adds `visual` as a new layer at `at` (5 s or the video's length, ending by the project's end) with `transform`
/// as its kept "transform" (none: scale 0.3, centred), as one step "Added {name} on Overlay {n}", and picks it. The
/// new layer's id; none when refused (said: too many layers or tracks).
std::optional<std::string> place_layer(Session& s, kavro_core::model::Visual visual, std::string_view name,
                                       std::optional<kavro_core::json::Value> transform = std::nullopt,
                                       const Spot& at = std::nullopt);

/// Adds the picture file `path` (PNG, GIF, WebP or JPEG, at most 50 MB) as a sticker: copied into the project, an
/// animated one marked as an own animated sticker. None when refused (said).
std::optional<std::string> add_own_sticker(Session& s, const std::filesystem::path& path);

/// Adds a library sticker from its downloaded file. None when refused (said: not downloaded, unreadable).
std::optional<std::string> add_library_sticker(Session& s, const LibrarySticker& sticker,
                                               const Spot& at = std::nullopt);

/// Adds `emoji` drawn from the system's colour emoji font as a 512 px sticker. None when refused (said).
std::optional<std::string> add_emoji(Session& s, std::string_view emoji, const Spot& at = std::nullopt);

/// A live shape's graphic and the size of its box in pixels.
struct LiveShape {
    kavro_core::json::Value graphic;
    double width = 0;
    double height = 0;
};

/// The graphic of a new shape of kind `kind` ("line", "lineArrow", "square", "rounded", "circle", "triangle",
/// "star", "heart" or "arrow") in `colour`, filled or (`Outline::Yes`) outlined.
enum class Outline : std::uint8_t { No, Yes };
[[nodiscard]] LiveShape live_shape_for(std::string_view kind, std::string_view colour, Outline outline);
/// The display name of a shape kind ("Rounded square" …, "Shape" for any other).
[[nodiscard]] std::string shape_name(std::string_view kind);
/// The name of a live shape graphic: its label, else what its outline is.
[[nodiscard]] std::string live_shape_name(const kavro_core::json::Value& graphic);
/// The visual of a live shape: "shape-" and a new id, its box and graphic; none when it does not read as one.
[[nodiscard]] std::optional<kavro_core::model::Visual> live_shape_visual(const kavro_core::json::Value& graphic,
                                                                         double width, double height);
/// Adds a new live shape (`live_shape_for`). None when refused (said).
std::optional<std::string> add_live_shape(Session& s, std::string_view kind, std::string_view colour, Outline outline,
                                          const Spot& at = std::nullopt);

/// How an animated sticker plays.
enum class Play : std::uint8_t { Repeat, Once };
/// The play mode of animated sticker layer `id`; none when the layer is no animated sticker.
[[nodiscard]] std::optional<Play> sticker_play(const Session& s, std::string_view id);
/// Sets the play mode of animated sticker layer `id` as one step "Sticker play". True when a step was made.
bool set_sticker_play(Session& s, std::string_view id, Play play);

/// The visuals of the own animated stickers the project's layers show, in layer order, each once.
[[nodiscard]] std::vector<kavro_core::model::Visual> own_stickers(const Session& s);
/// Places an own sticker already in the project again (it repeats). None when refused (said).
std::optional<std::string> add_own_again(Session& s, kavro_core::model::Visual visual, const Spot& at = std::nullopt);

/// The visual with its "graphic" and "creatorName" set (an existing key keeps its place).
[[nodiscard]] kavro_core::model::Visual with_graphic(kavro_core::model::Visual visual, kavro_core::json::Value graphic,
                                                     std::string_view creator_name);

}  // namespace kavro_editor::editor::stickers
