#pragma once
// What the details panel works with beside the session: its own state, the views its pages share and the parts of
// every page it opens. The editor builds it once a frame (`EditorState::details_parts`); the panel never sees the
// whole editor.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kavro_editor/editor/colour/colour_tab.h"
#include "kavro_editor/editor/details/mask_card.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/details/music_panel.h"
#include "kavro_editor/editor/details/quality.h"
#include "kavro_editor/editor/details/sound_page.h"
#include "kavro_editor/editor/details/speed_page.h"
#include "kavro_editor/editor/details/transition_panel.h"

namespace kavro_editor::editor {
class Playback;
struct CutoutUi;
struct EffectsUi;
struct LibraryPrefs;
struct PsDraft;
struct TextUi;
namespace captions {
struct CaptionsUi;
}
namespace pin_edit {
struct PinEditUi;
}
namespace stickers {
struct ChartDraft;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

struct DetailsUi;

struct Parts {
    DetailsUi& ui;                              ///< the panel's own state: tabs, pages, names being typed, sound jobs
    TextUi& text;                               ///< the colour popups and font lists of the text controls
    Playback& playback;                         ///< play stops or plays a stretch when a page asks
    std::uint32_t shift_step = 10;              ///< slider steps of one Shift+arrow (the edit settings' "shiftStep")
    MotionParts motion;                         ///< the Motion page and the layers' animation tabs
    MaskParts mask;                             ///< the Mask cards
    colour::Parts colour;                       ///< the Colour page, the key cards and the adjustment layers' page
    QualityParts quality;                       ///< the Quality card's readings and the upscale
    SoundPageParts sound;                       ///< the Sound page; its rows serve the voice panel too
    MusicParts music;                           ///< the music panel
    SpeedParts speed;                           ///< the Speed page
    TransitionParts transition;                 ///< the transition panel
    EffectsUi& effects;                         ///< the effect clips' page
    stickers::ChartDraft& chart;                ///< a chart's table being typed
    captions::CaptionsUi& captions;             ///< the caption panel
    LibraryPrefs& anim_prefs;                   ///< the favourite and recent animations of the caption panel
    std::optional<std::string>& open_compound;  ///< the compound clip the timeline shows inside
    pin_edit::PinEditUi& pin;                   ///< corner-pin editing of the Frame card
    CutoutUi& cutout;                           ///< the background removal section
    const std::filesystem::path& data_folder;   ///< the editor's caches (empty: none)
    std::optional<PsDraft>& settings;           ///< the project settings dialog, opened by "Modify"
    std::optional<std::string>& relink_target;  ///< the missing media whose "Find file…" was clicked
};

}  // namespace kavro_editor::editor::details
