#pragma once
// The Colour page of a clip's details: a switch between the Basic (filter and adjust sliders), HSL, Curves and
// Colour wheel pages, and a foot that copies the look to every cut. Each section is given its left edge, top and
// width, draws downward and returns the height it used; every change is one undo step through the session's edit
// target, a dragged control folding its repeats into that step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/grade.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/colour/colour_ui.h"
#include "kavro_editor/editor/colour/kit.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct LookLibrary;
namespace player {
class Player;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::colour {

using details::Target;

/// What the Colour page and the key cards work with beside the session.
struct Parts {
    ColourUi& tab;                 ///< the page's own state: its sub-page, the pipette request and its looks job
    LookLibrary& looks;            ///< the saved adjust presets
    const player::Player& player;  ///< the picture a pipette click reads
    std::uint8_t& left_tab;        ///< the left panel's tab, which the filter section turns to the Filters tab
    details::MaskParts mask;  ///< the Mask card of a picture's grade; its playback and Shift step serve the page too
};

/// The whole tab at (x, y), `width` wide; `values` are the target's stored values. The height used.
float colour_tab(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                 const kavro_core::json::Object& values, float x, float y, float width);

/// The undo label of colour changes: "Adjust cut {}" or "Adjust picture on track {}".
[[nodiscard]] std::string adjust_label(const Session& session, const Target& target);

/// Stores an edited grade in its cleaned form (read back through the core's reader), or removes it when empty.
void store_grade(kavro_core::json::Object& item, const kavro_core::grade::Grade& grade);
/// The points of a curve channel as the box shows them: the stored points, or the straight line.
[[nodiscard]] std::vector<kavro_core::grade::Point> curve_points(const kavro_core::grade::Grade& grade,
                                                                 std::size_t channel);

/// The clip's filter: its name, strength (keyable), skin switch, remove and copy to every cut. The height used.
float filter_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const kavro_core::json::Object& values, float x, float y, float w);
/// The adjust sliders in their five groups, each keyable but "brilliance". The height used.
float adjust_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const kavro_core::json::Object& values, float x, float y, float w);
/// The band swatches and the hue, saturation and brightness sliders of the chosen band. The height used.
float hsl_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                  const kavro_core::grade::Grade& grade, float x, float y, float w);
/// The four curve boxes (luma, red, green, blue). The height used.
float curves_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const kavro_core::grade::Grade& grade, float x, float y, float w);
/// The wheel mode, the intensity slider and the four colour wheels. The height used.
float wheels_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const kavro_core::grade::Grade& grade, float x, float y, float w);

/// The chroma key card: pick colour, green and blue screen presets, intensity, shadow and feather (keyable), on
/// switch, remove and copy to every cut. The height used.
float chroma_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                     const kavro_core::json::Object& values, float x, float y, float w);
/// The luma key card: remove dark or light, level and softness, on switch, remove and copy to every cut.
float luma_section(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                   const kavro_core::json::Object& values, float x, float y, float w);
/// Applies a colour clicked on the picture for a pipette request of `kind` (0..255 components).
void picked(Session& session, ColourUi& tab, const ColourPick& pick, std::array<std::uint8_t, 3> colour);
/// While a pipette request is pending, takes clicks on the preview picture `picture` (screen points): true when it
/// took the picture this frame (the on-picture handles then do nothing). Esc or play ends the request.
bool pipette(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& picture, Session& session, const Parts& parts);

/// The offset (r, g, b) of a wheel for brightness `level`, `amount` 0..1 and hue angle `hue` degrees.
[[nodiscard]] std::array<double, 3> wheel_offset(double level, double amount, double hue);
/// The brightness level, amount and hue angle of a wheel offset.
struct WheelPolar {
    double level = 0, amount = 0, hue = 0;
};
[[nodiscard]] WheelPolar wheel_polar(const std::array<double, 3>& rgb);

}  // namespace kavro_editor::editor::colour
