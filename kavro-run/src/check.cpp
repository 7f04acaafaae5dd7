// The verdicts of the picture check and the parallel look.
#include <kavro_core/json.h>
#include <kavro_run/check.h>
#include <kavro_run/js.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace kavro_run::check {

namespace bj = boost::json;

namespace {

// Upper bound on the threads `look_all` starts, and so on the looks running at once.
constexpr std::size_t MOST_LOOKERS = 6;
constexpr std::size_t SIMILARITY_UNITS = 300;

// Widened to double before rounding, so the stored number is a short decimal: 0.123456 becomes
// 0.1235.
double four_places(float x) { return std::round(static_cast<double>(x) * 10000.0) / 10000.0; }

// Words for the flags that `gate_flag_by` returns, not for the raw labels in `junk_kind`: "bokeh"
// arrives here as "no-subject".
std::string_view junk_phrase(std::string_view junk) {
    if (junk == "text") return "text dominates";
    if (junk == "blank") return "a blank picture";
    if (junk == "screen") return "a screen or software";
    if (junk == "render") return "an illustration or render";
    if (junk == "no-subject") return "no clear subject";
    return "not usable";
}

enum class Tier : std::uint8_t { Strong, Usable, Reject };

std::string_view tier_word(Tier t) {
    switch (t) {
        case Tier::Strong:
            return "strong";
        case Tier::Usable:
            return "usable";
        case Tier::Reject:
            return "reject";
    }
    return "reject";
}

}  // namespace

// The values bind to the fields of `CheckRules` by position. Several neighbours have the same
// type, so reordering the fields would still compile and swap thresholds.
CheckRules siglip2_rules() { return CheckRules{"siglip2", 11, 0.09F, 0.03F, 0.14F, 0.02F, 0.01F}; }

CheckRules siglip_rules() { return CheckRules{"siglip", 10, 0.03F, 0.05F, 0.08F, 0.02F, -0.005F}; }

// The reason a picture is junk, or none when it passes. Some labels depend on the line: text is
// accepted where the line is about a name or a number, a render where the look is imagined. A
// label not named here passes, however high its junk value.
std::optional<std::string> gate_flag_by(const CheckRules& rules, const Local& local, std::string_view kind,
                                        bool imagined) {
    // A value exactly at the limit passes.
    if (!(local.junk > rules.junk_limit)) return std::nullopt;
    const std::string_view label = local.junk_kind;
    if (label == "text") {
        if (kind == "name" || kind == "number") return std::nullopt;
        return "text";
    }
    if (label == "bokeh" || label == "flare" || label == "pattern") return "no-subject";
    if (label == "blank" || label == "plain") return "blank";
    if (label == "render") {
        if (imagined) return std::nullopt;
        return "render";
    }
    if (label == "screen") return "screen";
    return std::nullopt;
}

// Judges one part's candidates against each other: first the junk gate and the best similarity,
// then a tier by distance from that best, then a score by rank within the tier. The result lines
// up with `locals` by index, and an entry without a look gets no verdict.
std::vector<std::optional<bj::object>> verdicts_by(const CheckRules& rules,
                                                   const std::vector<std::optional<Local>>& locals,
                                                   std::string_view kind, bool imagined) {
    const std::size_t n = locals.size();
    std::vector<std::optional<std::string>> junk(n);
    float best = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        if (!locals[i]) continue;
        junk[i] = gate_flag_by(rules, *locals[i], kind, imagined);
        // Junk is kept out of the best value; otherwise a blank picture with a high similarity
        // would raise the bar for the real ones.
        if (!junk[i] && !std::isnan(locals[i]->sim)) best = std::max(best, locals[i]->sim);
    }
    std::vector<std::optional<Tier>> tiers(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!locals[i]) continue;
        const float sim = locals[i]->sim;
        // Usable needs both an absolute minimum and closeness to the best. With a best of 0.20 and
        // a margin of, say, 0.05, a picture at 0.14 is rejected even if it clears `min_usable`.
        if (junk[i] || sim < rules.min_usable || sim < best - rules.usable_margin) {
            tiers[i] = Tier::Reject;
        } else if (sim >= best - rules.strong_margin && sim >= rules.min_strong) {
            tiers[i] = Tier::Strong;
        } else {
            tiers[i] = Tier::Usable;
        }
    }
    std::vector<std::optional<bj::object>> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!tiers[i]) continue;
        const Local& local = *locals[i];
        // Counts the pictures of the same tier that come before this one; equal similarity is
        // settled by input order, so two never share a rank.
        std::size_t rank = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || tiers[j] != tiers[i]) continue;
            const float other = locals[j]->sim;
            if (other > local.sim || (other == local.sim && j < i)) ++rank;
        }
        // Half a point is lost per rank. Strong pictures run 10, 9.5, 9, 8.5 and then stay at 8;
        // usable ones run 7.5, 7, 6.5 and then stay at 6. The floors keep the two ranges apart, so
        // a score never contradicts its tier.
        const double penalty = static_cast<double>(rank) / 2.0;
        const Tier tier = *tiers[i];
        const double score = tier == Tier::Strong   ? std::clamp(10.0 - penalty, 8.0, 10.0)
                             : tier == Tier::Usable ? std::clamp(7.5 - penalty, 6.0, 7.5)
                                                    : 2.0;
        const bool keep = tier != Tier::Reject;
        const std::string reason = junk[i] ? fmt::format("{} (local check)", junk_phrase(*junk[i]))
                                   : keep  ? std::string("shows what the line says (local check)")
                                           : std::string("far from what the line says (local check)");
        // Low confidence marks a kept picture whose junk value is less than 0.02 below the limit,
        // or above it but excused by the gate.
        const bool low = keep && local.junk > rules.junk_limit - 0.02F;
        bj::object v;
        v["score"] = score;
        v["keep"] = keep;
        v["reason"] = reason;
        v["model"] = rules.model;
        v["promptVersion"] = rules.prompt_version;
        v["tier"] = tier_word(tier);
        v["confidence"] = low ? "low" : "high";
        v["local"] = bj::object{
            {"junk", four_places(local.junk)}, {"junkKind", local.junk_kind}, {"sim", four_places(local.sim)}};
        if (junk[i] && *junk[i] == "text") v["hasText"] = true;
        out[i] = std::move(v);
    }
    return out;
}

// Names frame 1 as the best and only good frame of a kept clip that lists its frame times. Stills,
// rejected clips and clips without frame times come back unchanged.
bj::object with_frame(const Visual& candidate, bj::object verdict) {
    if (candidate.kind != "video") return verdict;
    const auto* frames = candidate.extra.if_contains("checkFrameTimes");
    if (frames == nullptr || !frames->is_array() || frames->get_array().empty()) return verdict;
    const auto* keep = verdict.if_contains("keep");
    if (keep == nullptr || !keep->is_bool() || !keep->get_bool()) return verdict;
    kavro_core::json::set(verdict, "frame", 1);
    kavro_core::json::set(verdict, "goodFrames", bj::array{1});
    return verdict;
}

// For " red fox " with the context "wild animals" this gives "a photo of red fox, wild animals".
// The context stands last, so the length limit cuts it before the subject.
std::string similarity_text(std::string_view text, const std::optional<std::string>& context) {
    std::string out = fmt::format("a photo of {}", js::trim(text));
    if (context) {
        const std::string_view c = js::trim(*context);
        if (!c.empty()) out += fmt::format(", {}", c);
    }
    return js::slice16(out, SIMILARITY_UNITS);
}

// Runs the looks on several threads and returns the results in the order of `items`. `looker.look`
// and `on_done` are called from these threads, possibly at the same time, and `on_done` must not
// throw, since an exception leaving a thread ends the program.
std::vector<std::optional<Local>> look_all(Looker& looker, const std::vector<std::pair<std::string, Visual>>& items,
                                           const std::atomic<bool>& cancel,
                                           const std::function<void(std::size_t)>& on_done) {
    std::mutex mutex;
    std::vector<std::optional<Local>> out(items.size());
    std::atomic<std::size_t> next{0};
    // At least one thread, even for no items; it finds nothing to take and ends.
    const std::size_t workers = std::clamp<std::size_t>(items.size(), 1, MOST_LOOKERS);
    {
        // The inner block matters: the threads join when this vector is destroyed, so `out` is
        // complete before it is returned.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (std::size_t w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                for (std::size_t i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1)) {
                    // After a stop, a look already running finishes, but the items not yet started
                    // keep an empty result, just like a failed look. The caller has to test
                    // `cancel` to tell the two apart.
                    if (cancel.load()) return;
                    std::optional<Local> got;
                    try {
                        got = looker.look(items[i].first, items[i].second);
                    } catch (...) {
                        got.reset();  // a failing look is a look without a result
                    }
                    {
                        std::lock_guard lock(mutex);
                        out[i] = std::move(got);
                    }
                    if (on_done) on_done(i);
                }
            });
        }
    }
    return out;
}

}  // namespace kavro_run::check
