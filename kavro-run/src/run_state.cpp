// The run's progress rows, its endings in words and the summary texts of a run.
#include <kavro_run/run.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace kavro_run::run {

namespace {

// Order matters twice: plan_items writes its rows in this order, and it takes the first four
// entries as the steps that must be over before cutting can start. A step inserted ahead of Review
// changes which four those are.
constexpr std::array<StepName, 5> STEPS = {StepName::Keywords, StepName::Voiceover, StepName::Search, StepName::Vision,
                                           StepName::Review};

// The web_video flag changes the Search label alone. The return after the switch is reached just
// for a value outside the enum, and gives an empty label.
std::string_view step_label(StepName step, bool web_video) {
    switch (step) {
        case StepName::Keywords:
            return "Parts of every line";
        case StepName::Voiceover:
            return "Voiceover with word timings";
        case StepName::Search:
            return web_video ? "Footage from Pexels, Pixabay and YouTube" : "Footage from Pexels and Pixabay";
        case StepName::Vision:
            return "Checking footage";
        case StepName::Review:
            return "Watching the video";
    }
    return "";
}

// Reused reads the same as Done here, so a reused step is told apart only by the "reused" that
// plan_items puts in its detail.
std::string_view state_text(StepState s) {
    switch (s) {
        case StepState::Pending:
            return "pending";
        case StepState::Running:
            return "in-progress";
        case StepState::Done:
        case StepState::Reused:
            return "completed";
        case StepState::Cancelled:
            return "cancelled";
    }
    return "pending";
}

// Each template takes the done count, the total and the percent, in that order. They are picked at
// run time, so the compiler can't check the placeholders: a fourth one would make fmt throw when
// the row is built.
std::string_view unit_template(StepName s) {
    switch (s) {
        case StepName::Keywords:
            return "{} / {} lines \u00b7 {}%";
        case StepName::Voiceover:
            return "{} / {} voice parts \u00b7 {}%";
        case StepName::Search:
        case StepName::Vision:
            return "{} / {} parts \u00b7 {}%";
        case StepName::Review:
            return "{} / {} cuts \u00b7 {}%";
    }
    return "";
}

bool done_or_reused(const Step& s) { return s.state == StepState::Done || s.state == StepState::Reused; }

// Keeps the order of first appearance, which a set would lose. The linear search suits the short
// name lists it gets from keyword_detail.
void add_once(std::vector<std::string>& into, std::string_view name) {
    if (std::ranges::find(into, name) == into.end()) into.emplace_back(name);
}

}  // namespace

// These words become the row keys and, through step_strings, the keys of a JSON object. They must
// stay distinct from each other and from "timeline", the key plan_items gives its extra row.
std::string_view step_key(StepName step) {
    switch (step) {
        case StepName::Keywords:
            return "keywords";
        case StepName::Voiceover:
            return "voiceover";
        case StepName::Search:
            return "search";
        case StepName::Vision:
            return "vision";
        case StepName::Review:
            return "review";
    }
    return "";
}

// Search, Vision and Review share the default label, so a failure in any of the three is told to
// the user as a stock search failure.
std::string_view failure_label(StepName step) {
    switch (step) {
        case StepName::Keywords:
            return "Keywords";
        case StepName::Voiceover:
            return "Voiceover";
        default:
            return "Stock search";
    }
}

// Gives one row for each entry of STEPS and then a sixth for the cuts, which has no step of its
// own and whose state is worked out from the others.
std::vector<PlanRow> plan_items(const RunState& state, bool running) {
    std::vector<PlanRow> rows;
    for (const StepName s : STEPS) {
        const Step& st = state.step(s);
        PlanRow row;
        row.key = std::string(step_key(s));
        row.label = std::string(step_label(s, state.web_video));
        row.state = std::string(state_text(st.state));
        row.detail = st.detail;
        // Counts replace the detail only once something is done and the total is known, which also
        // keeps the division below away from zero. A running voiceover that already has a detail
        // keeps that text and gets no percent.
        if (st.state == StepState::Running && st.total > 0 && st.done > 0 && (s != StepName::Voiceover || !st.detail)) {
            // A done count above the total is cut down to it, so the row can't show more than
            // 100%.
            const std::uint64_t d = std::min(st.done, st.total);
            // Adding 0.5 before the floor rounds halves up: 1 of 8 is 12.5, shown as 13%, and 2 of
            // 3 is 66.67, shown as 67%.
            const auto p = static_cast<std::uint64_t>(
                std::floor(static_cast<double>(d) / static_cast<double>(st.total) * 100.0 + 0.5));
            row.detail = fmt::format(fmt::runtime(unit_template(s)), d, st.total, p);
            row.percent = p;
        } else if (st.state == StepState::Reused) {
            row.detail = st.detail ? fmt::format("{} \u00b7 reused", *st.detail) : std::string("reused");
        }
        rows.push_back(std::move(row));
    }
    PlanRow cuts;
    cuts.key = "timeline";
    cuts.label = "Cuts on the words";
    // Review is left out of this test because it may also end as cancelled and still let the cuts
    // go on, which the branch below checks for itself.
    const bool first_four =
        std::all_of(STEPS.begin(), STEPS.begin() + 4, [&](StepName s) { return done_or_reused(state.step(s)); });
    const Step& review = state.step(StepName::Review);
    // A finished run wins over the step states, so the row reads completed whatever the steps or
    // the running flag say.
    if (state.finished) {
        cuts.state = "completed";
    } else if (running && first_four && (done_or_reused(review) || review.state == StepState::Cancelled)) {
        cuts.state = "in-progress";
    } else {
        cuts.state = "pending";
    }
    rows.push_back(std::move(cuts));
    return rows;
}

// A running row with 3 of 12 lines becomes "in-progress · 3 / 12 lines · 25%" under its key, and a
// row without detail is the bare state. Rows sharing a key would overwrite one another.
boost::json::object step_strings(std::span<const PlanRow> rows) {
    boost::json::object o;
    for (const auto& r : rows) o[r.key] = r.detail ? fmt::format("{} \u00b7 {}", r.state, *r.detail) : r.state;
    return o;
}

// The stopped case must be answered first: std::get throws when the variant holds something other
// than Failed. Failures come out one to a line, in their stored order.
std::string Ended::message(const Ended& ended) {
    if (ended.stopped()) return "Stopped. Nothing made so far is lost; Try again goes on from there.";
    std::string out;
    for (const auto& [step, text] : std::get<Failed>(ended.how)) {
        if (!out.empty()) out += '\n';
        out += fmt::format("{}: {}", failure_label(step), text);
    }
    return out;
}

// ---- Summaries ----------------------------------------------------------------------------------------------------

std::string parts_text(std::size_t n) { return n == 1 ? std::string("1 part") : fmt::format("{} parts", n); }

std::string join_detail(const std::optional<std::string>& detail, std::string_view text) {
    return detail ? fmt::format("{} \u00b7 {}", *detail, text) : std::string(text);
}

// Builds a text like "by A, B after C" and adds how many lines fell back to their own words. Names
// from earlier attempts show up only next to a name that answered. With no answering name and no
// fallbacks the result is nullopt, so the caller can leave the detail unset.
std::optional<std::string> keyword_detail(const keywords::KeywordExtraction& plan) {
    std::vector<std::string> answered;
    for (const auto& a : plan.answered_by) add_once(answered, a);
    std::vector<std::string> earlier;
    for (const auto& a : plan.attempts) {
        // An attempt is cut at its first ": ", so "A: timed out" and "A: refused" both count as
        // "A" and are listed once. Text without that mark is taken whole.
        const auto colon = a.find(": ");
        add_once(earlier, colon == std::string::npos ? std::string_view(a) : std::string_view(a).substr(0, colon));
    }
    const auto joined = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
        return out;
    };
    std::vector<std::string> pieces;
    if (!answered.empty()) {
        pieces.push_back(earlier.empty() ? fmt::format("by {}", joined(answered))
                                         : fmt::format("by {} after {}", joined(answered), joined(earlier)));
    }
    if (plan.fallbacks == 1) {
        pieces.emplace_back("1 line was searched by its own words (the AI gave it no parts)");
    } else if (plan.fallbacks > 1) {
        pieces.push_back(
            fmt::format("{} lines were searched by their own words (the AI gave them no parts)", plan.fallbacks));
    }
    if (pieces.empty()) return std::nullopt;
    std::string out;
    for (const auto& p : pieces) out += (out.empty() ? "" : " \u00b7 ") + p;
    return out;
}

// Joins the site troubles into one sentence run, or gives nullopt when there are none. The Pexels
// text promises Pixabay's pictures only if Pixabay is on and has no note of its own, since a note
// means it stopped too.
std::optional<std::string> warning_for(bool pexels_limited, bool pixabay_on,
                                       const std::optional<std::string>& pixabay_note, std::uint64_t empty_parts) {
    std::vector<std::string> pieces;
    if (pexels_limited) {
        pieces.emplace_back(
            !pixabay_note && pixabay_on
                ? "Pexels stopped answering (hourly or monthly limit); the parts use what Pixabay found."
                : "Pexels stopped answering (hourly or monthly limit).");
    }
    if (pixabay_note) pieces.push_back(fmt::format("Pixabay: {}", *pixabay_note));
    // Empty parts are mentioned only alongside a site problem. With 3 empty parts and both sites
    // answering, no warning is made.
    if (empty_parts > 0 && !pieces.empty()) {
        pieces.push_back(
            empty_parts == 1
                ? std::string("1 part found no picture of its own and borrows one from the video. Send the script "
                              "again in the chat later: only those parts are searched again, and the voiceover is "
                              "reused.")
                : fmt::format("{} parts found no picture of their own and borrow one from the video. Send the script "
                              "again in the chat later: only those parts are searched again, and the voiceover is "
                              "reused.",
                              empty_parts));
    }
    if (pieces.empty()) return std::nullopt;
    std::string out;
    for (const auto& p : pieces) out += (out.empty() ? "" : " ") + p;
    return out;
}

std::string topic_text(const topic::VideoTopic& topic) {
    return topic.theme && !topic.theme->empty() ? fmt::format("{} \u2014 {}", topic.subject, *topic.theme)
                                                : topic.subject;
}

// The order of the pushes is the order the reader sees: parts, topic, changed parts, voiceover,
// searches, picture check, warning. A line whose data is absent is skipped and leaves no gap.
std::vector<std::string> activity_lines(const Made& made) {
    const RunState& s = made.state;
    std::vector<std::string> out;
    const Step& kw = s.step(StepName::Keywords);
    if (kw.detail && done_or_reused(kw)) out.push_back(fmt::format("Parts: {}", *kw.detail));
    if (s.topic) out.push_back(fmt::format("Topic: {}", topic_text(*s.topic)));
    // At most 100 notes are listed, and the rest become a count: 130 notes give 100 lines and
    // "…and 30 more changed parts".
    for (std::size_t i = 0; i < s.notes.size() && i < 100; ++i) out.push_back(s.notes[i]);
    if (s.notes.size() > 100) out.push_back(fmt::format("\u2026and {} more changed parts", s.notes.size() - 100));
    const Step& vo = s.step(StepName::Voiceover);
    if (done_or_reused(vo) && s.voice_seconds > 0) {
        // Reuse is tested before own_voice, so a reused recording of the user's is reported as
        // reused.
        if (vo.state == StepState::Reused) {
            out.push_back(fmt::format("Voiceover: {:.1f} s (reused, nothing spent)", s.voice_seconds));
        } else if (s.own_voice) {
            out.push_back(fmt::format("Voiceover: {:.1f} s (your recording, nothing spent)", s.voice_seconds));
        } else {
            out.push_back(fmt::format("Voiceover: {:.1f} s", s.voice_seconds));
        }
    }
    if (s.requests) {
        const Step& se = s.step(StepName::Search);
        out.push_back(fmt::format("Searches: {}{}", *s.requests,
                                  se.detail ? fmt::format(" \u00b7 {}", *se.detail) : std::string()));
    }
    // A note from the check itself takes precedence over the general line saying the check is off,
    // so the two don't appear together.
    if (s.check_note) {
        out.push_back(*s.check_note);
    } else if (s.no_check) {
        out.emplace_back("Pictures were not checked: the picture check is off in Settings.");
    }
    if (s.warning) out.push_back(*s.warning);
    return out;
}

// Finds the parts that fill more slots than they have different pictures for. If part 2 has 3
// slots, distinct[2] is 2 and found[2] is 5, it is returned; with found[2] at 0 it is not, as a
// part that found nothing is another case. Results follow the order in which parts first appear in
// the slots.
std::vector<std::size_t> short_parts(std::span<const timeline::Slot> slots, std::span<const std::size_t> distinct,
                                     std::span<const std::size_t> found) {
    std::vector<std::pair<std::size_t, std::size_t>> counts;
    for (const auto& slot : slots) {
        if (!slot.part) continue;
        auto it = std::ranges::find_if(counts, [&](const auto& c) { return c.first == *slot.part; });
        if (it == counts.end()) {
            counts.emplace_back(*slot.part, 1);
        } else {
            ++it->second;
        }
    }
    std::vector<std::size_t> out;
    for (const auto& [part, count] : counts) {
        // A part beyond the end of distinct counts as having none, and one beyond the end of found
        // is passed over, so the spans may be shorter than the highest part number.
        const std::size_t d = part < distinct.size() ? distinct[part] : 0;
        if (part < found.size() && found[part] > 0 && count > d) out.push_back(part);
    }
    return out;
}

}  // namespace kavro_run::run
