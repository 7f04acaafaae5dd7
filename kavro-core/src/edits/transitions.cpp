/*
 * Reads, normalises and rewrites the "transitionIn" object kept among a cut's extra members.
 * Single edits go through set_transition and bulk edits through set_many; both hand each cut to
 * with_transition, which alone decides whether anything differs. The list functions leave their
 * input untouched and return a new list, or nullopt when there is nothing to change, so a caller
 * can keep the list it has.
 */
#include "kavro_core/edits/transitions.h"

#include "kavro_core/transitions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavro_core::edits::transitions {

using model::Item;

namespace {

enum class Skip { GapsWhenSetting, GapsAlways };

// A transition may be set into the cut at `k` only between two cuts that show something.
bool beside_gap(const lists::List<Item>& cuts, std::size_t k) {
    // Reads the cut before `k`, so callers must first have ruled out 0 and anything past the end.
    return model::is_gap(cuts[k]) || model::is_gap(cuts[k - 1]);
}

std::optional<lists::List<Item>> set_many(const lists::List<Item>& cuts, const std::vector<std::size_t>& indexes,
                                          const std::optional<CutTransition>& t, Skip skip) {
    // Stays empty until the first real change, so the list is copied at most once and an edit
    // without effect returns nullopt.
    std::optional<lists::List<Item>> out;
    for (std::size_t k : indexes) {
        if (k == 0 || k >= cuts.size()) continue;
        // Under GapsWhenSetting an empty `t` still reaches cuts beside a gap, so a transition left
        // there can be removed; GapsAlways passes over them even then.
        if ((t || skip == Skip::GapsAlways) && beside_gap(cuts, k)) continue;
        // Reads from `out` once it exists, so an index listed twice meets its own earlier result.
        auto changed = with_transition(out ? (*out)[k] : cuts[k], t);
        if (!changed) continue;
        if (!out) out = cuts;
        (*out).set(k, std::move(*changed));
    }
    return out;
}

}  // namespace

std::optional<CutTransition> CutTransition::of(const Item& cut) {
    const json::Value* in = cut.extra.if_contains("transitionIn");
    if (in == nullptr || !in->is_object()) return std::nullopt;
    const json::Object& o = in->get_object();
    auto type = json::str_of(o, "type");
    auto length = json::num_of(o, "duration");
    // Without both a type and a length the object counts as no transition; params that are not an
    // object are merely dropped.
    if (!type || !length) return std::nullopt;
    CutTransition t{std::string(*type), *length, std::nullopt};
    if (const json::Value* p = o.if_contains("params"); p != nullptr && p->is_object()) t.params = p->get_object();
    return t;
}

CutTransition CutTransition::make(std::string type, double length) {
    return CutTransition{std::move(type), length, std::nullopt};
}

double stored_length(double length) {
    // Must come before the clamp, which would let NaN through.
    if (!std::isfinite(length)) return FALLBACK_LENGTH;
    // Rounds to the nearest tenth, halves upward: 0.32 gives 3.2, then 3, then
    // 0.30000000000000004. The last line rounds once more to strip that residue and leave 0.3, if
    // the limits allow it.
    double tenth = std::floor(length / 0.1 + 0.5) * 0.1;
    tenth = std::clamp(tenth, MIN_LENGTH, MAX_LENGTH);
    return std::floor(tenth * 10 + 0.5) / 10;
}

// Returns nullopt when the cut already holds what is asked. An empty `t` removes the transition,
// and so does a type that is_transition_shape rejects.
std::optional<Item> with_transition(const Item& cut, std::optional<CutTransition> t) {
    if (t && !kavro_core::transitions::is_transition_shape(t->type)) t.reset();
    if (t) {
        // Normalised before the comparison below, so a length that rounds to the stored one, or
        // empty params against none, is no change.
        t->length = stored_length(t->length);
        if (t->params && t->params->empty()) t->params.reset();
    }
    const auto current = CutTransition::of(cut);
    if (!t && !current) return std::nullopt;
    if (t && current && *t == *current) return std::nullopt;
    Item out = cut;
    if (!t) {
        json::remove(out.extra, "transitionIn");
        return out;
    }
    json::Object o;
    o.emplace("type", t->type);
    o.emplace("duration", json::num(t->length));
    if (t->params) o.emplace("params", std::move(*t->params));
    json::set(out.extra, "transitionIn", std::move(o));
    return out;
}

std::optional<lists::List<Item>> set_transition(const lists::List<Item>& cuts, std::size_t index,
                                                std::optional<CutTransition> t) {
    if (index == 0 || index >= cuts.size()) return std::nullopt;
    if (t && beside_gap(cuts, index)) return std::nullopt;
    auto changed = with_transition(cuts[index], std::move(t));
    if (!changed) return std::nullopt;
    lists::List<Item> out = cuts;
    out.set(index, std::move(*changed));
    return out;
}

std::optional<lists::List<Item>> set_length(const lists::List<Item>& cuts, std::size_t index, double length) {
    if (index >= cuts.size()) return std::nullopt;
    auto t = CutTransition::of(cuts[index]);
    if (!t) return std::nullopt;
    // Passed on raw; with_transition rounds and clamps it.
    t->length = length;
    return set_transition(cuts, index, std::move(t));
}

std::optional<lists::List<Item>> set_params(const lists::List<Item>& cuts, std::size_t index,
                                            std::optional<json::Object> params) {
    if (index >= cuts.size()) return std::nullopt;
    auto t = CutTransition::of(cuts[index]);
    if (!t) return std::nullopt;
    t->params = std::move(params);
    return set_transition(cuts, index, std::move(t));
}

std::optional<lists::List<Item>> set_transition_type(const lists::List<Item>& cuts, std::size_t index,
                                                     std::string_view type, double default_length) {
    if (index >= cuts.size()) return std::nullopt;
    const auto current = CutTransition::of(cuts[index]);
    // Keeps the current length but not the params, since make leaves them empty.
    return set_transition(cuts, index,
                          CutTransition::make(std::string(type), current ? current->length : default_length));
}

std::optional<lists::List<Item>> set_transitions_at(const lists::List<Item>& cuts,
                                                    const std::vector<std::size_t>& indexes,
                                                    const std::optional<CutTransition>& t) {
    return set_many(cuts, indexes, t, Skip::GapsWhenSetting);
}

std::optional<lists::List<Item>> apply_at(const lists::List<Item>& cuts, std::size_t first, std::size_t last,
                                          const std::optional<CutTransition>& t) {
    std::vector<std::size_t> indexes;
    // Half-open and cut off at the list's end: first 0 and last 3 give 0, 1 and 2, of which
    // set_many skips 0.
    for (std::size_t k = first; k < std::min(last, cuts.size()); ++k) indexes.push_back(k);
    return set_many(cuts, indexes, t, Skip::GapsWhenSetting);
}

std::vector<std::size_t> line_start_cuts(const lists::List<Item>& cuts) {
    std::vector<std::size_t> out;
    for (std::size_t k = 1; k < cuts.size(); ++k) {
        // Compares each cut with its neighbour: phrase indexes 0, 0, 1, 1, 2 yield cuts 2 and 4.
        if (cuts[k].shot().phrase_index != cuts[k - 1].shot().phrase_index) out.push_back(k);
    }
    return out;
}

std::optional<lists::List<Item>> apply_between_lines(const lists::List<Item>& cuts,
                                                     const std::optional<CutTransition>& t) {
    return set_many(cuts, line_start_cuts(cuts), t, Skip::GapsAlways);
}

}  // namespace kavro_core::edits::transitions
