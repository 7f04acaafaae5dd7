// Clips on the other tracks following the main-track cuts they belong to.
//
// No relation between clips and cuts is stored. Before a main-track change every cut gets a hidden mark saying
// where it lay (`tag_items`, written into the cuts' `EditMark` in place: no cut is copied); after the change the
// marks tell where each piece of the old track now lies (`segments_of`), and every linked layer, music clip and
// effect clip is placed again by the point under its start, a screen recording's own sounds and camera by its
// recording's cut (`follow_linked`). Marks are no part of a cut's value, so they never reach a saved document, and a
// cut the change left alone is still the very cut of the track before.
//
// The edit transaction calls, with the linkage switch on:
//     tags = tag_items(before.items);
//     after = change(before);
//     if (after.items != before.items) lists = follow_linked(before.items, after.items, tags, ...);
//
// Only the cuts the change touched are read: the cuts both tracks share at their front and back (the same stored
// cuts) stay where they were, and with what the caller keeps between changes (`Known`) only the clips over the
// touched stretch of the track are placed again.
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/linkage.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::edits::link {

/// One marking of a track (`tag_items`): only cuts carrying a mark of this epoch count as pieces of the track
/// that was marked; older marks, and cuts never marked, are cuts the change made.
struct Tags {
    std::uint64_t epoch = 0;
};

/// Where one tagged cut of the changed track came from. A time t of the old track inside the segment now lies
/// at new_start + (t - old_start) * scale.
struct Segment {
    std::uint64_t index = 0;  ///< the cut's position before the change
    double old_start = 0;
    double old_end = 0;  ///< old_start + (new_end - new_start) / scale
    double new_start = 0;
    double scale = 1;  ///< rate before / rate after
    double new_end = 0;

    bool operator==(const Segment&) const = default;
};

/// What happens to one linked clip.
enum class Verdict { Unchanged, Removed, Moved };

/// A verdict and, when moved, the clip's new span.
struct Placement {
    Verdict verdict = Verdict::Unchanged;
    double start = 0;
    double end = 0;

    bool operator==(const Placement&) const = default;
};

/// What never follows: the clips on locked lanes, and the clips the change itself put in (by id), which stay where
/// it put them.
struct LockedLanes {
    std::set<std::uint64_t> layers;
    std::set<std::uint64_t> music;
    std::set<std::uint64_t> effects;
    /// The ids of the clips the change put in, by list.
    struct Added {
        std::set<std::string, std::less<>> layers;
        std::set<std::string, std::less<>> music;
        std::set<std::string, std::less<>> effects;
    };
    Added added;
};

/// The three lists after following.
struct Followed {
    kavro_core::lists::List<kavro_core::overlays::Overlay> overlays;
    kavro_core::lists::List<kavro_core::music::MusicClip> music;
    kavro_core::lists::List<kavro_core::effects::EffectClip> effects;

    bool operator==(const Followed&) const = default;
};

/// The clips of one list by start, and what following asks of the list as a whole. Made once per list (`of`) and
/// kept by the caller while the list stays the same, so that following finds the clips over the changed stretch of
/// the track without reading the others.
struct ClipIndex {
    std::vector<std::pair<double, std::size_t>> by_start;  ///< (start, position) of the clips with finite times
    std::vector<std::size_t> odd;                          ///< positions of clips with a start or end not finite
    /// Positions of the sounds and camera layers of a screen recording (they carry its name): each follows its
    /// recording's cut wherever it starts. None in a list of effect clips.
    std::vector<std::size_t> named;
    double latest_end = -std::numeric_limits<double>::infinity();  ///< not-a-number ends skipped
    double shortest = std::numeric_limits<double>::infinity();     ///< least length of the finite clips

    [[nodiscard]] static ClipIndex of(const kavro_core::lists::List<kavro_core::overlays::Overlay>& clips);
    [[nodiscard]] static ClipIndex of(const kavro_core::lists::List<kavro_core::music::MusicClip>& clips);
    [[nodiscard]] static ClipIndex of(const kavro_core::lists::List<kavro_core::effects::EffectClip>& clips);
};

/// What the caller knows of the lists before the change. Given, following reads only the cuts and clips the change
/// touched; each member must describe exactly the list handed over with it.
struct Known {
    bool before_sorted = false;  ///< starts and ends both rise along the track before the change
    const ClipIndex* layers = nullptr;
    const ClipIndex* music = nullptr;
    const ClipIndex* effects = nullptr;
    /// When the changed track is the track before without the cuts at these positions (ascending, each once), laid
    /// out again (`own_track::ripple_delete`): the cut at position j of it was at j plus the number of them at or
    /// before its place. Following then reads no mark of the cuts the ripple moved (tens of thousands of them).
    const std::vector<std::size_t>* rippled_out = nullptr;
    /// When the changed track is the track before with new cuts put in at these positions of it (ascending, each
    /// once), the other cuts in their order, moved or laid out again: the cut at position j of it that is not one of
    /// them was at j less the number of them before it, and the cuts put in are no pieces of the track before (they
    /// carry no mark of it). Following then reads no mark of the moved cuts. Not given together with `rippled_out`.
    const std::vector<std::size_t>* put_in = nullptr;
};

/// A new epoch, with no cut marked: for a change that marks the pieces it makes itself (`own_track::ripple_delete`
/// given the epoch). The cuts both tracks share at their front and back need no mark: they are the cuts before.
[[nodiscard]] Tags fresh_tags();

/// Marks every cut with its position and start, in place (the cuts stay shared; see `EditMark`), in a new epoch.
/// The track's owner only: a cut is marked for one change at a time.
[[nodiscard]] Tags tag_items(const kavro_core::lists::List<kavro_core::model::Item>& cuts);
/// The same in the epoch of `tags` (from `fresh_tags`).
void tag_items(const kavro_core::lists::List<kavro_core::model::Item>& cuts, Tags tags);

/// The mark of a piece cut out of a marked cut whose content began `w` seconds after the cut's, before the change
/// (the second piece of a split).
void move_tag(kavro_core::model::Item& piece, double w);

/// One segment per cut marked in the epoch of `tags`, in track order; `before` is the marked track (its cuts give
/// each segment its old average playback rate). Cuts without such a mark (made by the change) give none, and so
/// do marks naming no cut of `before` or no finite start.
[[nodiscard]] std::vector<Segment> segments_of(const kavro_core::lists::List<kavro_core::model::Item>& cuts, Tags tags,
                                               const kavro_core::lists::List<kavro_core::model::Item>& before);

/// Where a clip over [a, b] goes: placed by the cut of `before` under its start and the segments that cut
/// became or, when it starts on a gap, moved as far as the gap's segment moved (with no segment of the gap, as far as
/// the end of the cut before it; never before 0); cut at `track_end` (the end of the changed track); removed when it
/// ends up shorter than `min_length` seconds or its cut is gone. Times it computes are rounded to the microsecond.
[[nodiscard]] Placement place_of(const kavro_core::lists::List<kavro_core::model::Item>& before,
                                 const std::vector<Segment>& segments, double track_end, double a, double b,
                                 double min_length);

/// The layers, music clips and effect clips after the linked ones followed their cuts from `before` (the cuts
/// before the change, marked as `tags`) to `after` (the changed cuts). Clips on locked lanes, clips the change
/// put in and clips whose switch is off stay. A sound or camera layer of a screen recording (naming the recording under
/// "recording": a sound on its track or itself, a layer on its visual) follows that recording's cut whatever the
/// switches say and wherever it starts: one starting before the cut keeps its distance to the cut's start; with no
/// cut of that recording it follows the cut under its start.
/// Moved clips keep their lane when it is free there, else take the lowest free one, else stay where they were; each
/// list keeps its order, and layer lanes are made dense again.
[[nodiscard]] Followed follow_linked(const kavro_core::lists::List<kavro_core::model::Item>& before,
                                     const kavro_core::lists::List<kavro_core::model::Item>& after, Tags tags,
                                     const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers,
                                     const kavro_core::lists::List<kavro_core::music::MusicClip>& music,
                                     const kavro_core::lists::List<kavro_core::effects::EffectClip>& effects,
                                     const LockedLanes& locked, const linkage::LinkKinds& kinds,
                                     const Known* known = nullptr);

/// Where the times of the track before lie after one change of it, for what is placed by the time itself rather
/// than as a clip (the words of captions). Made once per change; `before`, `after` and what `known` points to must
/// outlive it.
class Points {
  public:
    Points(const kavro_core::lists::List<kavro_core::model::Item>& before,
           const kavro_core::lists::List<kavro_core::model::Item>& after, Tags tags, const Known* known = nullptr);
    ~Points();
    Points(const Points&) = delete;
    Points& operator=(const Points&) = delete;

    /// True when the change moved no cut that was marked: every time stays.
    [[nodiscard]] bool none_moved() const;
    /// The stretch of times of the track before that the change may move (from > to when it moves none); a time
    /// outside it stays where it is. None when any time may move.
    [[nodiscard]] std::optional<std::pair<double, double>> moving() const;
    /// Where time `t` now lies and the rate by which time around it changed (as `Segment::scale`): moved with the
    /// cut under it, or as far as the gap under it moved; a time over neither stays. None when the change took the
    /// footage under `t` out.
    [[nodiscard]] std::optional<std::pair<double, double>> at(double t) const;
    /// When `t` lies on a gap the change took away (closed): the gap's start before the change and the point where
    /// it closed. Times on such a gap keep their distance from its start (`at`); what lies on it as a whole is
    /// kept at that point.
    [[nodiscard]] std::optional<std::pair<double, double>> closed_gap(double t) const;

  private:
    struct State;
    std::unique_ptr<State> state_;

    friend Followed follow_linked(const Points& points,
                                  const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers,
                                  const kavro_core::lists::List<kavro_core::music::MusicClip>& music,
                                  const kavro_core::lists::List<kavro_core::effects::EffectClip>& effects,
                                  const LockedLanes& locked, const linkage::LinkKinds& kinds, const Known* known);
};

/// The voices of a project's sound before a change (`music::is_voice`: voiceovers recorded in the editor or brought
/// in as speech) and where each went, for what is spoken in them: the words of the captions over a voice go where the
/// voice goes, not where the footage under them goes. Made once per change from the music before and after it.
class Voices {
  public:
    Voices(const kavro_core::lists::List<kavro_core::music::MusicClip>& before,
           const kavro_core::lists::List<kavro_core::music::MusicClip>& after);

    /// How a voice went: as far as `shift` seconds (0 where it stayed), or out of the project (`gone`).
    struct Went {
        double shift = 0;
        bool gone = false;

        bool operator==(const Went&) const = default;
    };

    /// True when the sound held no voice before the change.
    [[nodiscard]] bool empty() const { return voices_.empty(); }
    /// How the voice went that time `t` of the video before the change lies in (the first such voice of the list);
    /// none when no voice lies there.
    [[nodiscard]] std::optional<Went> under(double t) const;
    /// The stretch of times before the change over which voices moved (from > to when none did).
    [[nodiscard]] std::pair<double, double> moved() const;

  private:
    struct Voice {
        double start = 0;
        double end = 0;
        Went went;
    };
    std::vector<Voice> voices_;  // by start
};

/// `follow_linked` of the change `points` was made for, placing the clips by the places it worked out: a change
/// whose captions follow the cuts too works them out once for both. `known` as `points` was given it.
[[nodiscard]] Followed follow_linked(const Points& points,
                                     const kavro_core::lists::List<kavro_core::overlays::Overlay>& layers,
                                     const kavro_core::lists::List<kavro_core::music::MusicClip>& music,
                                     const kavro_core::lists::List<kavro_core::effects::EffectClip>& effects,
                                     const LockedLanes& locked, const linkage::LinkKinds& kinds,
                                     const Known* known = nullptr);

}  // namespace kavro_core::edits::link
