// The records of the drawable timeline (`Scene`), each already placed in content pixels and labelled; built
// by `build_scene` in "kavro_core/timeline/scene.h".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro_core::timeline::scene {

/// Row switches read by the lane layout.
struct RowHiding {
    bool captions = false;
    bool lines = false;

    bool operator==(const RowHiding&) const = default;
};

// ---- Records ----------------------------------------------------------------------------------

struct XSpan {
    double x = 0;
    double width = 0;
    bool operator==(const XSpan&) const = default;
};

struct XRange {
    double x0 = 0;
    double x1 = 0;
    bool operator==(const XRange&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct TickDraw {
    std::optional<std::string> label;  ///< on major ticks
    double x = 0;
    bool operator==(const TickDraw&) const = default;
};

struct LineDraw {
    std::optional<std::string> label;
    std::uint64_t line = 0;
    double x = 0;
    double width = 0;
    bool picked = false;
    bool operator==(const LineDraw&) const = default;
};

struct CaptionDraw {
    std::optional<std::string> text;
    std::size_t index = 0;  ///< in the whole caption list
    double x = 0;
    double width = 0;
    bool picked = false;
    bool operator==(const CaptionDraw&) const = default;
};

struct WordDraw {
    std::optional<std::string> text;
    double x = 0;
    double width = 0;
    bool line_start = false;
    bool operator==(const WordDraw&) const = default;
};

/// A boundary between two cuts worth drawing: it has a transition, or is picked or under the pointer.
struct JoinDraw {
    std::optional<XSpan> transition;  ///< the transition's window
    std::size_t cut = 0;              ///< the cut after the boundary
    double x = 0;
    bool has_transition = false;
    bool picked = false;
    bool hovered = false;
    bool operator==(const JoinDraw&) const = default;
};

/// The source span and linear gain of a clip's own sound, for its waveform.
struct WaveDraw {
    std::string media_id;
    double from = 0;  ///< source seconds
    double to = 0;
    double gain = 1;
    bool operator==(const WaveDraw&) const = default;
};

/// The name and cut count of a closed compound clip.
struct CompoundTag {
    std::string name;
    std::size_t cuts = 0;
    bool operator==(const CompoundTag&) const = default;
};

enum class Weak : std::uint8_t { CloseUp = 0, Reject = 1, None = 2 };
enum class Graphic : std::uint8_t { TextLike = 0, ShapeLike = 1, None = 2 };
enum class Vision : std::uint8_t { Strong = 0, Usable = 1, Reject = 2, None = 255 };

/// One box of the main track (a cut, a gap or a closed compound clip) or of a layer.
struct ClipDraw {
    std::optional<double> anim_in;   ///< width of the in (or combo) animation at the left end, pixels
    std::optional<double> anim_out;  ///< width of the out animation at the right end, pixels
    std::optional<std::string> thumb;
    std::optional<std::string> label;
    std::optional<std::string> length;  ///< "{seconds to one decimal}s", on boxes at least 38 pixels wide
    std::optional<CompoundTag> compound;
    std::optional<std::vector<double>> speed;  ///< 24 speed-curve samples
    std::optional<std::string> timecode;       ///< "hh:mm:ss:ff" length; none on gaps
    std::optional<WaveDraw> wave;
    std::size_t index = 0;  ///< cut index (a compound clip's first cut; 0 for layers)
    double x = 0;
    double width = 0;
    bool narrow = false;  ///< width < 6
    bool video = false;
    bool has_item = false;  ///< carries an on-screen item
    bool flagged = false;
    bool too_long_or_short = false;
    bool picked = false;
    bool focused = false;
    bool marked = false;
    bool drop_target = false;
    bool layer = false;
    bool gap = false;
    /// A gap after the last picture of an own video: room kept for what reaches past it, which the export holds.
    bool room = false;
    bool off = false;
    bool dimmed = false;  ///< outside the opened compound clip
    bool linked = false;  ///< a layer that follows the main track
    Weak weak = Weak::None;
    Graphic graphic = Graphic::None;
    Vision vision = Vision::None;
    bool operator==(const ClipDraw&) const = default;
};

struct OverlayDraw {
    ClipDraw clip;
    std::string id;
    std::uint64_t lane = 0;
    bool operator==(const OverlayDraw&) const = default;
};

/// A music clip's volume line; y = (dB + 60) / 80, so -60 dB is 0 and +20 dB is 1.
struct VolumeDraw {
    std::vector<Point> line;
    std::vector<Point> keys;  ///< the volume keys inside the clip
    bool operator==(const VolumeDraw&) const = default;
};

struct MusicDraw {
    std::string id;
    VolumeDraw volume;
    std::string url;            ///< the track's url
    double offset = 0;          ///< the clip's source offset, seconds
    std::vector<double> beats;  ///< beat x positions
    std::optional<std::string> title;
    std::uint64_t lane = 0;
    double x = 0;
    double width = 0;
    double fade_in = 0;   ///< pixels
    double fade_out = 0;  ///< pixels
    bool picked = false;
    bool off = false;
    bool muted = false;
    bool linked = false;
    bool operator==(const MusicDraw&) const = default;
};

struct DropDraw {
    bool new_lane = false;
    std::uint64_t lane = 0;
    double x = 0;
    double width = 0;
    bool operator==(const DropDraw&) const = default;
};

struct FadeBoxes {
    XRange fade_in;
    XRange fade_out;
    bool operator==(const FadeBoxes&) const = default;
};

/// What one painted frame of the timeline shows. Owns all its records.
struct Scene {
    std::optional<XSpan> span;  ///< the part of the project's extent inside the view
    std::optional<FadeBoxes> fade_boxes;
    std::optional<double> insert_x;
    std::optional<DropDraw> drop;
    std::vector<TickDraw> ticks;
    std::vector<LineDraw> lines;
    std::vector<ClipDraw> clips;  ///< the main track in track order
    std::vector<JoinDraw> joins;
    std::vector<WordDraw> words;
    std::vector<CaptionDraw> captions;
    std::vector<OverlayDraw> overlays;
    std::vector<MusicDraw> music;
    std::uint64_t overlay_lanes = 0;
    std::uint64_t music_lanes = 1;
    std::uint64_t effect_lanes = 0;
    std::optional<RowHiding> row_hiding;
    bool no_captions = true;  ///< the input had no caption list
    bool own_project = false;
    /// The whole main track, whatever part of it the view shows, has no cut (`no_cuts`) or no cut that is not a gap
    /// (`no_pictures`, true with `no_cuts` too).
    bool no_cuts = false;
    bool no_pictures = false;
    bool own_widget_switch = false;
    bool voice_picked = false;
    bool voiceover = true;  ///< as the input's `voiceover`: the voice row draws its voiceover
    bool operator==(const Scene&) const = default;
};

}  // namespace kavro_core::timeline::scene
