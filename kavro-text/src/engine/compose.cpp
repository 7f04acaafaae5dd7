/*
 * Works out how a text or a shape is drawn at one moment, given its motion slots. plan_text and
 * plan_shape look up the motions, derive one clock from the slots, sample the motions that the
 * clock marks as running and stack the poses in the order exit, loop, entrance. For text, a motion
 * is sampled once per layout group and the pieces then find their pose through the group index.
 * Nothing is kept between calls, so a plan follows only from its arguments and from what the
 * finder returns.
 */
#include "kavro_text/engine/compose.h"

#include "detail/unicode.h"
#include "kavro_text/engine/stagger.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kavro_text::engine::compose {

using model::MotionTarget;
using motion::LoopMotion;
using motion::Origin;
using motion::PhaseMotion;

namespace {

constexpr double LOOP_FADE_IN = 0.2;
// Floors for values taken from slots and definitions: a speed of 0 or below still moves the loop
// slowly, and a period near 0 cannot blow up the division that yields cycles.
constexpr double MIN_LOOP_SPEED = 0.01;
constexpr double MIN_LOOP_PERIOD = 0.05;
// Must stay below 1, since phase_poses divides by 1 minus the stagger; at this cap the divisor is
// 0.05.
constexpr double MAX_STAGGER = 0.95;
constexpr double SCRAMBLE_FPS = 24;
// Holds 42 characters; piece_plan has that length written in as 42 and 41, so a change here must
// be made there too.
constexpr std::string_view SCRAMBLE_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#%&*@$";
constexpr double CARET_BLINK = 1.6;
constexpr double CARET_PERIOD = 0.8;
constexpr double CARET_SHOWN = 0.4;

// The larger of two values where a value that is not a number counts as absent.
double max_of(double a, double b) {
    // std::max returns a NaN first argument, because comparisons with NaN are false; here a NaN
    // duration, speed or period gives way to the floor passed with it.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// The refs own the motions and the raw pointers look into them, so a raw pointer is good only
// while its ref is held.
struct Motions {
    motion::MotionPtr in_ref, loop_ref, out_ref;
    const PhaseMotion* in = nullptr;
    const LoopMotion* loop = nullptr;
    const PhaseMotion* out = nullptr;
};

// The three motions, each kept only when it fits its slot.
Motions look_up(const MotionSlots& slots, const FindMotion& find) {
    Motions m;
    if (!find) return m;
    if (slots.in_slot != nullptr && slots.in_slot->id) {
        m.in_ref = find(*slots.in_slot->id);
        const auto* p = m.in_ref ? std::get_if<PhaseMotion>(m.in_ref.get()) : nullptr;
        // An exit placed in the entrance slot is ignored here, and an entrance in the exit slot
        // below. A non-null motion also implies a non-null slot, which the code after the lookup
        // relies on when it dereferences slots.
        if (p != nullptr && p->is_in) m.in = p;
    }
    if (slots.out_slot != nullptr && slots.out_slot->id) {
        m.out_ref = find(*slots.out_slot->id);
        const auto* p = m.out_ref ? std::get_if<PhaseMotion>(m.out_ref.get()) : nullptr;
        if (p != nullptr && !p->is_in) m.out = p;
    }
    if (slots.loop_slot != nullptr && slots.loop_slot->id) {
        m.loop_ref = find(*slots.loop_slot->id);
        m.loop = m.loop_ref ? std::get_if<LoopMotion>(m.loop_ref.get()) : nullptr;
    }
    return m;
}

// Times are measured from the slot's start. The optional fields act as switches: progress or loop
// time that is left unset means the callers don't sample that motion.
PhaseClock clock_of(const MotionSlots& slots, const Motions& m, double t) {
    PhaseClock c;
    const double span = max_of(slots.end - slots.start, 0);
    c.local = t - slots.start;
    double h = m.in != nullptr ? max_of(slots.in_slot->duration, 0) : 0;
    double o = m.out != nullptr ? max_of(slots.out_slot->duration, 0) : 0;
    if (h + o > span && h + o > 0) {
        // Entrance and exit shrink in proportion when they don't fit together: in a span of 2,
        // lengths of 2 and 3 give k = 0.4 and become 0.8 and 1.2.
        const double k = span / (h + o);
        h *= k;
        o *= k;
    }
    // Both ends count as live, and a span of zero or less never does.
    c.live = c.local >= 0 && span > 0 && c.local <= span;
    // Before the start the clamp holds progress at 0, so the first pose stands. The strict
    // comparison leaves progress unset from the entrance's end on, which is where an exit that
    // fills the rest of the span takes over.
    if (m.in != nullptr && h > 0 && c.local < h) c.in_progress = std::clamp(c.local / h, 0.0, 1.0);
    if (m.out != nullptr && o > 0 && c.local >= span - o)
        c.out_progress = std::clamp((c.local - (span - o)) / o, 0.0, 1.0);
    if (m.loop != nullptr) {
        // The loop starts counting when the entrance ends, or at the start when there is none, and
        // an exit does not stop it.
        const double d = max_of(c.local - h, 0);
        c.loop_time = d * max_of(slots.loop_slot->speed, MIN_LOOP_SPEED);
        // The fade runs on unscaled time, so loop speed does not change it: 0.05 after the
        // entrance the weight is 0.25.
        c.loop_fade = std::min(d / LOOP_FADE_IN, 1.0);
    }
    c.in_length = h;
    c.out_length = o;
    return c;
}

// The slot's choice wins when the motion lists no targets or lists that one; otherwise, an empty
// list included, the motion's own target is used.
template <class M>
MotionTarget target_for(const M& motion, MotionTarget slot_target) {
    if (!motion.targets) return slot_target;
    if (std::find(motion.targets->begin(), motion.targets->end(), slot_target) != motion.targets->end())
        return slot_target;
    return motion.target;
}

std::pair<double, double> origin_of(Origin origin, const Rect& r, double baseline) {
    switch (origin) {
        case Origin::Center:
            return {r.x + r.w / 2, r.y + r.h / 2};
        case Origin::Top:
            return {r.x + r.w / 2, r.y};
        case Origin::Bottom:
            return {r.x + r.w / 2, r.y + r.h};
        case Origin::Baseline:
            return {r.x + r.w / 2, baseline};
        case Origin::Left:
            return {r.x, r.y + r.h / 2};
        case Origin::Right:
            return {r.x + r.w, r.y + r.h / 2};
    }
    return {r.x + r.w / 2, r.y + r.h / 2};
}

Application app_of(const layout::LayoutGroup& g, const Pose& pose, Origin origin, std::optional<Reveal> reveal,
                   bool mask) {
    Application a;
    a.rect = g.rect;
    a.pose = pose;
    // The pivot comes from the group's own rectangle, so words moved by one motion each turn about
    // their own point.
    std::tie(a.origin_x, a.origin_y) = origin_of(origin, g.rect, g.baseline);
    a.reveal = reveal;
    a.mask = mask;
    return a;
}

// Every property but the shine and gradient shift brought towards rest by the loop's fade-in weight.
void fade_loop(Pose& pose, double weight) {
    if (weight >= 1) return;
    for (std::size_t i = 0; i < motion::POSE_SIZE; ++i) {
        if (i == motion::SHINE || i == motion::GRADIENT_SHIFT) continue;
        const double rest = motion::rest_value(i);
        // With a rest of 0, a value of 20 and a weight of 0.25 the result is 5, so the loop grows
        // out of the resting pose without a jump.
        motion::prop(pose, i) = rest + weight * (motion::prop(pose, i) - rest);
    }
}

// Needs clock.loop_time to be set, as it is dereferenced unchecked.
Phase loop_poses(const layout::Layout& layout, const LoopMotion& motion, const model::LoopSlot& slot,
                 const PhaseClock& clock) {
    Phase phase;
    phase.index = group_index(layout, target_for(motion, slot.target), slot.order);
    // Position in whole cycles: a loop time of 1.5 with a period of 0.5 gives 3.
    const double cycles = *clock.loop_time / max_of(motion.period, MIN_LOOP_PERIOD);
    for (std::size_t j = 0; j < phase.index.groups.size(); ++j) {
        // The group's rank, not its place in the layout, is passed as the unit, so the slot's
        // order decides how a per-unit phase runs across the text.
        Pose p =
            motion::sample_loop(motion, phase.index.ranks[j], cycles, phase.index.groups[j]->random, slot.intensity);
        fade_loop(p, clock.loop_fade);
        phase.poses.push_back(p);
    }
    return phase;
}

// Steps from one decoded character to the next rather than by byte, as white space may take
// several bytes; empty text has no visible character.
bool has_visible_char(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto d = detail::decode(s, i);
        if (!detail::is_white_space(d.c)) return true;
        i = d.next;
    }
    return false;
}

// Finds the caret's place from the opacities already sampled for the phases, so it follows the
// stagger. Motion and slot must both ask for a cursor.
std::optional<Caret> caret_of(const layout::Layout& layout, const Motions& m, const MotionSlots& slots,
                              const PhaseClock& clock, const Phase* in_phase, const Phase* out_phase) {
    const bool caret_in = m.in != nullptr && m.in->cursor && slots.in_slot->cursor;
    const bool caret_out = m.out != nullptr && m.out->cursor && slots.out_slot->cursor;
    // Leaving on an empty layout is required: the code below reads the first piece or the one at
    // size minus 1.
    if ((!caret_in && !caret_out) || layout.pieces.empty()) return std::nullopt;
    const Phase* reference = nullptr;
    std::optional<std::size_t> after;
    bool before_first = false;
    // A running exit is tried before the entrance, so it decides the place if both are set.
    if (caret_out && clock.out_progress && out_phase != nullptr) {
        reference = out_phase;
    } else if (caret_in && clock.in_progress && in_phase != nullptr) {
        reference = in_phase;
    } else if (caret_in && slots.in_slot->cursor_blink && clock.local >= clock.in_length &&
               clock.local < clock.in_length + CARET_BLINK &&
               std::fmod(clock.local - clock.in_length, CARET_PERIOD) < CARET_SHOWN) {
        // With an entrance of length 1 the caret shows from 1 to 1.4 and from 1.8 to 2.2, after
        // the last piece, and is gone afterwards.
        after = layout.pieces.size() - 1;
    } else {
        return std::nullopt;
    }
    if (reference != nullptr) {
        for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
            const std::size_t g = reference->index.piece_group[i];
            // No break on a match: the last piece above half opacity is wanted, even when fainter
            // ones come before it. The size check covers a target without groups.
            if (g < reference->poses.size() && reference->poses[g].opacity > 0.5) after = i;
        }
        // With no piece shown yet, the caret waits in front of the first one.
        if (!after) before_first = true;
    }
    const double w = 0.05 * layout.font_size;
    const auto& piece = layout.pieces[before_first ? 0 : *after];
    Caret c;
    const auto& r = piece.rect;
    // Sides swap for right-to-left pieces, whose end is their left edge. The gap is 5% of the font
    // size, so 2 at size 40.
    if (!before_first)
        c.x = piece.rtl ? r.x - w : r.x + r.w + w;
    else
        c.x = piece.rtl ? r.x + r.w + w : r.x - w;
    c.y = piece.baseline - layout.ascent;
    c.height = layout.ascent + layout.descent;
    c.alpha = 1;
    return c;
}

}  // namespace

// The plan for text without motion: pieces get no applications, and t counts from the text's own
// start.
TextPlan plan_at_rest(const layout::Layout& layout, double t, double duration) {
    TextPlan plan;
    plan.clock.local = t;
    plan.clock.live = duration > 0 && t >= 0 && t <= duration;
    plan.pieces.reserve(layout.pieces.size());
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) {
        PiecePlan p;
        p.piece = i;
        plan.pieces.push_back(std::move(p));
    }
    return plan;
}

// The temporary holding the motions lives until clock_of has returned, so its pointers stay good
// for the whole call.
PhaseClock phase_clock(const MotionSlots& slots, const FindMotion& find_motion, double t) {
    return clock_of(slots, look_up(slots, find_motion), t);
}

// The pointers look into the layout, which must outlive the result and anything built on it, such
// as a Phase.
std::vector<const layout::LayoutGroup*> groups_for(const layout::Layout& layout, MotionTarget target) {
    std::vector<const layout::LayoutGroup*> out;
    const std::vector<layout::LayoutGroup>* list = nullptr;
    switch (target) {
        case MotionTarget::Object:
            out.push_back(&layout.whole);
            return out;
        case MotionTarget::Line:
            list = &layout.lines;
            break;
        case MotionTarget::Word:
            list = &layout.words;
            break;
        case MotionTarget::Char:
            list = &layout.chars;
            break;
    }
    out.reserve(list->size());
    for (const auto& g : *list) out.push_back(&g);
    return out;
}

GroupIndex group_index(const layout::Layout& layout, MotionTarget target, model::StaggerOrder order) {
    GroupIndex index;
    index.groups = groups_for(layout, target);
    // A piece that no group lists stays mapped to group 0.
    index.piece_group.assign(layout.pieces.size(), 0);
    std::vector<stagger::StaggerUnit> units;
    units.reserve(index.groups.size());
    for (std::size_t g = 0; g < index.groups.size(); ++g) {
        // If two groups list the same piece, the later one wins; members beyond the piece count
        // are skipped.
        for (const auto m : index.groups[g]->members)
            if (m < index.piece_group.size()) index.piece_group[m] = g;
        units.push_back({index.groups[g]->index, index.groups[g]->center, index.groups[g]->random});
    }
    auto ranks = stagger::stagger_ranks(units, order);
    index.ranks = std::move(ranks.ranks);
    index.top = ranks.top;
    return index;
}

// Samples the motion once per group, each with its own share of the progress p.
Phase phase_poses(const layout::Layout& layout, const PhaseMotion& motion, const model::PhaseSlot& slot, double p) {
    Phase phase;
    phase.index = group_index(layout, target_for(motion, slot.target), slot.stagger.order);
    phase.poses.reserve(phase.index.groups.size());
    const double amount = slot.stagger.amount;
    for (std::size_t j = 0; j < phase.index.groups.size(); ++j) {
        double q = p;
        // A top of 0 would divide by zero, so such groups all run on p itself.
        if (phase.index.top > 0 && !(amount <= 0)) {
            const double a = std::min(amount, MAX_STAGGER);
            // With an amount of 0.5, ranks 0, 1 and 2 and p = 0.5, the groups stand at 1, 0.5 and
            // 0. The division by 1 - a stretches each group's window so that the last one still
            // ends at p = 1.
            q = (p - a * static_cast<double>(phase.index.ranks[j]) / static_cast<double>(phase.index.top)) / (1 - a);
        }
        q = std::clamp(q, 0.0, 1.0);
        phase.poses.push_back(motion::sample_phase(motion, q, phase.index.groups[j]->random, slot.intensity));
    }
    return phase;
}

namespace {

// A phase whose poses are drawn now, with how it places them.
struct PresentPhase {
    // Points into an optional local to plan_text, so it must not outlive that call.
    const Phase* phase;
    Origin origin;
    std::optional<Reveal> reveal;
    bool mask;
};

// Piece i's plan: each present phase's pose of its group applied in turn, the opacities multiplied and the
// strongest scramble kept (its letter swapped, now and then, for a random one); the plan's glitch and colour split
// the strongest of the poses.
PiecePlan piece_plan(std::size_t i, const std::vector<PresentPhase>& present, const layout::Layout& layout,
                     TextPlan& plan) {
    PiecePlan pp;
    pp.piece = i;
    double opacity = 1, scramble = 0;
    for (const auto& ph : present) {
        const std::size_t g = ph.phase->index.piece_group[i];
        // When a target has no groups, the index still says 0; this check then skips the phase
        // before poses is read.
        if (g >= ph.phase->index.groups.size()) continue;
        const Pose& pose = ph.phase->poses[g];
        pp.applications.push_back(app_of(*ph.phase->index.groups[g], pose, ph.origin, ph.reveal, ph.mask));
        // These are plan-wide, so they hold their final value only after the last piece has been
        // planned.
        plan.glitch = std::max(plan.glitch, pose.glitch);
        plan.rgb = std::max(plan.rgb, pose.rgb);
        opacity *= pose.opacity;
        scramble = std::max(scramble, pose.scramble);
    }
    // Keyframed opacities are not bounded when sampled, so the product is brought into range here.
    pp.opacity = pp.applications.empty() ? 1 : std::clamp(opacity, 0.0, 1.0);
    const auto& piece = layout.pieces[i];
    if (scramble > 0 && !piece.whole_word && has_visible_char(piece.text)) {
        // Time is cut into 24 steps per unit, and a swapped letter stands for one step: a local
        // time of 0.5 falls in step 12.
        const double f = std::floor(plan.clock.local * SCRAMBLE_FPS);
        const double idx = static_cast<double>(piece.index);
        // Hashing piece and step gives the same answer whenever the same moment is drawn again.
        // The stronger the scramble, the more steps pass the test.
        if (layout::unit_hash(idx * 131 + f * 977) < scramble) {
            // Other multipliers than in the test above keep the letter from depending on the same
            // hash; the min covers a hash of exactly 1.
            const auto k = static_cast<std::size_t>(std::floor(layout::unit_hash(idx * 17 + f * 31) * 42));
            pp.scramble = static_cast<char32_t>(SCRAMBLE_CHARS[std::min<std::size_t>(k, 41)]);
        }
    }
    return pp;
}

}  // namespace

TextPlan plan_text(const MotionSlots& slots, const layout::Layout& layout, const FindMotion& find_motion, double t) {
    const Motions m = look_up(slots, find_motion);
    TextPlan plan;
    plan.clock = clock_of(slots, m, t);
    // These own the poses that present and the caret point to, so they stay alive to the end of
    // the function.
    std::optional<Phase> in, loop, out;
    if (m.in != nullptr && plan.clock.in_progress)
        in = phase_poses(layout, *m.in, *slots.in_slot, *plan.clock.in_progress);
    if (m.out != nullptr && plan.clock.out_progress)
        out = phase_poses(layout, *m.out, *slots.out_slot, *plan.clock.out_progress);
    if (m.loop != nullptr && plan.clock.loop_time) loop = loop_poses(layout, *m.loop, *slots.loop_slot, plan.clock);

    std::vector<PresentPhase> present;
    // The order matters, as applications are applied in turn: exit first, entrance last.
    if (out) present.push_back({&*out, m.out->origin, m.out->reveal, m.out->mask});
    if (loop) present.push_back({&*loop, m.loop->origin, std::nullopt, false});
    if (in) present.push_back({&*in, m.in->origin, m.in->reveal, m.in->mask});

    plan.pieces.reserve(layout.pieces.size());
    // piece_plan raises the plan's glitch and colour split but leaves plan.pieces alone, so it can
    // run inside this push_back.
    for (std::size_t i = 0; i < layout.pieces.size(); ++i) plan.pieces.push_back(piece_plan(i, present, layout, plan));

    bool in_whole = false, out_whole = false;
    double whole_opacity = 1;
    // A motion on the whole object has a single pose. It is recorded for the text's overall
    // rectangle here, besides its place in the applications of the pieces.
    auto add_whole = [&](const Phase& ph, Origin origin, std::optional<Reveal> reveal) {
        if (ph.poses.empty()) return;
        plan.whole.push_back(app_of(layout.whole, ph.poses.front(), origin, reveal, false));
        whole_opacity *= ph.poses.front().opacity;
    };
    if (out && target_for(*m.out, slots.out_slot->target) == MotionTarget::Object) {
        add_whole(*out, m.out->origin, m.out->reveal);
        out_whole = true;
    }
    if (loop && target_for(*m.loop, slots.loop_slot->target) == MotionTarget::Object)
        add_whole(*loop, m.loop->origin, std::nullopt);
    if (in && target_for(*m.in, slots.in_slot->target) == MotionTarget::Object) {
        add_whole(*in, m.in->origin, m.in->reveal);
        in_whole = true;
    }
    // Unless the exit moves the whole object and so brings its own opacity, the text as a whole
    // fades linearly: 0.75 at an exit progress of 0.25.
    double f = plan.clock.out_progress && !out_whole ? 1 - *plan.clock.out_progress : 1;
    // The entrance fade is done after a third of the way: a progress of 0.2 gives 0.6.
    if (plan.clock.in_progress && !in_whole) f *= std::clamp(3 * *plan.clock.in_progress, 0.0, 1.0);
    plan.opacity = f * whole_opacity;
    plan.caret = caret_of(layout, m, slots, plan.clock, in ? &*in : nullptr, out ? &*out : nullptr);
    return plan;
}

// Treats the shape as a single group, so there is no stagger and the clock's progress goes
// straight to the sampler.
ShapePlan plan_shape(const MotionSlots& slots, std::size_t seed, const FindMotion& find_motion, double width,
                     double height, double t) {
    const Motions m = look_up(slots, find_motion);
    ShapePlan plan;
    plan.clock = clock_of(slots, m, t);
    plan.box = {0, 0, width, height};
    const double random = layout::unit_hash(static_cast<double>(seed) * 97 + 13);
    layout::LayoutGroup box;
    box.rect = plan.box;
    // Puts the baseline on the bottom edge, so baseline and bottom origins agree for shapes.
    box.baseline = height;
    if (m.out != nullptr && plan.clock.out_progress)
        plan.applications.push_back(
            app_of(box, motion::sample_phase(*m.out, *plan.clock.out_progress, random, slots.out_slot->intensity),
                   m.out->origin, m.out->reveal, false));
    if (m.loop != nullptr && plan.clock.loop_time) {
        // As the only unit it has index 0, so a per-unit phase adds nothing.
        Pose p = motion::sample_loop(*m.loop, 0, *plan.clock.loop_time / max_of(m.loop->period, MIN_LOOP_PERIOD),
                                     random, slots.loop_slot->intensity);
        fade_loop(p, plan.clock.loop_fade);
        plan.applications.push_back(app_of(box, p, m.loop->origin, std::nullopt, false));
    }
    if (m.in != nullptr && plan.clock.in_progress)
        plan.applications.push_back(
            app_of(box, motion::sample_phase(*m.in, *plan.clock.in_progress, random, slots.in_slot->intensity),
                   m.in->origin, m.in->reveal, false));
    for (const auto& a : plan.applications) plan.opacity *= a.pose.opacity;
    return plan;
}

}  // namespace kavro_text::engine::compose
