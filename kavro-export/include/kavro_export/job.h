// The export job: one project made into its video file (and sound file) from a frozen copy of the document.
//
// Frames run through a pipeline of three threads joined by bounded channels: the source stage plans each frame
// and decodes its pictures, the calling thread draws them and cuts the frame's slice of the soundtrack, and the
// encoder thread encodes and writes. At steady state the slowest stage sets the pace. Frames whose plan is one
// full-frame clip (under a colour grade or LUT alone, inside a plain mask shape, or a dissolve of two) are drawn on
// the CPU, in the decoder's own 4:2:0 planes where the encoder takes them; layers over such a clip are drawn on the
// GPU (again only when they change) and laid over it.
//
// Every output is written under a hidden temporary name beside its final name and put in place only when
// complete; a cancelled or failed export leaves nothing under a final name.
#pragma once

#include "kavro_core/editor_doc.h"
#include "kavro_core/timeline/scene.h"
#include "kavro_export/settings.h"
#include "kavro_render/frames/timing.h"

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_export::job {

/// Which output is being made.
enum class Part : std::uint8_t { Video = 0, Stills = 1, Gif = 2, Sound = 3, Captions = 4 };

/// One progress report.
struct Progress {
    std::uint64_t done = 0;   ///< units done over the whole export
    std::uint64_t total = 0;  ///< video frames plus GIF frames
    std::uint64_t step = 0;   ///< units done in the current part
    std::uint64_t steps = 0;  ///< units of the current part
    Part part = Part::Video;
    std::uint8_t phase = 1;  ///< 1 while working, 2 while the last output is finished
    bool operator==(const Progress&) const = default;
};

/// Receives the live picture about four times a second: a small RGBA copy of the frame just drawn (at most 480
/// pixels on its longer side), its width and height. Called on the export's thread.
using LivePicture = std::function<void(const std::vector<std::uint8_t>& rgba, std::uint32_t, std::uint32_t)>;

struct ExportResult;

/// The frozen input of one export.
struct ExportJob {
    kavro_core::editor_doc::EditorDoc doc;  ///< an independent copy of the project
    std::optional<std::pair<double, double>> range;
    settings::ExportSettings settings;
    std::filesystem::path folder;
    std::string name;
    std::vector<double> markers;
    double playhead = 0;
    std::shared_ptr<LivePicture> live;
    /// Told, before the first frame is drawn, what the run leaves out because its files are gone: the result's
    /// `missing` and `unheard` as they are then, the video's missing media found by planning all its frames (each
    /// span of a series tells its own). On the export's thread.
    std::function<void(const ExportResult&)> leaves_out;
    /// Timeline rows left out of the pictures (video, stills, GIF, the cover drawn from a frame) and of the sound,
    /// as the preview leaves them out: a hidden row draws nothing, a muted one sounds nothing.
    kavro_core::timeline::scene::TrackSet hidden;
    kavro_core::timeline::scene::TrackSet muted;
};

/// Cancelled, or failed with one sentence for the user.
struct ExportError {
    enum class Kind : std::uint8_t { Cancelled, Failed };
    Kind kind = Kind::Failed;
    std::string message;

    [[nodiscard]] static ExportError cancelled() { return {Kind::Cancelled, {}}; }
    [[nodiscard]] static ExportError failed(std::string message) { return {Kind::Failed, std::move(message)}; }
    /// `Cancelled`, or `Failed("…")`.
    [[nodiscard]] std::string debug() const;
    bool operator==(const ExportError&) const = default;
};

/// Where an export spent its time, in seconds of each stage: the drawing's own counters (the source stage reads
/// and plans, the drawing stage composes) and the waits of the pipeline around them.
struct Timing : kavro_render::frames::Timing {
    double wait = 0;    ///< drawing stage: blocked handing frames to the encoder
    double starve = 0;  ///< drawing stage: blocked waiting for planned and decoded frames
    double encode = 0;  ///< encoder thread: frame pushes plus the final flush (the sound is encoded beside it)

    /// Adds another run's seconds and frames (the next span of a series).
    Timing& operator+=(const Timing& other);
};

/// What an export made.
struct ExportResult {
    std::vector<std::filesystem::path> stills;
    std::vector<std::filesystem::path> caption_files;
    std::vector<std::filesystem::path> files;
    std::vector<std::string> missing;  ///< media wanted and not found, each once, in the order first met
    /// Sounds the mix left out because their files are gone (`sound::missing_sounds`), each once; empty when the
    /// export made no sound.
    std::vector<std::string> unheard;
    std::vector<std::uint64_t> transitions;
    std::vector<std::string> effects;
    std::string encoder;
    Timing timing;
    std::optional<std::filesystem::path> video;
    std::optional<std::filesystem::path> sound;
    std::optional<std::filesystem::path> captions;
    std::optional<std::filesystem::path> credits;
    std::optional<std::filesystem::path> gif;
    std::optional<std::filesystem::path> cover;
    std::int64_t frames = 0;
    double seconds = 0;

    /// The engine's own description of the run: encoder, share of CPU-drawn frames, missing media.
    [[nodiscard]] std::string text() const;
    /// The run's stage line, as the log and the export benchmark give it: the frames, the run's wall time and its
    /// rate, then each stage's seconds summed over the run (the stages overlap, so the sums may pass the wall time),
    /// the drawing's split into the frames drawn on the CPU, those drawn whole or in part on the GPU, and the time
    /// each side took ("export: 300 frames in 10.0 s, 30.0 fps · sums of the stages, which overlap: read clips …").
    [[nodiscard]] std::string stage_line() const;
};

using ProgressFn = std::function<void(const Progress&)>;

/// Makes every output of the job for the timeline `range` (none: the whole project) under the base name `name`.
/// Progress is reported on the calling thread; `cancel` is read before every frame.
[[nodiscard]] tl::expected<ExportResult, ExportError> run_with(const ExportJob& job,
                                                               std::optional<std::pair<double, double>> range,
                                                               const std::string& name, const ProgressFn& progress,
                                                               const std::atomic<bool>& cancel);

/// The outcome of `run_each`: the merged result and one path per span (its first output, the video when it made
/// one).
struct EachResult {
    ExportResult result;
    std::vector<std::filesystem::path> paths;
};
/// Receives the 0-based number of the span being made with each progress report.
using EachProgressFn = std::function<void(std::size_t span, const Progress&)>;

/// Runs the job once per span, in order, each under the name "{job name} {k}" (k counted from 1). The first run's
/// result is kept whole; each later run adds its files, its missing media and effects not yet listed, its frames
/// and its seconds. A failure or a cancel ends the whole series at once; files of the spans already made stay.
[[nodiscard]] tl::expected<EachResult, ExportError> run_each(const ExportJob& job,
                                                             const std::vector<std::pair<double, double>>& spans,
                                                             const EachProgressFn& progress,
                                                             const std::atomic<bool>& cancel);

/// The temporary path of an output: ".{name}.part" beside it.
[[nodiscard]] std::filesystem::path hidden(const std::filesystem::path& path);
/// Puts a finished temporary file in place under `final` (never replacing a file) and removes the temporary
/// name; "Saving {final}: {reason}" when it cannot.
[[nodiscard]] tl::expected<void, ExportError> commit(const std::filesystem::path& temporary,
                                                     const std::filesystem::path& final);

/// Why no export can be written in `folder` (made first when it is missing), as the one sentence every refused
/// write gives: "Kavro may not write in “{folder}”." or the full disk's; none when a file can be made there, or when
/// the system gives another reason, which the export itself then meets and tells. Tries: writes and removes a file.
[[nodiscard]] std::optional<std::string> folder_refusal(const std::filesystem::path& folder);

/// The picture size of an export: the resolution's short side and the frame shape's long side (even).
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> picture_size(const settings::ExportSettings& s,
                                                                   std::string_view frame);
/// The export frame rate: 23.976, 29.97 and 59.94 become exactly 24000/1001, 30000/1001 and 60000/1001.
[[nodiscard]] double export_fps(double fps);
/// The frames [first, end) of a range at `fps` for a project of `duration` seconds.
[[nodiscard]] std::pair<std::int64_t, std::int64_t> frame_span(double fps, double duration,
                                                               std::optional<std::pair<double, double>> range);

}  // namespace kavro_export::job
