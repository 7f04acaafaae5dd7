#include "kavro_ai/changes.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kavro_ai::changes {

namespace json = kavro_core::json;

namespace {

std::optional<Object> transition_of(const Item& cut) {
    if (!cut.extra.may_hold("transitionIn")) return std::nullopt;
    const auto* t = cut.extra->if_contains("transitionIn");
    if (t == nullptr || !t->is_object()) return std::nullopt;
    return t->get_object();
}

std::optional<Value> as_value(const std::optional<Object>& o) {
    if (!o) return std::nullopt;
    return Value(*o);
}

bool same_picture(const kavro_core::model::Visual* a, const std::optional<kavro_core::model::Visual>& b) {
    if ((a == nullptr) != !b.has_value()) return false;
    return a == nullptr || a->id == b->id;
}

void set_flag(Item& cut, std::string_view key, bool on) {
    if (on) {
        json::set(cut.extra, key, true);
    } else {
        json::remove(cut.extra, key);
    }
}

std::optional<std::size_t> find_cut(const Items& items, double start, double end) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (std::abs(items[i].start - start) < 1e-6 && std::abs(items[i].end - end) < 1e-6) return i;
    }
    return std::nullopt;
}

// Puts a picture back when the cut still shows the expected one; false when it does not.
bool apply_picture(Items& items, std::size_t at, const Change::Picture& c, Direction d) {
    const PictureState& expected = d == Direction::Undo ? *c.after : *c.before;
    const PictureState& target = d == Direction::Undo ? *c.before : *c.after;
    const Item& cut = items[at];
    if (!same_picture(cut.shot().visual.get(), expected.visual) || json::flag_of(cut.extra, "weak") != expected.weak) {
        return false;
    }
    Item& changed = items.edit(at);
    auto& shot = changed.edit_shot();
    shot.visual = target.visual;
    shot.motion = target.motion;
    shot.video_offset = target.video_offset;
    set_flag(changed, "weak", target.weak);
    set_flag(changed, "chosen", target.chosen);
    return true;
}

bool apply_transition(Items& items, std::size_t at, const Change::Transition& c, Direction d) {
    const auto& expected = d == Direction::Undo ? c.after : c.before;
    const auto& target = d == Direction::Undo ? c.before : c.after;
    if (!same_transition(as_value(transition_of(items[at])), as_value(expected))) return false;
    Item& changed = items.edit(at);
    if (target) {
        json::set(changed.extra, "transitionIn", *target);
    } else {
        json::remove(changed.extra, "transitionIn");
    }
    return true;
}

std::optional<Object> normalised_captions(const std::optional<Value>& v) {
    if (!v || !v->is_object()) return std::nullopt;
    Object o;
    for (const auto& m : v->get_object()) {
        if (m.key() != "heard" && !m.value().is_null()) o.emplace(m.key(), m.value());
    }
    return o;
}

template <class Visit>
void walk(const std::vector<Change>& changes, Direction d, Visit visit) {
    if (d == Direction::Undo) {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) visit(*it);
    } else {
        for (const auto& c : changes) visit(c);
    }
}

}  // namespace

void TurnChanges::add(const std::string& turn, std::vector<Change> list) {
    if (list.empty()) return;
    auto& mine = replies[turn];
    for (auto& c : list) mine.push_back(std::move(c));
}

PictureState picture_of(const Item& cut) {
    PictureState s;
    if (const auto* v = cut.shot().visual.get()) s.visual = *v;
    s.motion = cut.shot().motion.get();
    s.video_offset = cut.shot().video_offset;
    s.weak = json::flag_of(cut.extra, "weak");
    s.chosen = json::flag_of(cut.extra, "chosen");
    return s;
}

std::vector<Change> diff_items(const Items& before, const Items& after) {
    std::vector<Change> out;
    if (before.size() != after.size()) return out;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Item& b = before[i];
        const Item& a = after[i];
        if (b == a) continue;
        const auto n = static_cast<std::uint32_t>(i + 1);
        const auto* vb = b.shot().visual.get();
        const auto* va = a.shot().visual.get();
        const bool other_picture = (vb == nullptr) != (va == nullptr) || (vb != nullptr && vb->id != va->id);
        if (other_picture || json::flag_of(b.extra, "weak") != json::flag_of(a.extra, "weak")) {
            out.push_back({Change::Picture{std::make_unique<PictureState>(picture_of(b)),
                                           std::make_unique<PictureState>(picture_of(a)), n, a.start, a.end}});
        }
        auto tb = transition_of(b), ta = transition_of(a);
        if (!same_transition(as_value(tb), as_value(ta))) {
            out.push_back({Change::Transition{std::move(tb), std::move(ta), n, a.start, a.end}});
        }
    }
    return out;
}

Applied apply_changes(const Items& current, const std::vector<Change>& changes, Direction direction) {
    Applied result{current, {}, {}};
    std::set<std::uint32_t> done, skipped;
    walk(changes, direction, [&](const Change& change) {
        if (std::holds_alternative<Change::Captions>(change.what)) return;
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                if constexpr (!std::is_same_v<C, Change::Captions>) {
                    const auto at = find_cut(result.items, c.start, c.end);
                    if (!at) {
                        skipped.insert(c.cut);
                        return;
                    }
                    bool applied = false;
                    if constexpr (std::is_same_v<C, Change::Picture>) {
                        applied = apply_picture(result.items, *at, c, direction);
                    } else {
                        applied = apply_transition(result.items, *at, c, direction);
                    }
                    (applied ? done : skipped).insert(static_cast<std::uint32_t>(*at + 1));
                }
            },
            change.what);
    });
    for (const auto n : done) {
        if (!skipped.contains(n)) result.done.push_back(n);
    }
    result.skipped.assign(skipped.begin(), skipped.end());
    return result;
}

CaptionsApplied apply_caption_changes(const std::optional<Value>& current, const std::vector<Change>& changes,
                                      Direction direction) {
    CaptionsApplied result{current, false, false};
    bool mismatch = false;
    walk(changes, direction, [&](const Change& change) {
        const auto* c = std::get_if<Change::Captions>(&change.what);
        if (c == nullptr) return;
        const auto& expected = direction == Direction::Undo ? c->after : c->before;
        const auto& target = direction == Direction::Undo ? c->before : c->after;
        if (same_captions(result.captions, expected)) {
            result.captions = target;
            result.put_back = true;
        } else {
            mismatch = true;
        }
    });
    result.changed_since = mismatch && !result.put_back;
    return result;
}

bool same_transition(const std::optional<Value>& x, const std::optional<Value>& y) {
    const auto member = [](const std::optional<Value>& v, std::string_view key) -> const Value* {
        if (!v || !v->is_object()) return nullptr;
        return v->get_object().if_contains(key);
    };
    const Value* tx = member(x, "type");
    const Value* ty = member(y, "type");
    if ((tx == nullptr) != (ty == nullptr) || (tx != nullptr && *tx != *ty)) return false;
    const auto duration = [&](const std::optional<Value>& v) -> std::optional<double> {
        const Value* d = member(v, "duration");
        return d != nullptr ? json::as_number(*d) : std::nullopt;
    };
    return duration(x) == duration(y);
}

bool same_captions(const std::optional<Value>& x, const std::optional<Value>& y) {
    return normalised_captions(x) == normalised_captions(y);
}

}  // namespace kavro_ai::changes
