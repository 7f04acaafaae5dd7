#pragma once
// The states the editor keeps for its panels, windows and tool jobs. Each panel's own part of the program fills
// in its record when it is built; until then a record holds only what the editor screen and the opening of a
// project read or write, and nothing here starts work or shows anything.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/brand_kit.h"
#include "kavro_core/effects.h"
#include "kavro_core/guides.h"
#include "kavro_core/json.h"
#include "kavro_core/library_uses/uses.h"
#include "kavro_core/model.h"
#include "kavro_core/player_tools.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/editor/bake.h"
#include "kavro_editor/editor/cover.h"
#include "kavro_editor/editor/cutout_ui.h"
#include "kavro_editor/editor/edit/project_store.h"
#include "kavro_editor/editor/effects/effects_ui.h"
#include "kavro_editor/editor/isolate_ui.h"
#include "kavro_editor/editor/library_prefs.h"
#include "kavro_editor/editor/light_work.h"
#include "kavro_editor/editor/link/window.h"
#include "kavro_editor/editor/link/work.h"
#include "kavro_editor/editor/masks/edit.h"
#include "kavro_editor/editor/media_actions.h"
#include "kavro_editor/editor/menu_model.h"
#include "kavro_editor/editor/ps_draft.h"
#include "kavro_editor/editor/record.h"
#include "kavro_editor/editor/record_screen.h"
#include "kavro_editor/editor/reverse_job.h"
#include "kavro_editor/editor/stab_job.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/timeline/view_state.h"
#include "kavro_editor/editor/tool_job.h"
#include "kavro_editor/editor/transitions_ui.h"
#include "kavro_editor/editor/upscale_job.h"
#include "kavro_editor/library/wanted.h"

namespace kavro_editor::editor::player_tools {
enum class ScopeKind : std::uint8_t;  ///< the scope kinds (player_tools.h)
}

namespace kavro_editor::editor {

class Session;
using kavro_core::json::Value;
using TrackId = kavro_core::timeline::scene::TrackId;
using TrackSet = kavro_core::timeline::scene::TrackSet;

// ---- Timeline, drags and menus ------------------------------------------------------------------

using timeline::drag::TlDrag;  ///< a drag on the timeline (timeline widget)
struct LayerDrag {             ///< an effect, adjustment or filter layer dragged from a library tab
    std::string name;
    std::string effect;  ///< the effect id of a dragged effect; empty for a layer
    /// An adjustment or filter layer: its kind and the kept entry it carries ("adjust" or "filter", none: nothing).
    std::optional<kavro_core::effects::LayerKind> layer;
    std::optional<std::pair<std::string, Value>> entry;
};
struct TransitionDrag {  ///< a transition dragged from the transitions panel
    std::string id;
};
/// What a dragged tile makes once it is let go at a target, when that is more than its visual: a text template's
/// layers, or a sticker whose picture enters the project only then. True when something was added.
using DropMaker = std::function<bool(Session&, const media_actions::DropTarget&)>;
/// Media items dragged from the media bin or a tile dragged from a library tab: the one under the pointer (for a
/// tile, what stands for it while the timeline finds its landing), the others picked with it, and where they land
/// when released now (worked out by the timeline each frame from the pointer; none: nowhere).
struct MediaDrag {
    kavro_core::model::Visual visual;
    std::vector<kavro_core::model::Visual> more;
    std::optional<media_actions::DropTarget> target;
    DropMaker make{};        ///< none: `visual` itself is dropped
    std::string name{};      ///< shown following the pointer when the visual has no thumbnail
    std::string_view why{};  ///< why it cannot land on the timeline under the pointer; empty off the lanes
};
/// A tile named `name` dragged from a library tab, whose drop is made by `make`; while it is dragged a picture
/// without a file stands for it, landing as a 5 s layer would.
[[nodiscard]] inline MediaDrag tile_drag(std::string name, DropMaker make) {
    kavro_core::model::Visual stand_in;
    stand_in.kind = "image";
    return MediaDrag{std::move(stand_in), {}, std::nullopt, std::move(make), std::move(name)};
}
using menus::OpenMenu;  ///< the open right-click menu of the timeline

// ---- Library panels ----------------------------------------------------------------------------

struct AnimUi {
    LibraryPrefs prefs;
};
/// Adjustment presets and own LUTs with their folder, and how many presets this editor saved (in their ids).
struct LookLibrary {
    Value adjust_presets;
    Value luts;
    std::filesystem::path lut_folder;
    bool changed = false;
    std::uint64_t counter = 0;
    LibraryPrefs filters;  ///< the Filters tab's recently used looks ({"favourites", "recent"})
};
using audio::AudioUi;
/// The library shelves: the shelf shown (0–4), its selected text, whether a background result is awaited, and the
/// intros shelf's search and chip.
struct LibraryUi {
    std::uint8_t library_shelf = 2;  ///< Backgrounds when the project opens
    std::optional<std::string> selected;
    bool pending = false;
    std::string intro_words;     ///< the intros shelf's search words
    std::size_t intro_chip = 0;  ///< the intros shelf's chip: 0 all, 1 intros, 2 endings
};
/// The brand kit page of the "Yours" view: the listing it draws (none: read again before the next frame), the colour
/// being typed, the colour or file being renamed as (id, typed name), the file whose deletion waits for
/// confirmation, the open menu and the chip chosen; the My presets page's chip, menu and rename.
struct YoursUi {
    std::optional<kavro_core::brand_kit::KitList> kit;
    std::string colour_draft = "#e9552b";
    std::optional<std::pair<std::string, std::string>> renaming;
    std::optional<std::string> confirm_delete;
    std::optional<std::string> menu;
    std::size_t kit_chip = 0;                ///< 0 All, 1 Colours, 2 Fonts, 3–7 one per kind of brand file
    bool presets = false;                    ///< My presets is shown, else the Brand kit
    std::size_t preset_chip = 0;             ///< 0 All, 1 Text, 2 Captions, 3 Adjustment
    std::optional<std::string> preset_menu;  ///< the preset (list word, a space, id) whose menu is open
    /// The preset being renamed: its list word, id and the name typed so far.
    std::optional<std::array<std::string, 3>> preset_renaming;
    /// The tiles' pictures by brand file id, decoded once from the file's thumbnail (none: it did not decode).
    std::map<std::string, std::optional<ui::Texture>, std::less<>> thumbs;
};
using LinkUi = link::LinkUi;
}  // namespace kavro_editor::editor
namespace kavro_editor::library {
struct IndexCache;
class LibraryHub;
}  // namespace kavro_editor::library
namespace kavro_editor::editor {
/// A panel action waiting for its library item to be downloaded.
using Pending = library::wanted::Pending;
/// What the library tabs share of the content library: this computer's record of library uses (read at first need),
/// the kept library's index (read again when the file changes), the running library service and the actions
/// waiting for its downloads.
struct LibraryHub {
    std::filesystem::path uses_file;                     ///< where the record is kept; empty: uses are not kept
    std::optional<kavro_core::library_uses::Uses> uses;  ///< none until first read
    std::filesystem::path index_file;                    ///< the kept library's "index.json"; empty: none
    std::shared_ptr<library::IndexCache> index;          ///< what was read of it; none until first need
    /// The application's library service hub (set by the editor screen each frame); none: nothing is downloaded.
    library::LibraryHub* service = nullptr;
    std::vector<Pending> pending;  ///< in the order they were asked for
    /// The download of the library items the open project uses that this computer lacks.
    library::wanted::ProjectNeeds needs{};
};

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
/// A sound dragged from the media bin or the Audio tab's library towards the music lanes, and where it would land
/// (music lane, start time).
struct SoundDrag {
    kavro_core::json::Object sound;        ///< the bin's sound entry; for a library row, one naming its track
    std::optional<audio::Landing> target;  ///< where it lands if dropped now
    /// A library row: its file is copied into the project when it is dropped.
    std::optional<std::pair<audio::library::LibRow, audio::library::Kind>> row;
};

// ---- Player tools, recording, export ------------------------------------------------------------

/// The player tools.
struct ToolsUi {
    bool rulers_on = false;
    /// The guide lines dragged out of the rulers are shown and snapped to.
    bool ruler_guides_on = false;
    /// Vertical guides' x and horizontal guides' y, as fractions of the picture's width and height.
    std::vector<double> guides_x;
    std::vector<double> guides_y;
    /// A ruler being dragged out: 'y' for the top ruler (a horizontal guide), 'x' for the left one, and the last
    /// pointer position.
    struct RulerDrag {
        char axis = 'y';
        std::pair<float, float> at;
    };
    std::optional<RulerDrag> ruler_drag;
    /// A guide being dragged: 'x' a vertical guide, 'y' a horizontal one, and its place in its list.
    struct GuideDrag {
        char axis = 'x';
        std::size_t index = 0;
    };
    std::optional<GuideDrag> guide_drag;
    bool meters_on = false;
    /// The preview is also shown in a second window ("Show on another screen").
    bool second_screen_on = false;
    /// The sound meters' two channels, stepped on each frame they are drawn.
    kavro_core::player_tools::MeterState meter = kavro_core::player_tools::empty_meter(2);
    bool guides_on = false;
    kavro_core::guides::GuideKind guide_kind = kavro_core::guides::GuideKind::Margins;
    /// The scope shown over the player; none when the panel is closed.
    std::optional<player_tools::ScopeKind> scope;
    /// The scope picture now in the player's scope texture: scope serial × 4 + kind.
    std::uint64_t scope_drawn = ~std::uint64_t{0};
    /// The picture's zoom, 1 when fitted to the player, from 0.25 to 8.
    double player_zoom = 1.0;
    /// The picture's offset from its fitted place, in points; none at a zoom of 1 or less.
    std::pair<double, double> player_pan{0, 0};
    /// A pan by dragging: where the pointer went down and the pan then.
    struct PanGrab {
        std::pair<float, float> press;
        std::pair<double, double> pan;
    };
    std::optional<PanGrab> pan_grab;
    /// The picture's place at 100 %, set by the screen each frame it lays out the player.
    std::optional<ui::Rect> fit_rect;
    double rate = 1.0;  ///< playback rate
};
/// Mask editing on the preview picture (the item edited, the gesture, the brush).
using MaskEditUi = mask_edit::MaskEditUi;
using IsolateUi = isolate::IsolateUi;
/// Recording settings kept in the preferences ("record").
using RecordPrefs = record::RecordPrefs;
using RecordUi = record::RecordUi;
using ScreenUi = record_screen::ScreenUi;
using LinkWork = link::work::LinkWork;

// ---- Tool jobs -----------------------------------------------------------------------------------

using bake::BakeJob;
using clip_tools::ToolJob;
using details::StabJob;
using speed_tab::ReverseJob;
using upscale::Upscale;
using LightJob = light_work::LightWork;  ///< held while the project is open, idle between readings

}  // namespace kavro_editor::editor
