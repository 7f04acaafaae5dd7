#pragma once
// Library previews in the player: an effect, a transition or a text look tried on the picture before it is put into
// the video. A preview copies the selection and the playhead when it starts and ends as soon as either changes,
// playback starts or its library tab is left; the project and its undo history are never touched. While an effect
// or text preview plays, the player shows the project from the playhead with the effect added as a whole-frame
// pass, or the text's layers above every layer; a transition preview plays over the picture.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_editor/editor/demos_ui.h"
#include "kavro_editor/ui.h"
#include "kavro_text/registry.h"

namespace kavro_render::frames {
struct Project;
}

namespace kavro_editor::editor {
class Playback;
class Session;
namespace media {
class EditorMedia;
}
namespace transitions::preview {
class Previews;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::demos {

/// The previews (at most one of them shown) and the playback a new one stops.
struct Demos {
    Playback& playback;
    std::optional<effects::EffectDemo>& effect;
    std::optional<transitions::TransitionDemo>& transition;
    std::optional<text::demo::TextDemo>& text;
};

}  // namespace kavro_editor::editor::demos

namespace kavro_editor::editor::effects {

struct EffectTile;

/// Seconds an effect preview moves before it rests on its first frame.
inline constexpr double DEMO_LENGTH = 3;

/// Starts the preview of `tile` in the player, or ends it when it is the one shown (a second click). A tile that
/// cannot be drawn on this computer says so and starts nothing. Playback stops first.
void demo_tile(Session& session, const demos::Demos& previews, const EffectTile& tile);

}  // namespace kavro_editor::editor::effects

namespace kavro_editor::editor::transitions {

/// Starts the preview of transition `id` (named `name`, `length` seconds long), or ends it when it is shown.
void demo_tile(Session& session, const demos::Demos& previews, std::string_view id, std::string_view name,
               double length);

}  // namespace kavro_editor::editor::transitions

namespace kavro_editor::editor::text::demo {

/// Seconds a title or a look plays.
inline constexpr double TITLE_LENGTH = 3;
/// The shortest and longest a template plays, seconds.
inline constexpr double TEMPLATE_SHORTEST = 0.5;
inline constexpr double TEMPLATE_LONGEST = 10;

/// Plays a new title holding `recipe` under `key` and `label`, or stops the one playing under `key`. Before the
/// fonts have loaded, or when the recipe does not read as a title, it says so and a running preview goes on.
void play(Session& session, const demos::Demos& previews, std::string_view key, std::string_view label,
          const kavro_core::json::Value& recipe);
/// The same for a text template's layers, one lane per element, for the scene's length (held to
/// `TEMPLATE_SHORTEST` … `TEMPLATE_LONGEST`).
void play_template(Session& session, const demos::Demos& previews, std::string_view key,
                   const kavro_text::registry::TemplateEntry& entry);

}  // namespace kavro_editor::editor::text::demo

namespace kavro_editor::editor::demos {

/// The kind and name of the library item previewed in the player, for its title ("Previewing — {kind}"); none
/// while nothing is previewed. An effect preview comes first, then a transition's, then a text's.
struct Title {
    std::string_view kind;
    std::string name;
};
[[nodiscard]] std::optional<Title> title(const Demos& previews);

/// What the previews follow of an editor around the player: the session whose pick, playhead and video they
/// watch, the previews, the backwards shuttle and the open library tab, and for a transition's pass the media and
/// the pictures drawn for it.
struct Stage {
    const Session& session;
    Demos previews;
    double shuttle = 0;
    std::uint8_t left_tab = 0;
    media::EditorMedia& media;
    transitions::preview::Previews& pictures;
};

/// Whether a preview covers the picture (the on-picture handles are not offered meanwhile).
[[nodiscard]] bool shown(const Demos& previews);

/// Each frame before the player paints: ends the previews whose selection, playhead, playback or library tab
/// changed, rests those that played through and keeps the window drawing while one moves.
void upkeep(const ui::Ui& ui, const Stage& stage);

/// The project time the player shows while an effect or text preview plays, within the video of `session`; none
/// without one.
[[nodiscard]] std::optional<double> shown_time(const Session& session, const Demos& previews);

/// Adds the previewed effect or text to the project the player draws (not to the document); an effect over a frame
/// with nothing on it comes with the demo picture under it.
void add_to(kavro_render::frames::Project& project, const Demos& previews);

/// What the preview changes in a drawn frame, for the player's frame key; empty without one.
[[nodiscard]] std::string frame_words(const Demos& previews);

/// Paints a running transition preview over `picture`; false without one.
bool transition_layer(const ui::Ui& ui, const ui::Rect& picture, const Stage& stage);

/// Ends every preview.
void end_all(const Demos& previews);

/// The clock of the preview the transport row drives (the effect preview first, then a transition's, then a
/// text's): whether it runs, and the seconds played of its length; none without a preview.
struct PreviewClock {
    bool running = false;
    double elapsed = 0;
    double length = 0;
};
[[nodiscard]] std::optional<PreviewClock> transport_clock(const Demos& previews);
/// The transport's play button while a preview is in charge: starts its clock when it stands, else stops it.
void toggle_clock(const Demos& previews);

}  // namespace kavro_editor::editor::demos
