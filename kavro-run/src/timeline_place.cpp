/*
 * Chooses the picture for one cut, trying ever weaker sources until one yields something. The
 * choice runs from picture_for_cut through choose_from, which filters and narrows a list, to
 * pick_near_best, which draws among near equals. Pictures are compared by group key, so near
 * duplicates count as the same picture. The random state is passed by reference and moves on with
 * a draw, so adding, dropping or reordering draws changes the choices that follow. The remaining
 * functions answer questions about neighbouring parts, sentence ends and focus boxes.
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

// Draws one picture from those about as good as the first, so the list must not be empty and
// should start with its best. An unjudged best is matched with other unjudged ones, a tiered one
// with its own tier, and otherwise a score may be at most 1 lower: 7 lets in 6.
const Visual& pick_near_best(std::span<const Visual> pictures, std::uint32_t& state) {
    const Visual& best = pictures.front();
    std::vector<const Visual*> near;
    if (!vision(best)) {
        for (const Visual& p : pictures)
            if (!vision(p)) near.push_back(&p);
    } else if (const auto t = tier(best)) {
        for (const Visual& p : pictures)
            if (tier(p) == t) near.push_back(&p);
    } else {
        // A verdict without a numeric score gives NaN, which no comparison passes, so the list
        // stays empty and the best itself is returned.
        const double s = kavro_core::json::num_of(*vision(best), "score").value_or(std::nan(""));
        for (const Visual& p : pictures) {
            const auto* v = vision(p);
            const auto ps = v ? kavro_core::json::num_of(*v, "score") : std::nullopt;
            if (ps && *ps >= s - 1) near.push_back(&p);
        }
    }
    // Drawing before the empty check makes each call advance the state by one step, whatever the
    // list holds.
    const double r = kavro_core::mulberry::next(state);
    if (near.empty()) return best;
    const auto n = near.size();
    const auto at = std::min(n - 1, static_cast<std::size_t>(std::floor(r * static_cast<double>(n))));
    return *near[at];
}

namespace {

// Keeps the pictures `keep` is true for, unless none is.
void prefer(std::vector<const Visual*>& list, auto keep) {
    std::vector<const Visual*> kept;
    for (const Visual* p : list)
        if (keep(*p)) kept.push_back(p);
    if (!kept.empty()) list = std::move(kept);
}

double score_or(const Visual& p, double none) {
    const auto* v = vision(p);
    return v ? kavro_core::json::num_of(*v, "score").value_or(none) : none;
}

}  // namespace

// Applies hard rules first and returns nothing only if they leave no picture: the previous cut's
// picture, those this part has already shown, and web clips on too long a cut are out. What
// follows are preferences, which narrow the list but cannot empty it.
std::optional<Choice> choose_from(std::span<const Visual> pictures, const ForCut& cut,
                                  const std::map<std::string, std::string>& groups, std::uint32_t& state) {
    auto key = [&](const Visual& p) { return picture_key(p, groups); };
    const PrevKey prev_key = prev_key_of(cut.prev, groups);
    std::vector<std::string_view> part_keys;
    for (const Visual& p : cut.same_part) part_keys.push_back(key(p));

    std::vector<const Visual*> list;
    for (const Visual& p : pictures) {
        const std::string_view k = key(p);
        if (prev_key.is(k) || std::find(part_keys.begin(), part_keys.end(), k) != part_keys.end()) continue;
        if (search::is_web_clip(p) && cut.length > cut.web_clip_max + 0.000001) continue;
        list.push_back(&p);
    }
    if (list.empty()) return std::nullopt;
    // Each preference works on what the one before left, so the earlier ones weigh more. A cut of
    // 1 s that found an image no longer considers clips; a 4 s cut prefers clips of at least 4.6
    // s.
    if (cut.length < 1.2) prefer(list, [](const Visual& p) { return p.kind == "image"; });
    if (cut.next_only_key) prefer(list, [&](const Visual& p) { return key(p) != *cut.next_only_key; });
    prefer(list, [&](const Visual& p) {
        return p.kind != "video" || n(p, "durationSeconds").value_or(0) >= cut.length + 0.6;
    });

    // The last place of each key among the recent pictures.
    auto last_recent = [&](const Visual& p) -> std::optional<std::size_t> {
        std::optional<std::size_t> at;
        for (std::size_t i = 0; i < cut.recent.size(); ++i)
            if (cut.recent[i] && key(*cut.recent[i]) == key(p)) at = i;
        return at;
    };
    std::vector<const Visual*> fresh;
    for (const Visual* p : list)
        if (!last_recent(*p)) fresh.push_back(p);
    std::vector<Visual> working;
    if (!fresh.empty()) {
        for (const Visual* p : fresh) working.push_back(*p);
    } else {
        // With nothing fresh, every picture has a recent place, so the dereferences hold. Only the
        // one shown longest ago goes on, which leaves the later draw no real choice.
        std::stable_sort(list.begin(), list.end(),
                         [&](const Visual* a, const Visual* b) { return *last_recent(*a) < *last_recent(*b); });
        working.push_back(*list.front());
    }
    const Visual* chosen = cut.unchecked ? &working.front() : &pick_near_best(working, state);

    const auto creator = [](const Visual& p) { return text(p, "creatorName"); };
    const auto prev_creator = cut.prev && cut.prev->visual ? creator(*cut.prev->visual) : std::nullopt;
    // Avoids the same creator twice in a row when it costs little: the first picture by someone
    // else wins if it has the same tier or, without a tier, a score at most 1 lower, a missing
    // score counting as 5. An unchecked cut skips the comparison.
    if (prev_creator && !prev_creator->empty() && creator(*chosen) == prev_creator) {
        const auto chosen_tier = tier(*chosen);
        const double bar = score_or(*chosen, 5) - 1;
        for (const Visual& other : working) {
            if (creator(other) == prev_creator) continue;
            const bool as_good =
                cut.unchecked || (chosen_tier ? tier(other) == chosen_tier : score_or(other, 5) >= bar);
            if (as_good) {
                chosen = &other;
                break;
            }
        }
    }
    return Choice{*chosen, std::nullopt, false, false, false};
}

// Picks a topic picture without a random draw. The avoid list is a hard bar, while shown only
// ranks: pictures not yet shown come first, and failing those, the one shown longest ago. The
// order survives the preferences, so the front of the list is the answer. picture_for_cut passes
// its recent pictures as avoid and its placed ones as shown.
std::optional<Visual> topic_shot(double length, double web_clip_max, std::span<const Visual> pool, const Cut* prev,
                                 std::span<const Visual* const> avoid, std::span<const Visual* const> shown,
                                 const std::map<std::string, std::string>& groups) {
    auto key = [&](const Visual& p) { return picture_key(p, groups); };
    const PrevKey prev_key = prev_key_of(prev, groups);
    std::vector<std::string_view> avoided, shown_keys;
    for (const Visual* p : avoid)
        if (p) avoided.push_back(key(*p));
    for (const Visual* p : shown)
        if (p) shown_keys.push_back(key(*p));
    std::vector<const Visual*> eligible;
    for (const Visual& p : pool) {
        const std::string_view k = key(p);
        if (prev_key.is(k) || std::find(avoided.begin(), avoided.end(), k) != avoided.end()) continue;
        if (search::is_web_clip(p) && length > web_clip_max + 0.000001) continue;
        eligible.push_back(&p);
    }
    auto last_shown = [&](const Visual& p) {
        std::ptrdiff_t at = -1;
        for (std::size_t i = 0; i < shown_keys.size(); ++i)
            if (shown_keys[i] == key(p)) at = static_cast<std::ptrdiff_t>(i);
        return at;
    };
    std::vector<const Visual*> working;
    for (const Visual* p : eligible)
        if (last_shown(*p) < 0) working.push_back(p);
    if (working.empty()) {
        working = eligible;
        std::stable_sort(working.begin(), working.end(),
                         [&](const Visual* a, const Visual* b) { return last_shown(*a) < last_shown(*b); });
    }
    if (length < 1.2) prefer(working, [](const Visual& p) { return p.kind == "image"; });
    prefer(working,
           [&](const Visual& p) { return p.kind != "video" || n(p, "durationSeconds").value_or(0) >= length + 0.6; });
    if (working.empty()) return std::nullopt;
    return *working.front();
}

// Gathers pictures from parts at most one phrase away that share a meaningful word with part p or
// are imagined like it. Nearer parts come first, and each part gives its own pictures before those
// owned elsewhere. Repeated pictures are not removed.
std::vector<Visual> neighbour_pictures(std::span<const parts::LinePart> parts, std::size_t p,
                                       const pools::LinePools& pools, std::size_t pool_offset) {
    if (p >= parts.size()) return {};
    auto words_of = [](const parts::LinePart& part) {
        return words::meaningful_words(part.brief.show.empty() ? part.text : part.brief.show, words::StyleWords::Drop);
    };
    auto imagined = [](const parts::LinePart& part) { return part.brief.look == "imagined"; };
    const words::Words mine = words_of(parts[p]);
    struct Near {
        std::size_t part;
        std::size_t rank;
    };
    std::vector<Near> near;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        if (j == p) continue;
        const auto a = parts[j].phrase_index, b = parts[p].phrase_index;
        if ((a > b ? a - b : b - a) > 1) continue;
        const words::Words theirs = words_of(parts[j]);
        const bool shares =
            std::any_of(theirs.begin(), theirs.end(), [&](const std::string& w) { return words::holds(mine, w); });
        if (!shares && !(imagined(parts[j]) && imagined(parts[p]))) continue;
        // The 1000 puts parts with a shared word ahead of those that are merely imagined too: a
        // sharing part 2 places away ranks 2, an imagined one next door 1001.
        near.push_back({j, (j > p ? j - p : p - j) + (shares ? 0 : 1000)});
    }
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.rank < b.rank; });
    std::vector<Visual> out;
    for (const Near& nb : near) {
        const std::size_t pool = nb.part + pool_offset;
        if (pool < pools.own.size()) out.insert(out.end(), pools.own[pool].begin(), pools.own[pool].end());
        if (pool < pools.others.size()) out.insert(out.end(), pools.others[pool].begin(), pools.others[pool].end());
    }
    return out;
}

// Only equal or adjacent phrases can share a sentence, and the earlier one decides by its last
// mark: a full stop, exclamation mark, question mark or ellipsis ends it. For a phrase ending in a
// full stop and a closing quote, the quote is dropped first, then the stop is found and the answer
// is false.
bool same_sentence(std::span<const std::string> phrases, std::size_t a, std::size_t b) {
    if (a == b) return true;
    if ((a > b ? a - b : b - a) > 1) return false;
    const std::size_t first = std::min(a, b);
    if (first >= phrases.size()) return false;
    std::string_view t = js::trim(std::string_view(phrases[first]));
    if (t.empty()) return false;
    // Closing quotes and brackets at the end are passed over.
    static constexpr std::u32string_view CLOSING = U"\"')]\u2019\u201D";
    while (!t.empty()) {
        // Steps back over UTF-8 continuation bytes to the lead byte, so that a curly quote is
        // decoded whole.
        std::size_t at = t.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
        const char32_t c = kavro_core::utf8::decode(t, at).c;
        if (CLOSING.find(c) == std::u32string_view::npos) return c != U'.' && c != U'!' && c != U'?' && c != U'\u2026';
        t = t.substr(0, at);
    }
    return true;
}

// Needs all four numbers; with one missing the picture counts as having no focus box, and
// still_motion falls back accordingly.
std::optional<Box> focus_of(const Visual& pic) {
    const auto* v = vision(pic);
    const auto* f = v ? v->if_contains("focus") : nullptr;
    const auto* o = f ? f->if_object() : nullptr;
    if (!o) return std::nullopt;
    const auto x = kavro_core::json::num_of(*o, "x"), y = kavro_core::json::num_of(*o, "y"),
               w = kavro_core::json::num_of(*o, "w"), h = kavro_core::json::num_of(*o, "h");
    if (!x || !y || !w || !h) return std::nullopt;
    return Box{*x, *y, *w, *h};
}

// Stops at the first source that gives a picture: strong candidates, a topic shot, the candidates
// at large, the weaker pool, then one this part has already shown. The reason set for topic,
// weaker and repeat choices makes build_cut mark the cut weak. Nothing is returned when even a
// repeat would follow itself.
std::optional<Choice> picture_for_cut(const ForCut& cut, const std::map<std::string, std::string>& groups,
                                      std::uint32_t& state) {
    auto key = [&](const Visual& p) { return picture_key(p, groups); };
    const PrevKey prev_key = prev_key_of(cut.prev, groups);
    std::vector<std::string_view> used;
    for (const Visual& p : cut.same_part) used.push_back(key(p));

    if (!cut.unchecked) {
        std::vector<Visual> strong;
        for (const Visual& p : cut.candidates)
            if (tier(p) == "strong" && !flag(p, "frameOnly")) strong.push_back(p);
        // A line flagged as having strong pictures gets the chance of a topic shot even if none is
        // among these candidates, before merely usable ones are tried.
        if (!strong.empty() || cut.line_has_strong) {
            if (auto c = choose_from(strong, cut, groups, state)) return c;
            if (auto t = topic_shot(cut.length, cut.web_clip_max, cut.topic, cut.prev, cut.recent, cut.placed, groups))
                return Choice{std::move(*t), "topic", false, true, false};
        }
    }
    if (auto c = choose_from(cut.candidates, cut, groups, state)) return c;

    // The next part's only picture goes last, so that part keeps something of its own.
    auto next_last = [&](std::vector<const Visual*> list) {
        if (!cut.next_only_key) return list;
        std::stable_partition(list.begin(), list.end(), [&](const Visual* p) { return key(*p) != *cut.next_only_key; });
        return list;
    };
    std::vector<const Visual*> weaker;
    for (const Visual& p : cut.weaker) {
        const std::string_view k = key(p);
        if (!prev_key.is(k) && std::find(used.begin(), used.end(), k) == used.end()) weaker.push_back(&p);
    }
    weaker = next_last(std::move(weaker));
    if (!weaker.empty()) return Choice{*weaker.front(), "weaker", false, false, false};

    std::vector<const Visual*> again;
    for (const Visual& p : cut.same_part)
        if (!prev_key.is(key(p))) again.push_back(&p);
    if (again.size() >= 2) {
        // The least recently used picture goes first: after A, B, A, C with C on the previous cut,
        // that is B. next_last runs after this sort, so sparing the next part's only picture
        // outweighs it.
        auto last_use = [&](const Visual* p) {
            std::ptrdiff_t at = -1;
            for (std::size_t i = 0; i < used.size(); ++i)
                if (used[i] == key(*p)) at = static_cast<std::ptrdiff_t>(i);
            return at;
        };
        std::stable_sort(again.begin(), again.end(),
                         [&](const Visual* a, const Visual* b) { return last_use(a) < last_use(b); });
        again = next_last(std::move(again));
    }
    if (!again.empty()) return Choice{*again.front(), "repeat", false, false, false};
    return std::nullopt;
}

}  // namespace kavro_run::timeline::place
