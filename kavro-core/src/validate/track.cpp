// Continuity of the main track and tidying of its gap cuts.
//
// Both work from what each entry holds of them (`detail::EntryFacts`): validation learns those while it checks
// every entry, so that neither walks the entries of a large track again.
#include "validate/steps.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kavro_core::validate {

namespace {

using json::Array;
using json::Object;
using json::Value;

constexpr double NO_NUMBER = std::numeric_limits<double>::quiet_NaN();

double number_of(const Object& o, std::string_view key) {
    auto x = json::num_of(o, key);
    return x ? *x : NO_NUMBER;
}

// Absent or null reads as false, a bool as itself, anything else as true.
bool hook_intro(const Object& o) {
    const Value* v = o.if_contains("hookIntro");
    if (v == nullptr || v->is_null()) return false;
    if (v->is_bool()) return v->get_bool();
    return true;
}

std::vector<detail::EntryFacts> facts_of(const Array& items) {
    std::vector<detail::EntryFacts> facts;
    facts.reserve(items.size());
    for (const Value& entry : items) facts.push_back(detail::entry_facts(entry));
    return facts;
}

}  // namespace

namespace detail {

namespace {

// The members of a main-track entry that its check and its facts read.
struct EntryMembers {
    const Value* index = nullptr;
    const Value* start = nullptr;
    const Value* end = nullptr;
    const Value* phrase_index = nullptr;
    const Value* video_offset = nullptr;
    const Value* keyword = nullptr;
    const Value* visual = nullptr;
    const Value* motion = nullptr;
    const Value* gap = nullptr;
    const Value* hook_intro = nullptr;
    const Value* transition_in = nullptr;
    std::uint64_t keys = 0;  ///< the bits of every key, met on the way
};

// Each key is looked at once, where a lookup per member searched the entry's keys eleven times: the check of every
// cut of a long track was a third of validating its document. An object has each key once, so the member found
// is the one a lookup finds.
EntryMembers members_of(const Object& o) {
    EntryMembers m;
    for (const auto& kv : o) {
        const std::string_view k = kv.key();
        const Value* v = &kv.value();
        m.keys |= json::detail::key_bit(k);
        switch (k.size()) {
            case 3:
                if (k == "end")
                    m.end = v;
                else if (k == "gap")
                    m.gap = v;
                break;
            case 5:
                if (k == "start")
                    m.start = v;
                else if (k == "index")
                    m.index = v;
                break;
            case 6:
                if (k == "visual")
                    m.visual = v;
                else if (k == "motion")
                    m.motion = v;
                break;
            case 7:
                if (k == "keyword") m.keyword = v;
                break;
            case 9:
                if (k == "hookIntro") m.hook_intro = v;
                break;
            case 11:
                if (k == "phraseIndex")
                    m.phrase_index = v;
                else if (k == "videoOffset")
                    m.video_offset = v;
                break;
            case 12:
                if (k == "transitionIn") m.transition_in = v;
                break;
            default:
                break;
        }
    }
    return m;
}

double number_in(const Value* v) {
    auto x = v != nullptr ? json::as_number(*v) : std::nullopt;
    return x ? *x : NO_NUMBER;
}

}  // namespace

std::optional<EntryFacts> checked_entry(const Value& entry) {
    const Object* o = entry.if_object();
    if (o == nullptr) return std::nullopt;
    const EntryMembers m = members_of(*o);
    const auto is_number = [](const Value* v) { return v != nullptr && json::as_number(*v).has_value(); };
    if (!is_number(m.index) || !is_number(m.start) || !is_number(m.end) || !is_number(m.phrase_index) ||
        !is_number(m.video_offset) || m.keyword == nullptr || !m.keyword->is_string()) {
        return std::nullopt;
    }
    if (m.visual == nullptr || !(m.visual->is_null() || is_visual(*m.visual))) return std::nullopt;
    if (!is_motion(m.motion)) return std::nullopt;
    EntryFacts f;
    f.object = true;
    f.start = number_in(m.start);
    f.end = number_in(m.end);
    f.index = number_in(m.index);
    f.gap = m.gap != nullptr && m.gap->is_bool() && m.gap->get_bool();
    f.hook =
        m.hook_intro != nullptr && !m.hook_intro->is_null() && (!m.hook_intro->is_bool() || m.hook_intro->get_bool());
    f.transition = m.transition_in != nullptr;
    f.keys = m.keys;
    return f;
}

EntryFacts entry_facts(const Value& entry) {
    const Object* o = entry.if_object();
    if (o == nullptr) return {};
    EntryFacts f;
    f.object = true;
    f.start = number_of(*o, "start");
    f.end = number_of(*o, "end");
    f.index = number_of(*o, "index");
    f.gap = json::flag_of(*o, "gap");
    f.hook = hook_intro(*o);
    f.transition = o->contains("transitionIn");
    return f;
}

bool timeline_invariants_hold(const std::vector<EntryFacts>& items, double duration) {
    if (items.empty()) return true;
    if (!(items.front().start == 0)) return false;
    if (!(std::abs(items.back().end - duration) <= 0.000001)) return false;
    double previous_end = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double start = items[i].start;
        const double end = items[i].end;
        if (!(end > start)) return false;
        if (i > 0 && !(start == previous_end)) return false;
        previous_end = end;
    }
    return true;
}

Array tidy_gaps(Array items, const std::vector<EntryFacts>& facts) {
    bool any_gap = false;
    for (const EntryFacts& f : facts) any_gap = any_gap || f.gap;
    if (!any_gap) return items;

    // The entries are moved into their places, and only those that change are looked into: merging and dropping
    // a transition change neither the marks nor the index an entry holds.
    Array out(items.storage());
    out.reserve(items.size());
    std::vector<const EntryFacts*> kept;  // the facts of each entry kept, as it was before tidying
    kept.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const EntryFacts& f = facts[i];
        const bool after_gap = !kept.empty() && kept.back()->gap;
        if (f.gap && after_gap && f.hook == kept.back()->hook) {
            const Value* end = items[i].get_object().if_contains("end");
            json::set(out.back().get_object(), "end", end != nullptr ? *end : Value());
            continue;
        }
        const bool drop = drops_transition(kept.empty() ? nullptr : kept.back(), f);
        out.push_back(std::move(items[i]));
        kept.push_back(&f);
        if (drop) json::remove(out.back().get_object(), "transitionIn");
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (kept[k]->object && !(kept[k]->index == static_cast<double>(k))) {
            json::set(out[k].get_object(), "index", static_cast<std::int64_t>(k));
        }
    }
    return out;
}

}  // namespace detail

bool timeline_invariants_hold(const Array& items, double duration) {
    return detail::timeline_invariants_hold(facts_of(items), duration);
}

Array tidy_gaps(Array items) {
    const std::vector<detail::EntryFacts> facts = facts_of(items);
    return detail::tidy_gaps(std::move(items), facts);
}

}  // namespace kavro_core::validate
