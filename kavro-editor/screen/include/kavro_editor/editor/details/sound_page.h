#pragma once
// The Sound page of a video cut or layer: whether its own sound plays, its sound track, volume with keyframes,
// noise reduction, voice enhancement, pan and fill channel on the "Basic" sub-page, and its chain of sound steps on
// the "Voice changer" sub-page. Every control writes through the session's sound setters, so each change is one
// undo step and a drag folds into one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/sound/chain.h"
#include "kavro_editor/editor/isolate.h"
#include "kavro_editor/editor/sound_panels.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
namespace sound {
class Sound;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// One edit of a sound chain made by the chain section: the new steps, the undo label, and the word that folds a
/// dragged control into one step (none: a step of its own).
struct ChainChange {
    kavro_core::sound::chain::Chain steps;
    std::string label;
    std::optional<std::string> word;
};

/// The chain section at (x, y), `width` wide: a row per step (bypass, move up and down, remove, its value and
/// settings) and the catalogue of tiles that add a step, remove one already in the chain, or ("None") clear it.
/// `scope` keeps the ids and merge words of one host apart from another's; `show_level` offers the Level tiles
/// ("Enhance voice", "Normalize loudness"); `left_out` steps stored with the chain and not played
/// (`kavro_core::sound::chain::left_out`) are said under its rows. Adds the height used to `height`; the change made
/// this frame, if any. Its sliders step by `shift_step` with Shift held.
[[nodiscard]] std::optional<ChainChange> chain_section(const ui::Ui& ui, const tokens::Ed& ed, std::uint32_t shift_step,
                                                       const kavro_core::sound::chain::Chain& chain, bool enabled,
                                                       std::string_view scope, bool show_level, float x, float y,
                                                       float width, float& height, std::size_t left_out = 0);

/// The sentence under a chain that `left_out` stored steps were left out of.
[[nodiscard]] std::string left_out_sentence(std::size_t left_out);

/// The tips of the noise reduction and voice enhancement switches.
inline constexpr std::string_view DENOISE_TIP =
    "Takes background noise out of a voice by AI, on this computer \u2014 a fan, traffic, a caf\u00e9, wind, hiss, "
    "hum, room tone. It keeps the voice; music stays.";
inline constexpr std::string_view ENHANCE_TIP =
    "Makes a voice clear and even: background noise down, boom and mud cut, presence lifted, harsh \u201cs\u201d "
    "sounds softened, the level evened and brought to speech loudness.";

/// A strength switch with its revealed slider and busy line (noise reduction, voice enhancement).
struct StrengthRow {
    std::string_view label;
    std::optional<std::string_view> tip;
    std::string_view slider, busy;
    std::string_view key;    ///< the revealed section's key
    std::string_view which;  ///< what the section belongs to (a clip, a music clip, the voiceover)
    double start = 0;        ///< the strength a switch turned on starts with
    double lowest = 0;       ///< the slider's lowest strength
};

/// What the sound rows read beside the session, handed down by the panels that hold it.
struct SoundRows {
    const sound::Sound& mix;   ///< the preview's sound: a switch is busy until it plays the latest change
    std::uint32_t shift_step;  ///< slider steps of one Shift+arrow (the edit settings' "shiftStep")
};

/// The strength switch at (x, y), `width` wide, showing `strength` (none: off); `set` (on, strength) is called
/// with a change. The height used.
float strength_row(const ui::Ui& ui, const tokens::Ed& ed, const SoundRows& rows, std::optional<double> strength,
                   const StrengthRow& row, float x, float y, float width, const std::function<void(bool, double)>& set);

/// The "Fill channel" switch and, while on, its "Left to both" | "Right to both" choice `id`, showing `fill` (0
/// left, 1 right, else off). Sets `height` to the height used; the fill asked for this frame, if any.
[[nodiscard]] std::optional<sound_panels::Fill> fill_row(const ui::Ui& ui, const tokens::Ed& ed, std::uint8_t fill,
                                                         std::string_view id, float x, float y, float width,
                                                         float& height);

/// The busy line under a sound switch: `text` while `on` and the premix of `mix` lags behind the project; the height
/// used (0 when not shown).
float working(const ui::Ui& ui, const tokens::Ed& ed, const sound::Sound& mix, bool on, std::string_view text, float x,
              float y);

struct DetailsUi;

/// The clip sound jobs of the editor (separating a clip's sound, lining a clip up with the voice), kept in `details`
/// and made on first use. Started from the Sound page or the menus, they are finished by `poll_sound_work` whatever
/// page is open.
[[nodiscard]] sound_panels::SoundWork& sound_work(DetailsUi& details);
/// Whether a separation, or a match with the voice, is running.
[[nodiscard]] bool sound_busy(const std::shared_ptr<sound_panels::SoundWork>& work);
[[nodiscard]] bool sound_syncing(const std::shared_ptr<sound_panels::SoundWork>& work);
/// Once a frame: places a finished sound job as its step. True when one was placed; `running` tells whether one is
/// still running (so that the screen keeps drawing frames to take its answer).
bool poll_sound_work(Session& session, DetailsUi& details, bool& running);
/// Opens the Sound page of `target`: picks the clip and shows its Sound tab on the Basic sub-page. False for a clip
/// without one (no video, or gone).
bool open_sound(Session& session, DetailsUi& details, const Target& target);
/// The command rows "separateAudio" and "syncSound": each opens the Sound page of the menu's clip (else of the
/// picked one) and starts its job there.
void add_sound_commands(commands::Table& table, Session& session, DetailsUi& details);

/// What the Sound page reads and writes beside the session.
struct SoundPageParts {
    DetailsUi& details;      ///< the sub-page shown, the sound tracks of the files shown and the sound jobs
    SoundRows rows;          ///< the preview's sound and the Shift step
    isolate::Parts isolate;  ///< the voice isolation section's job
};

/// The Sound page of `target` at (x, y), `width` wide, from its kept values; the height used.
float clip_sound_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const SoundPageParts& parts,
                      const Target& target, const kavro_core::json::Object& values, float x, float y, float width);

}  // namespace kavro_editor::editor::details
