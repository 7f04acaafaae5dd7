#pragma once
// The Effects tab of the left panel: the effects by library group and engine section, the library chips (New,
// Popular, Used by me, Favourites, Recent), a search, and tiles showing each effect drawn over a demo picture. A click
// on a tile tries the effect in the player without changing the project (a second click stops it); its "+" uses the
// effect (on the picked effect clip, else at the playhead); its star keeps it among the favourites; a drag takes it to
// the Effects track.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/demos.h"
#include "kavro_editor/editor/effect_tiles.h"
#include "kavro_editor/editor/left_tabs.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct EffectsUi;
struct LayerDrag;
struct LibraryHub;
namespace mask_edit {
struct MaskEditUi;
}
namespace pin_edit {
struct PinEditUi;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::effects {

/// The side list's entries (id, label): "all", the nine library groups, then the engine sections other than those
/// whose tiles are listed inside the library group of the same key ("qm-" and the section key).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> side_items(const std::vector<Section>& sections);

/// One stretch of the tab's list: a heading (empty in a chip's list) over its tiles, whose control ids are scoped by
/// `scope`.
struct Shelf {
    std::string heading;
    std::string scope;
    std::vector<EffectTile> tiles;
    bool operator==(const Shelf&) const = default;
};

/// What the All chip lists for the side list's choice `group`, tiles matching `search` under their heading: the
/// library groups (each followed by the engine section of its key, for the keys merged into a group), then the
/// engine sections of their own; empty stretches left out.
[[nodiscard]] std::vector<Shelf> group_shelves(const std::vector<Section>& sections,
                                               const std::vector<EffectTile>& library, std::string_view group,
                                               std::string_view search);

/// The ids another chip sorts: the engine sections' tiles, then the library tiles.
[[nodiscard]] std::vector<std::string> chip_candidates(const std::vector<Section>& sections,
                                                       const std::vector<EffectTile>& library);

/// The tiles of a chip's `order`, each a library tile of that id, else an engine tile, matching `search` (no
/// heading words); ids without a tile are dropped.
[[nodiscard]] std::vector<EffectTile> chip_tiles(const std::vector<Section>& sections,
                                                 const std::vector<EffectTile>& library,
                                                 const std::vector<std::string>& order, std::string_view search);

/// The tile grid across `width` points: floor((width + 8) / 84) columns, at least 2; square tiles `side` wide,
/// 8 apart, rows `side` + 26 apart (an 18-point label band under each square).
struct Grid {
    std::size_t columns = 2;
    float side = 0;
    [[nodiscard]] float row_step() const { return side + 26; }
    /// The picture square of tile `n` for a grid whose top-left is (`left`, `top`).
    [[nodiscard]] ui::Rect square(std::size_t n, float left, float top) const;
    /// The height of `count` tiles.
    [[nodiscard]] float height(std::size_t count) const;
};
[[nodiscard]] Grid grid_of(float width);

/// What a newly added effect clip changes beside the session: the tab's details page, and the on-picture pin and mask
/// editors.
struct AddedParts {
    EffectsUi& tab;
    pin_edit::PinEditUi& pin;
    mask_edit::MaskEditUi& mask;
};

/// What the screen does once a clip of `effect` was added: its details page opens on Mask for an effect over part of
/// the picture ("part-blur", "part-mosaic"), whose mask is then edited on the picture, else on Basic.
void added(const Session& session, const AddedParts& parts, const std::string& effect);

/// What the tab works with beside the session.
struct TabParts {
    AddedParts added;                ///< the tab's own state, and the editors a new effect clip opens
    LibraryHub& library;             ///< the chips, the lists read from the library's index and the uses recorded
    std::optional<LayerDrag>& drag;  ///< a tile dragged towards the Effects track
    demos::Demos demos;              ///< the tiles' previews in the player
};

/// Uses an effect from the tab: replaces the effect of the picked plain effect clip, else adds it at the playhead;
/// a use that changed the project puts the effect first among the recent ones. Nothing in a lyric project.
void use_tile(Session& session, const TabParts& parts, const EffectTile& tile);

/// One effect the tab offers: a library tile, else an engine tile (each id once, library tiles first).
[[nodiscard]] std::vector<EffectTile> offered(EffectsUi& tab, LibraryHub& library);

/// Uses the offered effect `id` as its tile's "+" does; false when the tab offers no effect of that id.
bool use_tile_id(Session& session, const TabParts& parts, std::string_view id);

/// The engine filter sections the Filters tab lists (`filter_sections` of the content library's index), built again
/// only when the index is read again or another library is installed (UI thread).
[[nodiscard]] const std::vector<Section>& filter_lists(EffectsUi& tab, LibraryHub& library);

/// Draws the tab over `rect` and carries out what it was asked this frame (UI thread).
void effects_tab(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const TabParts& parts);

}  // namespace kavro_editor::editor::effects
