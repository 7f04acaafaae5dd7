#pragma once
// What the details panel keeps of its own between frames: the chosen clip page, the chosen music page, the
// marker name being typed, the chosen Sound sub-page and the sound tracks of the files it showed, the colour
// tab's own choices, the Speed and Motion pages' state and the crop and trim windows. Shared by every clip of the
// open project, dropped with it.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"

#include "kavro_editor/editor/colour/colour_ui.h"
#include "kavro_editor/editor/details/crop_window.h"
#include "kavro_editor/editor/details/motion_page.h"
#include "kavro_editor/editor/details/speed_ui.h"
#include "kavro_editor/editor/details/trim_window.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

namespace sound_panels = kavro_editor::editor::sound_panels;

struct DetailsUi {
    /// The chosen tab of the clip panel, shared by every clip; a clip with fewer tabs shows its last one.
    std::size_t clip_tab = 0;
    /// The chosen tab of the shape and sticker panels, shared by both: 0 the layer's own, 1 Motion.
    std::size_t layer_tab = 0;
    /// The chosen tab of the music panel: 0 Basic, 1 Voice changer.
    std::size_t music_tab = 0;
    /// The chosen tab of the voiceover page: 0 Basic, 1 Voice changer.
    std::size_t voice_tab = 0;
    /// The chosen sub-page of a clip's Sound page: 0 Basic, 1 Voice changer.
    std::size_t sound_page = 0;
    /// The sound track labels of each media file a Sound page showed, probed once per file.
    sound_panels::SoundTrackCache sound_tracks;
    /// The separation of a clip's sound running from the Sound page; made on first use.
    std::shared_ptr<sound_panels::SoundWork> sound_work;
    /// The marker whose name field is being typed into, with the text typed so far.
    std::optional<std::pair<std::string, std::string>> marker_edit;
    /// The picked marker's name field takes the keyboard the next time it is drawn (the marker menu's "Rename").
    bool rename_marker = false;
    /// The colour tab's page, band and drags.
    colour::ColourUi colour;
    /// The Speed page's mode chosen for a clip.
    SpeedUi speed;
    /// The Motion page's side shown.
    MotionUi motion;
    /// The Compound clip section's name field: the compound clip's id and the text typed, while it is shown.
    std::optional<std::pair<std::string, std::string>> compound_name;
    /// The cut whose Canvas card asked for a picture; the editor screen takes it in its next frame.
    std::optional<std::size_t> canvas_picture;
    /// The screen recording whose Screen page asked for a background picture; taken as `canvas_picture` is.
    std::optional<Target> backdrop_picture;
    /// The wallpaper tiles of the Screen page by wallpaper id, made once and kept while the project is open.
    std::map<std::string, ui::Texture, std::less<>> wallpaper_tiles;
    /// The crop window.
    CropUi crop;
    /// The trim window.
    TrimUi trim;
};

}  // namespace kavro_editor::editor::details
