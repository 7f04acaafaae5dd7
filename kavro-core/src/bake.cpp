/*
 * Replaces a run of neighbouring cuts by a single cut that shows one rendered visual. bake_run
 * turns the picked indices into an inclusive range or a reason for refusing, bake_input shifts the
 * times of that range for rendering, and baked_timeline puts the result in its place. The
 * rendering itself happens between the last two steps. The indices stay valid only as long as the
 * list of cuts is the one bake_run saw.
 */
#include "kavro_core/bake.h"

#include "kavro_core/compound.h"
#include "kavro_core/own_track.h"

#include <algorithm>
#include <string>

namespace kavro_core::bake {

using model::Item;

std::variant<Range, BakeWhy> bake_run(const lists::List<Item>& cuts, const std::vector<std::size_t>& picked) {
    std::vector<std::size_t> kept;
    for (std::size_t p : picked) {
        if (p < cuts.size()) kept.push_back(p);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (kept.empty()) return BakeWhy::NothingPicked;
    const std::size_t first = kept.front();
    const std::size_t last = kept.back();
    // With duplicates gone, a run without holes has exactly this many entries. Picks 2, 3 and 5
    // make 3 entries against a span of 4 and are refused.
    if (kept.size() != last - first + 1) return BakeWhy::NotSideBySide;
    for (std::size_t k = first; k <= last; ++k) {
        if (model::is_gap(cuts[k])) return BakeWhy::GapInside;
    }
    std::vector<std::string> ids;
    for (std::size_t k = first; k <= last; ++k) {
        if (auto mark = compound::compound_of(cuts[k]); mark && (ids.empty() || ids.back() != mark->id)) {
            ids.emplace_back(mark->id);
        }
    }
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        if (k >= first && k <= last) continue;
        auto mark = compound::compound_of(cuts[k]);
        // A compound must be baked whole: an id from inside the run that also appears outside it
        // would leave a part behind.
        if (mark && std::find(ids.begin(), ids.end(), mark->id) != ids.end()) return BakeWhy::SplitsCompound;
    }
    return Range{first, last};
}

lists::List<Item> bake_input(lists::List<Item> range, double range_start) {
    for (std::size_t k = 0; k < range.size(); ++k) {
        Item& cut = range.edit(k);
        cut.index_shift = 0;
        cut.start -= range_start;
        cut.end -= range_start;
    }
    // The transition into the run belongs to the finished cut, where baked_timeline copies it from
    // the head. Left here, it would be rendered into the picture as well.
    if (!range.empty()) json::remove(range.edit_front().extra, "transitionIn");
    return range;
}

lists::List<Item> baked_timeline(const lists::List<Item>& cuts, std::size_t first, std::size_t last,
                                 model::Visual rendered, Sound sound) {
    // A range that does not fit the list leaves the timeline as it was.
    if (first > last || last >= cuts.size()) return cuts;
    const Item& head = cuts[first];
    Item baked;
    baked.start = head.start;
    baked.end = cuts[last].end;
    auto& shot = baked.edit_shot();
    shot.keyword = head.shot().keyword;
    shot.phrase_index = head.shot().phrase_index;
    shot.visual = std::move(rendered);
    shot.motion = own_track::neutral_motion();
    if (const json::Value* t = head.extra.if_contains("transitionIn")) baked.extra["transitionIn"] = *t;
    if (sound == Sound::Yes) baked.extra["sound"] = json::Object{{"volumeDb", 0}};
    baked.extra["chosen"] = true;

    lists::List<Item> out(cuts.begin(), cuts.begin() + static_cast<std::ptrdiff_t>(first));
    out.push_back(std::move(baked));
    out.insert(out.end(), cuts.begin() + static_cast<std::ptrdiff_t>(last) + 1, cuts.end());
    model::renumber(out);
    return out;
}

}  // namespace kavro_core::bake
