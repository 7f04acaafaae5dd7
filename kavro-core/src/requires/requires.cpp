/*
 * Turns a project document into the feature names it needs, the schema version that goes with
 * them, and plain words for what it contains. The `requires_of` overloads all end in `fired_in`,
 * which sets one bit per feature, and `names_of`, which turns the bits into names. A caller that
 * goes through the items anyway can feed them to an `ItemWalk` first, and that list isn't walked
 * again. Bit `i` means entry `i` of both `feature_parts()` and `detectors()`, so the two tables
 * must keep the same order.
 */
#include "kavro_core/requires.h"
#include "requires/parts.h"
#include "requires/walk.h"

#include <algorithm>
#include <array>
#include <bitset>

namespace kavro_core::requires_ {

using namespace walk;

namespace {

bool names(std::span<const std::string> list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

bool is_known(std::string_view name) {
    auto table = detectors();
    return std::any_of(table.begin(), table.end(), [name](const FeatureEntry& f) { return f.name == name; });
}

}  // namespace

std::vector<std::string> requires_of(const Value& project, std::span<const std::string> stored) {
    // With no summaries given, `fired_in` makes its own for the items where enough tests are open.
    return requires_of(project, stored, std::span<const std::uint64_t>{});
}

namespace {

using Fired = std::bitset<FEATURE_COUNT>;

// The element tests of `list` of the features not fired yet, into `open`; how many.
template <class Open>
std::size_t open_tests(ListOf list, const Fired& fired, std::array<Open, FEATURE_COUNT>& open) {
    const std::span<const Parts* const> parts = feature_parts();
    std::size_t n = 0;
    for (std::size_t i = 0; i < FEATURE_COUNT; ++i) {
        ElementTest test = element_test(*parts[i], list);
        if (test != nullptr && !fired[i]) open[n++] = {i, test};
    }
    return n;
}

// Runs the `n` open tests on one element; a test that fires leaves the open ones.
template <class Open>
void run_tests(const Keyed& element, std::array<Open, FEATURE_COUNT>& open, std::size_t& n, Fired& fired) {
    for (std::size_t k = 0; k < n;) {
        if (open[k].test(element)) {
            fired.set(open[k].feature);
            // The last open test fills the gap and `k` stays, so the moved test still sees this
            // element. With A, B, C open and B firing at `k` = 1, C moves to slot 1, `n` becomes 2
            // and C runs next.
            open[k] = open[--n];
        } else {
            ++k;
        }
    }
}

// Every feature whose whole-project test or an element test fires. Every list is walked once with the tests of the
// features still open; a feature that fires leaves the walk, and the walk ends early once none is left. `walked`:
// the tests of the "items" entries were run already, and the list is skipped.
Fired fired_in(const Value& project, std::span<const std::uint64_t> item_keys, const Fired* walked) {
    const std::span<const Parts* const> parts = feature_parts();
    Fired fired;
    const Object* p = project.if_object();
    if (p == nullptr) return fired;
    const Keyed whole(*p);
    for (std::size_t i = 0; i < FEATURE_COUNT; ++i) {
        if (parts[i]->whole != nullptr && parts[i]->whole(whole)) fired.set(i);
    }
    // Merged before the lists are walked, so a feature that an item already fired isn't opened
    // again for the overlays or any later list.
    if (walked != nullptr) fired |= *walked;
    struct Open {
        std::size_t feature;
        ElementTest test;
    };
    std::array<Open, FEATURE_COUNT> open{};
    for (std::size_t list = 0; list < LIST_COUNT; ++list) {
        const bool items = list == static_cast<std::size_t>(ListOf::Items);
        if (items && walked != nullptr) continue;
        const Array* elements = arr(get(*p, LIST_KEYS[list]));
        if (elements == nullptr || elements->empty()) continue;
        std::size_t n = open_tests(static_cast<ListOf>(list), fired, open);
        // The summaries are matched to elements by position, entries that aren't objects included.
        // If the counts differ, none of them is used.
        const bool known = items && item_keys.size() == elements->size();
        for (auto e = elements->begin(); n > 0 && e != elements->end(); ++e) {
            json::detail::fetch_ahead(*elements, static_cast<std::size_t>(e - elements->begin()));
            const Object* object = e->if_object();
            if (object == nullptr) continue;
            // Most tests look for keys the element does not hold; a summary of its keys answers those.
            const Keyed element = known   ? Keyed::summed(*object, item_keys[e - elements->begin()])
                                  : n > 2 ? Keyed(*object)
                                          : Keyed::unsummed(*object);
            // `n` shrinks here, so the next element may be searched without a summary, and at 0
            // the loop ends.
            run_tests(element, open, n, fired);
        }
    }
    return fired;
}

std::vector<std::string> names_of(const Fired& fired, std::span<const std::string> stored) {
    const std::span<const FeatureEntry> table = detectors();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < FEATURE_COUNT; ++i) {
        const FeatureEntry& f = table[i];
        // A feature without a detector can't be seen in the project, so its stored name decides. A
        // stored name that isn't in the table is dropped here, and one stored twice comes out
        // once.
        if (f.detect != nullptr ? fired[i] : names(stored, f.name)) out.emplace_back(f.name);
    }
    return out;
}

}  // namespace

std::vector<std::string> requires_of(const Value& project, std::span<const std::string> stored,
                                     std::span<const std::uint64_t> item_keys) {
    return names_of(fired_in(project, item_keys, nullptr), stored);
}

ItemWalk::ItemWalk() { count_ = open_tests(ListOf::Items, fired_, open_); }

// Call it for each object entry of "items" before handing the walk to `requires_of`, which won't
// look at that list itself. `keys` must have the bit of every key the entry holds: a missing bit
// makes the lookup answer "absent", and a feature could go unnoticed.
void ItemWalk::step(const json::Object& entry, std::uint64_t keys) {
    if (count_ > 0) run_tests(Keyed::summed(entry, keys), open_, count_, fired_);
}

std::vector<std::string> requires_of(const Value& project, std::span<const std::string> stored, const ItemWalk& items) {
    return names_of(fired_in(project, {}, &items.fired_), stored);
}

// The highest version that applies wins, so the checks run from 5 down: an "own" project with a
// gap gives 4, not 3. Any required feature gives 5, even before the project is looked at.
std::uint8_t schema_version_of(const Value& project, std::span<const std::string> required) {
    if (!required.empty()) return 5;
    if (!project.is_object()) return 1;
    const Object& p = project.get_object();
    if (is_str(get(p, "kind"), "own")) return 4;
    if (any_in(p, "items", [](const Object& o) { return is_true(get(o, "gap")); })) return 3;
    if (non_empty_array(get(p, "lineParts"))) return 2;
    return 1;
}

std::vector<std::string> unknown_requires(std::span<const std::string> stored) {
    std::vector<std::string> out;
    for (const std::string& name : stored) {
        // Unknown names keep their stored order, repeats included.
        if (!is_known(name)) out.push_back(name);
    }
    return out;
}

std::vector<std::string> missing_features(const Value& project) {
    if (!project.is_object()) return {};
    return missing_features(project.get_object());
}

std::vector<std::string> missing_features(const Object& p) {
    std::vector<std::string> out;
    // The stored names come first, as they are; entries that aren't strings are skipped.
    if (const Array* stored = arr(get(p, "requires"))) {
        for (const Value& v : *stored) {
            if (auto s = str(&v)) out.emplace_back(*s);
        }
    }
    bool has_items = non_empty_array(get(p, "items"));
    auto add_if = [&out](bool yes, std::string_view word) {
        if (yes) out.emplace_back(word);
    };
    add_if(has_items && any_in(p, "items", [](const Object& o) { return obj(get(o, "visual")) != nullptr; }),
           "pictures");
    // A project with no "kind" counts as voiced too; only "own" rules it out.
    add_if(has_items && !is_str(get(p, "kind"), "own"), "voiceover");
    add_if(non_empty_array(get(p, "overlays")), "layers");
    add_if(any_in(p, "items", [](const Object& o) { return has(o, "transitionIn"); }), "transitions");
    add_if(truthy(path(p, {"options", "captions", "on"})), "captions");
    // An empty "music" list doesn't count, but a "sound" key does, whatever its type.
    add_if(non_empty_array(get(p, "music")) || has(p, "sound"), "music");
    add_if(any_in(p, "items",
                  [](const Object& o) {
                      return has(o, "adjust") || has(o, "animation") || has(o, "crop") || has(o, "opacity") ||
                             has(o, "blend");
                  }),
           "looks");
    add_if(is_str(get(p, "kind"), "lyric"), "lyric video");
    return out;
}

}  // namespace kavro_core::requires_
