// Preview cards: small scenes of text and shape elements on a backdrop with their own clock, drawn as the tiles
// of the text libraries and as the title card of the export cover. A card element is a JSON object naming one
// text or one shape with its time span and its placement in the scene; template scenes of the content library
// use the same form. Building recipes and scenes is pure; `draw_card` paints on the caller's thread.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/engine/motion.h"
#include "kavro_text/fonts/book.h"
#include "kavro_text/registry.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_text::cards {

using canvas::Affine;
using engine::motion::FindMotion;

/// Scene width a text recipe's "boxWidth" is a fraction of.
inline constexpr double RECIPE_SCENE_WIDTH = 1920;
/// "boxWidth" of a placement that has none.
inline constexpr double DEFAULT_BOX_WIDTH = 0.86;

/// A look preset of the library by its id; none when there is no such preset.
using FindLook = std::function<std::optional<registry::LookPreset>(std::string_view id)>;

// ---- Recipes ----------------------------------------------------------------------------------

/// The text item JSON of a card element.
[[nodiscard]] boost::json::value text_recipe_of(const boost::json::value& element);
/// The shape item JSON of a card element.
[[nodiscard]] boost::json::value shape_recipe_of(const boost::json::value& element);
/// Puts a `box_w` × `box_h` box (top left at the origin) into a `scene_w` × `scene_h` scene: its centre at the
/// placement's "x", "y" fractions, turned by "rotation" degrees (clockwise) and scaled by "scale".
[[nodiscard]] Affine element_matrix(const boost::json::value& placement, double scene_w, double scene_h, double box_w,
                                    double box_h);
/// A centred text element from 0 to `end` seconds: the default typography with `typography`'s keys and then
/// the `overrides` set over it, and `look`.
[[nodiscard]] boost::json::value text_item(std::string_view id, std::string_view text,
                                           const boost::json::object* typography, boost::json::value overrides,
                                           boost::json::value look, double end);
/// A sample text showing a library motion (the `motion` object of a motion entry) in a look that suits it.
[[nodiscard]] boost::json::value motion_item(const boost::json::value& motion, const FindLook& find_look, double end);

// ---- Scenes -----------------------------------------------------------------------------------

/// A scene of card elements on a backdrop, with its clock.
struct CardScene {
    std::vector<boost::json::value> elements;  ///< drawn in order, later ones over earlier ones
    std::string backdrop = "dark";             ///< "dark", "light", "media", "gradient", "checker" or "none"
    double width = 1920;                       ///< scene units
    double height = 1080;
    double still_at = 1;  ///< seconds on the card clock a still picture shows
    double play_from = 1;
    double play_to = 1.01;
    bool operator==(const CardScene&) const = default;
};

/// The tile of a library look: its sample text (or "Kavro") in the look.
[[nodiscard]] CardScene look_card(const registry::LookPreset& preset);
/// The tile of an entrance ("phase" "in") or exit motion playing on sample text.
[[nodiscard]] CardScene phase_card(const boost::json::value& motion, const FindLook& find_look);
/// The tile of a loop motion, looping a whole number of periods close to 2.4 seconds.
[[nodiscard]] CardScene loop_card(const boost::json::value& motion, const FindLook& find_look);
/// "Aa" in a look with `typography` (an object), in a speech bubble when one is named.
[[nodiscard]] CardScene sample_card(const boost::json::value& look, const boost::json::object* typography,
                                    const std::optional<std::string>& bubble, std::string_view id);
/// The tile of a speech-bubble kind.
[[nodiscard]] CardScene bubble_card(std::string_view name);
/// The tile of a library template: its scene's elements on its preview backdrop.
[[nodiscard]] CardScene template_card(const boost::json::value& scene, const std::optional<std::string>& preview);
/// The title of an export cover at `position` ("top", "middle", else the bottom) of a `width` × `height` frame,
/// on a clear backdrop.
[[nodiscard]] CardScene cover_card(std::string_view text, const boost::json::value& look, std::string_view position,
                                   double width, double height);

// ---- Drawing ----------------------------------------------------------------------------------

/// Paints a backdrop over the whole canvas; an unknown name paints as "dark", "none" paints nothing. The canvas
/// state is unchanged afterwards.
void paint_backdrop(canvas::Canvas& c, std::string_view name, double width, double height);

/// The scene at card time `t` as `width` × `height` straight-alpha RGBA, rows top to bottom: fitted into the
/// picture keeping its proportions, centred. Elements that cannot be read or show nothing at `t` are skipped.
/// None only when no canvas of that size can be made.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> draw_card(const fonts::book::BookPtr& fonts,
                                                                 const FindMotion& find_motion, const CardScene& scene,
                                                                 std::uint32_t width, std::uint32_t height, double t);

}  // namespace kavro_text::cards
