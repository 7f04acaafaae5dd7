// Following a change of the main track. The clip lists and caption tracks the change left alone are read only over the
// stretch of the track it touched (`link::Known`, the indexes the memo keeps), and a list the following left equal
// keeps the snapshot's list, so that it stays shared.
#include "follow.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/session_core.h"

namespace kavro_editor::editor::edit {
namespace {

namespace json = kavro_core::json;
namespace link = kavro_core::edits::link;
namespace tw = kavro_text::captions::track_words;

// A list the following left equal keeps the snapshot's list, so that it stays shared.
template <class T>
void take_if_changed(List<T>& list, List<T>&& followed) {
    if (!(followed == list)) {
        list = std::move(followed);
    }
}

// The index of a clip list, made when the list is new and kept while it is in use.
template <class T>
const link::ClipIndex& index_of(Recent<T, link::ClipIndex>& recent, const List<T>& list) {
    if (const link::ClipIndex* known = recent.find(list)) {
        return *known;
    }
    return recent.remember(list, link::ClipIndex::of(list));
}

// The ids of the clips of `after` that `before` lacks: clips the change put in. None when the change left the list
// alone (it still shares the list before), so that a change of the track alone reads no clip list.
template <class T>
void put_in_ids(const List<T>& before, const List<T>& after, std::set<std::string, std::less<>>& out) {
    if (after.shares(before)) {
        return;
    }
    std::unordered_set<std::string_view> was;
    for (const T& clip : before) {
        was.insert(clip.id);
    }
    for (const T& clip : after) {
        if (!was.contains(clip.id)) {
            out.insert(clip.id);
        }
    }
}

// Whether the captions follow the change: there are some, and the change did not set them itself (those stay as
// it set them).
bool captions_follow(const Snapshot& before, const Snapshot& after) {
    return (after.captions || after.caption_languages) && after.captions == before.captions &&
           after.caption_languages == before.caption_languages;
}

// The words of every caption track follow the speech they show, as the rules say: those spoken in a voice go
// where the voice went (nowhere, where it stays), those of the pictures' own sound follow the pictures as the
// linked clips do, and those spoken over footage the change took out go with it. Where the main track's edited
// words moved, when it says.
std::optional<tw::MovedEdits> follow_captions(const Following& f, Snapshot& after, const link::Points& points) {
    if (points.none_moved()) {
        return std::nullopt;
    }
    const SessionCore& session = f.session;
    // `after.music` has followed the cuts already: it says where each voice went.
    const link::Voices voices(f.before.music, after.music);
    // A word lies where its middle lies, its length changed by the rate there. The words on a gap the change
    // took away are kept where it closed, as the clips on it are: the first read there starts at that point and
    // the others keep their distance from it, in every language alike.
    std::map<double, double> first_on_closed;  // by the gap's start: the start of the first word read on it
    const tw::WordTimes times = [&f, &points, &voices, &first_on_closed](
                                    double start, double end) -> std::optional<std::pair<double, double>> {
        const double middle = (start + end) / 2;
        const auto spoken = voices.empty() ? std::nullopt : voices.under(middle);
        if (f.rules.captions(spoken && !spoken->gone) == kavro_core::edit_rules::CaptionsGo::Voice) {
            if (spoken->shift == 0) {
                return std::pair(start, end);
            }
            return std::pair(json::round_us(std::max(start + spoken->shift, 0.0)),
                             json::round_us(std::max(end + spoken->shift, 0.0)));
        }
        if (const auto closed = points.closed_gap(middle)) {
            const auto [gap_start, at] = *closed;
            const double first = first_on_closed.try_emplace(gap_start, start).first->second;
            return std::pair(json::round_us(std::max(at + (start - first), 0.0)),
                             json::round_us(std::max(at + (end - first), 0.0)));
        }
        const auto at = points.at(middle);
        if (!at) {
            return std::nullopt;
        }
        const auto [m, scale] = *at;
        // A word whose middle lands near the start keeps the part of it that is in the video: none starts before 0.
        return std::pair(json::round_us(std::max(m - (middle - start) * scale, 0.0)),
                         json::round_us(m + (end - middle) * scale));
    };
    // Only the words over the stretch the change moved are read: a long track's others stay as they are, and a
    // change that moved no footage (a split) reads none.
    tw::MovingTimes within;
    if (const auto stretch = points.moving()) {
        // The words of a voice that moved move all along it, past the moved footage too.
        const auto [from, to] = voices.moved();
        within = {std::min(stretch->first, from), std::max(stretch->second, to)};
        if (within.from > within.to) {
            return std::nullopt;
        }
    }
    std::optional<tw::MovedEdits> moved_edits;
    if (after.captions) {
        // Captions paged by the template would be paged anew once their words moved: two of them could become
        // one. Each is made a caption of its own first, and moves whole.
        const auto pinned = captions::pages_as_captions(session);
        tw::MovedEdits edits;
        if (auto moved = tw::moved_caption_words(pinned ? *pinned : *after.captions, times, within, &edits)) {
            after.captions = std::move(*moved);
            // Where the edits moved says nothing of captions the template paged before the step.
            if (!pinned) {
                moved_edits = edits;
            }
        }
    }
    if (after.caption_languages) {
        if (auto moved = tw::moved_language_words(*after.caption_languages, times, within)) {
            after.caption_languages = std::move(*moved);
        }
    }
    return moved_edits;
}

}  // namespace

std::optional<tw::MovedEdits> follow_links(const Following& f, Snapshot& after) {
    const auto& locks = f.session.editing.locks;
    const link::Known known{f.before_sorted,
                            &index_of(f.memo.layers, after.overlays),
                            &index_of(f.memo.music, after.music),
                            &index_of(f.memo.effects, after.effects),
                            f.rippled && !f.rippled->put_in ? &f.rippled->positions : nullptr,
                            f.rippled && f.rippled->put_in ? &f.rippled->positions : nullptr};
    // Clips the change put in stay where it put them: it placed them on the changed track.
    link::LockedLanes staying{locks.layers, locks.music, locks.effects, {}};
    put_in_ids(f.before.overlays, after.overlays, staying.added.layers);
    put_in_ids(f.before.music, after.music, staying.added.music);
    put_in_ids(f.before.effects, after.effects, staying.added.effects);
    // Where the times of the track went is worked out once, for the clips and the captions both, when the
    // captions follow; the clips alone need no more than their placer.
    std::optional<link::Points> points;
    if (captions_follow(f.before, after)) {
        points.emplace(f.before.items, after.items, f.tags, &known);
    }
    const auto& kinds = f.session.editing.link_kinds;
    link::Followed followed =
        points ? link::follow_linked(*points, after.overlays, after.music, after.effects, staying, kinds, &known)
               : link::follow_linked(f.before.items, after.items, f.tags, after.overlays, after.music, after.effects,
                                     staying, kinds, &known);
    take_if_changed(after.overlays, std::move(followed.overlays));
    take_if_changed(after.music, std::move(followed.music));
    take_if_changed(after.effects, std::move(followed.effects));
    return points ? follow_captions(f, after, *points) : std::nullopt;
}

}  // namespace kavro_editor::editor::edit
