// The picture check stage of a run: verdicts on the candidates, more searches for parts without a strong picture,
// and the owner's picks.
#include <kavro_core/json.h>
#include <kavro_run/js.h>
#include <kavro_run/run.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <map>

namespace kavro_run::run {

namespace bj = boost::json;

namespace {

// The lowest score `verdicts_by` gives a usable picture; rejected ones get 2. `run` returns it as
// the bar for the stage's scores.
constexpr double MIN_USABLE_SCORE = 6;
constexpr std::string_view HERE = "on this computer";

using Wanted = std::vector<std::pair<std::size_t, std::string>>;

// None means the picture has no verdict at all, "" that its verdict names no tier. `summary`
// relies on the difference.
std::optional<std::string_view> tier_of(const search::Visual& v) {
    const auto* vision = v.extra.if_contains("vision");
    if (vision == nullptr || !vision->is_object()) return std::nullopt;
    return kavro_core::json::str_of(vision->get_object(), "tier").value_or("");
}

bool has_strong(const std::vector<search::Visual>& list) {
    return std::ranges::any_of(list, [](const search::Visual& v) { return tier_of(v) == "strong"; });
}

// Lets renders through the junk gate for parts whose brief asks for an imagined look.
bool imagined(const parts::LinePart& part) { return part.brief.look && *part.brief.look == "imagined"; }

// Counts that are not given keep their earlier values, so a message can change without moving the
// progress numbers.
void report_vision(Progress& progress, std::string detail, std::optional<std::uint64_t> done = std::nullopt,
                   std::optional<std::uint64_t> total = std::nullopt) {
    progress.change([&](RunState& s) {
        s.set(StepName::Vision, [&](Step& st) {
            st.detail = std::move(detail);
            if (done) st.done = *done;
            if (total) st.total = *total;
        });
    });
}

/// One run of the stage: its inputs, the outcome it changes and the looks it keeps.
class Stage {
  public:
    // The inputs are kept by reference and have to outlive the stage. `found` holds the phrases'
    // lists first and then one list per part, so it is grown here to make `list(k)` valid for each
    // part. `texts_` gets one entry per part in the same order.
    Stage(check::Looker& looker, const CheckInput& in, search::SearchOutcome& outcome, EarlyLooks early,
          Progress& progress)
        : looker_(looker), in_(in), outcome_(outcome), early_(std::move(early)), progress_(progress) {
        if (outcome_.found.size() < in_.phrases + n()) outcome_.found.resize(in_.phrases + n());
        for (const auto& p : in_.parts) texts_.push_back(check::similarity_text(p.brief.show, in_.topic_text));
    }

    // The order matters: the extra searches need the first verdicts to know which parts lack a
    // strong picture, the owner is asked only after those searches, and the summary counts what
    // results. A stop seen in between ends the run without a summary.
    std::variant<Ended, double> run() {
        std::vector<std::size_t> all(n());
        for (std::size_t k = 0; k < n(); ++k) all[k] = k;
        if (!check_parts(all)) return Ended{Ended::Stopped{}};
        check_topic();
        std::size_t searched = 0;
        if (!extra_rounds(searched)) return Ended{Ended::Stopped{}};
        // The search step's detail is rewritten only when something more was searched.
        if (searched > 0) {
            const std::string more = searched == 1
                                         ? std::string("1 more search for a part without a strong picture")
                                         : fmt::format("{} more searches for parts without a strong picture", searched);
            const std::string detail = join_detail(in_.search_detail, more);
            progress_.change([&](RunState& s) { s.set(StepName::Search, [&](Step& st) { st.detail = detail; }); });
        }
        const auto picks = owner_picks();
        if (!picks) return Ended{Ended::Stopped{}};
        summary(*picks);
        return MIN_USABLE_SCORE;
    }

  private:
    [[nodiscard]] std::size_t n() const { return in_.parts.size(); }
    // Part `k` lies behind the phrases' lists: with 10 phrases, part 2 is `found[12]`. The
    // reference does not survive a growth of `found`.
    std::vector<search::Visual>& list(std::size_t k) { return outcome_.found[in_.phrases + k]; }

    /// Looks at the candidates of the parts not yet looked at and writes every verdict of those parts; false when
    /// the run was stopped during the looks (nothing of the batch is kept then).
    bool check_parts(const std::vector<std::size_t>& which) {
        struct Item {
            std::size_t part;
            std::string key;
        };
        std::vector<Item> items;
        std::vector<std::pair<std::string, search::Visual>> looks;
        // Open looks per part. The map is filled before the threads start; they only look entries
        // up and change the atomic counters, so the map needs no lock.
        std::map<std::size_t, std::atomic<std::size_t>> remaining;
        for (const std::size_t k : which) {
            for (const auto& c : list(k)) {
                // Web clips are not looked at, so they get no new verdict unless a look for them
                // was handed in.
                if (search::is_web_clip(c)) continue;
                std::string key = look_key(k, c.id);
                // A failed look is kept as an empty entry and counts as present here, so it is not
                // tried again in later rounds.
                if (early_.contains(key)) continue;
                items.push_back({k, std::move(key)});
                looks.emplace_back(texts_[k], c);
                ++remaining[k];
            }
        }
        // Parts with nothing new to look at count as done from the start: with 8 parts, 3 of them
        // with open looks, the progress runs 6, 7, 8 of 8.
        std::atomic<std::size_t> done = n() - remaining.size();
        const std::size_t total = n();
        const auto results = check::look_all(looker_, looks, in_.cancel, [&](std::size_t i) {
            // `fetch_sub` returns the value before the subtraction, so exactly one thread sees 1,
            // the one finishing the part's last look, and it alone reports.
            if (remaining.at(items[i].part).fetch_sub(1) != 1) return;
            const std::size_t now = done.fetch_add(1) + 1;
            report_vision(progress_, fmt::format("{} \u00b7 {} / {}", HERE, now, parts_text(total)), now, total);
        });
        // Has to come before the results are stored: looks skipped by a stop are empty too and
        // would be kept as failed ones.
        if (in_.cancel.load()) return false;
        for (std::size_t i = 0; i < items.size(); ++i) early_.insert_or_assign(items[i].key, results[i]);
        // The whole list is judged again, not just the new pictures, because tiers depend on the
        // part's best similarity. A better find can turn an earlier strong picture into a usable
        // one.
        for (const std::size_t k : which) {
            auto& candidates = list(k);
            std::vector<std::optional<check::Local>> locals;
            locals.reserve(candidates.size());
            for (const auto& c : candidates) {
                const auto it = early_.find(look_key(k, c.id));
                locals.push_back(it != early_.end() ? it->second : std::nullopt);
            }
            const auto verdicts =
                check::verdicts_by(looker_.rules(), locals, in_.parts[k].kind, imagined(in_.parts[k]));
            write_verdicts(candidates, verdicts);
        }
        return true;
    }

    static void write_verdicts(std::vector<search::Visual>& candidates,
                               const std::vector<std::optional<bj::object>>& verdicts) {
        for (std::size_t i = 0; i < candidates.size() && i < verdicts.size(); ++i) {
            // A candidate without a new verdict keeps the one it already has, if any.
            if (!verdicts[i]) continue;
            kavro_core::json::set(candidates[i].extra, "vision", check::with_frame(candidates[i], *verdicts[i]));
        }
    }

    /// The topic's pictures are judged as things against the topic's subject; their looks are not kept.
    void check_topic() {
        if (!in_.topic || outcome_.topic_pictures.empty()) return;
        const std::string text = check::similarity_text(in_.topic->subject, in_.topic_text);
        auto& pictures = outcome_.topic_pictures;
        std::vector<std::pair<std::string, search::Visual>> items;
        // Maps each look back to its picture, since skipped web clips shift the numbering: if
        // picture 0 is a web clip, look 0 belongs to picture 1.
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (search::is_web_clip(pictures[i])) continue;
            items.emplace_back(text, pictures[i]);
            at.push_back(i);
        }
        const auto looked = check::look_all(looker_, items, in_.cancel, {});
        std::vector<std::optional<check::Local>> locals(pictures.size());
        for (std::size_t j = 0; j < at.size(); ++j) locals[at[j]] = looked[j];
        // As the kind is "thing" and the look not imagined, the gate excuses neither text nor
        // renders.
        write_verdicts(pictures, check::verdicts_by(looker_.rules(), locals, "thing", false));
    }

    // True while at least one source can still be asked: Pexels unless limited, Pixabay if set up
    // and without a note, or an extra source with a count above zero.
    [[nodiscard]] bool can_search() const {
        const auto& x = in_.setup.extras;
        const bool extras =
            x.unsplash > 0 || x.openverse > 0 || x.library > 0 || x.nasa > 0 || x.archive > 0 || x.dvids > 0;
        return !outcome_.pexels_limited || (in_.setup.pixabay && !outcome_.pixabay_note) || extras;
    }

    /// Up to two rounds with the second and third queries of the parts that still lack a strong picture; false
    /// when the run was stopped.
    bool extra_rounds(std::size_t& searched) {
        // `r` indexes the brief's queries directly, so each brief needs at least three entries,
        // blank ones included. Entry 0 is not used here.
        for (std::size_t r = 1; r <= 2; ++r) {
            Wanted weak;
            for (std::size_t k = 0; k < n(); ++k) {
                // Tested afresh in each round, so a part that found a strong picture in the first
                // round is left out of the second.
                if (has_strong(list(k))) continue;
                const std::string& q = in_.parts[k].brief.queries[r];
                if (js::trim(q).empty()) continue;
                const std::string norm = search::normal_query(q);
                // Compared in normalised form, so a query already run for this part is not sent
                // again. `queries` may be shorter than the list of parts.
                if (k < outcome_.queries.size() &&
                    std::ranges::find(outcome_.queries[k], norm) != outcome_.queries[k].end())
                    continue;
                weak.emplace_back(k, q);
            }
            // Goes on to the next round rather than ending, because a part may have a blank second
            // query and a usable third one.
            if (weak.empty() || !can_search()) continue;
            report_vision(progress_, fmt::format("{} \u00b7 searching again for {}", HERE, parts_text(weak.size())));
            if (const auto failed =
                    search_again(in_.setup, in_.deps, in_.parts, in_.phrases, outcome_, in_.cancel, weak)) {
                // Only a stop ends the stage. After another failure the rounds end, and the stage
                // goes on with the pictures it has.
                if (in_.cancel.load()) return false;
                break;
            }
            // Counts queries, not rounds: three weak parts in the first round and one in the
            // second make 4.
            searched += weak.size();
            std::vector<std::size_t> parts_of;
            for (const auto& w : weak) parts_of.push_back(w.first);
            if (!check_parts(parts_of)) return false;
        }
        return true;
    }

    /// Asks the owner about the parts still without a trusted picture; the number of picks applied, or none when
    /// the run was stopped.
    // The question for each part still to ask about: its text, its choices and the words last searched for it.
    std::vector<pick::PickAsk> questions_for(const std::vector<std::size_t>& ask,
                                             const std::map<std::size_t, std::string>& words, bool may_search) {
        std::vector<pick::PickAsk> questions;
        for (const std::size_t k : ask) {
            const auto& part = in_.parts[k];
            pick::PickAsk q;
            q.text = part.text;
            q.show = part.brief.show;
            q.kind = part.kind;
            // Set before the choices are gathered, because `choices_for` takes these words; they
            // stay empty the first time a part is asked about.
            if (const auto it = words.find(k); it != words.end()) q.words = it->second;
            q.choices = pick::choices_for(list(k), q.words);
            // Answers come back by position in the question list, so the question itself carries
            // the part number that `take_answers` needs.
            q.part = k;
            q.phrase = part.phrase_index;
            q.can_search = may_search;
            questions.push_back(std::move(q));
        }
        return questions;
    }

    // The owner's answers taken: a picked or own picture marked as the owner's pick (counted in `picks`); the
    // parts to search again with the owner's words.
    Wanted take_answers(const std::vector<pick::PickAsk>& questions, const std::vector<pick::PickAnswer>& answers,
                        bool may_search, std::size_t& picks) {
        Wanted search;
        for (std::size_t i = 0; i < questions.size(); ++i) {
            const std::size_t k = questions[i].part;
            // An answer list shorter than the questions is filled up with default answers, which
            // keeps the indexing in range.
            const pick::PickAnswer answer = i < answers.size() ? answers[i] : pick::PickAnswer{};
            if (const auto* picked = std::get_if<pick::PickAnswer::Picked>(&answer.answer)) {
                auto& candidates = list(k);
                const auto it = std::ranges::find_if(candidates, [&](const auto& c) { return c.id == picked->id; });
                // An id that is not among the part's candidates is ignored and not counted as a
                // pick.
                if (it == candidates.end()) continue;
                const auto rules = looker_.rules();
                pick::mark_picked(*it, rules.model, rules.prompt_version);
                ++picks;
            } else if (const auto* own = std::get_if<pick::PickAnswer::Own>(&answer.answer)) {
                search::Visual mine = own->picture;
                const auto rules = looker_.rules();
                pick::mark_picked(mine, rules.model, rules.prompt_version);
                // The owner's own picture goes to the front of the list. The insertion may move
                // the list's elements, so no reference into it may be held across this line.
                list(k).insert(list(k).begin(), std::move(mine));
                ++picks;
            } else if (const auto* asked_for = std::get_if<pick::PickAnswer::Search>(&answer.answer)) {
                const std::string_view trimmed = js::trim(asked_for->words);
                // Blank words, or words sent when searching was not offered, start no search, and
                // the part keeps its present pictures.
                if (may_search && !trimmed.empty()) search.emplace_back(k, std::string(trimmed));
            }
        }
        return search;
    }

    // Asks at most three times. Picks are applied at once; parts answered with search words are
    // searched, judged and asked about again. Example: a part answered with words twice is asked a
    // third time without the offer to search, and that ends the loop.
    std::optional<std::size_t> owner_picks() {
        std::vector<std::size_t> ask;
        for (std::size_t k = 0; k < n(); ++k)
            if (pick::needs_owner(in_.parts[k].kind, list(k))) ask.push_back(k);
        std::size_t asked = 0;
        std::size_t picks = 0;
        std::map<std::size_t, std::string> words;
        while (!ask.empty()) {
            const bool may_search = asked != 2;
            const std::vector<pick::PickAsk> questions = questions_for(ask, words, may_search);
            report_vision(progress_, fmt::format("{} \u00b7 waiting for you to choose pictures for {}", HERE,
                                                 parts_text(questions.size())));
            const auto answers = in_.deps.choose(questions);
            // Tested before the answers are used, so that a stop during the wait applies no picks.
            if (in_.cancel.load()) return std::nullopt;
            // Without answers the picks of earlier askings still count.
            if (!answers) break;
            ++asked;
            const Wanted search = take_answers(questions, *answers, may_search, picks);
            if (search.empty()) break;
            report_vision(progress_,
                          fmt::format("{} \u00b7 searching your words for {}", HERE, parts_text(search.size())));
            if (const auto failed =
                    search_again(in_.setup, in_.deps, in_.parts, in_.phrases, outcome_, in_.cancel, search)) {
                // A failed search ends the asking but keeps the picks made so far; only a stop
                // gives none.
                if (in_.cancel.load()) return std::nullopt;
                break;
            }
            std::vector<std::size_t> parts_of;
            for (const auto& [k, w] : search) {
                words.insert_or_assign(k, w);
                parts_of.push_back(k);
            }
            // Only the searched parts are judged again. A part answered with a pick is not among
            // them, so its mark is not overwritten by a new verdict.
            if (!check_parts(parts_of)) return std::nullopt;
            if (asked == 3) break;
            // The searched parts are asked about again whatever their new verdicts are;
            // `needs_owner` decides only the first list.
            ask = std::move(parts_of);
        }
        return picks;
    }

    void summary(std::size_t picks) {
        // Counts looks with a result, including those handed in from earlier. Keys contain the
        // part, so one picture looked at for two parts counts twice; the topic's pictures are not
        // included.
        const auto looked = static_cast<std::size_t>(
            std::ranges::count_if(early_, [](const auto& kv) { return kv.second.has_value(); }));
        std::size_t fit = 0;
        std::size_t unfit = 0;
        for (std::size_t k = 0; k < n(); ++k) {
            bool any_fit = false;
            for (const auto& c : list(k)) {
                const auto tier = tier_of(c);
                // Pictures without a verdict do not count as fitting, so a part with nothing but
                // unjudged web clips is reported as being without a fitting picture.
                if (tier && *tier != "reject") {
                    ++fit;
                    any_fit = true;
                }
            }
            if (!any_fit) ++unfit;
        }
        std::string suffix;
        if (picks > 0) suffix += fmt::format(" \u00b7 you picked {}", parts_text(picks));
        if (unfit > 0) suffix += fmt::format(" \u00b7 {} without a fitting picture", parts_text(unfit));
        const std::string detail = fmt::format("{} \u00b7 {} pictures{}", HERE, looked, suffix);
        const std::string note =
            fmt::format("Checked on this computer: {} pictures, {} fit their part{}", looked, fit, suffix);
        progress_.change([&](RunState& s) {
            s.set(StepName::Vision, [&](Step& st) {
                st.state = StepState::Done;
                st.detail = detail;
                st.done = st.total = n();
            });
            s.no_check = false;
            s.check_note = note;
        });
    }

    check::Looker& looker_;
    const CheckInput& in_;
    search::SearchOutcome& outcome_;
    // Grows with each batch, which lets later rounds judge old and new candidates together without
    // looking at the old ones again.
    EarlyLooks early_;
    Progress& progress_;
    std::vector<std::string> texts_;
};

}  // namespace

// The part belongs in the key because each part compares the picture with its own text: "3|abc"
// and "4|abc" are different looks. Looks handed in as `early` are found only under keys of this
// form.
std::string look_key(std::size_t part, std::string_view id) { return fmt::format("{}|{}", part, id); }

std::variant<Ended, double> check_pictures(check::Looker& looker, const CheckInput& in, search::SearchOutcome& outcome,
                                           EarlyLooks early, Progress& progress) {
    return Stage(looker, in, outcome, std::move(early), progress).run();
}

}  // namespace kavro_run::run
