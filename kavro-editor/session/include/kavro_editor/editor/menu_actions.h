#pragma once
// Values and pure helpers of the commands that the context menus and keys share: the picked clips of one kind,
// time spans, the ways of aligning layers on the picture, and the time move of picked layers and music clips.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_core/editor_doc.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor::menu_actions {

/// A time span in seconds: (start, end).
using Span = std::pair<double, double>;

/// The picked clips of one kind.
struct Picked {
    enum class Kind : std::uint8_t { Cuts, Overlays, Music };
    Kind kind = Kind::Cuts;
    std::vector<std::uint64_t> cuts;  ///< `Cuts`: main-track indexes, ascending
    std::vector<std::string> ids;     ///< `Overlays` and `Music`: ids, ascending by their bytes

    /// How many clips are picked.
    [[nodiscard]] std::size_t count() const { return kind == Kind::Cuts ? cuts.size() : ids.size(); }
    bool operator==(const Picked&) const = default;
};

/// The eight ways to align or distribute picked layers, in menu order.
enum class AlignHow : std::uint8_t {
    Left = 0,
    Center = 1,
    Right = 2,
    Top = 3,
    Middle = 4,
    Bottom = 5,
    DistributeHorizontally = 6,
    DistributeVertically = 7,
};

/// The undo label of an alignment ("Align left" … "Distribute vertically").
[[nodiscard]] std::string_view align_label(AlignHow how);
/// Whether the way spreads the layers out evenly instead of lining them up.
[[nodiscard]] constexpr bool distributes(AlignHow how) { return (static_cast<std::uint8_t>(how) & 6) == 6; }

/// A layer's bounding box on the picture in frame pixels.
struct LayerBox {
    std::string id;
    double left = 0, top = 0, right = 0, bottom = 0;
};
/// How far a layer moves on the picture, in frame pixels.
struct LayerMove {
    std::string id;
    double dx = 0, dy = 0;
    bool operator==(const LayerMove&) const = default;
};

/// The moves that align or distribute `boxes` (only the layers that move, in the order given). Lining up needs two
/// boxes, distributing three; the first and last box (by centre) of a distribution stay.
[[nodiscard]] std::vector<LayerMove> align_moves(const std::vector<LayerBox>& boxes, AlignHow how);

/// The snapshot with layers `layers` (and every layer grouped with them) and music clips `musics` moved by `dt`
/// seconds, never before 0; `limit` below 1e9 s is raised to it. None when they cannot all be placed.
[[nodiscard]] std::optional<edit::Snapshot> moved_picked(edit::Snapshot snapshot,
                                                         const std::vector<std::string>& layers,
                                                         const std::vector<std::string>& musics, double dt,
                                                         double limit);

/// A time written in the shortest plain decimal form that reads back to the same number, without an exponent:
/// 4.0 → "4", 0.5 → "0.5".
[[nodiscard]] std::string plain_seconds(double t);

}  // namespace kavro_editor::editor::menu_actions
