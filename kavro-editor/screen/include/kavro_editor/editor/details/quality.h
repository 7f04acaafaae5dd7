#pragma once
// The Picture page's Quality card: reduce image noise, enhance quality and stabilise, each a switch over a key of
// the clip's values with its strength, and the Speed page's frame blending. Stabilising first reads the clip's
// camera moves on a worker (`StabJob`), one clip at a time, with its progress and a stop.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/light_work.h"
#include "kavro_editor/editor/stab_job.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class SessionClips;
namespace upscale {
struct Upscale;
}
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::details {

/// Said to a stabilise reading asked for while another clip is being read.
inline constexpr std::string_view READING_BUSY = light_work::BUSY;

/// What the card works with beside the session: its readings and the upscale, which run on workers.
struct QualityParts {
    std::optional<StabJob>& stab;                 ///< the stabilise reading under way, one clip at a time
    std::optional<light_work::LightWork>& light;  ///< the flicker readings, made on first use
    upscale::Upscale& upscale;                    ///< the AI upscale at work and the strength last chosen
    const std::filesystem::path& data_folder;     ///< the editor's caches (empty: none)
    std::uint32_t shift_step = 10;                ///< slider steps of one Shift+arrow (the edit settings')
};

/// "Reduce image noise" ("pictureDenoise") and its strength: 34 points off, 68 on.
float denoise_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                      const Target& target, const kavro_core::json::Object& values, float x, float y, float w);
/// "Enhance quality" ("enhance") and its strength: 34 points off, 68 on.
float enhance_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                      const Target& target, const kavro_core::json::Object& values, float x, float y, float w);
/// "Frame blending" ("frameBlend"): 34 points.
float frame_blend_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const Target& target,
                          const kavro_core::json::Object& values, float x, float y, float w);
/// "Remove flickers" ("deflicker"): the switch, while reading the progress row with its stop, while on the
/// strength slider.
float deflicker_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                        const Target& target, const kavro_core::json::Object& values, float x, float y, float w);
/// "Stabilize": the switch, while reading the progress row with its stop, while on the level and strength rows.
float stabilize_section(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                        const Target& target, const kavro_core::json::Object& values, float x, float y, float w);

/// The card with the sections a clip has (noise, stabilise and flickers only for a video); the height used.
float quality_card(const ui::Ui& ui, const tokens::Ed& ed, SessionClips& session, const QualityParts& parts,
                   const Target& target, const kavro_core::json::Object& values, float x, float y, float w);

/// "cut {n}" or "the overlay on track {n}": the clip in stabilise's labels.
[[nodiscard]] std::string stab_what(const SessionClips& session, const Target& target);
/// Starts reading the camera moves of the video clip at `target`; says why not. True when it started.
bool start_stabilize(SessionClips& session, std::optional<StabJob>& job, const Target& target);
/// Takes a reading that has ended: writes its path at strength 50 as one step, says a failure, drops a stopped
/// one or one whose clip went. Never waits; true when one ended. UI thread, once a frame.
bool poll_stabilize(SessionClips& session, std::optional<StabJob>& job);

}  // namespace kavro_editor::editor::details
