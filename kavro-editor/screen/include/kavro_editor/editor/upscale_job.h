#pragma once
// AI upscale: a low-resolution video cut or layer made sharper and bigger by the on-device upscaling model. A
// worker writes an upscaled copy of the clip's file (same length and timing) into the project's media folder, and
// the copy is swapped in as the clip's picture in one undoable step. A clip showing an upscaled copy goes back to
// its low-resolution source at once ("AI upscale off"), or is upscaled again from that source at another strength.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/clip_job.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/error.h"
#include "kavro_net/models.h"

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

namespace kavro_editor::editor::upscale {

inline constexpr std::string_view UPSCALE_BUSY = "A clip is being upscaled — wait or stop it";

/// The upscale at work: at most one per open project (beside a reverse), kept in the slot the editor holds for it.
struct UpscaleJob {
    details::Target target;                        ///< the clip, as the upscale was asked for
    kavro_core::model::Visual visual;              ///< the low-resolution source it is made from
    std::string name;                              ///< "local-upscale-{hex12}": the id of the copy's visual
    std::string file;                              ///< "media/{name}.mp4", inside the project folder
    double strength = 50;                          ///< percent, as started
    std::pair<std::uint32_t, std::uint32_t> size;  ///< the copy's width and height
    clip_job::ClipJob<tl::expected<double, EditorError>> work;  ///< the copy's length, or why it failed
};

/// What the Picture page keeps of the upscale: the job and the strength last chosen on the slider (for every clip
/// of the open project).
struct Upscale {
    std::optional<UpscaleJob> job;
    std::optional<double> strength;
    /// The upscaler's network to use instead of the built-in one (a stand-in of the same name); none: the built-in.
    std::optional<kavro_net::models::SpeechModel> model;
};

/// Starts upscaling the clip at `target` from its low-resolution source at `strength` percent, with the model kept
/// under `data_folder` (none: nothing happens, nothing is said). Says why not; true when the job started.
bool upscale_clip(SessionCore& session, Upscale& up, const std::optional<std::filesystem::path>& data_folder,
                  const details::Target& target, double strength);

/// Takes an upscale that has ended: swaps the copy in ("AI upscale done"), or says why not. Never waits; true
/// when a job ended. UI thread, once a frame.
bool poll_upscale(SessionCore& session, Upscale& up);

/// Shows `next` on the clip at `target` still showing `shown`, as one step labelled `label`; only the visual
/// changes. False when no such clip is left, in a lyric video, or when the step was refused.
bool swap_upscaled(SessionCore& s, const details::Target& target, const kavro_core::model::Visual& shown,
                   const kavro_core::model::Visual& next, std::string_view label);

/// Puts an upscaled clip back on its source ("AI upscale off"); false, saying nothing, for any other clip.
bool remove_upscale(SessionCore& s, const details::Target& target);

/// The Picture page's "AI upscale" section: the switch, the strength slider and, for an upscaled clip whose strength
/// differs from the slider's, Apply. The height used; 0 when the clip shows no footage.
float section(const ui::Ui& ui, const tokens::Ed& ed, SessionCore& session, Upscale& up,
              const std::optional<std::filesystem::path>& data_folder, const details::Target& target, float x, float y,
              float width, std::uint32_t shift_step);

/// The upscale's progress card centred on `area` with Stop; polls first, draws nothing without a job.
void card(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& area, SessionCore& session, Upscale& up);

}  // namespace kavro_editor::editor::upscale
