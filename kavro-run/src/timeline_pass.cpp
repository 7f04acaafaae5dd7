// The running state of the placement pass: which pictures may come back, holding the previous shot over a slot,
// making a slot's cut, and the post pass that folds held slots and swallowed fillers.
#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_run/search.h>
#include <kavro_run/timeline/pass.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_run::timeline::place {

namespace {

constexpr double HOLD_EPS = 1e-9;

double seconds_of(const Visual& pic) { return n(pic, "durationSeconds").value_or(0); }

// A clip may not be shown again within 3 s of a stretch already used.
bool stretch_collides(double a, double b, std::span<const Use> uses) {
    return std::any_of(uses.begin(), uses.end(), [&](const Use& u) {
        // A use at offset 10 with length 5 blocks everything from 7 to 18. A stretch that starts
        // at exactly 18 or ends at exactly 7 is still free, and the epsilon keeps rounding from
        // refusing it.
        return a < u.offset + u.length + 3 - HOLD_EPS && b > u.offset - 3 + HOLD_EPS;
    });
}

// The speed at which `room` seconds of footage fill `span`, in hundredths, rounded down.
double fill_speed(double room, double span) { return std::floor(std::max(room, 0.0) / span * 100) / 100; }

// The pan that brings the focus box's centre towards the frame's, to three decimals.
double pan_to(double centre) {
    // A centre of 0.5 gives 0, 0.25 gives 0.5 and 1 gives -1; the clamp covers a centre outside
    // the frame.
    const double v = std::clamp(1 - 2 * centre, -1.0, 1.0);
    return std::floor(v * 1000 + 0.5) / 1000;
}

// A still shown as a close-up at 1.35 (no draw), or slowly zooming in or out (one draw) towards its focus box, or
// panned at random (two more draws) without one.
kavro_run::timeline::Motion still_motion(const Visual& pic, bool close_up, std::uint32_t& random) {
    kavro_run::timeline::Motion m;
    const auto focus = focus_of(pic);
    // This branch returns before the generator is touched, so switching a still to a close-up
    // changes the random numbers that later slots get.
    if (close_up) {
        m.zoom_from = m.zoom_to = 1.35;
        if (focus) {
            m.pan_x = pan_to(focus->x + focus->w / 2);
            m.pan_y = pan_to(focus->y + focus->h / 2);
        }
        m.centred = true;
        return m;
    }
    const bool zoom_in = kavro_core::mulberry::next(random) < 0.6;
    m.zoom_from = zoom_in ? 1.0 : 1.12;
    m.zoom_to = zoom_in ? 1.12 : 1.0;
    if (focus) {
        m.pan_x = pan_to(focus->x + focus->w / 2);
        m.pan_y = pan_to(focus->y + focus->h / 2);
        m.centred = true;
        m.ease = true;
    } else {
        // Two statements fix the order of the draws; inside one expression they could run in
        // either order and swap the pans.
        const double r2 = kavro_core::mulberry::next(random);
        const double r3 = kavro_core::mulberry::next(random);
        m.pan_x = (2 * r2 - 1) * 0.6;
        m.pan_y = (2 * r3 - 1) * 0.4;
    }
    return m;
}

}  // namespace

const parts::LinePart* Pass::part_of(const Slot& slot) const {
    return slot.part && *slot.part < in.parts.size() ? &in.parts[*slot.part] : nullptr;
}

// Looks at the slot just before, held or not: extend_previous copies the picture into its
// placeholder, so the picture on screen is found there too.
const Visual* Pass::previous_picture() const {
    if (at == 0 || at - 1 >= placed.size() || !placed[at - 1].visual) return nullptr;
    return &*placed[at - 1].visual;
}

// Walks back over held slots to the cut that is really on screen. With at = 5 and slots 3 and 4
// held, the answer is 2.
std::size_t Pass::extended() const {
    std::size_t e = at == 0 ? 0 : at - 1;
    while (e > 0 && held.contains(e)) --e;
    return e;
}

bool Pass::may_use_again(const Visual& pic) const {
    if (const auto source = source_video_of(pic, in.site)) {
        const auto it = source_counts.find(*source);
        if (it != source_counts.end() && it->second >= 3) return false;
    }
    const std::string_view k = key(pic);
    if (!used_keys.contains(k)) return true;
    // A picture already used comes back only as fresh footage of a long clip.
    if (pic.kind != "video" || !(n(pic, "durationSeconds").value_or(0) >= 60)) return false;
    if (const Visual* prev = previous_picture(); prev && key(*prev) == k) return false;
    if (approved_times(pic).size() < 2) return false;
    const double length = at < in.slots.size() ? in.slots[at].end - in.slots[at].start : 0;
    return free_offset(pic, uses_of(k, std::nullopt), length, 3.0).has_value();
}

// Lists the footage already spent on a picture. A held slot is no entry of its own; its time goes
// to the cut it extends. Multiplying by the speed turns screen time into footage: 4 s plus 2 s
// held at speed 0.5 uses 3 s. An empty except leaves nothing out.
std::vector<Use> Pass::uses_of(std::string_view k, std::optional<std::size_t> except) const {
    std::vector<Use> out;
    for (std::size_t j = 0; j < placed.size(); ++j) {
        if (held.contains(j) || except == j || !placed[j].visual || key(*placed[j].visual) != k) continue;
        std::size_t last = j;
        while (last + 1 < placed.size() && held.contains(last + 1)) ++last;
        out.push_back({placed[j].video_offset, (placed[last].end - placed[j].start) * placed[j].speed.value_or(1)});
    }
    return out;
}

// Works out the offset and speed at which the cut on screen could last until end; extend_previous
// applies them. A lowest of 0.25 or less acts as a last resort: it skips the length limit and
// settles for quarter speed even if the footage is too short for that. Web clip length and
// collisions can still refuse it.
std::optional<HoldPlan> Pass::hold_plan(double end, double lowest) const {
    if (at == 0) return std::nullopt;
    const std::size_t e = extended();
    if (e >= placed.size() || !placed[e].visual) return std::nullopt;
    const Cut& cut = placed[e];
    const Visual& pic = *cut.visual;
    const double span = end - cut.start;
    if (lowest > 0.25 && span > 2 * in.longest_cut + HOLD_EPS) return std::nullopt;
    if (pic.kind != "video") return HoldPlan{cut.video_offset, 1};
    if (search::is_web_clip(pic) && span > in.web_clip_max + 1e-6) return std::nullopt;

    // The last 0.6 s of a clip stay out of use, so a 10 s clip offers footage up to 9.4 s.
    const double usable_end = seconds_of(pic) - 0.6;
    const std::vector<Use> uses = uses_of(key(pic), e);
    const double v = cut.video_offset;
    const double left = usable_end - v;
    auto clear_from = [&](double from, double room) {
        // With less room than the span the clip is slowed, so only the room itself is spent and
        // has to be clear.
        return !stretch_collides(from, from + std::min(span, std::max(room, 0.0)), uses);
    };
    double start = v, room = left;
    if (left >= span) {
        if (!clear_from(v, left)) return std::nullopt;
    } else {
        // Not enough footage after the offset: start earlier so that the clip ends where its footage does.
        const double earlier = std::max(usable_end - span, 0.0);
        // Take a 10 s clip at offset 6 and a span of 5 s: 3.4 s are left, so the start moves back
        // to 4.4. If that stretch is taken but the old one is clear, the offset stays at 6 and the
        // speed needed is 0.68.
        if (clear_from(earlier, usable_end - earlier)) {
            start = earlier;
            room = usable_end - earlier;
        } else if (!clear_from(v, left)) {
            return std::nullopt;
        }
    }
    if (room >= span) return HoldPlan{start, 1};
    const double s = fill_speed(room, span);
    if (s >= 1) return HoldPlan{start, 1};
    if (s >= lowest) return HoldPlan{start, s};
    if (lowest <= 0.25) return HoldPlan{start, 0.25};
    return std::nullopt;
}

// Applies a hold to the cut on screen and fills the current slot with a placeholder. There must be
// a cut to extend, and at must equal placed.size(), because held and marked name entries of placed
// by index. The extended cut keeps its old end here; uses_of adds the held time and post_pass
// moves the end.
void Pass::extend_previous(const Slot& slot, double offset, double speed, bool mark) {
    const std::size_t e = extended();
    const Cut before = placed[e];
    Cut& cut = placed[e];
    // The plan covers the whole span from the cut's start, so the speed of an earlier hold no
    // longer applies. No speed means 1.
    cut.speed.reset();
    cut.video_offset = offset;
    if (speed < 1 && cut.visual && cut.visual->kind == "video") cut.speed = speed;
    held.insert(at);
    if (mark) marked.insert(at);

    Cut placeholder;
    placeholder.item_index = slot.part;
    placeholder.index = slot.index;
    placeholder.start = slot.start;
    placeholder.end = slot.end;
    placeholder.phrase_index = slot.phrase_index;
    placeholder.video_offset = offset;
    placeholder.keyword = before.keyword;
    placeholder.visual = before.visual;
    placeholder.motion = before.motion;
    placed.push_back(std::move(placeholder));
}

// Adds one entry even without a choice, then with no picture, so that the indices in placed keep
// matching the slots.
void Pass::build_cut(const Slot& slot, const std::optional<Choice>& choice) {
    if (choice && choice->filler) fillers.push_back(at);
    const parts::LinePart* part = part_of(slot);
    Cut cut;
    cut.item_index = slot.part;
    cut.index = slot.index;
    cut.start = slot.start;
    cut.end = slot.end;
    cut.phrase_index = slot.phrase_index;
    if (choice) cut.visual = choice->visual;
    if (part) {
        cut.keyword = part->brief.queries[0].empty() ? part->text : part->brief.queries[0];
        cut.item = ItemText{part->kind, part->text};
    }
    if (part && part->overlay) {
        const auto* card = choice ? choice->visual.extra.if_contains("card") : nullptr;
        // A picture with a card replaces the overlay. A missing, null or false card keeps the
        // overlay; any other value, even 0, drops it.
        if (!card || card->is_null() || (card->is_bool() && !card->get_bool())) cut.overlay = part->overlay;
    }

    if (choice && choice->visual.kind == "video") {
        const Visual& pic = choice->visual;
        cut.video_offset = clip_offset_for_use(pic, uses_of(key(pic), std::nullopt), slot.end - slot.start, random);
    } else if (choice && choice->visual.kind == "image") {
        cut.motion = still_motion(choice->visual, choice->close_up, random);
    }

    const std::size_t p = pool_of(slot);
    const bool no_match = in.pools.fallback_pools.contains(p);
    const bool topic_shot = choice && choice->topic_shot;
    if (choice && choice->reason) {
        cut.weak = true;
        // On a fallback pool a reason such as "weaker" turns into "no-match", while "repeat" stays
        // and a topic shot keeps its own reason.
        cut.weak_reason = no_match && !topic_shot && *choice->reason != "repeat" ? "no-match" : *choice->reason;
    } else if (no_match && !topic_shot) {
        cut.weak = true;
        cut.weak_reason = "no-match";
    }

    if (cut.visual) {
        used_keys.emplace(key(*cut.visual));
        if (auto source = source_video_of(*cut.visual, in.site)) ++source_counts[std::move(*source)];
    }
    placed.push_back(std::move(cut));
}

namespace {

// The fillers the strong clip after them swallows: same sentence, a picture not on the cut before, and footage long
// enough (slowed to no less than half speed) to cover the filler and the slots held after it.
std::set<std::size_t> swallowed_fillers(const Pass& pass, std::vector<Cut>& cuts) {
    std::set<std::size_t> swallowed;
    for (const std::size_t c : pass.fillers) {
        const std::size_t j = c + 1;
        if (j >= cuts.size() || !cuts[j].visual || pass.held.contains(c) || pass.held.contains(j)) continue;
        const Visual& pic = *cuts[j].visual;
        const std::size_t phrase = c < pass.in.slots.size() ? pass.in.slots[c].phrase_index : cuts[c].phrase_index;
        if (cuts[j].weak == true || !pools::is_strong_pick(pic) ||
            !same_sentence(pass.in.phrases, phrase, cuts[j].phrase_index))
            continue;
        // Swallowing here would put the same picture in two cuts in a row.
        if (c > 0 && cuts[c - 1].visual && pass.key(*cuts[c - 1].visual) == pass.key(pic)) continue;
        std::size_t e = j;
        while (e + 1 < cuts.size() && pass.held.contains(e + 1)) ++e;
        if (pic.kind == "video") {
            const double span = cuts[e].end - cuts[c].start;
            if (search::is_web_clip(pic) && span > pass.in.web_clip_max + 1e-6) continue;
            // Starting earlier by the filler's length keeps the chosen moment in place at normal
            // speed: with a 2 s filler, offset 5 becomes 3, but offset 1 stops at 0.
            const double offset = std::max(0.0, cuts[j].video_offset - (cuts[c].end - cuts[c].start));
            const double room = seconds_of(pic) - 0.6 - offset;
            double speed = 1;
            if (room < span) {
                // With 6.4 s of room, a span of 8 s runs at 0.8, but 13 s would need 0.49, so that
                // filler stays.
                speed = fill_speed(room, span);
                if (speed < 0.5) continue;
            }
            cuts[j].video_offset = offset;
            if (speed < 1)
                cuts[j].speed = speed;
            else
                cuts[j].speed.reset();
        }
        swallowed.insert(c);
    }
    return swallowed;
}

// A swallowed filler hands its start to the cut after it; a held slot lengthens the cut before it.
std::vector<Cut> folded_cuts(const Pass& pass, std::vector<Cut>& cuts, const std::set<std::size_t>& swallowed) {
    std::vector<Cut> out;
    out.reserve(cuts.size());
    std::optional<Cut> waiting;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        Cut& cut = cuts[i];
        if (swallowed.contains(i)) {
            // swallowed_fillers asks for a following slot that exists and is not held, so a
            // waiting filler never meets a held slot or the end.
            waiting = std::move(cut);
        } else if (pass.held.contains(i)) {
            if (out.empty()) continue;
            out.back().end = cut.end;
            if (pass.marked.contains(i)) {
                // One marked hold makes the whole cut weak, but a reason it already has is kept.
                out.back().weak = true;
                if (!out.back().weak_reason) out.back().weak_reason = "no-match";
            }
        } else {
            if (waiting) {
                cut.item_index = waiting->item_index;
                cut.start = waiting->start;
                cut.phrase_index = waiting->phrase_index;
                if (waiting->item) cut.item = waiting->item;
                waiting.reset();
            }
            out.push_back(std::move(cut));
        }
    }
    return out;
}

}  // namespace

// Works on a copy, so placed stays as it was. Swallowing must come before folding, because held,
// marked and fillers refer to positions that no longer fit once entries are dropped. The new
// indices are given last for the same reason.
std::vector<Cut> Pass::post_pass() const {
    std::vector<Cut> cuts = placed;
    const std::set<std::size_t> swallowed = swallowed_fillers(*this, cuts);
    std::vector<Cut> out = folded_cuts(*this, cuts, swallowed);
    for (std::size_t i = 0; i < out.size(); ++i) out[i].index = i;
    return out;
}

}  // namespace kavro_run::timeline::place
