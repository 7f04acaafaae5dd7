// The placement pass: for every slot, in order, the first rule that yields something wins — hold the previous shot,
// a topic shot, the per-cut choice, a near pick from the pool, the last resort, an old picture again after a minute,
// and finally a longer hold.
#include <kavro_run/search.h>
#include <kavro_run/timeline/pass.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace kavro_run::timeline::place {

namespace {

// Slack for rounding, so that a hold of exactly twice the longest cut is not taken for a long one.
constexpr double LONG_EPS = 1e-9;
// A picture shown before may come back on its own after this long, seconds.
constexpr double MINUTE = 59.999999999;

// The steps of one slot. Each step either ends the slot (a hold or a built cut: true) or leaves it to the next.
class SlotSteps {
  public:
    // Slots have to be built in order, because slot i reads placed[i - 1]. The previous cut is
    // copied, and prev_pic_ points into that copy, so an object of this class must not be copied
    // or moved.
    SlotSteps(Pass& pass, std::size_t i)
        : pass_(pass), in_(pass.in), i_(i), slot_(in_.slots[i]), p_(pass.pool_of(slot_)), part_(pass.part_of(slot_)) {
        pass_.at = i;
        if (i > 0) prev_ = pass_.placed[i - 1];
        prev_pic_ = prev_ && prev_->visual ? &*prev_->visual : nullptr;
        topic_part_ = part_ && part_->kind == "topic";
        // A missing part number counts as 0 on both sides, so a cut without one matches a slot of
        // part 0.
        same_part_and_phrase_ = prev_ && prev_->item_index.value_or(0) == slot_.part.value_or(0) &&
                                prev_->phrase_index == slot_.phrase_index;
        // The full list is kept beside the usable one because later steps ask what the line
        // offered at all, not just what may still be shown.
        line_ = line_candidates(p_);
        for (const Visual& v : line_)
            if (pass_.may_use_again(v)) usable_.push_back(v);
    }

    // Tries the steps from the most to the least wanted and stops at the first that ends the slot.
    // The two holds come first because they need no new picture; the topic shot and the choice
    // need the gathered lists.
    void run() {
        if (hold_within_line() || hold_in_topic_part()) return;
        gather_lists();
        if (topic_shot_step()) return;
        std::optional<Choice> choice = per_cut_choice();
        // Outside a topic part this is false. Inside one, a missing choice, a pick that is not
        // strong or a pick that carries a reason all count as weak, and the cut is then marked as
        // filler.
        const bool weak = topic_part_ && (!choice || !pools::is_strong_pick(choice->visual) || choice->reason);
        if (choice) {
            if (weak) choice->filler = true;
            return pass_.build_cut(slot_, choice);
        }
        if (near_pick(weak)) return;
        nothing_chosen();
    }

  private:
    // The line's own pictures come before the others, and that order decides ties later on. A pool
    // number past the end of either list adds nothing.
    [[nodiscard]] std::vector<Visual> line_candidates(std::size_t pool) const {
        std::vector<Visual> out;
        if (pool < in_.pools.own.size()) out = in_.pools.own[pool];
        if (pool < in_.pools.others.size())
            out.insert(out.end(), in_.pools.others[pool].begin(), in_.pools.others[pool].end());
        return out;
    }

    [[nodiscard]] double length() const { return slot_.end - slot_.start; }

    // Returns false when there is no plan for holding until the slot's end, so the caller can move
    // on to its next step.
    bool hold(double lowest, bool mark) {
        const auto plan = pass_.hold_plan(slot_.end, lowest);
        if (!plan) return false;
        pass_.extend_previous(slot_, plan->offset, plan->speed, mark);
        return true;
    }

    // A strong picture flagged frameOnly does not count, so it alone will not end the hold of a
    // strong previous shot.
    [[nodiscard]] static bool strong_not_frame(const Visual& v) { return tier(v) == "strong" && !flag(v, "frameOnly"); }

    // A strong previous shot runs on over its line unless the line still offers a strong picture; any other only
    // when the line has nothing left.
    bool hold_within_line() {
        if (!prev_pic_ || !same_part_and_phrase_) return false;
        const bool allowed = pools::is_strong_pick(*prev_pic_)
                                 ? std::none_of(usable_.begin(), usable_.end(), strong_not_frame)
                                 : usable_.empty();
        return allowed && hold(0.5, false);
    }

    // Goes on with the previous shot inside a topic part, provided that shot is strong, not marked
    // weak and belongs to the same sentence. It gives way as soon as a topic shot or a strong
    // picture of the line could be used instead.
    bool hold_in_topic_part() {
        if (!topic_part_ || !prev_pic_ || !pools::is_strong_pick(*prev_pic_) || prev_->weak == true ||
            !same_sentence(in_.phrases, prev_->phrase_index, slot_.phrase_index))
            return false;
        gather_lists();
        // The topic shot is used here just as a test and its result is dropped; topic_shot_step
        // asks again and builds the cut.
        if (topic_shot(length(), in_.web_clip_max, usable_topic_, &*prev_, recent_, shown_, in_.groups)) return false;
        if (std::any_of(usable_.begin(), usable_.end(), [](const Visual& v) { return pools::is_strong_pick(v); }))
            return false;
        return hold(0.5, false);
    }

    void gather_lists() {
        // hold_in_topic_part may already have filled the lists, and a second fill would enter each
        // shot twice.
        if (gathered_) return;
        gathered_ = true;
        // The recent window is the last four slots: slot 10 looks at 6 to 9, and slot 2 looks at 0
        // and 1.
        const std::size_t first = i_ >= 4 ? i_ - 4 : 0;
        for (std::size_t j = 0; j < i_; ++j) {
            const Cut& c = pass_.placed[j];
            if (!c.visual) continue;
            // These pointers lead into the placed cuts, so the lists are good only while those
            // cuts stay where they are in memory.
            shown_.push_back(&*c.visual);
            if (j >= first) recent_.push_back(&*c.visual);
            if (c.item_index.value_or(0) == slot_.part.value_or(0) && pass_.may_use_again(*c.visual))
                same_part_.push_back(*c.visual);
        }
        // When the next slot belongs to another part and its line comes down to a single picture,
        // that picture's key is noted for the choice. Two entries with one shared key count as one
        // picture; two different keys leave nothing noted.
        if (i_ + 1 < in_.slots.size() && in_.slots[i_ + 1].part.value_or(0) != slot_.part.value_or(0)) {
            std::vector<std::string_view> keys;
            const std::vector<Visual> next = line_candidates(pass_.pool_of(in_.slots[i_ + 1]));
            for (const Visual& v : next) {
                const std::string_view k = pass_.key(v);
                if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
            }
            // Copied into a string because the key may borrow from the local list next, which ends
            // with this block.
            if (keys.size() == 1) next_only_key_ = std::string(keys.front());
        }
        for (const Visual& v : in_.topic_pool)
            if (pass_.may_use_again(v)) usable_topic_.push_back(v);
    }

    // In a topic part this runs even if the line has pictures. Elsewhere it steps in only when the
    // line has none left to use, and the cut then carries the reason "topic".
    bool topic_shot_step() {
        if (!topic_part_ && !usable_.empty()) return false;
        auto shot = topic_shot(length(), in_.web_clip_max, usable_topic_, prev_ ? &*prev_ : nullptr, recent_, shown_,
                               in_.groups);
        if (!shot) return false;
        Choice c{std::move(*shot), std::nullopt, false, true, false};
        if (!topic_part_) c.reason = "topic";
        pass_.build_cut(slot_, c);
        return true;
    }

    std::optional<Choice> per_cut_choice() {
        ForCut cut;
        cut.candidates = usable_;
        if (p_ < in_.weaker.size())
            for (const Visual& v : in_.weaker[p_])
                if (pass_.may_use_again(v)) cut.weaker.push_back(v);
        cut.same_part = same_part_;
        cut.topic = usable_topic_;
        cut.next_only_key = next_only_key_;
        cut.recent = recent_;
        cut.placed = shown_;
        cut.prev = prev_ ? &*prev_ : nullptr;
        cut.length = length();
        cut.web_clip_max = in_.web_clip_max;
        // A pool number past the end of the judged list counts as unchecked too.
        cut.unchecked = !(p_ < in_.pools.judged.size() && in_.pools.judged[p_]);
        // Looks at the full line, so a strong picture that may not be used again still counts as
        // offered.
        cut.line_has_strong = std::any_of(line_.begin(), line_.end(), strong_not_frame);
        return picture_for_cut(cut, in_.groups, pass_.random);
    }

    // A picture of the pool itself, even one the check judged weak, other than the previous one.
    bool near_pick(bool weak) {
        // Reached when no choice was made, so running on within the same part and phrase is tried
        // before a weaker picture is shown.
        if (same_part_and_phrase_ && hold(0.5, false)) return true;
        std::vector<const Visual*> near;
        // The fallback goes in first and so wins over the ordered pool if it may be used.
        if (p_ < in_.pools.fallback.size() && in_.pools.fallback[p_]) near.push_back(&*in_.pools.fallback[p_]);
        const bool judged = p_ < in_.pools.judged.size() && in_.pools.judged[p_];
        if (p_ < in_.pools.ordered.size())
            for (const Visual& v : in_.pools.ordered[p_])
                if (pools::placeable(v) && (!judged || vision(v) || text(v, "source") == "local")) near.push_back(&v);
        std::erase_if(near, [&](const Visual* v) { return !pass_.may_use_again(*v); });

        std::optional<Choice> choice;
        if (!prev_pic_) {
            if (!near.empty()) choice = Choice{*near.front(), std::nullopt, false, false, false};
        } else {
            const std::string_view prev_key = pass_.key(*prev_pic_);
            // Compared by key and not by id, so a picture from the same group as the previous one
            // is passed over as well.
            const auto other =
                std::find_if(near.begin(), near.end(), [&](const Visual* v) { return pass_.key(*v) != prev_key; });
            if (other != near.end()) choice = Choice{**other, "weaker", false, false, false};
        }
        if (!choice) return false;
        choice->filler = topic_part_ && weak;
        pass_.build_cut(slot_, choice);
        return true;
    }

    // Weighs the last resort against holding the previous shot. A picture from the last resort
    // wins; an old picture is tried next if the hold would be long; then the hold itself is taken.
    // With neither picture nor plan, build_cut receives an empty choice.
    void nothing_chosen() {
        std::optional<HoldPlan> plan;
        if (prev_pic_) {
            plan = pass_.hold_plan(slot_.end, 0.5);
            // The lower bound drops to 0.25 only after 0.5 has given no plan.
            if (!plan) plan = pass_.hold_plan(slot_.end, 0.25);
        }
        // Measured from the start of the shot being extended, not from this slot. With a longest
        // cut of 5 seconds, a shot begun at 20 and held to 31 lasts 11, which is over 10 and so
        // long.
        const bool long_hold =
            plan && slot_.end - pass_.placed[pass_.extended()].start > 2 * in_.longest_cut + LONG_EPS;

        std::vector<Visual> neighbours;
        if (slot_.part)
            for (Visual& v : neighbour_pictures(in_.parts, *slot_.part, in_.pools, in_.pool_offset))
                if (pass_.may_use_again(v)) neighbours.push_back(std::move(v));
        LastResort last;
        last.part = part_;
        last.pools = &in_.pools;
        last.pool = p_;
        last.topic = in_.topic_pool;
        last.neighbours = neighbours;
        last.prev = prev_ ? &*prev_ : nullptr;
        last.placed = shown_;
        last.length = length();
        last.web_clip_max = in_.web_clip_max;
        // Having no plan at all is treated like a long hold.
        last.long_hold = !plan || long_hold;
        last.may_use_again = [this](const Visual& v) { return pass_.may_use_again(v); };
        std::optional<Choice> choice = last_resort(last, in_.groups);
        if (!choice && long_hold) choice = minute_old_repeat();
        if (!choice && plan) return pass_.extend_previous(slot_, plan->offset, plan->speed, !same_part_and_phrase_);
        pass_.build_cut(slot_, choice);
    }

    // A picture shown at least a minute ago, the one shown longest ago first.
    std::optional<Choice> minute_old_repeat() {
        std::map<std::string_view, double> last_end;
        // Cuts are visited in order, so a later showing overwrites an earlier one. A picture whose
        // cuts ended at 12 and 80 is kept with 80, and a slot starting at 100 finds it only 20
        // seconds old and skips it.
        for (const Cut& c : pass_.placed)
            if (c.visual) last_end[pass_.key(*c.visual)] = c.end;
        // Starts from the full line and not the usable pictures, since this step sets its own rule
        // for showing a picture again.
        std::vector<Visual> candidates = line_;
        if (slot_.part) {
            auto near = neighbour_pictures(in_.parts, *slot_.part, in_.pools, in_.pool_offset);
            candidates.insert(candidates.end(), near.begin(), near.end());
        }
        candidates.insert(candidates.end(), in_.topic_pool.begin(), in_.topic_pool.end());
        for (const auto& pool : in_.pools.ordered)
            for (const Visual& v : pool)
                if (strong_not_frame(v)) candidates.push_back(v);

        const std::string_view prev_key = prev_pic_ ? pass_.key(*prev_pic_) : std::string_view();
        const Visual* best = nullptr;
        double best_end = std::numeric_limits<double>::infinity();
        for (const Visual& v : candidates) {
            const std::string_view k = pass_.key(v);
            const auto it = last_end.find(k);
            if (it == last_end.end() || flag(v, "frameOnly") || search::is_web_clip(v) || !pools::placeable(v) ||
                (prev_pic_ && prev_key == k) || slot_.start - it->second < MINUTE)
                continue;
            if (const auto source = source_video_of(v, in_.site)) {
                // A source video counted three times or more is out, while one counted twice may
                // still return.
                const auto count = pass_.source_counts.find(*source);
                if (count != pass_.source_counts.end() && count->second > 2) continue;
            }
            // The strict comparison lets the earlier candidate win a tie, so the line comes before
            // neighbours, topic pictures and the strong pictures of other pools.
            if (it->second < best_end) {
                best_end = it->second;
                best = &v;
            }
        }
        if (!best) return std::nullopt;
        return Choice{*best, "repeat", best->kind == "image", false, false};
    }

    Pass& pass_;
    const PlacementInput& in_;
    std::size_t i_;
    const Slot& slot_;
    std::size_t p_;
    const parts::LinePart* part_;
    std::optional<Cut> prev_;
    // Points into prev_, or is null when there is no previous cut or it has no picture.
    const Visual* prev_pic_ = nullptr;
    bool topic_part_ = false;
    bool same_part_and_phrase_ = false;
    std::vector<Visual> line_, usable_;

    bool gathered_ = false;
    std::vector<const Visual*> recent_, shown_;
    std::vector<Visual> same_part_, usable_topic_;
    std::optional<std::string> next_only_key_;
};

}  // namespace

// One Pass carries the placed cuts and the random state through all slots, while each slot gets a
// fresh SlotSteps, so its lists start empty. The final pass runs once every slot is done.
std::vector<Cut> assign_ranged(const PlacementInput& input, std::uint32_t& state) {
    Pass pass(input, state);
    // Room for one cut per slot is set aside first, so adding cuts up to that number does not move
    // those the steps point to.
    pass.placed.reserve(input.slots.size());
    for (std::size_t i = 0; i < input.slots.size(); ++i) SlotSteps(pass, i).run();
    return pass.post_pass();
}

}  // namespace kavro_run::timeline::place
