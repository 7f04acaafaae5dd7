// Closing gaps of the main track and the main-track magnet.
#include <fmt/format.h>

#include <algorithm>

#include "editor/actions/common.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {
namespace {

using kavro_core::model::Item;

}  // namespace

bool Session::close_gaps(std::vector<std::size_t> indexes) {
    if (indexes.empty()) {
        return false;
    }
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    const std::string label = indexes.size() == 1 ? "Closed a gap" : fmt::format("Closed {} gaps", indexes.size());
    if (doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    const bool own = kavro_core::model::is_own(doc.project);
    const bool done = edit_rippling(label, own, [this, own, indexes](Snapshot s) {
        kavro_core::lists::List<Item> cuts = s.items;
        if (own) {
            std::vector<std::size_t> gaps;
            for (const std::size_t i : indexes) {
                if (i < cuts.size() && actions::detail::gap(cuts[i])) {
                    gaps.push_back(i);
                }
            }
            s.items = gaps.empty() ? std::move(cuts) : ripple_delete(cuts, gaps);
        } else {
            for (const std::size_t i : indexes) {  // highest first, so lower indexes name the same items
                if (i < cuts.size() && actions::detail::gap(cuts[i])) {
                    cuts = kavro_core::edits::gaps::close_gap(cuts, i);
                }
            }
            s.items = std::move(cuts);
        }
        return s;
    });
    if (!done) {
        return false;
    }
    const std::size_t lowest = indexes.back();
    editing.pick = actions::detail::pick_of_cut(lowest == 0 ? 0 : lowest - 1);
    return true;
}

bool Session::close_gap_at(std::size_t index) {
    const auto& items = doc.project.items;
    if (index >= items.size() || !actions::detail::gap(items[index])) {
        return false;
    }
    return close_gaps({index});
}

bool Session::close_every_gap() {
    if (doc.project.kind == kavro_core::model::Kind::Lyric) {
        return false;
    }
    // The gaps are found once, from the first one the transactions know of up to the last (when they know how many
    // there are): on a long track each read of a cut is a wait for memory.
    const auto& items = doc.project.items;
    const KnownGaps known = known_gaps();
    std::vector<std::size_t> gaps;
    for (std::size_t i = known.first; i < items.size() && gaps.size() != known.count; ++i) {
        if (actions::detail::gap(items[i])) {
            gaps.push_back(i);
        }
    }
    if (gaps.empty()) {
        return false;
    }
    const bool own = kavro_core::model::is_own(doc.project);
    return edit_rippling("Closed every gap", own, [this, own, gaps = std::move(gaps)](Snapshot s) {
        // The change is made on the track the gaps were found on.
        s.items = own ? ripple_delete(s.items, gaps) : kavro_core::edits::gaps::close_all_gaps(s.items);
        return s;
    });
}

void Session::toggle_magnet() {
    if (!kavro_core::model::is_own(doc.project)) {
        return;
    }
    editing.magnet = !editing.magnet;
    close_gaps_if_magnet();
}

}  // namespace kavro_editor::editor
