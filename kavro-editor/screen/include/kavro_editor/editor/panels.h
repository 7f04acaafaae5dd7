#pragma once
// The states the editor keeps for its panels, windows and tool jobs. Each panel's own part of the program fills
// in its record when it is built; until then a record holds only what the editor screen and the opening of a
// project read or write, and nothing here starts work or shows anything.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/brand_kit.h"
#include "kavro_core/guides.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_editor/app/project_store.h"
#include "kavro_editor/editor/effects/effects_ui.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/menu_model.h"
#include "kavro_editor/editor/player_tools.h"
#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/timeline/drag.h"
#include "kavro_editor/editor/transitions_ui.h"

namespace kavro_editor::editor {

using kavro_core::json::Value;
using TrackId = kavro_core::timeline::scene::TrackId;
using TrackSet = kavro_core::timeline::scene::TrackSet;

// ---- Timeline, drags and menus ------------------------------------------------------------------

using timeline::drag::TlDrag;  ///< a drag on the timeline (timeline widget)
struct LayerDrag {             ///< an effect or adjustment layer dragged from the effects panel
    std::string name;
    std::string effect;  ///< the effect id of a dragged effect; empty for a layer
};
struct TransitionDrag {  ///< a transition dragged from the transitions panel
    std::string id;
};
/// Media items dragged from the media bin: the one under the pointer, the others picked with it, and where they land
/// when released now (worked out by the timeline each frame from the pointer; none: nowhere).
struct MediaDrag {
    kavro_core::model::Visual visual;
    std::vector<kavro_core::model::Visual> more;
    std::optional<media_actions::DropTarget> target;
};
using menus::OpenMenu;  ///< the open right-click menu of the timeline

// ---- Library panels ----------------------------------------------------------------------------

struct AnimUi {
    LibraryPrefs prefs;
};
/// Adjustment presets and own LUTs with their folder.
struct LookLibrary {
    Value adjust_presets;
    Value luts;
    std::filesystem::path lut_folder;
    bool changed = false;
};
/// The audio tab: music and sound lists, the listening cache, and whether a background result is awaited.
struct AudioUi {
    LibraryPrefs music;
    LibraryPrefs sounds;
    std::filesystem::path listen_cache;
    bool pending = false;
};
/// The library shelves: the shelf shown (0–4), its selected text and whether a background result is awaited.
struct LibraryUi {
    std::uint8_t library_shelf = 0;
    std::optional<std::string> selected;
    bool pending = false;
};
/// The brand kit page of the "Yours" view: the listing it draws (none: read again before the next frame), the colour
/// being typed, the colour or file being renamed as (id, typed name), the file whose deletion waits for
/// confirmation, the open menu and the chip chosen (0 All, 1 Colours, 2–6 one per kind of brand file).
struct YoursUi {
    std::optional<kavro_core::brand_kit::KitList> kit;
    std::string colour_draft = "#e9552b";
    std::optional<std::pair<std::string, std::string>> renaming;
    std::optional<std::string> confirm_delete;
    std::optional<std::string> menu;
    std::size_t kit_chip = 0;
};
struct LinkUi {
    bool open = false;
};
struct LibraryHub {};
struct Pending {};  ///< a library tile being fetched

/// How the media bin panel is drawn and what the pointer does in it (what it shows, its order and its picked items
/// are the session's `bin`; its list view is `EditorState::bin_list`).
struct BinUi {
    enum class Menu : std::uint8_t { None, Import, Sort, Filter, Folder, Item };
    Menu menu = Menu::None;
    float menu_x = 0;
    float menu_y = 0;
    std::string menu_folder;  ///< the folder of the folder menu
    std::string menu_item;    ///< the item of the item menu
    /// A folder being renamed: its id and the text typed so far.
    std::optional<std::pair<std::string, std::string>> renaming;
    /// A drag of a bin item or folder under way: its id, and whether it is a folder.
    struct Drag {
        std::string id;
        bool folder = false;
    };
    std::optional<Drag> drag;
};
/// A sound dragged from the media bin towards the music lanes, and where it would land (music lane, start time).
struct SoundDrag {
    kavro_core::json::Object sound;
    std::optional<std::pair<std::uint64_t, double>> target;
};

// ---- Player tools, recording, export ------------------------------------------------------------

/// The player tools.
struct ToolsUi {
    bool rulers = false;
    bool ruler_guides = false;
    bool meters = false;
    bool guides = false;
    kavro_core::guides::GuideKind guide_kind = kavro_core::guides::GuideKind::Margins;
    /// The scope shown over the player; none when the panel is closed.
    std::optional<player_tools::ScopeKind> scope;
    /// The scope picture now in the player's scope texture: scope serial × 4 + kind.
    std::uint64_t scope_drawn = ~std::uint64_t{0};
    double picture_zoom = 1.0;
    double pan_x = 0;
    double pan_y = 0;
    double rate = 1.0;  ///< playback rate
};
struct Listen {};
struct MaskEditUi {};
struct IsolateUi {};
struct CutoutUi {};
/// Recording settings kept in the preferences ("record").
struct RecordPrefs {
    std::string bubble_shape = "circle";
    Value stored;  ///< the whole stored record, written back unchanged
};
struct RecordUi {};
struct ScreenUi {};
struct CoverDraft {
    std::optional<std::string> picture;
    bool changed = false;
};
struct LinkWork {};

// ---- Tool jobs -----------------------------------------------------------------------------------

struct ReverseJob {};
struct UpscaleJob {};
struct ToolJob {};
struct BakeJob {};
struct StabJob {};
struct LightJob {};

}  // namespace kavro_editor::editor
