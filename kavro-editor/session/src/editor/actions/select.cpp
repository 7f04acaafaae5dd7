// Selection commands: everything, one side of the playhead, what lies under it, and cuts found again by key.
// None of them is an edit: they change the pick alone.
#include <fmt/format.h>

#include <set>

#include "editor/actions/common.h"
#include "kavro_core/edits/side.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using actions::detail::first_and_rest;
using kavro_core::model::Item;

// Clips of a list whose span holds `t` (start ≤ t < end), in list order.
template <class Clips>
std::vector<std::string> ids_under(const Clips& clips, double t) {
    std::vector<std::string> ids;
    for (const auto& c : clips) {
        if (c.start <= t && t < c.end) {
            ids.push_back(c.id);
        }
    }
    return ids;
}

// Four decimals, rounded to the nearest; a negative keeps its sign even when it rounds to zero, negative zero
// reads as zero.
std::string four(double x) { return fmt::format("{:.4f}", x == 0 ? 0.0 : x); }

}  // namespace

std::string actions::clip_key(const Item& cut) {
    return fmt::format("{}|{}|{}", cut.shot().visual ? cut.shot().visual->id : std::string(),
                       four(cut.shot().video_offset), four(cut.end - cut.start));
}

void Session::select_all() {
    std::vector<std::uint64_t> cuts;
    const auto& items = doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!actions::detail::gap(items[i])) {
            cuts.push_back(i);
        }
    }
    std::vector<std::string> layers;
    for (const auto& o : doc.overlays) {
        layers.push_back(o.id);
    }
    std::vector<std::string> music;
    for (const auto& m : doc.music) {
        music.push_back(m.id);
    }
    // Caption rows are the pages of the shown caption track's laid-out captions. The editor keeps no laid-out
    // captions yet, and the rule is to pick no row while nothing is laid out.
    Pick p;
    first_and_rest(p.cut, p.cut_set, cuts);
    first_and_rest(p.overlay, p.overlay_set, layers);
    first_and_rest(p.music, p.music_set, music);
    editing.pick = std::move(p);
}

bool Session::select_side(Side side) {
    namespace side_ops = kavro_core::edits::side;
    const auto found = side_ops::side_selection(doc.project.items, doc.overlays, doc.music,
                                                side == Side::Left ? side_ops::Side::Before : side_ops::Side::After,
                                                editing.locks, playhead);
    if (found.cuts.empty() && found.layers.empty() && found.music.empty()) {
        return false;
    }
    Pick p;
    first_and_rest(p.cut, p.cut_set, found.cuts);
    first_and_rest(p.overlay, p.overlay_set, found.layers);
    first_and_rest(p.music, p.music_set, found.music);
    editing.pick = std::move(p);
    return true;
}

bool Session::select_by_clip() {
    const double t = playhead;
    Pick p;
    const auto& items = doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!actions::detail::gap(items[i]) && items[i].start <= t && t < items[i].end) {
            p.cut = i;
            break;
        }
    }
    first_and_rest(p.overlay, p.overlay_set, ids_under(doc.overlays, t));
    first_and_rest(p.music, p.music_set, ids_under(doc.music, t));
    editing.pick = std::move(p);
    return !editing.pick.is_empty();
}

void Session::pick_cuts_by_key(const std::vector<std::string>& keys) {
    const std::set<std::string_view> wanted(keys.begin(), keys.end());
    std::vector<std::uint64_t> found;
    const auto& items = doc.project.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (wanted.contains(actions::clip_key(items[i]))) {
            found.push_back(i);
        }
    }
    if (found.empty()) {
        return;
    }
    Pick p;
    first_and_rest(p.cut, p.cut_set, found);
    editing.pick = std::move(p);
}

}  // namespace kavro_editor::editor
