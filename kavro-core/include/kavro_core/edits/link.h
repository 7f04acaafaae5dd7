// Clips on the other tracks following the main-track cuts they belong to.
//
// No relation between clips and cuts is stored. Before a main-track change every cut gets a hidden link tag
// saying where it lay (`tag_items`); after the change the tags tell where each piece of the old track now lies
// (`segments_of`), and every linked layer, music clip and effect clip is placed again by the point under its
// start (`follow_linked`). Then the tags are removed (`strip_tags`); they never reach a saved document.
//
// The edit transaction calls, with the linkage switch on:
//     tagged = tag_items(before.items);
//     after = change(tagged);
//     if (strip_tags(after, tagged, before.items) == before.items) items = before.items;
//     else { lists = follow_linked(before.items, after, ...); items = strip_tags(after, tagged, before.items); }
#pragma once

#include "kavro_core/effects.h"
#include "kavro_core/linkage.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_core/overlays.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace kavro_core::edits::link {

/// The kept key of a cut's link tag: the character U+0001 followed by "link". Its value is {"i": position,
/// "s": start, "r": average playback rate} of the cut before the change.
inline constexpr std::string_view LINK_TAG = "\x01link";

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

/// Track locks: lanes whose clips never follow.
struct LockedLanes {
    std::set<std::uint64_t> layers;
    std::set<std::uint64_t> music;
    std::set<std::uint64_t> effects;
};

/// The three lists after following.
struct Followed {
    lists::List<overlays::Overlay> overlays;
    lists::List<music::MusicClip> music;
    lists::List<effects::EffectClip> effects;

    bool operator==(const Followed&) const = default;
};

/// The cuts, each with its link tag appended as its last kept key (a tag already there is replaced in place).
[[nodiscard]] lists::List<model::Item> tag_items(lists::List<model::Item> cuts);

/// One segment per cut with a readable tag, in track order; cuts without one (made by the change) give none.
[[nodiscard]] std::vector<Segment> segments_of(const lists::List<model::Item>& cuts);

/// Where a clip over [a, b] goes: placed by the cut of `before` under its start and the segments that cut
/// became; cut at `track_end` (the end of the changed track); removed when it ends up shorter than
/// `min_length` seconds or its cut is gone. Times it computes are rounded to the microsecond.
[[nodiscard]] Placement place_of(const lists::List<model::Item>& before, const std::vector<Segment>& segments,
                                 double track_end, double a, double b, double min_length);

/// The layers, music clips and effect clips after the linked ones followed their cuts from `before` (the
/// untagged cuts before the change) to `after` (the changed cuts, still tagged). Clips on locked lanes and
/// clips whose switch is off stay. Moved clips keep their lane when it is free there, else take the lowest
/// free one, else stay where they were; each list keeps its order, and layer lanes are made dense again.
[[nodiscard]] Followed follow_linked(const lists::List<model::Item>& before, const lists::List<model::Item>& after,
                                     const lists::List<overlays::Overlay>& layers,
                                     const lists::List<music::MusicClip>& music,
                                     const lists::List<effects::EffectClip>& effects, const LockedLanes& locked,
                                     const linkage::LinkKinds& kinds);

/// The cuts without their link tags (each cut's last kept key takes the tag's place).
[[nodiscard]] lists::List<model::Item> strip_tags(lists::List<model::Item> cuts);

/// As `strip_tags` for the cuts a change made of `tagged` (= `tag_items(before)`): a cut the change left untouched
/// (still the very element `tagged` holds at its tag's position) gets `before`'s element back, shared, instead of a
/// copy without its tag.
[[nodiscard]] lists::List<model::Item> strip_tags(lists::List<model::Item> cuts, const lists::List<model::Item>& tagged,
                                                  const lists::List<model::Item>& before);

}  // namespace kavro_core::edits::link
