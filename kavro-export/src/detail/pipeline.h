// The frame pipeline of the video file: source stage (plan and decode) → drawing stage (the calling thread) →
// encoder thread, joined by channels of three frames.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/sound/dsp.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_export/job.h"
#include "kavro_media/encode.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace kavro_export::detail {

/// What the pipeline draws and encodes.
struct VideoInput {
    std::uint32_t width = 0, height = 0;
    double fps = 30;                  ///< export frame rate
    double project_fps = 30;          ///< the project's own rate
    std::int64_t first = 0, end = 0;  ///< frames [first, end) at `fps`
    kavro_core::sound::Channels mix;  ///< the span's soundtrack, from `first`, when made before the pictures
    /// The span's soundtrack while it is still being made beside the video's start (not valid when it was made
    /// before, in `mix`), and the channels it will have.
    std::shared_future<kavro_core::sound::Channels> mixing;
    std::size_t mixing_channels = 1;
    std::vector<std::pair<std::string, kavro_core::sound::Channels>> stems;
    std::uint64_t total_units = 0;  ///< units of the whole export (video frames plus GIF frames)
    bool last_part = true;          ///< no output with progress follows the video
    bool clear = false;             ///< keep transparency: clear grounds, no black underlays, straight alpha
    kavro_core::timeline::scene::TrackSet hidden;  ///< rows left out of the pictures

    /// The span's soundtrack, waiting for it while it is being made; rethrows what its making threw.
    [[nodiscard]] const kavro_core::sound::Channels& sound() const { return mixing.valid() ? mixing.get() : mix; }
    /// The soundtrack's channel count, known before it is made.
    [[nodiscard]] std::size_t sound_channels() const { return mixing.valid() ? mixing_channels : mix.size(); }
};

/// Frames in flight between two stages.
inline constexpr std::size_t CHANNEL_FRAMES = 3;

/// The media the frames of `input` want and that is not on this computer, each once, in the order the frames first
/// meet it: the list the pipeline's result ends with (but for a file found and then unreadable), known by planning
/// every frame before any is drawn. Stops early when cancelled.
[[nodiscard]] std::vector<std::string> missing_media(const kavro_core::editor_doc::EditorDoc& doc,
                                                     const VideoInput& input, const std::atomic<bool>& cancel);

/// Runs every frame through the stages into `writer` and finishes the file. Fills the result's timing, frames
/// and missing media. Cancel is noticed before every frame and ends every stage without finishing the file.
[[nodiscard]] tl::expected<void, job::ExportError> run_pipeline(
    const kavro_core::editor_doc::EditorDoc& doc, const VideoInput& input, kavro_media::encode::VideoWriter writer,
    job::ExportResult& result, const job::ProgressFn& progress, const std::atomic<bool>& cancel,
    const job::LivePicture* live);

}  // namespace kavro_export::detail
