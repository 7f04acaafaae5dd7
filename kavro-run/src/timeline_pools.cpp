/*
 * Sorts candidate pictures by verdict or relevance and shares them out between the pools of a
 * script. part_pictures drives the main path: it groups near duplicates over the pools and the
 * topic pictures, lets line_pools order each pool and give every group of usable pictures one
 * owner, and then collects the weaker pictures. The results are lists indexed like the pools
 * passed in. A tier, where present, takes precedence over the score, and an unjudged picture
 * counts as a 5.
 */
#include <kavro_core/json.h>
#include <kavro_core/text.h>
#include <kavro_core/weburl.h>
#include <kavro_run/js.h>
#include <kavro_run/timeline/pools.h>

#include <boost/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numeric>

namespace kavro_run::timeline::pools {

namespace {

bool kept(const boost::json::object& v) { return kavro_core::json::flag_of(v, "keep"); }

// The verdict's score: 5 without a verdict, none for a verdict without a numeric score.
std::optional<double> score(const Visual& pic) {
    const auto* v = vision(pic);
    if (!v) return 5.0;
    return kavro_core::json::num_of(*v, "score");
}

// Accepts exactly 16 lowercase hex digits, read as 64 bits. Anything else, capitals included,
// counts as no hash, and picture_groups then gives the picture no near duplicates.
std::optional<std::uint64_t> hash_of(const Visual& pic) {
    const auto h = text(pic, "hash");
    if (!h || h->size() != 16) return std::nullopt;
    std::uint64_t out = 0;
    for (char c : *h) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) return std::nullopt;
        out = out << 4 | static_cast<std::uint64_t>(d);
    }
    return out;
}

}  // namespace

// A tier settles the matter before keep and score are read: a min_score of 8 or more demands
// strong, a lower one only bars reject. Without a tier, an unjudged picture scores 5, so a
// min_score of 6 rules it out.
bool is_usable(const Visual& pic, double min_score) {
    if (flag(pic, "frameOnly")) return false;
    if (const auto t = tier(pic)) return min_score >= 8 ? *t == "strong" : *t != "reject";
    const auto* v = vision(pic);
    if (v && !kept(*v)) return false;
    const auto s = score(pic);
    return s && *s >= min_score;
}

// An unknown tier becomes reject. Without a tier, strong takes a kept verdict of 8 or more
// whatever min_score is, so an unjudged picture is usable at best. Unlike is_usable, this ignores
// frameOnly.
std::string verdict_tier(const Visual& pic, double min_score) {
    if (const auto t = tier(pic)) return *t == "strong" || *t == "usable" ? std::string(*t) : "reject";
    const auto* v = vision(pic);
    const auto s = score(pic);
    if (v && kept(*v) && s && *s >= 8) return "strong";
    if (v && !kept(*v)) return "reject";
    return s && *s >= min_score ? "usable" : "reject";
}

// A lower bar than is_usable: a picture without a tier passes whatever its score, which lets
// line_pools find a fallback.
bool placeable(const Visual& pic) { return tier(pic) != "reject" && !flag(pic, "frameOnly"); }

bool is_strong_pick(const Visual& pic) { return tier(pic) == "strong" && !flag(pic, "frameOnly"); }

double sim(const Visual& pic) {
    const auto* v = vision(pic);
    const auto* local = v ? v->if_contains("local") : nullptr;
    const auto* o = local ? local->if_object() : nullptr;
    return o ? kavro_core::json::num_of(*o, "sim").value_or(0) : 0;
}

// Maps each id to the id of its group's first picture. A hash is compared with group leaders only,
// so input order matters: if B is 5 bits from A it joins A, but C, 5 bits from B and 10 from A,
// starts its own group.
Groups picture_groups(std::span<const Visual> pictures) {
    Groups out;
    std::vector<std::pair<std::uint64_t, std::string>> leaders;
    for (const Visual& p : pictures) {
        if (out.contains(p.id)) continue;
        const auto h = hash_of(p);
        if (!h) {
            out[p.id] = p.id;
            continue;
        }
        const auto near = std::find_if(leaders.begin(), leaders.end(),
                                       [&](const auto& l) { return std::popcount(l.first ^ *h) <= 6; });
        if (near != leaders.end()) {
            out[p.id] = near->second;
        } else {
            out[p.id] = p.id;
            leaders.emplace_back(*h, p.id);
        }
    }
    return out;
}

// Only the path counts: /photo/red-fox yields photo, red and fox. An address that cannot be parsed
// yields an empty text.
std::string url_words(std::string_view url) {
    const auto u = kavro_core::weburl::WebUrl::parse(url);
    if (!u) return {};
    std::string out = u->path;
    for (char& c : out)
        if (c == '-' || c == '/' || c == '_') c = ' ';
    return out;
}

words::Words candidate_words(const Visual& pic) {
    const std::string alt(text(pic, "alt").value_or(""));
    const std::string url = url_words(text(pic, "sourceUrl").value_or(""));
    return words::meaningful_words(alt + " " + url, words::StyleWords::Drop);
}

Pool relevance_order(std::span<const Visual> pictures, std::span<const std::string> line_words,
                     std::span<const std::string> topic_words) {
    std::map<std::string, std::size_t> rank_of_id;
    std::map<std::string, std::size_t> per_search;
    std::vector<std::size_t> rank(pictures.size()), mark(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Visual& p = pictures[i];
        // A picture met again keeps its first rank and takes up no new place in its search.
        if (const auto it = rank_of_id.find(p.id); it != rank_of_id.end()) {
            rank[i] = it->second;
        } else {
            const auto* src = p.extra.if_contains("source");
            const std::string source = !src ? "pexels" : src->is_string() ? std::string(src->get_string()) : "";
            const std::string key = source + "|" + p.kind + "|" + js::lower(text(p, "query").value_or(""));
            // Ranks count separately per source, kind and query, so among equal marks the first
            // hits of each search come before any second hit.
            rank[i] = per_search[key]++;
            rank_of_id[p.id] = rank[i];
        }
        const words::Words w = candidate_words(p);
        const bool line = std::any_of(w.begin(), w.end(), [&](const auto& x) { return words::holds(line_words, x); });
        const bool topic = std::any_of(w.begin(), w.end(), [&](const auto& x) { return words::holds(topic_words, x); });
        // Matching both the line and the topic gives 3, the line alone 2, the topic alone 1; rank
        // only decides between equal marks.
        mark[i] = (line ? 2 : 0) + (topic ? 1 : 0);
    }
    std::vector<std::size_t> order(pictures.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (mark[a] != mark[b]) return mark[a] > mark[b];
        return rank[a] < rank[b];
    });
    Pool out;
    out.reserve(order.size());
    for (std::size_t i : order) out.push_back(pictures[i]);
    return out;
}

Pool order_by_vision(std::span<const Visual> pictures) {
    auto kept_first = [&](const Visual& p) {
        const auto* v = vision(p);
        return !v || kept(*v) ? 1 : 0;
    };
    // Unjudged pictures stand with the kept ones, ahead of those refused. Similarity decides when
    // the scores are equal or one is missing.
    auto before = [&](const Visual& a, const Visual& b) {
        if (kept_first(a) != kept_first(b)) return kept_first(a) > kept_first(b);
        const auto sa = score(a), sb = score(b);
        if (sa && sb && *sa != *sb) return *sa > *sb;
        return sim(a) > sim(b);
    };
    // A verdict without a numeric score ties with every score, so the order is not transitive: an insertion sort
    // keeps it stable and well defined, where the library's sorts may assume more.
    Pool out(pictures.begin(), pictures.end());
    for (std::size_t i = 1; i < out.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && before(out[i], out[j - 1])) --j;
        if (j != i)
            std::rotate(out.begin() + static_cast<std::ptrdiff_t>(j), out.begin() + static_cast<std::ptrdiff_t>(i),
                        out.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    return out;
}

// Collects pictures the verdict kept but is_usable turned down, such as an untiered one scoring 4
// with a min_score of 6. Unjudged pictures never count as weaker.
Pool weaker_pool(std::span<const Visual> pool, bool with_verdicts, double min_score) {
    if (!with_verdicts) return {};
    Pool weak;
    for (const Visual& p : pool) {
        const auto* v = vision(p);
        if (v && kept(*v) && !is_usable(p, min_score)) weak.push_back(p);
    }
    return order_by_vision(weak);
}

// Splits the usable pictures of each pool into those it owns and those another pool owns.
// Ownership is settled over the whole set of pools before anything is split, since a later pool
// can still take a group over. In a pool without verdicts, pictures are usable unless flagged
// frameOnly.
LinePools line_pools(std::span<const Pool> pools, bool with_verdicts, const Groups& groups, double min_score) {
    LinePools out;
    const std::size_t n = pools.size();
    out.ordered.resize(n);
    out.own.resize(n);
    out.others.resize(n);
    out.fallback.resize(n);
    out.judged.resize(n);
    std::vector<Pool> usable(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.judged[i] = with_verdicts && std::any_of(pools[i].begin(), pools[i].end(),
                                                     [](const Visual& p) { return vision(p) != nullptr; });
        out.ordered[i] = out.judged[i] ? order_by_vision(pools[i]) : pools[i];
        for (const Visual& p : out.ordered[i])
            if (out.judged[i] ? is_usable(p, min_score) : !flag(p, "frameOnly")) usable[i].push_back(p);
    }
    struct Owner {
        std::size_t pool;
        std::optional<double> score;
        std::size_t usable;
    };
    std::map<std::string, Owner> owners;
    auto group_of = [&](const Visual& p) {
        const auto it = groups.find(p.id);
        return it != groups.end() ? it->second : p.id;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (const Visual& p : usable[i]) {
            const std::optional<double> s = out.judged[i] ? score(p) : std::optional<double>(5.0);
            const std::string g = group_of(p);
            const auto it = owners.find(g);
            if (it == owners.end()) {
                owners[g] = {i, s, usable[i].size()};
                continue;
            }
            Owner& o = it->second;
            if (!o.score || !s) continue;
            // The higher score wins; on a tie the pool with fewer usable pictures does, so at 7
            // each a pool of 3 beats one of 9. A full tie stays with the earlier pool.
            if (*s > *o.score || (*s == *o.score && usable[i].size() < o.usable)) o = {i, s, usable[i].size()};
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (const Visual& p : usable[i]) (owners.at(group_of(p)).pool == i ? out.own : out.others)[i].push_back(p);
        if (usable[i].empty() && !pools[i].empty()) {
            // The pool is listed even if no fallback picture is found below, and build_cut uses
            // the list to mark cuts as "no-match". A pool that was empty from the start is not
            // listed.
            out.fallback_pools.insert(i);
            for (const Visual& p : out.ordered[i]) {
                // In a judged pool an unjudged picture may serve only if its source is "local".
                if (placeable(p) && (!out.judged[i] || vision(p) || text(p, "source") == "local")) {
                    out.fallback[i] = p;
                    break;
                }
            }
        }
    }
    return out;
}

// Groups are formed over pools and topic together, so that a picture has the same key wherever it
// turns up. Pools go in first, which makes their pictures the group leaders ahead of topic ones.
PartPictures part_pictures(std::span<const Pool> pools, bool with_verdicts, std::span<const Visual> topic,
                           double min_score) {
    std::vector<Visual> all;
    for (const Pool& p : pools) all.insert(all.end(), p.begin(), p.end());
    all.insert(all.end(), topic.begin(), topic.end());
    PartPictures out;
    out.groups = picture_groups(all);
    out.pools = line_pools(pools, with_verdicts, out.groups, min_score);
    for (const Pool& p : out.pools.ordered) out.weaker.push_back(weaker_pool(p, with_verdicts, min_score));
    return out;
}

}  // namespace kavro_run::timeline::pools
