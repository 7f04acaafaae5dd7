#pragma once
// The Sound page of a video cut or layer: whether its own sound plays, its sound track, volume with keyframes,
// noise reduction, voice enhancement, pan and fill channel on the "Basic" sub-page, and its chain of sound steps on
// the "Voice changer" sub-page. Every control writes through the session's sound setters, so each change is one
// undo step and a drag folds into one.

#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_core/sound/chain.h"
#include "kavro_editor/editor/sound_work.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor::details {

/// One edit of a sound chain made by the chain section: the new steps, the undo label, and the word that folds a
/// dragged control into one step (none: a step of its own).
struct ChainChange {
    kavro_core::sound::chain::Chain steps;
    std::string label;
    std::optional<std::string> word;
};

/// The chain section at (x, y), `width` wide: a row per step (bypass, move up and down, remove, its value) and the
/// tiles that add a step or clear the chain. Adds the height
/// used to `height`; the change made this frame, if any.
[[nodiscard]] std::optional<ChainChange> chain_section(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state,
                                                       const kavro_core::sound::chain::Chain& chain, bool enabled,
                                                       float x, float y, float width, float& height);

/// The busy line under a sound switch: `text` while `on` and the premix lags behind the project; the height used
/// (0 when not shown).
float working(const ui::Ui& ui, const tokens::Ed& ed, const EditorState& state, bool on, std::string_view text, float x,
              float y);

/// The clip sound jobs of the editor (separating a clip's sound, lining a clip up with the voice), made on first use.
/// Started from the Sound page or the menus, they are finished by `poll_sound_work` whatever page is open.
[[nodiscard]] sound_panels::SoundWork& sound_work(EditorState& state);
/// Whether a separation, or a match with the voice, is running.
[[nodiscard]] bool sound_busy(const EditorState& state);
[[nodiscard]] bool sound_syncing(const EditorState& state);
/// Once a frame: places a finished sound job as its step. True when one was placed; `running` tells whether one is
/// still running (so that the screen keeps drawing frames to take its answer).
bool poll_sound_work(EditorState& state, bool& running);
/// Opens the Sound page of `target`: picks the clip and shows its Sound tab on the Basic sub-page. False for a clip
/// without one (no video, or gone).
bool open_sound(EditorState& state, const Target& target);
/// The command rows "separateAudio" and "syncSound": each opens the Sound page of the menu's clip (else of the
/// picked one) and starts its job there.
void add_sound_commands(commands::Table& table, EditorState& state);

/// The Sound page of `target` at (x, y), `width` wide, from its kept values; the height used.
float clip_sound_page(const ui::Ui& ui, const tokens::Ed& ed, EditorState& state, const Target& target,
                      const kavro_core::json::Object& values, float x, float y, float width);

}  // namespace kavro_editor::editor::details
