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
                                          const LiftRules& rules, const std::string& id, double at) {
    if (p >= s.items.size() || detail::gap(s.items[p])) {
        return std::nullopt;
    }
    auto lifted = kavro_core::edits::layers::cut_to_layer(s.overlays, s.items[p], lane, id, at, rules.end_limit);
    if (!lifted) {
        return std::nullopt;
    }
    s.overlays = std::move(lifted->first);
    if (copy == Copy::No) {
        s.items = detail::cut_rule(s.items, {p}, rules.own, rules.close_up);
    }
    return s;
}

std::optional<std::pair<Snapshot, std::size_t>> actions::lower_layer(Snapshot s, std::string_view id, Copy copy,
                                                                     double at) {
    const auto* layer = detail::find_id(s.overlays, id);
    if (layer == nullptr) {
        return std::nullopt;
    }
    const auto& items = s.items;
    std::size_t m = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!detail::gap(items[i])) {
            m = i + 1;
        }
    }
    std::size_t k = m;
    for (std::size_t i = 0; i < m; ++i) {
        if ((items[i].start + items[i].end) / 2 > at) {
            k = i;
            break;
        }
    }
    auto lowered = kavro_core::own_track::layer_to_cut(items, *layer, k);
    if (!lowered) {
        return std::nullopt;
    }
    s.items = std::move(*lowered);
    if (copy == Copy::No) {
        detail::replace_list(s.overlays,
                             [&](const auto& list) { return kavro_core::edits::layers::remove_overlay(list, id); });
    }
    return std::pair{std::move(s), k};
}

commands::Result Session::lift_cut_to(std::size_t p, std::optional<std::uint64_t> lane, Copy copy, double at) {
    const bool own = kavro_core::model::is_own(doc.project);
    const actions::LiftRules rules{own && editing.magnet, own, latest_end()};
    const std::string id = "ov-" + kavro_core::names::short_id();
    const auto trial = actions::lift_cut(snapshot(), p, lane, copy, rules, id, at);
    if (!trial) {
        return refuse("At most 10 tracks of pictures over the video.");
    }
    const auto* landed = actions::detail::find_id(trial->overlays, id);
    const std::uint64_t track = landed ? landed->lane + 1 : 1;
    const std::string label =
        fmt::format("{} cut {} to track {}", copy == Copy::Yes ? "Copied" : "Moved", p + 1, track);
    auto done = edit_outcome(label, [p, lane, copy, rules, id, at](Snapshot s) {
        auto lifted = actions::lift_cut(s, p, lane, copy, rules, id, at);
        return lifted ? std::move(*lifted) : std::move(s);
    });
    if (done) {
        editing.pick = Pick::of_overlay(id);
    }
    return done;
}

commands::Result Session::lower_layer_to(std::string_view id, double at, Copy copy) {
    if (!kavro_core::model::is_own(doc.project)) {
        return refuse();
    }
    const auto trial = actions::lower_layer(snapshot(), id, copy, at);
    if (!trial) {
        return refuse();
    }
    const std::size_t k = trial->second;
    const std::string label =
        fmt::format("{} a layer to the main track (cut {})", copy == Copy::Yes ? "Copied" : "Moved", k + 1);
    auto done = edit_outcome(label, [id = std::string(id), copy, at](Snapshot s) {
        auto lowered = actions::lower_layer(s, id, copy, at);
        return lowered ? std::move(lowered->first) : std::move(s);
    });
    if (done) {
        editing.pick = actions::detail::pick_of_cut(k);
    }
    return done;
}

}  // namespace kavro_editor::editor
