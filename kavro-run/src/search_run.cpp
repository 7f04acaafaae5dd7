// The footage search: rounds of queries on a pool of workers, each query asking the stock sites, the extra sources
// and the web-video source through one gate per site and one cache per search.
#include <kavro_core/json.h>
#include <kavro_net/sources.h>
#include <kavro_run/js.h>
#include <kavro_run/search.h>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace kavro_run::search {

namespace {

using Answer = tl::expected<std::vector<Visual>, Fatal>;

// One cached answer with its own lock. The lock is held while the answer is being fetched, so a
// second asker of the same key waits and then reads it.
struct Cell {
    std::mutex mutex;
    std::optional<Answer> value;
};

// Counts for a single round. They are atomic because several workers add to them at once, and must
// start at zero each round because keep_round adds them to the totals.
struct RoundStats {
    std::atomic<std::uint64_t> pexels_requests{0};
    std::atomic<std::uint64_t> pixabay_requests{0};
    std::atomic<std::uint64_t> failed{0};
    std::atomic<std::uint64_t> left_out{0};
    std::atomic<std::uint64_t> extra_requests{0};
};

Answer cancelled() { return tl::unexpected(Fatal{Fatal::Cancelled{}}); }

// State shared by the rounds of one search: the cache, the request counters and the record of
// which sites have stopped. It must outlive a single round, or later rounds would ask a limited
// site again. Setup, sources and the cancel flag are held by reference and have to outlive the
// object.
class SearchRun {
  public:
    SearchRun(const SearchSetup& setup, Sources& sources, const std::atomic<bool>& cancel)
        : kinds(kinds_for_mix(setup.mix)), setup_(setup), sources_(sources), cancel_(cancel) {}

    // Declared ahead of setup_, so it is initialised first; that is why the constructor builds it
    // from its parameter and not from the member.
    std::vector<Kind> kinds;
    // Once set, this stays set for the rest of the run, and further Pexels asks give empty lists
    // without a request.
    std::atomic<bool> pexels_limited{false};
    std::atomic<std::uint64_t> web_plain_asks{0};
    std::atomic<std::uint64_t> web_deep_asks{0};
    // Indexed by the numeric value of Extra, as are extra_notes_ and extra_gates_. A seventh
    // source needs all three arrays to grow.
    std::array<std::atomic<std::uint64_t>, 6> extra_requests{};

    // Hands out a copy made under the lock, since a worker may be writing the note at the same
    // moment.
    [[nodiscard]] std::optional<std::string> pixabay_note() {
        std::lock_guard lock(pixabay_mutex_);
        return pixabay_note_;
    }
    [[nodiscard]] bool pixabay_off() { return pixabay_note().has_value(); }
    [[nodiscard]] std::vector<std::string> notes() {
        std::lock_guard lock(notes_mutex_);
        std::vector<std::string> out;
        for (const auto& n : extra_notes_)
            if (n) out.push_back(*n);
        return out;
    }

    /// The found lists grouped by part, or the sentence that ends the round.
    tl::expected<std::vector<std::pair<std::size_t, std::vector<Visual>>>, RunError> round(
        RoundStats& stats, const std::vector<PartQuery>& queries, const Found& progress) {
        // One slot for each query. A worker writes just the slot whose index it drew, so the slots
        // need no lock, and the results stay in query order whichever worker ends first.
        std::vector<std::optional<Answer>> slots(queries.size());
        std::atomic<std::size_t> next{0};
        {
            // 20 queries get 8 workers and 3 get 3. An empty list still gets one, which finds no
            // index to take and returns.
            const std::size_t workers = std::max<std::size_t>(1, std::min<std::size_t>(queries.size(), 8));
            // The jthreads join when this block closes. The reads of slots further down depend on
            // that, so the pool must not move to the outer scope.
            std::vector<std::jthread> pool;
            pool.reserve(workers);
            for (std::size_t w = 0; w < workers; ++w) {
                pool.emplace_back([&] {
                    for (;;) {
                        const std::size_t i = next.fetch_add(1);
                        if (i >= queries.size()) return;
                        Answer a = per_query(stats, queries[i]);
                        // Runs on the worker thread, as soon as a query is done and in no fixed
                        // order. The callback has to cope with several calls at the same time.
                        if (a) progress(queries[i].part, *a);
                        slots[i] = std::move(a);
                    }
                });
            }
        }
        // Cancellation is looked at before errors, so a user who stops the search is told that,
        // even if a site refused in the meantime.
        if (cancel_.load()) return tl::unexpected(run_error("stopped", "The search was cancelled."));
        for (const auto& s : slots) {
            // A refused site is looked for across all slots before any other failure is reported,
            // so its text is not hidden by a cancelled query that stands earlier in the list.
            if (s && !*s) {
                if (const auto* e = std::get_if<Fatal::Error>(&s->error().why))
                    return tl::unexpected(run_error("site-refused", e->text));
            }
        }
        // After this loop each slot is known to hold a list, which the double dereference below
        // relies on.
        for (const auto& s : slots) {
            if (!s || !*s) return tl::unexpected(run_error("stopped", "The search was cancelled."));
        }
        std::vector<std::pair<std::size_t, std::vector<Visual>>> groups;
        for (std::size_t i = 0; i < queries.size(); ++i) {
            // Queries with the same part are joined into one group, in query order. For parts 4,
            // 5, 4 the groups are 4 and 5, and the first holds the results of both its queries.
            auto it = std::ranges::find_if(groups, [&](const auto& g) { return g.first == queries[i].part; });
            if (it == groups.end()) {
                groups.emplace_back(queries[i].part, std::vector<Visual>{});
                it = groups.end() - 1;
            }
            for (const auto& v : **slots[i]) it->second.push_back(v);
        }
        return groups;
    }

  private:
    // Runs the job once for a key and gives later askers a copy of its answer. Empty lists and
    // errors are stored like any other answer, so a failed request is not repeated for the same
    // key within this run.
    Answer cached(const std::string& key, const std::function<Answer()>& job) {
        std::shared_ptr<Cell> cell;
        {
            // The map lock is released before the job starts. A job may call cached again, as the
            // stock job does for its sites, and would block on itself if this lock were still
            // held.
            std::lock_guard lock(cache_mutex_);
            auto& c = cache_[key];
            if (!c) c = std::make_shared<Cell>();
            cell = c;
        }
        std::lock_guard lock(cell->mutex);
        if (!cell->value) cell->value = job();
        return *cell->value;
    }

    // Builds one query's list in a fixed order: stock results, then web clips woven in, then clips
    // of the name, and last the filter for decorative visuals. The order counts, because both
    // merges go by places near the front of the list.
    Answer per_query(RoundStats& stats, const PartQuery& q) {
        const bool pictures_only = std::ranges::find(kinds, Kind::Video) == kinds.end();
        // The part number belongs in the key because stock_only lets it decide which site is asked
        // first. Two parts with the same text still share the requests, which are cached by site
        // below this level.
        Answer list = cached(fmt::format("stock::{}::{}", q.part, normal_query(q.text)),
                             [&] { return stock_of(stats, q.text, q.part); });
        if (!list) return list;
        std::vector<Visual> result = std::move(*list);
        if (!pictures_only && q.web && setup_.web) {
            const auto& ask = *q.web;
            // The flags are part of the key, so the same words asked in another mode are a
            // separate request.
            Answer web = cached(fmt::format("youtube::{}{}{}", ask.deep ? "deep::" : "", ask.shorts ? "shorts::" : "",
                                            normal_query(ask.query)),
                                [&] { return youtube(stats, ask); });
            if (!web) return web;
            if (!web->empty()) {
                std::vector<Visual> merged;
                // The first web clip goes second, and the remaining ones go behind the stock
                // results: S1 S2 S3 with W1 W2 becomes S1 W1 S2 S3 W2. With no stock result the
                // web clips simply lead.
                if (!result.empty()) merged.push_back(result.front());
                merged.push_back(web->front());
                for (std::size_t i = 1; i < result.size(); ++i) merged.push_back(result[i]);
                for (std::size_t i = 1; i < web->size(); ++i) merged.push_back((*web)[i]);
                result = unique(std::move(merged));
            }
        }
        if (!pictures_only && q.name_clip) {
            Answer clips = pixabay(stats, Kind::Video, *q.name_clip);
            if (!clips) return clips;
            if (!clips->empty()) {
                std::size_t keep = result.size();
                // The name's first clip goes after the first result, or after the second when that
                // one is a web clip. S1 W1 S2 with N1 N2 becomes S1 W1 N1 S2 N2, and S1 S2 becomes
                // S1 N1 S2 N2. An empty list starts with N1.
                if (result.size() >= 2) keep = is_web_clip(result[1]) ? 2 : 1;
                std::vector<Visual> merged(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(keep));
                merged.push_back(clips->front());
                for (std::size_t i = keep; i < result.size(); ++i) merged.push_back(result[i]);
                for (std::size_t i = 1; i < clips->size(); ++i) merged.push_back((*clips)[i]);
                result = unique(std::move(merged));
            }
        }
        // The topic uses the number right after the last part: with first_part 10 and 4 parts, 10
        // to 13 are parts and 14 is the topic. A number outside that range is judged with an empty
        // text, which excuses no abstract term.
        const std::size_t topic_slot = setup_.first_part + setup_.parts.size();
        std::string judged;
        if (q.part >= setup_.first_part && q.part < topic_slot) {
            judged = setup_.parts[q.part - setup_.first_part].text;
        } else if (q.part == topic_slot) {
            judged = setup_.topic;
        }
        std::vector<Visual> kept;
        for (auto& v : result) {
            if (abstract_term(v, judged)) {
                stats.left_out += 1;
            } else {
                kept.push_back(std::move(v));
            }
        }
        return kept;
    }

    // Asks the extra sources on threads of their own while this thread asks the stock sites, so
    // the wait is about that of the slowest one and not the sum. Stock results go first in the
    // joined list, and unique then favours them when ids repeat.
    Answer stock_of(RoundStats& stats, const std::string& text, std::size_t part) {
        struct Pair {
            Extra source;
            Kind kind;
        };
        std::vector<Pair> pairs;
        if (setup_.extras.any()) {
            for (const Extra s : ALL_EXTRAS) {
                // NASA, and DVIDS below, are asked only if the whole topic or this query's own
                // text fits their field.
                if (s == Extra::Nasa && !(setup_.extras.space_topic || kavro_net::sources::is_space_text(text)))
                    continue;
                if (s == Extra::Dvids && !(setup_.extras.military_topic || kavro_net::sources::is_military_text(text)))
                    continue;
                for (const Kind k : kinds) {
                    const bool pictures = k == Kind::Image;
                    // Unsplash and Openverse are asked for pictures, Archive and Dvids for clips,
                    // and the other two for both. Pairs that can't match are left out here, before
                    // a thread is started for them.
                    const bool serves = (s == Extra::Unsplash || s == Extra::Openverse) ? pictures
                                        : (s == Extra::Archive || s == Extra::Dvids)    ? !pictures
                                                                                        : true;
                    if (serves) pairs.push_back({s, k});
                }
            }
        }
        std::vector<std::optional<Answer>> extra_answers(pairs.size());
        Answer stock;
        {
            // Closing this block joins the threads, and only then may extra_answers be read.
            std::vector<std::jthread> threads;
            threads.reserve(pairs.size());
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                // The index is captured by value because the loop goes on changing it while the
                // thread runs. What is captured by reference lives outside the block that joins.
                threads.emplace_back([&, i] {
                    // An exception that leaves a thread function ends the whole program. Here it
                    // becomes an empty list, so one extra source can't bring the search down.
                    try {
                        extra_answers[i] = extra(stats, pairs[i].source, pairs[i].kind, text);
                    } catch (...) {
                        extra_answers[i] = Answer(std::vector<Visual>{});
                    }
                });
            }
            stock = stock_only(stats, part, text);
        }
        if (!stock) return stock;
        std::vector<Visual> all = std::move(*stock);
        for (auto& a : extra_answers) {
            if (!a) continue;
            // The one error extra() returns is cancellation, as site failures become notes or
            // counts there. Passing it on lets the round end as stopped.
            if (!*a) return *a;
            for (auto& v : **a) all.push_back(std::move(v));
        }
        return unique(std::move(all));
    }

    // Clips are asked of both sites. Pictures are too, unless both kinds are wanted and both sites
    // are working; then one site is asked for a part's pictures and the other serves as a reserve,
    // which saves requests.
    Answer stock_only(RoundStats& stats, std::size_t part, const std::string& text) {
        bool both_for_pictures = true;
        if (kinds.size() > 1 && setup_.pexels_on && !pexels_limited.load() && setup_.pixabay_on)
            both_for_pictures = pixabay_off();
        std::vector<Visual> all;
        for (const Kind k : kinds) {
            if (k == Kind::Video || both_for_pictures) {
                Answer p = pexels(stats, k, text);
                if (!p) return p;
                Answer x = pixabay(stats, k, text);
                if (!x) return x;
                // Takes turns between the sites so that neither fills the front: three Pexels and
                // two Pixabay results give P1 X1 P2 X2 P3.
                for (std::size_t i = 0; i < std::max(p->size(), x->size()); ++i) {
                    if (i < p->size()) all.push_back((*p)[i]);
                    if (i < x->size()) all.push_back((*x)[i]);
                }
            } else {
                // Odd part numbers start with Pixabay and even ones with Pexels, which spreads the
                // picture requests over both. The second site is asked only when the first has
                // nothing.
                const bool odd = part % 2 == 1;
                Answer first = odd ? pixabay(stats, k, text) : pexels(stats, k, text);
                if (!first) return first;
                if (first->empty()) {
                    Answer second = odd ? pexels(stats, k, text) : pixabay(stats, k, text);
                    if (!second) return second;
                    for (auto& v : *second) all.push_back(std::move(v));
                } else {
                    for (auto& v : *first) all.push_back(std::move(v));
                }
            }
        }
        return unique(std::move(all));
    }

    // Passes through the cache first and the gate second, so a query already answered doesn't go
    // through the gate again. The text sent to the site is the normalised one, the same as in the
    // key.
    Answer pexels(RoundStats& stats, Kind kind, const std::string& text) {
        const std::string q = normal_query(text);
        return cached(fmt::format("pexels::{}::{}", kind_word(kind), q), [&]() -> Answer {
            return pexels_gate_.pass([&]() -> Answer {
                // Checked inside the job given to the gate, so that a limit or a cancel that came
                // up before the job runs is still noticed and no request goes out.
                if (pexels_limited.load() || !setup_.pexels_on) return std::vector<Visual>{};
                if (cancel_.load()) return cancelled();
                // Counted before the call, so requests that fail are in the total too.
                stats.pexels_requests += 1;
                auto r = sources_.pexels(kind, q, setup_.orientation, setup_.quality);
                if (r) return std::move(*r);
                switch (r.error().kind) {
                    // A limit is not an error for the round: the flag turns Pexels off and the
                    // other sources carry on. A fatal answer does end the round, with the site's
                    // text. Other failures are counted and leave this query empty.
                    case SiteErr::Kind::Limit:
                        pexels_limited = true;
                        return std::vector<Visual>{};
                    case SiteErr::Kind::Fatal:
                        return tl::unexpected(Fatal{Fatal::Error{r.error().text}});
                    case SiteErr::Kind::Failed:
                        break;
                }
                stats.failed += 1;
                return std::vector<Visual>{};
            });
        });
    }

    // Unlike Pexels, no answer from this site ends the round. Whatever is not a plain failure
    // becomes the note, and a note keeps later Pixabay requests from being sent.
    Answer pixabay(RoundStats& stats, Kind kind, const std::string& text) {
        const std::string q = normal_query(text);
        return cached(fmt::format("pixabay::{}::{}", kind_word(kind), q), [&]() -> Answer {
            return pixabay_gate_.pass([&]() -> Answer {
                if (!setup_.pixabay_on || pixabay_off()) return std::vector<Visual>{};
                if (cancel_.load()) return cancelled();
                stats.pixabay_requests += 1;
                auto r = sources_.pixabay(kind, q, setup_.orientation);
                if (r) return std::move(*r);
                if (r.error().kind == SiteErr::Kind::Failed) {
                    stats.failed += 1;
                } else {
                    std::lock_guard lock(pixabay_mutex_);
                    // The first text is kept, because another request already under way may come
                    // back with a refusal of its own.
                    if (!pixabay_note_) pixabay_note_ = r.error().text;
                }
                return std::vector<Visual>{};
            });
        });
    }

    // Reads setup_.web without a test, so it may be called only when that is set, as per_query
    // makes sure. Caching is also left to the caller. A failed ask is counted and gives an empty
    // list; it does not turn the source off.
    Answer youtube(RoundStats& stats, const YoutubeAsk& ask) {
        return youtube_gate_.pass([&]() -> Answer {
            auto& counter = ask.deep ? web_deep_asks : web_plain_asks;
            const std::uint64_t cap = ask.deep ? setup_.web->deep : setup_.web->plain;
            if (counter.load() >= cap) return std::vector<Visual>{};
            if (cancel_.load()) return cancelled();
            counter += 1;
            auto r = sources_.youtube(ask);
            if (r) return std::move(*r);
            stats.failed += 1;
            return std::vector<Visual>{};
        });
    }

    Answer extra(RoundStats& stats, Extra s, Kind kind, const std::string& text) {
        const std::string q = normal_query(text);
        const auto idx = static_cast<std::size_t>(s);
        return cached(fmt::format("{}::{}::{}", extra_name(s), kind_word(kind), q), [&]() -> Answer {
            return extra_gates_[idx].pass([&]() -> Answer {
                const unsigned cap = setup_.extras.cap(s);
                // Any note turns the source off for the rest of the run, whether it tells of a
                // refusal or of slowness.
                if (cap == 0 || has_note(idx)) return std::vector<Visual>{};
                if (cancel_.load()) return cancelled();
                auto& counter = extra_requests[idx];
                std::uint64_t seen = counter.load();
                // Test and increment have to be one step, since several workers share the counter.
                // With a cap of 5 and 4 used, two workers may both read 4; one exchange succeeds,
                // the other fails, reloads 5 into seen and returns empty. The weak form can also
                // fail for no reason, which the loop absorbs.
                do {
                    if (seen >= cap) return std::vector<Visual>{};
                } while (!counter.compare_exchange_weak(seen, seen + 1));
                stats.extra_requests += 1;
                // A steady clock, so a change of the system time can't make an answer look slow.
                const auto started = std::chrono::steady_clock::now();
                auto r = sources_.extra(s, kind, q, setup_.orientation, setup_.quality);
                const auto took = std::chrono::steady_clock::now() - started;
                // Archive, Dvids and NASA clips can have a time limit of their own. If
                // slow_reading is unset they are held to the general one, and with neither set
                // nothing counts as slow.
                const bool reading =
                    s == Extra::Archive || s == Extra::Dvids || (s == Extra::Nasa && kind == Kind::Video);
                const auto threshold =
                    reading && setup_.extras.slow_reading ? setup_.extras.slow_reading : setup_.extras.slow;
                // The slow answer is still used below; the note just stops further requests. If
                // the same call was also refused, the slowness stays as the note, because note()
                // keeps the first text.
                if (threshold && took > *threshold) note(idx, fmt::format("{} is slow today", extra_name(s)));
                if (r) return std::move(*r);
                if (r.error().kind == SiteErr::Kind::Failed) {
                    stats.failed += 1;
                } else {
                    note(idx, r.error().text);
                }
                return std::vector<Visual>{};
            });
        });
    }

    bool has_note(std::size_t idx) {
        std::lock_guard lock(notes_mutex_);
        return extra_notes_[idx].has_value();
    }
    void note(std::size_t idx, std::string text) {
        std::lock_guard lock(notes_mutex_);
        if (!extra_notes_[idx]) extra_notes_[idx] = std::move(text);
    }

    const SearchSetup& setup_;
    Sources& sources_;
    const std::atomic<bool>& cancel_;
    // Guards the map alone. The answers inside are guarded by the lock of their own cell.
    std::mutex cache_mutex_;
    std::map<std::string, std::shared_ptr<Cell>> cache_;
    std::mutex pixabay_mutex_;
    std::optional<std::string> pixabay_note_;
    std::mutex notes_mutex_;
    std::array<std::optional<std::string>, 6> extra_notes_{};
    Gate pexels_gate_{3};
    Gate pixabay_gate_{3};
    Gate youtube_gate_{2};
    std::array<Gate, 6> extra_gates_{Gate{2}, Gate{2}, Gate{2}, Gate{2}, Gate{2}, Gate{2}};
};

}  // namespace

namespace {

// Round r's query of each part: round 0 asks each part's first query with its web ask and its name's clip; later
// rounds ask the next query only of parts still without pictures.
std::vector<PartQuery> round_part_queries(const SearchSetup& setup, std::size_t r,
                                          const std::map<std::size_t, YoutubeAsk>& web_asks,
                                          const std::map<std::size_t, std::string>& name_clips,
                                          const SearchOutcome& out) {
    const std::size_t n = setup.parts.size();
    const std::size_t first = setup.first_part;
    std::vector<PartQuery> queries;
    for (std::size_t i = 0; i < n; ++i) {
        PartQuery q;
        // The round number is the index of the query, so a part's three queries are tried in turn.
        q.text = setup.parts[i].queries[r];
        q.part = first + i;
        if (r == 0) {
            // Both maps are keyed by the place in setup.parts, not by the part number that has
            // first_part added.
            if (const auto it = web_asks.find(i); it != web_asks.end()) q.web = it->second;
            if (const auto it = name_clips.find(i); it != name_clips.end()) q.name_clip = it->second;
        } else if (setup.web && !js::trim(q.text).empty()) {
            q.web = YoutubeAsk{fmt::format("{} free stock footage", js::trim(q.text)), false, false};
        }
        if (q.text.empty()) continue;
        // Parts with pictures drop out after the first round. The list of found pictures is
        // indexed by the full part number.
        if (r > 0 && !out.found[q.part].empty()) continue;
        queries.push_back(std::move(q));
    }
    return queries;
}

// A round's answer kept: the parts' queries asked, the request counts, and each part's new pictures (the topic's
// under the part after the last).
void keep_round(SearchOutcome& out, const SearchSetup& setup, const std::vector<PartQuery>& queries,
                std::size_t part_queries, const RoundStats& stats,
                std::vector<std::pair<std::size_t, std::vector<Visual>>>& answer) {
    const std::size_t n = setup.parts.size();
    const std::size_t first = setup.first_part;
    // Stops at part_queries because the topic's queries follow in the same list. Their part number
    // less first would be n, one past the end of out.queries.
    for (std::size_t k = 0; k < part_queries; ++k) {
        const auto& q = queries[k];
        const std::string norm = normal_query(q.text);
        auto& asked = out.queries[q.part - first];
        if (!norm.empty() && std::ranges::find(asked, norm) == asked.end()) asked.push_back(norm);
    }
    out.stock_requests += stats.pexels_requests + stats.pixabay_requests;
    out.failed += stats.failed;
    out.left_out += stats.left_out;
    out.extra_requests += stats.extra_requests;
    for (auto& [part, pictures] : answer) {
        // The topic is asked in round 0 alone, so assigning can't wipe out earlier pictures.
        if (part == first + n) {
            out.topic_pictures = std::move(pictures);
            continue;
        }
        auto& list = out.found[part];
        for (auto& v : pictures) {
            // Compares with what earlier rounds and earlier entries of this answer put in the
            // list, so a part holds an id once.
            if (std::ranges::none_of(list, [&](const Visual& x) { return x.id == v.id; })) list.push_back(std::move(v));
        }
    }
}

}  // namespace

// Runs up to three rounds on one SearchRun, narrowing from all parts to those still without
// pictures. The found callback is called from worker threads while a round is under way, with
// positions counted from 0. An error ends the search without an outcome, even if earlier rounds
// found something.
tl::expected<SearchOutcome, RunError> run_search(const SearchSetup& setup, Sources& sources,
                                                 const std::atomic<bool>& cancel, const Found& found) {
    SearchRun run(setup, sources, cancel);
    const std::size_t n = setup.parts.size();
    const std::size_t first = setup.first_part;

    const std::size_t plain = setup.web ? setup.web->plain : 100;
    // Topic queries take their share of the web asks first: 30 plain asks and 4 topic queries
    // leave 26 for the parts. The comparison is needed because the numbers are unsigned, and 3
    // minus 4 would wrap to a huge budget.
    const std::size_t budget = plain > setup.topic_queries.size() ? plain - setup.topic_queries.size() : 0;
    std::map<std::size_t, YoutubeAsk> web_asks;
    for (auto& [i, ask] : youtube_queries(setup.parts, budget)) web_asks.emplace(i, std::move(ask));
    std::map<std::size_t, std::string> name_clips;
    for (auto& [i, name] : monster_names(setup.parts)) name_clips.emplace(i, std::move(name));

    SearchOutcome out;
    // Sized to hold full part numbers, so the entries below first stay empty; with first 10 and 4
    // parts there are 14. The queries beside it are counted from 0 and need just n.
    out.found.assign(first + n, {});
    out.queries.assign(n, {});

    for (std::size_t r = 0; r < 3; ++r) {
        std::vector<PartQuery> queries = round_part_queries(setup, r, web_asks, name_clips, out);
        // Taken before the topic's queries are added, as keep_round uses it to tell the two apart.
        const std::size_t part_queries = queries.size();
        if (r == 0) {
            for (const auto& t : setup.topic_queries) {
                queries.push_back(
                    PartQuery{t, YoutubeAsk{fmt::format("{} realistic", t), true, false}, std::nullopt, first + n});
            }
        }
        if (queries.empty()) break;
        RoundStats stats;
        auto answer = run.round(stats, queries, [&](std::size_t part, const std::vector<Visual>& pictures) {
            // Pictures for the topic are held back from the callback, which knows only positions
            // of parts.
            if (part >= first && part < first + n) found(part - first, pictures);
        });
        if (!answer) return tl::unexpected(answer.error());
        keep_round(out, setup, queries, part_queries, stats, *answer);
        out.pexels_limited = run.pexels_limited.load();
        out.pixabay_note = run.pixabay_note();
        // With Pexels limited and Pixabay off or stopped, neither stock site would answer another
        // round, so the remaining queries are not tried.
        if (out.pexels_limited && (!setup.pixabay_on || out.pixabay_note)) break;
    }
    out.web_asks = run.web_plain_asks.load();
    out.extra_notes = run.notes();
    for (const Extra e : ALL_EXTRAS) {
        // A source counts as used once a request went to it, even if nothing came back.
        if (run.extra_requests[static_cast<std::size_t>(e)].load() > 0) out.extra_used.emplace_back(extra_name(e));
    }
    for (std::size_t i = 0; i < n; ++i) out.empty_parts += out.found[first + i].empty() ? 1 : 0;
    return out;
}

// Searches given texts once, with no web or name asks and no further rounds. The SearchRun is new,
// so cache, counters and limits start afresh and nothing carries over from run_search. Positions
// in asks count from 0, while the groups returned bear full part numbers: position 2 with
// first_part 10 comes back as 12.
tl::expected<MoreFound, RunError> search_more(const SearchSetup& setup, Sources& sources,
                                              const std::atomic<bool>& cancel,
                                              const std::vector<std::pair<std::size_t, std::string>>& asks) {
    SearchRun run(setup, sources, cancel);
    std::vector<PartQuery> queries;
    for (const auto& [position, text] : asks)
        queries.push_back(PartQuery{text, std::nullopt, std::nullopt, setup.first_part + position});
    RoundStats stats;
    auto answer = run.round(stats, queries, [](std::size_t, const std::vector<Visual>&) {});
    if (!answer) return tl::unexpected(answer.error());
    return MoreFound{std::move(*answer), run.pixabay_note(), stats.pexels_requests + stats.pixabay_requests,
                     run.pexels_limited.load()};
}

}  // namespace kavro_run::search
