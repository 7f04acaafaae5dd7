// Whatever the voiceover's timing and the footage searches hand the timeline planning: any words, any candidate
// records with any verdicts, over a small script of line parts. The planning must give a whole timeline.
#include <kavro_core/json.h>
#include <kavro_core/lines.h>
#include <kavro_core/model/visual.h>
#include <kavro_run/timeline/build.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Turns one JSON object into a TimelineInput over a fixed script of three lines, runs the whole
// planning and traps when the timeline has gaps or its bounds disagree with its cuts. visuals_of
// reads the candidate and topic lists; a missing value or one that is not an array gives an empty
// list. It skips elements that read_visual refuses and stops at 64 accepted pictures, which bounds
// the work of one input.
std::vector<kavro_run::timeline::Visual> visuals_of(const boost::json::value* v) {
    std::vector<kavro_run::timeline::Visual> out;
    const auto* a = v ? v->if_array() : nullptr;
    if (!a) return out;
    for (const auto& e : *a) {
        if (out.size() >= 64) break;
        if (auto pic = kavro_core::model::read_visual(boost::json::value(e))) out.push_back(std::move(*pic));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = kavro_core::json::parse(text);
    if (!parsed || !parsed->is_object()) return 0;
    const auto& o = parsed->get_object();

    kavro_run::timeline::build::TimelineInput in;
    in.phrases = {"Rome grew fast.", "Its roads spread far and wide,", "and trade followed them."};
    const char* texts[] = {"Rome grew fast", "Its roads spread", "far and wide", "trade followed them"};
    const char* kinds[] = {"place", "topic", "thing", "idea"};
    const std::uint64_t phrase[] = {0, 1, 1, 2};
    for (std::uint64_t k = 0; k < 4; ++k) {
        kavro_run::parts::LinePart p;
        p.phrase_index = phrase[k];
        p.kind = kinds[k];
        // Each part takes three words, so part 2 holds words 6 to 8. The words come from the input
        // and may be fewer than twelve, so a part can point past their end.
        p.word_start = k * 3;
        p.word_end = k * 3 + 3;
        p.text = texts[k];
        p.brief.queries = {texts[k], "", ""};
        in.parts.push_back(std::move(p));
    }
    if (const auto* w = o.if_contains("words"); w && w->is_array())
        in.words = kavro_core::lines::words_of(w->get_array());
    if (in.words.size() > 2000) in.words.resize(2000);
    if (const auto* c = o.if_contains("candidates"); c && c->is_array())
        for (const auto& list : c->get_array()) {
            // There is at most one list per part, but the input may give fewer or none.
            if (in.candidates.size() >= 4) break;
            in.candidates.push_back(visuals_of(&list));
        }
    in.topic_pictures = visuals_of(o.if_contains("topic"));
    in.with_verdicts = kavro_core::json::flag_of(o, "verdicts");
    in.mix = kavro_core::json::str_of(o, "mix").value_or("both");
    const double d = kavro_core::json::num_of(o, "duration").value_or(12);
    // NaN would pass through clamp, so values that are not finite become 12 first. The range lets
    // zero and negative durations in: -5 becomes -1 and 500 becomes 120.
    in.duration = std::isfinite(d) ? std::clamp(d, -1.0, 120.0) : 12;
    in.min_cut = 1.5;
    in.max_cut = 4;
    // The input's length gives the seed, and below its parity gives the last argument, so the same
    // bytes repeat the same plan.
    in.seed = static_cast<std::uint32_t>(size);

    const auto built = kavro_run::timeline::build::run_timeline(in, kavro_run::timeline::build::Transition{"fade", 0.5},
                                                                size % 2 == 0);
    // Bounds are the edges of the cuts, so n cuts need n + 1 of them, and an empty plan still
    // needs one.
    if (built.bounds.size() != built.cuts.size() + 1) __builtin_trap();
    for (std::size_t i = 0; i < built.cuts.size(); ++i) {
        const auto& c = built.cuts[i];
        // The end must equal its bound exactly, while neighbouring cuts may differ by rounding, up
        // to 1e-6 s.
        if (c.index != i || built.bounds[i + 1] != c.end) __builtin_trap();
        if (i > 0 && std::abs(c.start - built.cuts[i - 1].end) > 1e-6) __builtin_trap();
    }
    (void)kavro_run::timeline::cuts_json(built.cuts);
    return 0;
}
