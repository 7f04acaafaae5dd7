/*
 * Resolves which animations a caption plays, then computes what they do to a page at a given time.
 * `caption_motion` takes an id for each slot from the track's choice or the template, looks it up
 * in the definitions, and stores the runnable phases, lengths, palette and word run in a
 * `CaptionMotion`. `page_effects`, `moving_at` and `entrance_length` then read that object, and
 * they share `fitted`, so they agree on how long the entrance and exit last. Nothing is cached
 * between calls, so each answer depends only on its arguments.
 */
#include "kavro_text/captions/motion.h"

#include "kavro_text/captions/anims/entrance.h"
#include "kavro_text/captions/anims/exit.h"
#include "kavro_text/captions/anims/looping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kavro_text::captions::motion {
namespace {

using anims::AnimDef;
using anims::AnimDefs;

// `caption_motion` compares against these exact strings, so a name added here also needs a branch
// there or its id is dropped.
constexpr std::array<std::string_view, 4> SLOTS{"in", "out", "loop", "word"};

// The id that plays in a slot: the track's own when it is of that slot ("none" switches the slot off), else the
// template's.
std::optional<std::string> slot_id(std::string_view slot, const std::optional<AnimIds>& ids,
                                   const std::optional<settings::AnimChoice>& choice) {
    if (choice) {
        if (const auto& id = choice->slot(slot)) {
            if (*id == "none") return std::nullopt;
            // An id that belongs to another slot, or to none, falls through to the template's id
            // instead of switching the slot off.
            if (const auto s = anims::caption_anim_slot_of(*id); s && s->slot == slot) return id;
        }
    }
    if (ids) return ids->slot(slot);
    return std::nullopt;
}

// Gives null both for an empty slot and for an id without a definition. The pointer leads into
// `defs`, so it must not outlive it.
const AnimDef* def_of(const AnimDefs& defs, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    const auto it = defs.find(*id);
    return it != defs.end() ? &it->second : nullptr;
}

// Whether an animation works on letters: moves them one by one or spaces them apart.
bool on_letters(const PhaseAnim& a, double progress) {
    // The verdict rests on one trial frame, so letter spacing counts only if it is non-zero at
    // `progress`.
    const anims::AnimArgs args{a.params, 0.5, 4};
    const auto frame = a.run(args, progress);
    const bool spaced = frame.fx && frame.fx->letter_spacing && *frame.fx->letter_spacing != 0;
    return frame.unit == anims::UnitKind::Letter || spaced;
}

WordRun word_run_of(const types::CaptionTemplate& look, bool lab, const std::optional<settings::AnimChoice>& choice,
                    const AnimDef* def) {
    WordRun run;
    // Any word choice skips the template's highlight mode, even "none": that leaves `def` null,
    // and the default run is returned.
    if (!lab && !(choice && choice->word)) {
        const std::string& mode = look.highlight.mode;
        if (mode == "box") {
            run.kind = WordRun::Kind::Animation;
            run.impl = anims::word::highlight_pill();
        } else if (mode == "activeWord") {
            run.kind = WordRun::Kind::Scale;
            // The kind is Scale even when the factor is 1, because `WordRun::word` still has to
            // switch colours.
            run.scale = look.active ? look.active->scale.value_or(1) : 1;
        } else if (mode == "karaoke") {
            run.kind = WordRun::Kind::Animation;
            run.impl = anims::word::karaoke_fill();
        }
        return run;
    }
    if (def == nullptr) return run;
    if (const auto impl = anims::word::word_impl(def->impl)) {
        run.kind = WordRun::Kind::Animation;
        run.impl = *impl;
    }
    return run;
}

}  // namespace

std::optional<AnimIds> template_anim_ids(const types::CaptionTemplate& look) {
    if (!look.lab) return std::nullopt;
    return look.lab->defaults;
}

Palette lab_palette(const types::CaptionTemplate& look) {
    if (look.lab) return look.lab->palette;
    Palette p;
    const std::string& fill = look.text.fill;
    // Karaoke takes the text fill as the active colour and the upcoming fill as the inactive one.
    // Other modes work the other way round: the text fill is inactive, and the active fill
    // replaces it when given.
    if (look.highlight.mode == "karaoke") {
        p.active = fill;
        p.inactive = look.upcoming && look.upcoming->fill ? *look.upcoming->fill : fill;
    } else {
        p.active = look.active && look.active->fill ? *look.active->fill : fill;
        p.inactive = fill;
    }
    if (look.active && look.active->box) {
        p.highlight_background = look.active->box->color;
        p.highlight_pad_em = look.active->box->pad_x_em;
        p.highlight_radius_em = look.active->box->radius_em;
    } else {
        p.highlight_background = "#FF3B5C";
    }
    if (look.highlight.transition_ms > 0) p.timing = look.highlight.transition_ms / 1000;
    // A scale of zero is treated like a missing one, so the palette keeps its own emphasis.
    if (look.active && look.active->scale && *look.active->scale != 0) p.emphasis_scale = *look.active->scale;
    return p;
}

anims::Fx WordRun::word(const anims::WordState& state, const anims::word::WordCtx& ctx) const {
    if (kind == Kind::Animation) return impl.run(state, ctx);
    anims::Fx f;
    if (kind == Kind::Scale) {
        // State 0 is the one that gets the active colour and the scale; any other state gets the
        // inactive colour at normal size.
        if (state.state == 0) {
            f.color = ctx.look.active;
            if (scale != 1) f.scale_x = f.scale_y = scale;
        } else {
            f.color = ctx.look.inactive;
        }
    }
    return f;
}

std::optional<CaptionMotion> caption_motion(const types::CaptionTemplate& look,
                                            const std::optional<settings::AnimChoice>& choice, const AnimDefs& defs) {
    const auto ids = template_anim_ids(look);
    // Only an id counts as a choice. A track that sets just a length or the loop speed, over a
    // template without ids, still gets no motion.
    const bool chosen = choice && (choice->in || choice->out || choice->loop || choice->word);
    if (!ids && !chosen) return std::nullopt;
    CaptionMotion m;
    for (const auto slot : SLOTS) {
        const auto id = slot_id(slot, ids, choice);
        if (slot == "in") m.ids.in = id;
        if (slot == "out") m.ids.out = id;
        if (slot == "loop") m.ids.loop = id;
        if (slot == "word") m.ids.word = id;
    }
    const AnimDef* in = def_of(defs, m.ids.in);
    const AnimDef* out = def_of(defs, m.ids.out);
    const AnimDef* loop = def_of(defs, m.ids.loop);
    const bool lab = look.lab.has_value();
    m.word = word_run_of(look, lab, choice, def_of(defs, m.ids.word));
    if (in != nullptr)
        if (const auto f = anims::entrance::in_impl(in->impl))
            m.in = PhaseAnim{PhaseAnim::Kind::Entrance, *f, in->params};
    // The kind is kept because `page_effects` runs a Reversed phase backwards through its
    // progress.
    if (out != nullptr)
        if (const auto f = anims::exit::resolve_exit(out->impl))
            m.out = PhaseAnim{
                f->kind == anims::exit::ExitFn::Kind::Exit ? PhaseAnim::Kind::Exit : PhaseAnim::Kind::Reversed, f->run,
                out->params};
    if (loop != nullptr)
        if (const auto f = anims::looping::loop_impl(loop->impl))
            m.loop = PhaseAnim{PhaseAnim::Kind::Entrance, *f, loop->params};
    // The track's length wins, then the definition's duration, then 0.5. The values are stored
    // unchecked; `length_of` filters them when they are used.
    m.in_length = choice && choice->in_length ? *choice->in_length : in != nullptr ? in->duration : 0.5;
    m.out_length = choice && choice->out_length ? *choice->out_length : out != nullptr ? out->duration : 0.5;
    m.loop_speed = choice && choice->loop_speed ? *choice->loop_speed : 1;
    m.template_in = !lab && !(choice && choice->in);
    m.template_out = !lab && !(choice && choice->out);
    m.palette = lab_palette(look);
    m.letters =
        (m.in && on_letters(*m.in, 0.5)) || (m.out && on_letters(*m.out, 0.5)) || (m.loop && on_letters(*m.loop, 0.37));
    if (m.word.kind == WordRun::Kind::Animation) {
        m.word_mode = m.word.impl.mode;
        m.rolling_flag = m.word.impl.rolling_flag;
    }
    return m;
}

namespace {

// An absent phase, or a length that is NaN, infinite or negative, becomes 0, so the sum in
// `fitted` stays usable.
double length_of(bool present, double v) { return present && std::isfinite(v) && v > 0 ? v : 0; }

struct Fitted {
    double in = 0, out = 0;
};

// Shrinks both phases by the same factor when they don't fit the page. With 0.6 each on a page of
// 0.9, the sum is 1.2 and the factor 0.75, so each lasts 0.45 and the exit starts just as the
// entrance ends.
Fitted fitted(const CaptionMotion& m, double duration) {
    Fitted f{length_of(m.in.has_value(), m.in_length), length_of(m.out.has_value(), m.out_length)};
    const double sum = f.in + f.out;
    if (sum > duration && sum > 0) {
        const double k = std::max(duration, 0.0) / sum;
        f.in *= k;
        f.out *= k;
    }
    return f;
}

}  // namespace

PageEffects page_effects(const CaptionMotion& m, double start, double end, double letters, double t) {
    PageEffects out;
    const double tau = t - start, duration = end - start;
    // Written as a negation so that a NaN duration is turned away along with zero and negative
    // ones.
    if (!std::isfinite(tau) || !(duration > 0)) return out;
    const Fitted len = fitted(m, duration);
    out.in_length = len.in;
    out.out_length = len.out;
    std::vector<anims::AnimFrame> frames;
    // There is no lower bound: before the page starts, progress is clamped and the entrance holds
    // its first frame.
    if (m.in && tau < len.in) {
        out.entering = true;
        frames.push_back(
            m.in->run(anims::AnimArgs{m.in->params, len.in, letters}, anims::easing::clamp01(tau / len.in)));
    }
    // Without the check for a positive length, an exit fitted to 0 would divide by zero at the end
    // of the page. With a duration of 2 and an exit of 0.5, a time 1.6 into the page gives p =
    // 0.2, which a reversed phase runs as 0.8.
    if (m.out && len.out > 0 && tau >= duration - len.out) {
        out.leaving = true;
        const double p = anims::easing::clamp01((tau - (duration - len.out)) / len.out);
        const bool reversed = m.out->kind == PhaseAnim::Kind::Reversed;
        frames.push_back(m.out->run(anims::AnimArgs{m.out->params, len.out, letters}, reversed ? 1 - p : p));
    }
    const auto composed = [&frames](std::size_t from, std::size_t to) -> std::optional<anims::Fx> {
        std::vector<const anims::Fx*> fx;
        for (std::size_t k = from; k < to; ++k)
            if (frames[k].fx) fx.push_back(&*frames[k].fx);
        if (fx.empty()) return std::nullopt;
        return anims::compose(fx);
    };
    // Must come before the loop's frame is added, so that `phases` holds the entrance and exit
    // alone while `page` below includes the loop.
    out.phases = composed(0, frames.size());
    if (m.loop) {
        const double speed = std::isfinite(m.loop_speed) ? m.loop_speed : 1;
        // A loop receives elapsed time times speed rather than a fraction of a length: 0.3 into
        // the page at speed 2 gives 0.6. Time before the start counts as 0.
        frames.push_back(m.loop->run(anims::AnimArgs{m.loop->params, 1, letters}, speed * std::max(tau, 0.0)));
        out.loop = composed(frames.size() - 1, frames.size());
    }
    out.page = composed(0, frames.size());
    // Moves the per-unit part out of each frame, so the frames must not be needed whole after
    // this.
    for (auto& f : frames)
        if (f.per_unit && f.unit) out.units.emplace_back(*f.unit, std::move(f.per_unit));
    return out;
}

// Repeats the entrance and exit windows of `page_effects`; a change to one belongs in the other. A
// loop or a word run counts as moving at any time, even outside the page.
bool moving_at(const CaptionMotion& m, double start, double end, double t) {
    if (m.loop || m.word.kind != WordRun::Kind::None) return true;
    const double tau = t - start;
    const Fitted len = fitted(m, end - start);
    return (m.in && tau < len.in) || (m.out && len.out > 0 && tau >= (end - start) - len.out);
}

// The length after fitting, which can be shorter than `in_length` on a brief page.
double entrance_length(const CaptionMotion& m, double start, double end) { return fitted(m, end - start).in; }

AnimDefs used_defs(const types::CaptionTemplate& look, const std::optional<settings::AnimChoice>& choice,
                   const AnimDefs& defs) {
    AnimDefs out;
    const auto ids = template_anim_ids(look);
    // Gathers the track's and the template's id for each slot, even where the track's would win,
    // so that the fallback in `slot_id` still finds its definition. Ids missing from `defs` are
    // passed over.
    for (const auto slot : SLOTS)
        for (const auto* id : {choice ? &choice->slot(slot) : nullptr, ids ? &ids->slot(slot) : nullptr})
            if (id != nullptr && *id)
                if (const auto it = defs.find(**id); it != defs.end()) out.insert(*it);
    return out;
}

}  // namespace kavro_text::captions::motion
