#pragma once
// Render in place: one picked cut rendered into a video file as the preview draws it, or two or more neighbouring
// cuts merged into one, on a worker through the export engine; when the file is written, the range is replaced by
// one cut playing it as one undoable step. One such job at a time per open project.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/model.h"
#include "kavro_editor/editor/clip_job.h"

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

namespace kavro_editor::editor::bake {

/// The worker's answer: the written file's picture size, or why there is none.
using Outcome = std::variant<std::pair<std::uint32_t, std::uint32_t>, std::string>;

/// The render at work (`EditorState::bake_job`).
struct BakeJob {
    std::vector<kavro_core::model::Item> cuts;  ///< the range as it was when the job started
    std::string stem;                           ///< the file's name without ".mp4", in the project's media folder
    std::size_t first = 0;
    std::size_t last = 0;
    bool render = true;  ///< one cut rendered; false: cuts merged
    bool has_sound = false;
    clip_job::ClipJob<Outcome> work;
};

/// Why the session's pick cannot be rendered (`render`) or merged while `job` is the render at work (if any); none
/// when it can.
[[nodiscard]] std::optional<std::string> bake_why(const SessionCore& session, const std::optional<BakeJob>& job,
                                                  bool render);
/// Starts `job` for the session's pick, or says why it cannot. True when a job started.
bool bake_picked(SessionCore& session, std::optional<BakeJob>& job, bool render);
/// Takes a job that has ended and replaces its range in the session, or says why nothing was changed. Never waits;
/// true when a job ended. UI thread.
bool poll_bake(SessionCore& session, std::optional<BakeJob>& job);
/// Polls the job, then draws its progress card centred on `area` while one is at work.
void bake_card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session,
               std::optional<BakeJob>& job);

/// "local-{render|merge}-{12 hex digits}" from the clock in nanoseconds and a counter that differs per stem.
[[nodiscard]] std::string stem_of(bool render, std::uint64_t now_ns, std::uint64_t counter);
/// The name of the new cut: "{the first cut's creator or keyword} (rendered)", or "Merged clip"; at most 120
/// characters.
[[nodiscard]] std::string clip_name(const kavro_core::model::Item& first, bool render);

}  // namespace kavro_editor::editor::bake
