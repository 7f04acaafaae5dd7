#pragma once
// The crop and trim windows' rules as the session keeps them: the ratio presets, the box a preset gives, and the
// one step that writes a box as the clip's crop; the span of its source a video clip plays, and the one step that
// trims it; the look a clip offers to keep as a preset.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_core/work/channel.h"
#include "kavro_core/work/job.h"
#include "kavro_media/picture.h"

#include "kavro_editor/editor/target.h"
#include "kavro_render/crop_box.h"
#include "kavro_render/rects.h"

namespace kavro_editor::editor {
class Session;
class SessionClips;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::clip_windows {

/// The kept part of a clip's picture as it stands in the frame (flipped and turned as the clip shows): fractions,
/// origin at the top left.
using Box = kavro_render::rects::Rect;

/// The fixed crop ratios, width over height.
inline constexpr std::pair<std::string_view, double> CROP_RATIOS[] = {
    {"16:9", 16.0 / 9}, {"9:16", 0.5625}, {"1:1", 1}, {"4:3", 4.0 / 3}, {"3:4", 0.75}, {"2.35:1", 2.35}};

/// The whole frame.
inline constexpr Box FULL{0, 0, 1, 1};

/// The ratio that locks drags for `key` ("free": none, "original": the source's own, else the table's).
[[nodiscard]] std::optional<double> lock_of(std::string_view key, double media_width, double media_height);
/// The box a ratio chip gives: the largest centred box of that ratio, the whole frame for "free"'s reset,
/// "original" and any size that is not above 0.
[[nodiscard]] Box ratio_box(std::string_view key, double media_width, double media_height);
/// How the target's picture shows in the frame at the playhead: its flips and its turn.
[[nodiscard]] kavro_render::crop_box::Facing facing_of(const Session& s, const details::Target& target);
/// `picture` as it stands in the frame with `facing` (mirrored, turned): what the crop window shows.
[[nodiscard]] kavro_media::picture::Picture facing_picture(const kavro_media::picture::Picture& picture,
                                                           const kavro_render::crop_box::Facing& facing);
/// The box the clip's crop keeps now, as the picture shows (the whole frame without one); none when the target
/// shows no media.
[[nodiscard]] std::optional<Box> box_of(const Session& s, const details::Target& target);
/// Writes `box` (as the picture shows at the playhead) as the target's crop ("Crop of cut {n}", "Crop of the overlay on
/// Overlay {n}"), merged with a commit of the same window a moment before. False when nothing changed.
bool commit_crop(Session& s, const details::Target& target, const Box& box);

// ---- Trim ----------------------------------------------------------------------------------------

/// Said for a clip the trim window cannot open on.
inline constexpr std::string_view TRIM_NOT_VIDEO = "Only a video clip can be trimmed here";
/// The shortest span Confirm takes, in source seconds.
inline constexpr double TRIM_MIN_SPAN = 0.05;

/// The part of its source a video clip plays, in seconds of the source (hundredths).
struct TrimSpan {
    double in_s = 0;
    double out_s = 0;
    double duration = 0;        ///< the source's length
    double length = 0;          ///< source seconds the clip plays now
    double rate = 1;            ///< the clip's mean playback rate
    bool keeps_length = false;  ///< a main-track cut of a project that is not the user's own footage: Out follows In
    bool operator==(const TrimSpan&) const = default;
};

/// Why `target` cannot be trimmed here; none when it is a video clip with a known source length.
[[nodiscard]] std::optional<std::string> trim_why(const Session& s, const details::Target& target);
/// The span `target` plays now; none when `trim_why` gives a reason.
[[nodiscard]] std::optional<TrimSpan> trim_span_of(const Session& s, const details::Target& target);
/// The span with In moved to `in_s` (limited to the source; with `keeps_length` Out moves along).
[[nodiscard]] TrimSpan with_in(TrimSpan span, double in_s);
/// The span with Out moved to `out_s` (limited to the source); unchanged with `keeps_length`.
[[nodiscard]] TrimSpan with_out(TrimSpan span, double out_s);
/// The clip's length on the timeline the span gives, in seconds.
[[nodiscard]] double trimmed_length(const TrimSpan& span);
/// Makes `target` play its source from `in_s` to `out_s` as one step ("Trim clip {n}", "Trim the clip on Overlay
/// {n}"). A cut that keeps its length moves only its start. False, with nothing changed, for a span outside the
/// source or one that leaves less than a frame at 30 fps on the timeline.
bool commit_trim(Session& s, const details::Target& target, double in_s, double out_s);

/// The file a clip's thumbnails are read from; none when it is not on this computer.
[[nodiscard]] std::optional<std::filesystem::path> trim_file_of(const Session& s, const details::Target& target);

/// One thumbnail of the strip: its place and its picture.
struct StripThumb {
    std::size_t index = 0;
    kavro_media::picture::Picture picture;
};

/// The middles of `count` equal parts of `duration` seconds: where a strip's thumbnails are read.
[[nodiscard]] std::vector<double> strip_times(double duration, std::size_t count);

/// The picture a clip shows at the playhead: its file on this computer, whether that is a video, and the time in
/// the file (the clip's speed counted).
struct StillAt {
    std::filesystem::path file;
    bool video = false;
    double time = 0;
};
/// None for an effect, a gap, a clip gone, a graphic, or a file not on this computer.
[[nodiscard]] std::optional<StillAt> still_at_playhead(const Session& s, const details::Target& target);

/// Pictures of a file read on a job of their own and sent one by one as each is decoded: the frames of a video at
/// given times, or the one picture of a still file. A missing file or frame sends nothing for it.
class StripThumbs {
  public:
    /// Starts reading the frames of `file` at `times` (seconds), or its one picture when it is not a `video`, each
    /// fitted into `max_side` pixels. `wake` is called on the job after each picture (the screen asks for a frame).
    StripThumbs(std::filesystem::path file, bool video, std::vector<double> times, std::uint32_t max_side,
                std::function<void()> wake);
    /// The thumbnails that arrived since the last call. UI thread.
    [[nodiscard]] std::vector<StripThumb> take();
    /// Whether the job has ended (what it sent may still wait for `take`).
    [[nodiscard]] bool done() const;
    /// Waits for the job to end (tests and benchmarks).
    void finish();

  private:
    std::shared_ptr<kavro_core::work::Channel<StripThumb>> arrived_;
    kavro_core::work::Job job_;
};

// ---- Presets -------------------------------------------------------------------------------------

/// Said when a clip has nothing its "Save preset" could keep.
inline constexpr std::string_view NO_LOOK = "This clip has no look to save yet";

/// A text title's style: its live recipe, saved among the text styles.
struct TextLook {
    kavro_core::json::Value recipe;
};
/// A clip's adjustment values in their stored form (zeros dropped), saved among the Adjust presets.
struct AdjustLook {
    kavro_core::json::Object adjust;
};
/// The look a clip offers to keep.
using PresetLook = std::variant<TextLook, AdjustLook>;

/// What "Save preset" would keep of `item`: a text title's style (never its adjustments), else the adjustments of
/// a cut, a layer or an adjustment layer when it holds any; none for anything else.
[[nodiscard]] std::optional<PresetLook> preset_look(const SessionClips& s, const details::Target& item);
/// None when `item` has a look to keep, else `NO_LOOK`.
[[nodiscard]] std::optional<std::string> preset_why(const SessionClips& s, const details::Target& item);

}  // namespace kavro_editor::editor::clip_windows
