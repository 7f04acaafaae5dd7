// Lifting main-track cuts onto layer tracks and lowering layers into the main track.
#include <fmt/format.h>

#include "editor/actions/common.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/edits/layers.h"
#include "kavro_core/names.h"
#include "kavro_core/own_track.h"
#include "kavro_editor/editor/actions.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor {

using kavro_core::model::Item;
using kavro_core::model::Kind;

std::optional<Snapshot> actions::lift_cut(Snapshot s, std::size_t p, std::optional<std::uint64_t> lane, Copy copy,
                                          const kavro_core::edit_rules::Rules& rules, const std::string& id, double at,
                                          SessionCore* session) {
    if (p >= s.items.size() || detail::gap(s.items[p])) {
        return std::nullopt;
    }
    auto lifted = kavro_core::edits::layers::cut_to_layer(s.overlays, s.items[p], lane, id, at, rules.latest_end());
    if (!lifted) {
        return std::nullopt;
    }
    s.overlays = std::move(lifted->first);
    if (copy == Copy::No) {
        s.items = detail::cut_rule(s.items, {p}, rules.main_track(), kavro_core::edits::gaps::Known::Nothing, session);
    }
    return s;
}

namespace {

// Where a layer lowered at `at` goes in the main track: before the first cut (up to the last that is not a gap) whose
// middle lies after `at`, else after that last cut. `cuts`: how many cuts come before the gaps at the back, when
// known.
std::size_t lowering_position(const kavro_core::lists::List<Item>& items, double at,
                              std::optional<std::size_t> cuts = std::nullopt) {
    std::size_t m = 0;
    if (cuts) {
        m = *cuts;
    } else {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!actions::detail::gap(items[i])) {
                m = i + 1;
            }
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        if ((items[i].start + items[i].end) / 2 > at) {
            return i;
        }
    }
    return m;
}

// The snapshot with layer `id` (or a copy) lowered into the main track at position `k`. Given the session whose
// rippling change this is, and `facts` of the track it is handed, the new track comes with its facts and following
// finds the moved cuts by their places.
std::optional<Snapshot> lowered_at(Snapshot s, std::string_view id, Copy copy, std::size_t k,
                                   SessionCore* session = nullptr,
                                   const kavro_core::own_track::TrackFacts* facts = nullptr) {
    const auto* layer = actions::detail::find_id(s.overlays, id);
    if (layer == nullptr) {
        return std::nullopt;
    }
    if (session != nullptr && facts != nullptr) {
        auto lowered = kavro_core::own_track::layer_to_cut(s.items, *facts, *layer, k);
        if (!lowered) {
            return std::nullopt;
        }
        s.items = session->put_in(s.items, std::move(lowered->cuts), {std::min(k, s.items.size())}, lowered->facts);
    } else {
        if (session != nullptr) {
            session->mark_whole(s.items);
        }
        auto lowered = kavro_core::own_track::layer_to_cut(s.items, *layer, k);
        if (!lowered) {
            return std::nullopt;
        }
        s.items = std::move(*lowered);
    }
    if (copy == Copy::No) {
        actions::detail::replace_list(
            s.overlays, [&](const auto& list) { return kavro_core::edits::layers::remove_overlay(list, id); });
    }
    return s;
}

}  // namespace

std::optional<std::pair<Snapshot, std::size_t>> actions::lower_layer(Snapshot s, std::string_view id, Copy copy,
                                                                     double at) {
    const std::size_t k = lowering_position(s.items, at);
    auto lowered = lowered_at(std::move(s), id, copy, k);
    if (!lowered) {
        return std::nullopt;
    }
    return std::pair{std::move(*lowered), k};
}

commands::Result Session::lift_cut_to(std::size_t p, std::optional<std::uint64_t> lane, Copy copy, double at) {
    const kavro_core::edit_rules::Rules rules = this->rules();
    const std::string id = "ov-" + kavro_core::names::short_id();
    // Where the overlay lands does not depend on what the lift leaves on the main track: the trial lifts a copy, so
    // that the track is not laid out twice.
    const auto trial = actions::lift_cut(snapshot(), p, lane, Copy::Yes, rules, id, at);
    if (!trial) {
        return refuse("At most 10 tracks of pictures over the video.");
    }
    const auto* landed = actions::detail::find_id(trial->overlays, id);
    const std::uint64_t track = landed ? landed->lane + 1 : 1;
    const std::string label =
        fmt::format("{} cut {} to track {}", copy == Copy::Yes ? "Copied" : "Moved", p + 1, track);
    // Closing up behind the cut is one ripple of the track, which marks the cuts it moves for following.
    const bool rippling = rules.ripples() && copy == Copy::No;
    auto done = commands::result_of(
        edit({.label = label, .track = rippling ? edit::TrackChange::LaidOut : edit::TrackChange::Any, .rules = rules},
             [this, p, lane, copy, rules, id, at](Snapshot s) {
                 auto lifted = actions::lift_cut(s, p, lane, copy, rules, id, at, this);
                 return lifted ? std::move(*lifted) : std::move(s);
             }));
    if (done) {
        editing.pick = Pick::of_overlay(id);
    }
    return done;
}

commands::Result Session::lower_layer_to(std::string_view id, double at, Copy copy) {
    if (!kavro_core::model::is_own(doc.project)) {
        return refuse();
    }
    // Whether the layer lowers, and where, is known without making the track (which the edit makes once).
    const auto* layer = actions::detail::find_id(doc.overlays, id);
    if (layer == nullptr || !kavro_core::own_track::lowers_to_cut(*layer)) {
        return refuse();
    }
    // Gaps known to lie only at the back of the track leave no need to look for its last cut.
    const KnownGaps gaps = known_gaps();
    const auto& items = doc.project.items;
    const bool at_back = gaps.count && gaps.first + *gaps.count == items.size();
    const std::size_t k = lowering_position(items, at, at_back ? std::optional(gaps.first) : std::nullopt);
    const std::string label =
        fmt::format("{} a layer to the main track (cut {})", copy == Copy::Yes ? "Copied" : "Moved", k + 1);
    // The change is handed this track, so the position holds for it. The cuts after the new one move by its length,
    // and following finds them by their places, not by marking the whole track.
    // The layer moved becomes the cut the label names.
    const std::string asked[] = {std::string(id)};
    auto done = commands::result_of(edit({.label = label, .track = edit::TrackChange::LaidOut, .asked = asked},
                                         [this, id = std::string(id), copy, k](Snapshot s) {
                                             auto lowered = lowered_at(s, id, copy, k, this, known_facts(s.items));
                                             return lowered ? std::move(*lowered) : std::move(s);
                                         }));
    if (done) {
        editing.pick = actions::detail::pick_of_cut(k);
    }
    return done;
}

}  // namespace kavro_editor::editor
