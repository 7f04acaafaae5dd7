// Small helpers shared by the editor's timeline actions.
#pragma once

#include <algorithm>
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kavro_core/edit_rules.h"
#include "kavro_core/edits/gaps.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/edit/editing.h"
#include "kavro_editor/editor/edit/snapshot.h"

namespace kavro_editor::editor {
class SessionCore;
}

namespace kavro_editor::editor::actions::detail {

/// The most tracks of pictures over the video.
inline constexpr std::size_t MAX_OVERLAY_TRACKS = 10;

/// Whether `id` is one of `ids`.
inline bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

/// The clips whose id is among `ids`, in list order, then stably by start.
template <class Clips>
auto picked_by_start(const Clips& clips, const std::vector<std::string>& ids) {
    std::vector<std::decay_t<decltype(*clips.begin())>> out;
    for (const auto& c : clips) {
        if (std::find(ids.begin(), ids.end(), c.id) != ids.end()) {
            out.push_back(c);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.start, b.start) < 0; });
    return out;
}

/// The first clip of `clips` with this id, none when no clip has it.
template <class List>
auto find_id(const List& clips, std::string_view id) -> decltype(&*clips.begin()) {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.id == id; });
    return it != clips.end() ? &*it : nullptr;
}

/// Changes one list of the working snapshot with an operation that answers a new list only when it changes it.
template <class T, class Op>
void change_list(edit::List<T>& list, Op op) {
    if (auto changed = op(std::as_const(list))) {
        list = std::move(*changed);
    }
}

/// Replaces one list of the working snapshot with what `op` makes of it.
template <class T, class Op>
void replace_list(edit::List<T>& list, Op op) {
    list = op(std::as_const(list));
}

/// Fills one kind of a pick by the selection commands' rule: the first becomes the single pick, the rest the set.
template <class Single, class Set, class Things>
void first_and_rest(Single& single, Set& set, const Things& things) {
    single.reset();
    set.clear();
    bool first = true;
    for (const auto& thing : things) {
        if (first) {
            single = thing;
            first = false;
        } else {
            set.insert(thing);
        }
    }
}

/// A pick of exactly one main-track item.
[[nodiscard]] inline edit::Pick pick_of_cut(std::uint64_t index) {
    edit::Pick p;
    p.cut = index;
    return p;
}

/// The main track without the cuts at `doomed`, as `main` (`Rules::main_track`) says: closed up (`Ripple`), else
/// each turned into a gap, trailing gaps dropped in an own project (`Free`); `known` is what is known of the track.
/// Given the session whose change this is, a ripple goes through it (`SessionCore::ripple_delete`).
[[nodiscard]] kavro_core::lists::List<kavro_core::model::Item> cut_rule(
    const kavro_core::lists::List<kavro_core::model::Item>& cuts, const std::vector<std::size_t>& doomed,
    kavro_core::edit_rules::MainTrack main,
    kavro_core::edits::gaps::Known known = kavro_core::edits::gaps::Known::Nothing, SessionCore* session = nullptr);

/// Whether the item is a gap (holds only time).
[[nodiscard]] inline bool gap(const kavro_core::model::Item& item) { return kavro_core::model::is_gap(item); }

/// How many items before `row` are clips, not gaps (all of them when `row` lies past the end). A trim keeps that
/// count of its cut while gaps come and go around it, so the cut is found again after the trim by `clip_row`.
[[nodiscard]] inline std::size_t clips_before(const kavro_core::lists::List<kavro_core::model::Item>& items,
                                              std::size_t row) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < items.size() && i < row; ++i) {
        n += gap(items[i]) ? 0 : 1;
    }
    return n;
}

/// The row of the clip with `clips` clips before it; none when there are not that many.
[[nodiscard]] inline std::optional<std::size_t> clip_row(const kavro_core::lists::List<kavro_core::model::Item>& items,
                                                         std::size_t clips) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!gap(items[i]) && clips-- == 0) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace kavro_editor::editor::actions::detail
