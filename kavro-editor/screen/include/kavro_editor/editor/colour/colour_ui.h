#pragma once
// What the colour tab keeps of its own between frames: the chosen page, the HSL band being edited, the curve
// point or colour wheel being dragged and the pending pipette request. Shared by every clip of the open project,
// dropped with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/look_work.h"
#include "kavro_editor/editor/target.h"

namespace kavro_editor::editor::colour {

/// A curve point being dragged: its channel (0 luma, 1 red, 2 green, 3 blue), its index and the live points.
struct CurveDrag {
    std::size_t channel = 0;
    std::size_t point = 0;
    std::vector<std::pair<double, double>> points;
};

/// A colour wheel being dragged: its index (0 shadows … 3 offset) and its brightness level at the press.
struct WheelDrag {
    std::size_t wheel = 0;
    double level = 0;
};

/// A pending pipette request: what a click on the picture is for, and whose it is.
struct ColourPick {
    enum class Kind { Chroma, Band, Curve };
    Kind kind = Kind::Chroma;
    std::size_t channel = 0;  ///< the curve channel of a `Curve` request
    details::Target target;
    bool operator==(const ColourPick&) const = default;
};

/// A LUT imported into the open project, as the Filters tab lists it.
struct OwnLut {
    std::string key;   ///< twelve lower-case hexadecimal digits: the file {project}/media/luts/{key}.cube
    std::string name;  ///< shown under its tile
    bool operator==(const OwnLut&) const = default;
};

class LookTileCache;

struct ColourUi {
    /// The chosen page: 0 Basic, 1 HSL, 2 Curves, 3 Colour wheel, 4 Mask; any other value shows Basic.
    std::size_t page = 0;
    /// The HSL band the sliders edit, 0..7.
    std::size_t hsl_band = 0;
    std::optional<CurveDrag> curve_drag;
    std::optional<WheelDrag> wheel_drag;
    /// The one pending pipette request; a new one replaces it, Esc and a landed click clear it.
    std::optional<ColourPick> pick;
    /// The Filters tab asked for a LUT file; the editor screen serves it after drawing.
    bool lut_import_asked = false;
    /// The project's imported LUTs, read when the Filters tab first shows and after each import.
    std::optional<std::vector<OwnLut>> own_luts;
    /// Auto adjust and colour match reading pictures on their job; made on first use.
    std::shared_ptr<look_work::LookWork> looks;
    /// The cut the colour match row matches to (a main-track index); kept across clips and frames.
    std::uint64_t match_to = 0;
    /// The Filters tab's side entry: 0 All, 1–4 the groups of looks, 5 Mine, then the engine's sections.
    std::size_t filter_view = 0;
    /// The Filters tab's chip: 0 All (the grouped view), 1 New, 2 Popular, 3 Used by me, 4 Favourites, 5 Recent.
    std::size_t filter_chip = 0;
    /// The Adjustment tab's view: 0 Add adjustment, 1 Yours (saved presets), 2 LUT.
    std::size_t adjustment_view = 0;
    /// A saved preset being renamed in the Yours view: its id and the name typed so far.
    std::optional<std::pair<std::string, std::string>> preset_renaming;
    /// The pictures of the look tiles of the Filters and Adjustment tabs; made when one first shows.
    std::shared_ptr<LookTileCache> tiles;
};

}  // namespace kavro_editor::editor::colour
