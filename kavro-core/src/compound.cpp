/*
 * Groups neighbouring items into named compounds by writing one shared "compound" object, an id
 * and a name, into the extra of each member. No list of groups is kept: compound_runs rebuilds
 * them by scanning for adjacent items with the same id. The editing functions return a changed
 * copy and leave the caller's list as it was. Reading demands a valid id and name, while renaming
 * and ungrouping go by the id alone, so they also reach a mark whose name is unusable.
 */
#include "kavro_core/compound.h"

#include "detail/text.h"

#include <algorithm>
#include <set>

namespace kavro_core::compound {

namespace {

constexpr std::string_view KEY = "compound";
constexpr std::string_view NAME_PREFIX = "Compound clip ";

bool fits(std::string_view s, std::size_t max_chars) {
    // The byte test is a cheap first cut: a UTF-8 character takes at most four bytes, so a longer
    // text can't fit and needs no counting.
    if (s.empty() || s.size() > 4 * max_chars) return false;
    return detail::char_count(s) <= max_chars;
}

// The "compound" object of a cut, of any content; null when absent or not an object.
const json::Object* mark_object(const model::Item& cut) {
    const json::Value* v = cut.extra.if_contains(KEY);
    return v != nullptr && v->is_object() ? &v->get_object() : nullptr;
}

// The cut's "compound" object holds the string "id" `id`, whatever else it holds.
bool carries(const model::Item& cut, std::string_view id) {
    const json::Object* o = mark_object(cut);
    if (o == nullptr) return false;
    auto found = json::str_of(*o, "id");
    return found && *found == id;
}

json::Object mark(std::string_view id, std::string_view name) {
    json::Object o;
    o.emplace("id", id);
    o.emplace("name", name);
    return o;
}

}  // namespace

std::optional<CompoundMark> compound_of(const model::Item& cut) {
    const json::Object* o = mark_object(cut);
    if (o == nullptr) return std::nullopt;
    auto id = json::str_of(*o, "id");
    auto name = json::str_of(*o, "name");
    // An item whose mark fails here counts as unmarked and therefore also splits a run.
    if (!id || !name || !fits(*id, MAX_ID_CHARS) || !fits(*name, MAX_NAME_CHARS)) return std::nullopt;
    return CompoundMark{*id, *name};
}

std::vector<CompoundRun> compound_runs(const lists::List<model::Item>& items) {
    std::vector<CompoundRun> runs;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto m = compound_of(items[i]);
        if (!m) continue;
        // A run grows only if the item just before belongs to it. Ids a, a, none, a give two runs,
        // 0 to 1 and 3 to 3. The run's name is that of its first item.
        if (!runs.empty() && runs.back().id == m->id && runs.back().last + 1 == i) {
            runs.back().last = i;
        } else {
            runs.push_back({std::string(m->id), std::string(m->name), i, i});
        }
    }
    return runs;
}

std::optional<CompoundRun> compound_at(const lists::List<model::Item>& items, std::size_t index) {
    for (CompoundRun& run : compound_runs(items)) {
        if (run.first <= index && index <= run.last) return std::move(run);
    }
    return std::nullopt;
}

std::optional<lists::List<model::Item>> make_compound(const lists::List<model::Item>& items,
                                                      std::span<const std::size_t> picks, std::string_view id,
                                                      std::optional<std::string_view> name) {
    std::vector<std::size_t> picked(picks.begin(), picks.end());
    std::sort(picked.begin(), picked.end());
    // Picks may come in any order and repeat: 4, 2, 3, 3 becomes 2, 3, 4. Two distinct ones must
    // remain.
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
    if (picked.size() < 2) return std::nullopt;
    for (std::size_t k = 0; k < picked.size(); ++k) {
        const std::size_t i = picked[k];
        if (i >= items.size()) return std::nullopt;
        // A "compound" member of any content blocks the grouping, even one that compound_of would
        // reject, so an existing mark is not overwritten.
        if (model::is_gap(items[i]) || items[i].extra.contains(KEY)) return std::nullopt;
        // Neighbouring picks must differ by exactly one, so 2 and 4 are refused. The marking loop
        // relies on this when it runs from front to back.
        if (k > 0 && picked[k - 1] + 1 != i) return std::nullopt;
    }
    const std::string chosen = name ? std::string(*name) : next_compound_name(items);
    lists::List<model::Item> out = items;
    for (std::size_t i = picked.front(); i <= picked.back(); ++i) json::set(out.edit(i).extra, KEY, mark(id, chosen));
    return out;
}

std::string next_compound_name(const lists::List<model::Item>& items) {
    // Holds views of the names inside items, which stay unchanged while the set is in use.
    std::set<std::string_view> taken;
    for (const model::Item& cut : items) {
        const json::Object* o = mark_object(cut);
        if (o == nullptr) continue;
        if (auto n = json::str_of(*o, "name")) taken.insert(*n);
    }
    // At most taken.size() candidates can be in use, so the search ends by then.
    for (std::size_t n = 1;; ++n) {
        // Gaps are filled first: with 1 and 3 taken, the answer ends in 2.
        std::string candidate = std::string(NAME_PREFIX) + std::to_string(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

lists::List<model::Item> rename_compound(const lists::List<model::Item>& items, std::string_view id,
                                         std::string_view name) {
    lists::List<model::Item> out = items;
    const std::string cleaned = detail::clean_name(name, MAX_NAME_CHARS);
    if (cleaned.empty()) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The mark is rebuilt whole, so members other than the id and name are dropped. All items
        // with the id are renamed, adjacent or not.
        if (carries(out[i], id)) json::set(out.edit(i).extra, KEY, mark(id, cleaned));
    }
    return out;
}

lists::List<model::Item> ungroup_compound(const lists::List<model::Item>& items, std::string_view id) {
    lists::List<model::Item> out = items;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (carries(out[i], id)) json::remove(out.edit(i).extra, KEY);
    }
    return out;
}

}  // namespace kavro_core::compound
