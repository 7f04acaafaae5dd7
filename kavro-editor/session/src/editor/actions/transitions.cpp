// Transitions between main-track cuts: applying one from the library or the "+" at a cut point, changing its type,
// and spreading one over every cut point or every start of a script line. Each is one undo step.
#include "kavro_editor/editor/transitions.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/actions/common.h"
#include "editor/search_words.h"
#include "kavro_core/edits/transitions.h"
#include "kavro_core/transitions.h"
#include "kavro_editor/editor/session.h"
#include "kavro_render/lab/library.h"

namespace kavro_editor::editor {

namespace tr = kavro_core::edits::transitions;
using kavro_core::model::Item;

namespace transitions {

namespace {

// A search word and up to eight words it also finds. Shorter families leave the remaining places
// empty, which matches_word has to skip.
struct Family {
    std::string_view key;
    std::array<std::string_view, 8> words;
};

// Search words that also find their kindred words.
constexpr std::array<Family, 8> FAMILIES = {{
    {"zoom", {"zoom", "pull", "push in", "scale"}},
    {"light", {"light", "flash", "glow", "beam", "sweep", "bloom", "leak"}},
    {"wipe", {"wipe", "reveal", "open", "clock"}},
    {"slide", {"slide", "push", "pan", "whip"}},
    {"distortion", {"distortion", "warp", "swirl", "wave", "ripple", "stretch", "squeeze", "vortex"}},
    {"glitch", {"glitch", "rgb", "digital", "datamosh", "static", "noise"}},
    {"blur", {"blur", "defocus", "motion blur"}},
    {"3d", {"3d", "cube", "flip", "page", "fold", "door", "rotate"}},
}};

// Looks for the word itself first, then for its family. Kinship runs one way, from the key:
// "light" also finds a text with "glow", but "glow" finds only texts that contain "glow". A partly
// typed key such as "lig" gets the plain search alone.
bool matches_word(std::string_view text, std::string_view word) {
    if (text.find(word) != std::string_view::npos) {
        return true;
    }
    for (const Family& f : FAMILIES) {
        if (f.key != word) {
            continue;
        }
        for (const std::string_view kin : f.words) {
            // An empty word is found in every text, so without this test a family with free places
            // would match every tile.
            if (!kin.empty() && text.find(kin) != std::string_view::npos) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Tries the library's title, then the classic's name, and last the id itself, so an unknown id
// still gives something to show in a label.
std::string name_of(std::string_view id) {
    const auto library = kavro_render::lab::library();
    if (const auto* kept = library->kept(id); kept != nullptr && !kept->title.empty()) {
        return kept->title;
    }
    if (auto info = kavro_core::transitions::classic(id)) {
        return info->name;
    }
    // Strips the prefix as often as it occurs: "lab:lab:x" gives "x".
    while (id.starts_with("lab:")) {
        id.remove_prefix(4);
    }
    return std::string(id);
}

// Searches in the same order as name_of, but needs the library entry rather than the title. A kept
// transition without an entry falls through to the classics and then to the fallback length.
double own_length(std::string_view id) {
    const auto library = kavro_render::lab::library();
    if (const auto* kept = library->kept(id); kept != nullptr && kept->entry) {
        return kept->entry->length;
    }
    if (auto info = kavro_core::transitions::classic(id)) {
        return info->length;
    }
    return tr::FALLBACK_LENGTH;
}

// A transition belongs to the item after the cut, and index is that item's zero-based place. Index
// 2 is the third item, so the label reads "cut point 2 → 3", the two neighbours counted from one.
std::string cut_label(std::size_t index) { return fmt::format("cut point {} → {}", index, index + 1); }

std::vector<TransitionTile> tiles() {
    std::vector<TransitionTile> out;
    for (auto& info : kavro_core::transitions::classics()) {
        out.push_back({std::move(info.id), std::move(info.name), std::move(info.group), std::move(info.search),
                       info.length, info.trending});
    }
    const auto library = kavro_render::lab::library();
    for (const auto& kept : library->transitions) {
        // Without an entry there is no name, group or length to fill a tile with.
        if (!kept.entry) {
            continue;
        }
        const auto& e = *kept.entry;
        // Name, group and words are joined so that a search can hit any of them, and lowered
        // because matches_word compares letters exactly.
        out.push_back({e.id, e.name, e.group, search_words::lowered(e.name + " " + e.group + " " + e.words), e.length,
                       e.trending});
    }
    return out;
}

bool shows(const TransitionTile& tile, std::string_view group, std::string_view search) {
    // "trending" and "all" are not compared with the tile's group: the first goes by the trending
    // mark, the second lets every group through. Any other value must equal the tile's group.
    if (group == "trending" ? !tile.trending : group != "all" && tile.group != group) {
        return false;
    }
    return search_words::every_word(search, [&](std::string_view word) { return matches_word(tile.search, word); });
}

}  // namespace transitions

namespace {

// The edit that replaces the main track by what `change` makes of it (nothing when it gives none).
template <typename Change>
bool edit_cuts(SessionTransitions& s, const std::string& label, Change change) {
    // The closure is copied into the edit, so callers capture their values by copy. The result is
    // what edit returns, which callers pass on as whether anything changed.
    return s.edit({.label = label}, [change](Snapshot snap) {
        actions::detail::change_list(snap.items,
                                     [&](const kavro_core::lists::List<Item>& cuts) { return change(cuts); });
        return snap;
    });
}

// Names the replaced transition too, when there was one, in the form "A on cut point 2 → 3 (was
// B)".
std::string type_label(std::string_view id, std::size_t index, const std::optional<tr::CutTransition>& was) {
    const std::string name = transitions::name_of(id);
    if (!was) {
        return fmt::format("{} on {}", name, transitions::cut_label(index));
    }
    return fmt::format("{} on {} (was {})", name, transitions::cut_label(index), transitions::name_of(was->type));
}

// For labels only: 0.48 reads "0.5" and 2 reads "2.0".
std::string one_decimal(double seconds) { return fmt::format("{:.1f}", seconds); }

}  // namespace

// Gives the reason a transition can't go at this cut point, or nothing when both neighbours have
// pictures. An index with no cut point also gives nothing, so callers check the range themselves.
std::optional<std::string> SessionTransitions::gap_beside(std::size_t index) const {
    const auto& items = doc.project.items;
    if (index == 0 || index >= items.size()) {
        return std::nullopt;
    }
    const bool after = kavro_core::model::is_gap(items[index]);
    if (!after && !kavro_core::model::is_gap(items[index - 1])) {
        return std::nullopt;
    }
    // When both sides are gaps the later one is named. For index 3, a gap at items[3] is called
    // cut 4 and one at items[2] is called cut 3.
    return fmt::format(
        "Cut point {} \u2192 {} has a black gap on one side (cut {}): a transition goes between two cuts with pictures",
        index, index + 1, after ? index + 1 : index);
}

// Sets the type at a cut point and picks that cut point. Index 0 is refused because no cut comes
// before the first item.
bool SessionTransitions::apply_transition_tile(std::size_t index, std::string_view id) {
    const auto& items = doc.project.items;
    if (index == 0 || index >= items.size()) {
        return false;
    }
    // Beside a gap nothing would change: said, whichever way the transition came (a tile, a drag, the "+").
    if (const auto why = gap_beside(index)) {
        say(fmt::format("{} \u2014 close the gap first.", *why));
        return false;
    }
    const auto was = tr::CutTransition::of(items[index]);
    bool changed = false;
    // The type already there makes no edit, so its length and settings stay as they are.
    if (!was || was->type != id) {
        // An owned copy, since the closure given to the edit should not hold a view of the
        // caller's text.
        const std::string type(id);
        const double length = transitions::own_length(id);
        changed = edit_cuts(*this, type_label(id, index, was), [index, type, length](const auto& cuts) {
            return tr::set_transition_type(cuts, index, type, length);
        });
    }
    // Runs even when nothing was edited: choosing the same type again returns false but still
    // picks the transition, and any other pick is dropped.
    editing.pick = edit::Pick{};
    editing.pick.transition = index;
    return changed;
}

// Changes the settings of a transition that is already there. Given params are laid over the
// present ones; with none given, set_params receives an empty optional instead of the present
// settings.
bool SessionTransitions::change_transition_params(std::size_t index,
                                                  const std::optional<kavro_core::json::Object>& params,
                                                  std::optional<std::string_view> key) {
    const auto& items = doc.project.items;
    if (index >= items.size()) return false;
    const auto now = tr::CutTransition::of(items[index]);
    if (!now) return false;
    std::optional<kavro_core::json::Object> merged;
    if (params) {
        // Starting from the present settings keeps the keys the caller leaves out: {a: 1, b: 2}
        // with {b: 3} gives {a: 1, b: 3}.
        merged = now->params.value_or(kavro_core::json::Object{});
        for (const auto& [k, v] : *params) (*merged)[k] = v;
    }
    return edit({.label = fmt::format("Transition settings at {}", transitions::cut_label(index)), .merge = key},
                [index, merged = std::move(merged)](Snapshot snap) {
                    actions::detail::change_list(snap.items, [&](const kavro_core::lists::List<Item>& cuts) {
                        return tr::set_params(cuts, index, merged);
                    });
                    return snap;
                });
}

bool SessionTransitions::add_default_transition(std::size_t index) {
    const auto& items = doc.project.items;
    // A transition already there is left alone, so this never replaces one. The first item and
    // gaps are dealt with by apply_transition_tile.
    if (index >= items.size() || tr::CutTransition::of(items[index])) {
        return false;
    }
    return apply_transition_tile(index, transitions::DEFAULT_TRANSITION);
}

// Unlike apply_transition_tile, this needs a transition to be there already and leaves the pick
// alone. The new type comes with its own length, not the length of the old one.
bool SessionTransitions::change_transition_type(std::size_t index, std::string_view id) {
    const auto& items = doc.project.items;
    if (index >= items.size()) {
        return false;
    }
    const auto was = tr::CutTransition::of(items[index]);
    if (!was || was->type == id) {
        return false;
    }
    const std::string type(id);
    const double length = transitions::own_length(id);
    return edit_cuts(*this, type_label(id, index, was), [index, type, length](const auto& cuts) {
        return tr::set_transition_type(cuts, index, type, length);
    });
}

// Copies the transition at index, with its type and length, to the other cut points. Without one
// there, there is nothing to spread.
bool SessionTransitions::apply_transition_everywhere(std::size_t index) {
    const auto& items = doc.project.items;
    if (index >= items.size()) {
        return false;
    }
    const auto source = tr::CutTransition::of(items[index]);
    if (!source) {
        return false;
    }
    const std::size_t n = items.size();
    // Five items have four cut points between them, so the label counts one less than the items.
    const std::string label = fmt::format("{} ({} s) on all {} cut points", transitions::name_of(source->type),
                                          one_decimal(source->length), n == 0 ? 0 : n - 1);
    // The range starts at 1 because the first item has no cut before it. The source is captured by
    // value, apart from the list being changed.
    return edit_cuts(*this, label, [n, t = *source](const auto& cuts) { return tr::apply_at(cuts, 1, n, t); });
}

// Takes its source as apply_transition_everywhere does, but leaves the choice of cut points to
// apply_between_lines, so the label gives no count.
bool SessionTransitions::apply_transition_at_line_starts(std::size_t index) {
    const auto& items = doc.project.items;
    if (index >= items.size()) {
        return false;
    }
    const auto source = tr::CutTransition::of(items[index]);
    if (!source) {
        return false;
    }
    const std::string label =
        fmt::format("{} ({} s) between all lines", transitions::name_of(source->type), one_decimal(source->length));
    return edit_cuts(*this, label, [t = *source](const auto& cuts) { return tr::apply_between_lines(cuts, t); });
}

// Finds the cut point a command should act on: the picked transition first, then the start of a
// single picked cut, then the cut point nearest the playhead. Stored picks are checked against the
// present item count, so one that is out of range falls through to the next choice.
std::optional<std::size_t> SessionTransitions::transition_target() const {
    const auto& items = doc.project.items;
    const std::size_t n = items.size();
    const auto& pick = editing.pick;
    if (pick.transition && *pick.transition >= 1 && *pick.transition < n) {
        return static_cast<std::size_t>(*pick.transition);
    }
    // With several cuts picked no single start is meant, so the playhead decides. The first cut is
    // passed over too, having no cut point before it.
    if (pick.cut && pick.cut_set.empty() && *pick.cut >= 1 && *pick.cut < n) {
        return static_cast<std::size_t>(*pick.cut);
    }
    // Fewer than two items have no cut point, and the search below starts from item 1.
    if (n < 2) {
        return std::nullopt;
    }
    std::size_t best = 1;
    for (std::size_t i = 2; i < n; ++i) {
        // The strict comparison gives a tie to the earlier cut point. With starts 0, 4 and 10, a
        // playhead at 7 is 3 away from both and gives 1; at 8 it gives 2.
        if (std::abs(items[i].start - playhead) < std::abs(items[best].start - playhead)) {
            best = i;
        }
    }
    return best;
}

// The same test both spreading commands make before they edit; keep the three in step, or a
// command could be offered that then refuses.
bool SessionTransitions::can_spread_transition(std::size_t index) const {
    const auto& items = doc.project.items;
    return index < items.size() && tr::CutTransition::of(items[index]).has_value();
}

}  // namespace kavro_editor::editor
