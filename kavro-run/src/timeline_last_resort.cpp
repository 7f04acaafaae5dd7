/*
 * Finds a picture for a cut when the usual choice has none, going from the better sources to the
 * poorer ones and taking the first that fits. A topic shot comes first, then a picture of the
 * neighbours; only a long hold goes on to the strong picks of all pools and then to the cut's own
 * pool. From the neighbours on, no step repeats the picture of the cut before, compared by picture
 * key and not by address in memory.
 */
#include "detail/prev_key.h"

#include <kavro_core/json.h>
#include <kavro_core/mulberry.h>
#include <kavro_core/utf8.h>
#include <kavro_run/js.h>
#include <kavro_run/search.h>
#include <kavro_run/timeline/place.h>
#include <kavro_run/words.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace kavro_run::timeline::place {

using detail::prev_key_of;
using detail::PrevKey;

namespace {

// The text a picture is matched on when nothing of the line fits: what the check saw, its description and title.
words::Words seen_words(const Visual& p) {
    const auto* v = vision(p);
    const std::string sees(v ? kavro_core::json::str_of(*v, "sees").value_or("") : "");
    const std::string all =
        sees + " " + std::string(text(p, "alt").value_or("")) + " " + std::string(text(p, "title").value_or(""));
    return words::meaningful_words(all, words::StyleWords::Drop);
}

}  // namespace

std::optional<Choice> last_resort(const LastResort& in, const std::map<std::string, std::string>& groups) {
    auto key = [&](const Visual& p) { return picture_key(p, groups); };
    const PrevKey prev_key = prev_key_of(in.prev, groups);
    // Without a may_use_again function every picture may be used again.
    auto may = [&](const Visual& p) { return !in.may_use_again || in.may_use_again(p); };
    auto too_long_web = [&](const Visual& p) {
        // The small margin keeps rounding from refusing a clip for a cut exactly as long as the
        // limit.
        return search::is_web_clip(p) && in.length > in.web_clip_max + 0.000001;
    };

    // Stays empty without a part, and the search of all pools then takes its first pick without
    // comparing words.
    words::Words part_words;
    if (in.part) {
        const auto& q = in.part->brief.queries;
        part_words = words::meaningful_words(
            in.part->brief.show + " " + in.part->text + " " + q[0] + " " + q[1] + " " + q[2], words::StyleWords::Drop);
    }

    std::vector<Visual> topic;
    for (const Visual& p : in.topic)
        if (may(p)) topic.push_back(p);
    if (auto t = topic_shot(in.length, in.web_clip_max, topic, in.prev, {}, in.placed, groups))
        return Choice{std::move(*t), "topic", false, true, false};

    // The neighbours are not asked about may_use_again; only a repeat of the cut before or a web
    // clip too short for the cut rules them out.
    for (const Visual& p : in.neighbours)
        if (!prev_key.is(key(p)) && !too_long_web(p)) return Choice{p, "weaker", false, false, false};

    if (!in.long_hold || !in.pools) return std::nullopt;

    // Holds pointers into the pools, which stay unchanged here, so only the chosen picture is
    // copied.
    std::vector<const Visual*> wide;
    for (const auto& pool : in.pools->ordered)
        for (const Visual& p : pool)
            if (pools::is_strong_pick(p) && !prev_key.is(key(p)) && !too_long_web(p) && may(p)) wide.push_back(&p);
    if (!wide.empty()) {
        const Visual* chosen = wide.front();
        if (!part_words.empty()) {
            // One shared word is enough, and the first match in pool order wins. Without a match
            // the front of the list stays chosen.
            const auto match = std::find_if(wide.begin(), wide.end(), [&](const Visual* p) {
                const words::Words w = seen_words(*p);
                return std::any_of(w.begin(), w.end(),
                                   [&](const std::string& x) { return words::holds(part_words, x); });
            });
            if (match != wide.end()) chosen = *match;
        }
        return Choice{*chosen, "weaker", false, false, false};
    }

    const bool judged = in.pool < in.pools->judged.size() && in.pools->judged[in.pool];
    if (in.pool < in.pools->ordered.size()) {
        for (const Visual& p : in.pools->ordered[in.pool]) {
            if (flag(p, "frameOnly")) continue;
            // In a judged pool a picture must be placeable and have either a check result or a
            // local source; in an unjudged pool this test is skipped. The length of web clips no
            // longer counts at this step.
            if (judged && !(pools::placeable(p) && (vision(p) || text(p, "source") == "local"))) continue;
            if (may(p) && !prev_key.is(key(p))) return Choice{p, "weaker", false, false, false};
        }
    }
    return std::nullopt;
}

}  // namespace kavro_run::timeline::place
