// Read-only questions about the pick: the picked clips of one kind, the time they cover, the single clip the
// picture tools act on, and where a clip's own media file lies.
#include <algorithm>
#include <cmath>
#include <compare>

#include "editor/actions/common.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using menu_actions::Picked;
using menu_actions::Span;

using actions::detail::contains;

// A visual's file inside the project folder: kept "source" "local" and a "localPath" under "media/".
std::optional<std::filesystem::path> own_path(const std::filesystem::path& folder,
                                              const kavro_core::model::Visual& visual) {
    const auto source = kavro_core::model::source(visual);
    const auto path = kavro_core::model::local_path(visual);
    // All three conditions must hold; a visual without a source or a path has no own file. The
    // path keeps its "media/" part when joined to the folder. Nothing here looks at the disk, so a
    // returned path does not prove that the file exists.
    if (!source || *source != "local" || !path || !path->starts_with("media/")) {
        return std::nullopt;
    }
    return folder / std::string(*path);
}

}  // namespace

// Gives one span from the earliest start to the latest end of the pick, with any time between the
// clips included: clips at 2-4 and 9-10 give 2-10. Picked gaps and a picked effect clip count
// here, unlike in picked_spans.
std::optional<Span> SessionClips::picked_span() const {
    std::vector<Span> spans;
    const auto& cuts = doc.project.items;
    for (const std::uint64_t i : editing.pick.cuts()) {
        // The pick holds positions, and one past the end of the track is passed over rather than
        // read.
        if (i < cuts.size()) {
            spans.emplace_back(cuts[i].start, cuts[i].end);
        }
    }
    const auto layers = editing.pick.overlays();
    for (const auto& o : doc.overlays) {
        if (contains(layers, o.id)) {
            spans.emplace_back(o.start, o.end);
        }
    }
    const auto musics = editing.pick.musics();
    for (const auto& m : doc.music) {
        if (contains(musics, m.id)) {
            spans.emplace_back(m.start, m.end);
        }
    }
    if (editing.pick.effect) {
        for (const auto& e : doc.effects) {
            if (e.id == *editing.pick.effect) {
                spans.emplace_back(e.start, e.end);
            }
        }
    }
    // fmin and fmax skip a NaN rather than carry it.
    double start = NAN;
    // NaN stands for "nothing seen yet", so the first real time replaces it and no separate first
    // step is needed.
    double end = NAN;
    for (const auto& [s, e] : spans) {
        start = std::fmin(start, s);
        end = std::fmax(end, e);
    }
    // Written as a negated comparison so that NaN fails it too: an empty pick, or one that covers
    // no time, gives no span.
    if (!(start < end)) {
        return std::nullopt;
    }
    return Span{start, end};
}

// Gives the separate spans of the picked cuts, overlays and music, leaving out gaps and ids that
// are not found. Overlapping spans are not joined; just exact repeats are dropped.
std::vector<Span> SessionClips::picked_spans() const {
    std::vector<Span> found;
    const auto& cuts = doc.project.items;
    for (const std::uint64_t i : editing.pick.cuts()) {
        if (i < cuts.size() && !actions::detail::gap(cuts[i])) {
            found.emplace_back(cuts[i].start, cuts[i].end);
        }
    }
    for (const std::string& id : editing.pick.overlays()) {
        if (const auto* o = actions::detail::find_id(doc.overlays, id)) {
            found.emplace_back(o->start, o->end);
        }
    }
    for (const std::string& id : editing.pick.musics()) {
        if (const auto* m = actions::detail::find_id(doc.music, id)) {
            found.emplace_back(m->start, m->end);
        }
    }
    std::vector<Span> kept;
    for (const Span& s : found) {
        // Drops spans without length or with a NaN end, and keeps one of several equal spans, such
        // as an overlay lying exactly over a picked cut.
        if (s.second > s.first && std::find(kept.begin(), kept.end(), s) == kept.end()) {
            kept.push_back(s);
        }
    }
    // Sorted by start, then by end: 2-5, 2-3 and 1-4 become 1-4, 2-3 and 2-5. strong_order gives
    // doubles a total order, which the sort relies on.
    std::stable_sort(kept.begin(), kept.end(), [](const Span& a, const Span& b) {
        const auto by_start = std::strong_order(a.first, b.first);
        return by_start != 0 ? by_start < 0 : std::strong_order(a.second, b.second) < 0;
    });
    return kept;
}

// One kind is answered at a time: overlays before music, music before cuts. Overlay and music ids
// are passed on as picked, while cut positions outside the track are left out. A pick with no cut
// left gives nothing, which also covers a picked effect clip.
std::optional<Picked> SessionClips::picked_clips() const {
    const Pick& pick = editing.pick;
    if (pick.overlay) {
        return Picked{Picked::Kind::Overlays, {}, pick.overlays()};
    }
    if (pick.music) {
        return Picked{Picked::Kind::Music, {}, pick.musics()};
    }
    Picked cuts{Picked::Kind::Cuts, {}, {}};
    for (const std::uint64_t i : pick.cuts()) {
        if (i < doc.project.items.size()) {
            cuts.cuts.push_back(i);
        }
    }
    if (cuts.cuts.empty()) {
        return std::nullopt;
    }
    return cuts;
}

// The picture tools need exactly one clip. A picked overlay settles the answer: if several are
// picked or its id is not found, the result is nothing, without falling back to a cut.
std::optional<details::Target> SessionClips::frame_target() const {
    const Pick& pick = editing.pick;
    if (pick.overlay) {
        if (pick.overlays().size() > 1 || actions::detail::find_id(doc.overlays, *pick.overlay) == nullptr) {
            return std::nullopt;
        }
        return details::Layer{*pick.overlay};
    }
    if (pick.cut && pick.cuts().size() == 1) {
        const std::uint64_t i = *pick.cut;
        const auto& cuts = doc.project.items;
        // The range check comes first, since the other two read the cut itself.
        if (i < cuts.size() && cuts[i].shot().visual && !actions::detail::gap(cuts[i])) {
            return details::Cut{i};
        }
    }
    return std::nullopt;
}

// A cut is looked up by position and an overlay by id. A target that is no longer there gives
// nothing, as does one whose visual is not kept in the project folder.
std::optional<std::filesystem::path> SessionClips::own_file_of(const details::Target& target) const {
    if (const auto* cut = std::get_if<details::Cut>(&target)) {
        const auto& cuts = doc.project.items;
        if (cut->index >= cuts.size() || !cuts[cut->index].shot().visual) {
            return std::nullopt;
        }
        return own_path(doc.folder, *cuts[cut->index].shot().visual);
    }
    if (const auto* layer = std::get_if<details::Layer>(&target)) {
        if (const auto* o = actions::detail::find_id(doc.overlays, layer->id)) {
            return own_path(doc.folder, o->visual);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> SessionClips::own_music_file_of(std::string_view music_id) const {
    const auto* clip = actions::detail::find_id(doc.music, music_id);
    // Music marks its own files with the source "file", where visuals use "local"; the "media/"
    // rule is the same for both.
    if (clip == nullptr || clip->track.source != "file" || !clip->track.url.starts_with("media/")) {
        return std::nullopt;
    }
    return doc.folder / clip->track.url;
}

}  // namespace kavro_editor::editor
