// The drawable timeline: what the timeline widget paints each frame, built from borrowed views of the open
// document, the selection and any drag.
//
// Horizontal positions are content pixels: time t lies at x = 16 + t × scale (scale in pixels per second);
// the widget subtracts its scroll position when painting. Every function is pure and never fails: missing or
// malformed data only drops the label, badge or mark it would feed.
//
//     scene::SceneInput in(doc.project.items, doc.project.duration, doc.frame_rate());
//     in.words = doc.words;
//     in.line_starts = doc.line_starts;
//     in.lines = doc.spans;
//     in.windows = doc.windows;
//     in.overlays = doc.overlays;
//     in.music = doc.music;
//     scene::Scene s = scene::build_scene(in, scale, scroll, width);
#pragma once

#include "kavro_core/json.h"
#include "kavro_core/lines.h"
#include "kavro_core/linkage.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"
#include "kavro_core/timeline/scene_records.h"
#include "kavro_core/transitions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace kavro_core::timeline::scene {

struct TrackMarks;

/// Left margin of the timeline content, pixels.
inline constexpr double LEFT_PX = 16;

// ---- Input ------------------------------------------------------------------------------------

/// The key of one timeline row. Ids of `Captions`, `Main` and `Voice` are equal whatever their `lane`.
struct TrackId {
    enum class Kind : std::uint8_t { Captions, Main, Voice, Overlay, Music, Effects };
    Kind kind = Kind::Main;
    std::uint64_t lane = 0;  ///< for `Overlay`, `Music` and `Effects`

    [[nodiscard]] bool has_lane() const { return kind >= Kind::Overlay; }
    friend bool operator==(const TrackId& a, const TrackId& b) {
        return a.kind == b.kind && (!a.has_lane() || a.lane == b.lane);
    }
};

struct TrackIdHash {
    std::size_t operator()(const TrackId& t) const noexcept {
        const std::size_t lane = t.has_lane() ? static_cast<std::size_t>(t.lane) : 0;
        return std::hash<std::size_t>{}(lane * 8 + static_cast<std::size_t>(t.kind));
    }
};

using TrackSet = std::unordered_set<TrackId, TrackIdHash>;

/// One caption page as the widget lays it out.
struct CaptionSpan {
    std::string text;
    double start = 0;
    double end = 0;

    bool operator==(const CaptionSpan&) const = default;
};

/// A picked run of cuts, both ends included.
struct CutRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

/// The preview of a layer drop; `new_lane` when the lane lies past the last lane in use.
struct DropBox {
    bool new_lane = false;
    std::uint64_t lane = 0;
    double start = 0;
    double end = 0;
};

/// Voiceover fade lengths, seconds.
struct VoiceFades {
    double fade_in = 0;
    double fade_out = 0;
};

/// The timed parts of a clip animation that the main track marks, lengths in seconds. A loop draws nothing.
struct AnimParts {
    std::optional<double> in;
    std::optional<double> out;
    std::optional<double> combo;  ///< when set, `in` and `out` are ignored
};

/// Reads a cut's kept "animation" value (called only when the key is present).
using AnimationReader = std::function<std::optional<AnimParts>(const json::Value&)>;

/// Everything `build_scene` reads. The document lists are shared copies; the other views are borrowed: the caller
/// keeps them alive and sorted (`items`, `words`, `lines` and `captions` by start, with ends in the same order)
/// while the input is used.
struct SceneInput {
    /// Every other field at its default.
    SceneInput(const lists::List<model::Item>& items, double duration, double fps);

    // Document views.
    lists::List<model::Item> items;
    double duration = 0;  ///< seconds
    double fps = 30;
    std::span<const lines::TimedWord> words;
    std::reference_wrapper<const std::set<std::uint64_t>> line_starts;  ///< word positions opening a line
    std::span<const lines::LineSpan> lines;
    std::reference_wrapper<const transitions::Windows> windows;  ///< by cut
    lists::List<overlays::Overlay> overlays;
    lists::List<music::MusicClip> music;
    std::optional<std::span<const CaptionSpan>> captions;  ///< none: no caption row
    /// The marks read ahead from `items` (`TrackMarks::of`), so that the main track reads no cut's kept keys; none
    /// (or marks of another count of cuts): each visible cut's keys are read.
    const TrackMarks* marks = nullptr;
    std::optional<VoiceFades> voice_fades;

    // Selection and pointer state.
    std::optional<std::uint64_t> picked_line;
    std::optional<CutRange> picked_range;
    std::unordered_set<std::size_t> picked_cuts;
    std::optional<std::size_t> picked_join;  ///< the boundary before this cut is picked; no cut is then picked
    std::optional<std::size_t> hover_join;   ///< the boundary before this cut is under the pointer
    std::optional<std::size_t> focus_cut;
    std::vector<std::size_t> marked_cuts;
    std::optional<std::size_t> drop_cut;  ///< the cut a media drop would land on
    std::optional<DropBox> drop_box;
    std::optional<std::size_t> insert_after;  ///< insertion line after this cut …
    std::optional<double> insert_at;          ///< … else at this time
    std::optional<std::string> picked_overlay;
    std::unordered_set<std::string> picked_overlays;
    std::optional<std::string> picked_music;
    std::unordered_set<std::string> picked_music_ids;
    std::optional<std::size_t> picked_caption;
    bool voice_picked = false;
    std::optional<std::string> open_compound;       ///< id of the compound clip opened for editing
    std::unordered_set<std::string> missing_media;  ///< visual ids whose media file is missing
    TrackSet muted;

    // Options and hooks.
    std::optional<double> max_cut;               ///< longest cut length in seconds for the cut-length mark
    std::optional<std::uint64_t> overlay_lanes;  ///< fixed layer lane count; none: counted from the layers
    std::optional<std::uint64_t> music_lanes;    ///< least music lane count; none: 1
    std::uint64_t effect_lanes = 0;
    linkage::LinkKinds link_kinds;
    bool own_project = false;
    /// The voice row plays a voiceover (its file is there); false draws none of it: no bar, word marks or fades.
    bool voiceover = true;
    bool link_marks = false;  ///< mark followers of the main track (own projects only)
    bool badges = true;       ///< vision and weak badges, weak-cut flag and cut-length mark
    /// Zoomed far out, a cut narrower than a pixel that starts in the pixel column of the box before it is merged
    /// into that box (widened to cover it) instead of getting a box of its own, unless either carries a mark
    /// (picked, focused, marked, drop target) or is a gap. Its join is still made. Off: one box per visible cut.
    bool thin_cuts = false;
    std::optional<RowHiding> row_hiding;
    bool widget_switch = false;  ///< passed on as `Scene::own_widget_switch` (with `own_project`)
    std::function<std::string(std::uint64_t)> line_label;
    std::function<std::string(const model::Visual&)> visual_label;  ///< fallback label of a cut
    std::function<std::string(const overlays::Overlay&)> overlay_label;
    /// Reads cuts' animations; without it no animation spans are drawn. The editor passes an adapter over the
    /// animation catalogue's reader, which knows which animation ids are valid on which side.
    AnimationReader animation_of;
};

// ---- Builders ---------------------------------------------------------------------------------

/// The box of one layer; `link` allows the `linked` mark.
[[nodiscard]] ClipDraw overlay_clip(const SceneInput& input, const overlays::Overlay& overlay, bool link, double scale);

/// The volume line of a music clip.
[[nodiscard]] VolumeDraw volume_of(const music::MusicClip& clip, double scale);

/// The scene of the view [scroll, scroll + width] (content pixels) at `scale` pixels per second.
[[nodiscard]] Scene build_scene(const SceneInput& input, double scale, double scroll, double width);

/// The boundary before cut `cut` starting at `start` seconds, when it is worth drawing.
[[nodiscard]] std::optional<JoinDraw> join_of(const SceneInput& input, std::size_t cut, bool has_transition,
                                              double start, double scale);

}  // namespace kavro_core::timeline::scene
