#pragma once
// Reverse: a video cut or layer made to play backwards. A reversed copy of the clip's file is written into the
// project's media folder on a clip job, then swapped in as the clip's picture in one undoable step, its video offset
// mirrored so that the clip shows the same stretch of footage backwards. A clip that shows a reversed copy goes
// back to its forward picture at once, with no file work.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "kavro_core/model.h"
#include "kavro_editor/editor/clip_job.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"

namespace kavro_editor::ui {
class Ui;
struct Rect;
}  // namespace kavro_editor::ui

namespace kavro_editor::editor {
class SessionCore;
namespace tokens {
struct Ed;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::speed_tab {

/// Said while a reverse runs, to every start (and to "Play forwards again").
inline constexpr std::string_view REVERSE_BUSY = "A clip is being reversed — wait or cancel it";

/// The reverse at work: at most one per open project, kept in the slot the editor holds for it.
struct ReverseJob {
    details::Target target;            ///< the clip, as the reverse was asked for
    kavro_core::model::Visual visual;  ///< its forward visual then
    std::string name;                  ///< "local-reverse-{hex12}": the id of the copy's visual
    std::string file;                  ///< "media/{name}.mp4", inside the project folder
    clip_job::ClipJob<tl::expected<double, EditorError>> work;  ///< the copy's length, or why it failed
};

/// The visual the clip at `target` shows when it is footage (kind "video"): a cut's or the first layer's of the
/// target's id; none for an effect, a gap, a missing clip or another kind of picture.
[[nodiscard]] std::optional<kavro_core::model::Visual> shown_video(const SessionCore& s, const details::Target& target);

/// Reverses the clip at `target`, or puts a reversed clip back on its forward picture. Says why not (a reverse at
/// work, no video clip, a clip over five minutes, no file of it in the project). True when a reverse started or
/// the clip plays forwards again. A started reverse is kept in `slot`.
bool reverse_clip(SessionCore& session, std::optional<ReverseJob>& slot, const details::Target& target);

/// Takes a reverse that has ended: swaps the copy in, or says why not ("Reverse cancelled — nothing changed" for a
/// cancelled one, whose copy is removed), and empties `slot`. Never waits; true when a job ended. UI thread, once a
/// frame.
bool poll_reverse(SessionCore& session, std::optional<ReverseJob>& slot);

/// Shows `visual`, a file of `length` seconds, on the clip at `target` whose visual's id is still `old_id` (a cut is
/// looked for by that id when it has moved), its offset mirrored; one step labelled `label`. False when no such
/// clip is left, in a lyric video, or when the step was refused or changed nothing.
bool swap_reversed(SessionCore& s, const details::Target& target, std::string_view old_id,
                   const kavro_core::model::Visual& visual, std::string_view label, double length);

/// The reverse's progress card centred on `area` (the preview picture) with Cancel; polls first, draws nothing
/// without a job in `slot`.
void reverse_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session,
                  std::optional<ReverseJob>& slot);

}  // namespace kavro_editor::editor::speed_tab
