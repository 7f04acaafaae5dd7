// The run driver: the script prepared, the voiceover on a thread of its own beside the keyword plan and the footage
// search, then the timeline.
#include <kavro_core/json.h>
#include <kavro_net/sources.h>
#include <kavro_run/items.h>
#include <kavro_run/js.h>
#include <kavro_run/marks.h>
#include <kavro_run/run.h>
#include <kavro_run/timeline/cuts.h>
#include <kavro_run/timeline/pools.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "detail/rounds.h"

namespace kavro_run::run {

namespace bj = boost::json;

namespace {

constexpr std::string_view STOPPED_ASK = "The run was stopped.";
// The voice's result when the parts were never made: nothing was asked of the voice service, so nothing is said of it.
constexpr std::string_view VOICE_NOT_ASKED = "voice-not-asked";

std::string compact(const bj::value& v) { return kavro_core::json::to_text(v); }

std::string sites_text(const std::vector<std::string>& names) {
    if (names.size() == 1) return names.front();
    std::string head;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) head += (i == 0 ? "" : ", ") + names[i];
    return names.empty() ? std::string() : fmt::format("{} and {}", head, names.back());
}

struct Stage {
    keywords::KeywordExtraction plan;
    std::vector<parts::LinePart> parts;
    search::SearchOutcome outcome;
};
using StageFail = std::pair<StepName, std::string>;

struct LookJob {
    std::string key;
    std::string text;
    search::Visual picture;
};

/// The early look jobs: filled by the search as it finds pictures, emptied by the look workers.
class LookQueue {
  public:
    /// False once the queue is closed.
    bool send(LookJob job) {
        {
            std::lock_guard lock(mutex_);
            if (!open_) return false;
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
        return true;
    }
    /// The next job; none once the queue is closed and empty.
    std::optional<LookJob> receive() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return !open_ || !jobs_.empty(); });
        if (jobs_.empty()) return std::nullopt;
        LookJob job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }
    [[nodiscard]] bool open() {
        std::lock_guard lock(mutex_);
        return open_;
    }
    void close() {
        {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<LookJob> jobs_;
    bool open_ = true;
};

/// Whether the picture check got ready: none until its readiness is decided.
class ReadyFlag {
  public:
    void set(bool ready) {
        {
            std::lock_guard lock(mutex_);
            ready_ = ready;
        }
        cv_.notify_all();
    }
    [[nodiscard]] bool wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return ready_.has_value(); });
        return *ready_;
    }
    [[nodiscard]] bool is_true() {
        std::lock_guard lock(mutex_);
        return ready_.value_or(false);
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<bool> ready_;
};

/// The looks the early workers made, and the keys one of them has begun.
struct EarlyStore {
    std::mutex mutex;
    EarlyLooks looks;
    std::set<std::string> begun;
};

constexpr std::size_t EARLY_WORKERS = 6;

/// An early look worker: waits for the check to be ready, then looks at each queued picture not looked at yet.
void look_worker(check::Looker& looker, ReadyFlag& ready, LookQueue& queue, EarlyStore& store,
                 const std::atomic<bool>& cancel) {
    const bool usable = ready.wait();
    while (auto job = queue.receive()) {
        if (!usable || cancel.load()) continue;
        {
            std::lock_guard lock(store.mutex);
            if (store.looks.contains(job->key) || !store.begun.insert(job->key).second) continue;
        }
        std::optional<check::Local> got;
        try {
            got = looker.look(job->text, job->picture);
        } catch (...) {
            got.reset();
        }
        std::lock_guard lock(store.mutex);
        store.looks.insert_or_assign(job->key, std::move(got));
    }
}

/// Gets the picture check ready and says how far a download got.
void get_ready(check::Looker& looker, ReadyFlag& ready, Progress& progress) {
    progress.change([](RunState& s) {
        s.set(StepName::Vision, [](Step& st) {
            st.state = StepState::Running;
            st.detail = "Getting the picture check ready";
            st.done = st.total = 0;
        });
    });
    std::optional<std::string> failed;
    try {
        failed = looker.ready([&](std::uint64_t done, std::uint64_t total) {
            if (done >= total) return;
            const std::string detail =
                fmt::format("Downloading the picture check \u2014 one time only \u00b7 {} of {} MB", done / 1000000,
                            (total + 999999) / 1000000);
            progress.change([&](RunState& s) { s.set(StepName::Vision, [&](Step& st) { st.detail = detail; }); });
        });
    } catch (...) {
        failed = "The picture check couldn't start.";
    }
    if (failed) {
        progress.change([&](RunState& s) {
            s.set(StepName::Vision, [&](Step& st) {
                st.state = StepState::Cancelled;
                st.detail = *failed;
            });
            s.no_check = true;
            // The check was asked for: the summary says why it did not run, not that it is off.
            s.check_note = fmt::format("Pictures were not checked: {}", *failed);
        });
    }
    ready.set(!failed);
}

struct Inputs {
    const RunSetup& setup;
    RunDeps& deps;
    std::mutex& cache_lock;
    RunCache& cache;
    const std::atomic<bool>& cancel;
    Progress& progress;
    const std::vector<ScriptPhrase>& phrases;
    const std::vector<std::string>& words;
    const marks::ScriptMarks& marks;
    const std::map<std::uint64_t, std::string>& marked;
    const std::string& keyword_key;
    check::Looker* looker;
    LookQueue& queue;
    /// Set true once the keyword plan is made or reused, false when the stage ends without one.
    ReadyFlag& planned;
};

// The keyword plan kept from an earlier run of the same script and setup, shown as reused; false when there is none.
bool reuse_plan(const Inputs& in, Stage& stage) {
    std::vector<std::string> notes;
    {
        std::lock_guard lock(in.cache_lock);
        const auto it = in.cache.keyword_plans.find(in.keyword_key);
        if (it == in.cache.keyword_plans.end()) return false;
        stage.plan = it->second.plan;
        stage.parts = it->second.parts;
        notes = it->second.notes;
    }
    const std::size_t phrase_count = in.phrases.size();
    std::string names;
    for (const auto& a : stage.plan.answered_by) names += (names.empty() ? "" : ", ") + a;
    const std::string detail = names.empty() ? parts_text(stage.parts.size())
                                             : fmt::format("by {} \u00b7 {}", names, parts_text(stage.parts.size()));
    in.progress.change([&](RunState& s) {
        s.set(StepName::Keywords, [&](Step& st) {
            st.state = StepState::Reused;
            st.detail = detail;
            st.done = st.total = phrase_count;
        });
        s.topic = stage.plan.topic;
        s.notes = notes;
    });
    return true;
}

// The keyword plan asked of the AI batch by batch, its line parts resolved and guarded, and kept for the next run.
tl::expected<void, StageFail> make_plan(const Inputs& in, Stage& stage) {
    const std::size_t phrase_count = in.phrases.size();
    in.progress.change([&](RunState& s) {
        s.set(StepName::Keywords, [&](Step& st) {
            st.state = StepState::Running;
            st.detail = "Cutting lines on their words";
            st.done = 0;
            st.total = phrase_count;
        });
    });
    std::size_t batches = 0;
    const std::size_t lines = std::max<std::size_t>(in.setup.plan_lines, 1);
    const keywords::Ask ask = [&](const std::string& prompt,
                                  const bj::value& schema) -> tl::expected<keywords::Answer, RunError> {
        if (in.cancel.load()) return tl::unexpected(run_error("stopped", std::string(STOPPED_ASK)));
        return in.deps.keywords(prompt, schema);
    };
    const keywords::Progress batch = [&](const keywords::KeywordExtraction& so_far, std::span<const ScriptPhrase>) {
        ++batches;
        in.progress.change([&](RunState& s) {
            s.set(StepName::Keywords,
                  [&](Step& st) { st.done = std::min<std::uint64_t>(phrase_count, lines * batches); });
            if (so_far.topic && !s.topic) s.topic = so_far.topic;
        });
    };
    auto plan = keywords::extract(in.phrases, in.setup.orientation, in.marked, std::nullopt, ask, batch, lines);
    if (!plan) return tl::unexpected(StageFail{StepName::Keywords, plan.error().message});
    stage.plan = std::move(*plan);
    auto resolved = parts::resolve_line_parts(in.phrases, in.words, in.marks.ranges, in.marks.broken,
                                              stage.plan.ai_parts, stage.plan.parted_lines, stage.plan.keywords);
    auto guarded = parts::guard_line_parts(std::move(resolved.parts), stage.plan.topic);
    stage.parts = std::move(guarded.parts);
    std::vector<std::string> notes = std::move(resolved.notes);
    notes.insert(notes.end(), guarded.notes.begin(), guarded.notes.end());
    {
        std::lock_guard lock(in.cache_lock);
        in.cache.keyword_plans.insert_or_assign(in.keyword_key, KeptPlan{stage.plan, stage.parts, notes});
    }
    const std::string detail = join_detail(keyword_detail(stage.plan), parts_text(stage.parts.size()));
    in.progress.change([&](RunState& s) {
        s.set(StepName::Keywords, [&](Step& st) {
            st.state = StepState::Done;
            st.detail = detail;
            st.done = st.total = phrase_count;
        });
        s.topic = stage.plan.topic;
        s.notes = notes;
    });
    return {};
}

// The footage search a plan asks for: its setup, the topic's line for the picture check, and the key it is kept
// under between runs.
struct SearchAsk {
    search::SearchSetup setup;
    std::optional<std::string> topic_line;
    std::string key;
};

SearchAsk search_ask(const Inputs& in, const Stage& stage) {
    const auto& setup = in.setup;
    const std::size_t part_count = stage.parts.size();
    const auto& topic = stage.plan.topic;
    std::string topic_words;
    if (topic) {
        topic_words = topic->subject;
        for (const auto& q : topic->searches) topic_words += " " + q;
    }
    SearchAsk ask;
    ask.topic_line = topic ? std::optional(topic_text(*topic)) : std::nullopt;
    search::SearchSetup& ss = ask.setup;
    if (setup.web_clips) {
        const std::size_t q = topic ? topic->searches.size() : 0;
        const std::size_t plain = std::clamp<std::size_t>((3 * (part_count + q) + 1) / 2, 100, 400);
        const std::size_t deep = std::clamp<std::size_t>((part_count + 2) / 3, 8, 120);
        ss.web = search::WebBudget{static_cast<unsigned>(plain), static_cast<unsigned>(deep)};
    }
    for (const auto& p : stage.parts) ss.parts.push_back(search::search_part_of(p));
    ss.topic = topic_words;
    if (topic) ss.topic_queries = topic->searches;
    ss.mix = setup.mix;
    ss.orientation = setup.orientation;
    ss.quality = setup.quality;
    // The extra sources serve a picture check; without one every extra source is off.
    ss.extras = search::Extras{};
    if (in.looker != nullptr) {
        ss.extras = setup.extras;
        ss.extras.space_topic = kavro_net::sources::is_space_text(topic_words);
        ss.extras.military_topic = kavro_net::sources::is_military_text(topic_words);
    }
    ss.first_part = in.phrases.size();
    ss.pexels_on = setup.pexels;
    ss.pixabay_on = setup.pixabay;

    bj::array part_keys;
    for (const auto& p : stage.parts) {
        part_keys.push_back(
            bj::array{p.word_start, p.word_end, bj::array{p.brief.queries[0], p.brief.queries[1], p.brief.queries[2]}});
    }
    bj::array topic_searches;
    if (topic)
        for (const auto& q : topic->searches) topic_searches.emplace_back(q);
    ask.key =
        compact(bj::array{"search", std::move(part_keys), setup.mix, setup.orientation, setup.quality, setup.pexels,
                          setup.pixabay, std::move(topic_searches), setup.web_clips, search::extras_text(ss.extras)});
    return ask;
}

// The search kept from an earlier run under the same key, shown as reused; false when there is none.
bool reuse_search(const Inputs& in, Stage& stage, const std::string& key) {
    std::lock_guard lock(in.cache_lock);
    const auto it = in.cache.searches.find(key);
    if (it == in.cache.searches.end()) return false;
    stage.outcome = it->second;
    const std::size_t part_count = stage.parts.size();
    in.progress.change([&](RunState& s) {
        s.set(StepName::Search, [&](Step& st) {
            st.state = StepState::Reused;
            st.detail = "reused, 0 requests";
            st.done = st.total = part_count;
        });
        s.requests = 0;
    });
    return true;
}

// The search on the stock sites (and the name pictures beside it when extra sources are on): each part's pictures
// go to the early picture check and into the progress as they are found.
tl::expected<search::SearchOutcome, RunError> search_found(const Inputs& in, const Stage& stage, const SearchAsk& ask,
                                                           std::vector<search::NamePicture>& names) {
    const auto& ss = ask.setup;
    const std::size_t part_count = stage.parts.size();
    std::vector<std::string> sites{"Pexels"};
    if (in.setup.pixabay) sites.emplace_back("Pixabay");
    if (ss.extras.unsplash != 0) sites.emplace_back("Unsplash");
    if (ss.extras.openverse != 0) sites.emplace_back("Openverse");
    in.progress.change([&](RunState& s) {
        s.set(StepName::Search, [&](Step& st) {
            st.state = StepState::Running;
            st.detail = fmt::format("{} on {}", parts_text(part_count), sites_text(sites));
            st.done = 0;
            st.total = part_count;
        });
    });

    search::Sources& sources = in.deps.sources();
    std::mutex with_mutex;
    std::set<std::size_t> with_pictures;
    std::jthread names_thread;
    if (ss.extras.any()) {
        std::vector<search::NameAsk> asks;
        for (const auto& p : stage.parts) asks.push_back({p.kind, p.text});
        names_thread = std::jthread([&names, &sources, asks = std::move(asks), topic_line = ask.topic_line] {
            try {
                names = sources.names(asks, topic_line);
            } catch (...) {
                names.clear();
            }
        });
    }
    return search::run_search(ss, sources, in.cancel, [&](std::size_t i, const std::vector<search::Visual>& pics) {
        if (in.looker != nullptr && i < part_count && in.queue.open()) {
            const std::string text = check::similarity_text(stage.parts[i].brief.show, ask.topic_line);
            for (const auto& p : pics) {
                if (search::is_web_clip(p)) continue;
                if (!in.queue.send(LookJob{look_key(i, p.id), text, p})) break;
            }
        }
        bool fresh = false;
        std::size_t count = 0;
        {
            std::lock_guard lock(with_mutex);
            fresh = with_pictures.insert(i).second;
            count = std::min(with_pictures.size(), part_count);
        }
        std::vector<std::string> thumbs;
        for (const auto& p : pics) {
            if (thumbs.size() == 3) break;
            if (const auto t = kavro_core::json::str_of(p.extra, "thumbnailUrl")) thumbs.emplace_back(*t);
        }
        in.progress.change([&](RunState& s) {
            if (fresh) s.set(StepName::Search, [&](Step& st) { st.done = count; });
            const auto it = std::ranges::find_if(s.found, [&](const Found& f) { return f.part == i; });
            if (it != s.found.end()) {
                it->pictures += pics.size();
            } else {
                s.found.push_back(Found{i, pics.size(), thumbs});
            }
        });
    });
}

// The search's outcome settled: the name pictures lead their parts, the parts without pictures are counted, a full
// search is kept for the next run, and the step says what was searched and what came of it.
void settle_search(const Inputs& in, Stage& stage, std::vector<search::NamePicture> names, const std::string& key) {
    const auto& setup = in.setup;
    const std::size_t phrase_count = in.phrases.size();
    const std::size_t part_count = stage.parts.size();
    auto& out = stage.outcome;
    for (auto& [number, picture] : names) {
        const std::size_t index = phrase_count + number;
        if (index >= out.found.size()) continue;
        auto& list = out.found[index];
        std::erase_if(list, [&](const search::Visual& v) { return v.id == picture.id; });
        list.insert(list.begin(), std::move(picture));
        ++out.name_pictures;
    }
    out.empty_parts = 0;
    for (std::size_t i = 0; i < part_count; ++i) {
        const std::size_t index = phrase_count + i;
        if (index >= out.found.size() || out.found[index].empty()) ++out.empty_parts;
    }
    if (!out.pixabay_note && !out.pexels_limited) {
        std::lock_guard lock(in.cache_lock);
        in.cache.searches.insert_or_assign(key, out);
    }
    std::vector<std::string> used{"Pexels"};
    if (setup.pixabay) used.emplace_back("Pixabay");
    used.insert(used.end(), out.extra_used.begin(), out.extra_used.end());
    std::string detail = fmt::format("{} searches on {}", out.stock_requests + out.extra_requests, sites_text(used));
    if (out.name_pictures > 0) detail += fmt::format(" \u00b7 {} from Wikipedia", parts_text(out.name_pictures));
    if (out.left_out == 1) {
        detail += " \u00b7 1 abstract or graphic picture left out";
    } else if (out.left_out > 1) {
        detail += fmt::format(" \u00b7 {} abstract or graphic pictures left out", out.left_out);
    }
    if (out.empty_parts > 0) detail += fmt::format(", {} without pictures", parts_text(out.empty_parts));
    if (out.pexels_limited) detail += " \u2014 Pexels limit reached";
    const auto warning = warning_for(out.pexels_limited, setup.pixabay, out.pixabay_note, out.empty_parts);
    in.progress.change([&](RunState& s) {
        s.set(StepName::Search, [&](Step& st) {
            st.state = StepState::Done;
            st.detail = detail;
            st.done = st.total = part_count;
        });
        s.requests = out.stock_requests;
        s.warning = warning;
    });
}

tl::expected<Stage, StageFail> keywords_and_search(const Inputs& in) {
    // However the stage ends, the voice thread waiting on the plan is let go.
    struct Planned {
        ReadyFlag& flag;
        bool made = false;
        ~Planned() {
            if (!made) flag.set(false);
        }
    } planned{in.planned};
    Stage stage;
    if (!reuse_plan(in, stage)) {
        if (auto made = make_plan(in, stage); !made) return tl::unexpected(made.error());
    }
    planned.made = true;
    in.planned.set(true);
    // The search.
    if (in.cancel.load()) return tl::unexpected(StageFail{StepName::Search, std::string(STOPPED_ASK)});
    const SearchAsk ask = search_ask(in, stage);
    if (reuse_search(in, stage, ask.key)) return stage;
    std::vector<search::NamePicture> names;
    auto outcome = search_found(in, stage, ask, names);
    in.queue.close();
    if (!outcome) return tl::unexpected(StageFail{StepName::Search, outcome.error().message});
    stage.outcome = std::move(*outcome);
    settle_search(in, stage, std::move(names), ask.key);
    return stage;
}

void report_failure(Progress& progress, StepName step, const std::string& text, const std::atomic<bool>& cancel) {
    const std::string detail = cancel.load() ? std::string("Stopped") : text;
    progress.change([&](RunState& s) {
        s.set(step, [&](Step& st) {
            st.state = StepState::Cancelled;
            st.detail = detail;
        });
    });
}

}  // namespace

namespace {

// The script as the run reads it: its marks taken out, its phrases and words, and the texts of its marked ranges.
struct Script {
    marks::ScriptMarks marks;
    std::vector<ScriptPhrase> phrases;
    std::vector<std::string> words;
    std::map<std::uint64_t, std::string> marked;
};

Script prepare(const RunSetup& setup) {
    Script s;
    s.marks = marks::parse_script_marks(phrases::normalize_script(setup.script));
    s.phrases = phrases::split_script_into_phrases(s.marks.text);
    s.words = phrases::word_texts(s.marks.text);
    s.marked = items::marked_texts(s.phrases, s.words, s.marks.ranges, s.marks.broken);
    return s;
}

// The voiceover: the one kept for the same voice and script, else made now and kept; the step shows how it went.
tl::expected<Voiced, RunError> voiceover(RunDeps& deps, std::mutex& cache_lock, RunCache& cache,
                                         const std::string& voice_key, const Script& script, Progress& progress,
                                         const std::atomic<bool>& cancel) {
    {
        std::lock_guard lock(cache_lock);
        if (const auto it = cache.voiceovers.find(voice_key); it != cache.voiceovers.end()) {
            const Voiced& kept = it->second;
            progress.change([&](RunState& s) {
                s.set(StepName::Voiceover, [&](Step& st) {
                    st.state = StepState::Reused;
                    st.detail.reset();
                    st.done = st.total = kept.voice_parts;
                });
                s.voice_seconds = kept.seconds;
                s.own_voice = kept.own_voice;
            });
            return kept;
        }
    }
    progress.change([](RunState& s) { s.set(StepName::Voiceover, [](Step& st) { st.state = StepState::Running; }); });
    auto made = deps.voice(script.marks.text, script.phrases, [&](std::uint64_t done, std::uint64_t total) {
        progress.change([&](RunState& s) {
            s.set(StepName::Voiceover, [&](Step& st) {
                st.done = done;
                st.total = total;
            });
        });
    });
    if (!made) {
        report_failure(progress, StepName::Voiceover, made.error().message, cancel);
        return tl::unexpected(made.error());
    }
    std::lock_guard lock(cache_lock);
    cache.voiceovers.insert_or_assign(voice_key, *made);
    progress.change([&](RunState& s) {
        s.set(StepName::Voiceover, [&](Step& st) {
            st.state = StepState::Done;
            st.detail = made->note;
            st.done = st.total = made->voice_parts;
        });
        s.voice_seconds = made->seconds;
        s.own_voice = made->own_voice;
    });
    return made;
}

// Which pictures the timeline may place: with the check's verdicts, those scoring at least `min_score`.
struct PictureRule {
    bool with_verdicts = false;
    double min_score = 6;
};

// With a picture check ready, the found pictures checked; without one, more searches for line parts that have
// fewer different pictures than cuts. How the run ended when it ended there.
std::variant<PictureRule, Ended> check_or_search_more(const RunSetup& setup, RunDeps& deps, check::Looker* looker,
                                                      ReadyFlag& ready, EarlyStore& early, Stage& st,
                                                      const Voiced& voice, std::size_t phrase_count, Progress& progress,
                                                      const std::atomic<bool>& cancel) {
    const auto earlier = progress.copy().step(StepName::Search).detail;
    if (looker != nullptr && ready.is_true()) {
        const std::optional<std::string> topic_line =
            st.plan.topic ? std::optional(topic_text(*st.plan.topic)) : std::nullopt;
        EarlyLooks looks;
        {
            std::lock_guard lock(early.mutex);
            looks = std::move(early.looks);
            early.looks.clear();
        }
        const CheckInput check_in{setup, deps, st.parts, st.plan.topic, topic_line, phrase_count, cancel, earlier};
        auto checked = check_pictures(*looker, check_in, st.outcome, std::move(looks), progress);
        if (auto* ended = std::get_if<Ended>(&checked)) return std::move(*ended);
        // Strong pictures score 8 and up.
        const double score = std::get<double>(checked);
        return PictureRule{true, setup.strong_only ? std::max(8.0, score) : score};
    }
    const auto slots = timeline::cuts::plan_part_cuts(st.parts, voice.words, setup.cut_lengths.first,
                                                      setup.cut_lengths.second, voice.seconds);
    if (!detail::extra_rounds(setup, deps, cancel, st.parts, phrase_count, slots, st.outcome, earlier, progress))
        return Ended{Ended::Stopped{}};
    return PictureRule{};
}

// What the timeline is built from: the voice's words, the phrases, each part's candidates and the setup's rules.
timeline::build::TimelineInput timeline_input(const RunSetup& setup, const Stage& st, const Voiced& voice,
                                              const std::vector<ScriptPhrase>& phrase_list, const PictureRule& rule) {
    const std::size_t phrase_count = phrase_list.size();
    timeline::build::TimelineInput input;
    input.with_verdicts = rule.with_verdicts;
    input.min_score = rule.min_score;
    input.words = voice.words;
    for (const auto& p : phrase_list) input.phrases.push_back(p.text);
    input.parts = st.parts;
    for (std::size_t i = 0; i < st.parts.size(); ++i) {
        const std::size_t index = phrase_count + i;
        input.candidates.push_back(index < st.outcome.found.size() ? st.outcome.found[index]
                                                                   : std::vector<search::Visual>{});
    }
    input.mix = setup.mix;
    input.topic_pictures = st.outcome.topic_pictures;
    input.duration = voice.seconds;
    input.min_cut = setup.cut_lengths.first;
    input.max_cut = setup.cut_lengths.second;
    input.topic = st.plan.topic;
    input.seed = setup.seed;
    return input;
}

// What the run's calls share: its setup and dependencies, the results kept between runs, its stop flag and progress.
struct RunContext {
    const RunSetup& setup;
    RunDeps& deps;
    std::mutex& cache_lock;
    RunCache& cache;
    const std::atomic<bool>& cancel;
    Progress& progress;
};

// What the parallel stage made: the voiceover, and the keyword plan with its search.
struct Parallel {
    tl::expected<Voiced, RunError> voiced =
        tl::unexpected(run_error("voice-failed", "The voice stopped unexpectedly."));
    tl::expected<Stage, StageFail> stage = tl::unexpected(StageFail{StepName::Keywords, ""});
};

// The voice on its own thread, the plan and the search here; with a picture check, its model gets ready and its
// workers look at the pictures the search finds (`early`) while it runs.
Parallel parallel_stage(const RunContext& run, const Script& script, check::Looker* looker,
                        const std::string& keyword_key, const std::string& voice_key, ReadyFlag& ready,
                        EarlyStore& early) {
    Progress& progress = run.progress;
    const std::atomic<bool>& cancel = run.cancel;
    Parallel out;
    LookQueue queue;
    std::jthread ready_thread;
    std::vector<std::jthread> workers;
    if (looker != nullptr) {
        ready_thread = std::jthread([&] { get_ready(*looker, ready, progress); });
        for (std::size_t w = 0; w < EARLY_WORKERS; ++w)
            workers.emplace_back([&] { look_worker(*looker, ready, queue, early, cancel); });
    } else {
        ready.set(false);
    }
    // Every way out closes the queue first, so the workers end and can be joined.
    struct Closer {
        LookQueue& queue;
        ~Closer() { queue.close(); }
    } closer{queue};
    // The voice is paid for: it is asked only once the parts are made, so a plan that fails spends nothing on it.
    // It still runs beside the footage search, which takes longest.
    ReadyFlag planned;
    {
        std::jthread voice_thread([&] {
            try {
                if (!planned.wait()) {
                    out.voiced = tl::unexpected(run_error(std::string(VOICE_NOT_ASKED), std::string(STOPPED_ASK)));
                    return;
                }
                out.voiced = voiceover(run.deps, run.cache_lock, run.cache, voice_key, script, progress, cancel);
            } catch (...) {
                out.voiced = tl::unexpected(run_error("voice-failed", "The voice stopped unexpectedly."));
            }
        });
        out.stage =
            keywords_and_search(Inputs{run.setup, run.deps, run.cache_lock, run.cache, cancel, progress, script.phrases,
                                       script.words, script.marks, script.marked, keyword_key, looker, queue, planned});
        queue.close();
        if (!out.stage) report_failure(progress, out.stage.error().first, out.stage.error().second, cancel);
    }
    return out;
}

}  // namespace

std::variant<Made, Ended> run(const RunSetup& setup, RunDeps& deps, std::mutex& cache_lock, RunCache& cache,
                              const std::atomic<bool>& cancel, const ProgressFn& callback) {
    // Preparation.
    const Script script = prepare(setup);
    const std::string& cleaned = script.marks.text;
    const std::vector<ScriptPhrase>& phrase_list = script.phrases;

    check::Looker* const looker = setup.check ? deps.looker() : nullptr;
    RunState initial;
    initial.no_check = looker == nullptr;
    initial.web_video = setup.web_clips;
    Progress progress(std::move(initial), callback);

    const std::string marks_text = marks::ranges_json(script.marks.ranges);
    const std::string keyword_key = compact(bj::array{"keywords", cleaned, setup.orientation, marks_text});
    const std::string voice_key = compact(bj::array{"voice", deps.voice_key(), cleaned});

    // The parallel stage: the voice on its own thread, the plan and the search here.
    ReadyFlag ready;
    EarlyStore early;
    auto [voiced, stage] = parallel_stage(RunContext{setup, deps, cache_lock, cache, cancel, progress}, script, looker,
                                          keyword_key, voice_key, ready, early);

    if (cancel.load()) return Ended{Ended::Stopped{}};
    Ended::Failed failures;
    if (!stage && stage.error().first == StepName::Keywords) failures.push_back(stage.error());
    if (!voiced && voiced.error().code != VOICE_NOT_ASKED)
        failures.emplace_back(StepName::Voiceover, voiced.error().message);
    if (!stage && stage.error().first != StepName::Keywords) failures.push_back(stage.error());
    if (!failures.empty()) return Ended{std::move(failures)};

    Stage& st = *stage;
    Voiced& voice = *voiced;
    const std::size_t phrase_count = phrase_list.size();
    auto rule = check_or_search_more(setup, deps, looker, ready, early, st, voice, phrase_count, progress, cancel);
    if (auto* ended = std::get_if<Ended>(&rule)) return std::move(*ended);
    st.outcome.empty_parts = 0;
    for (std::size_t i = 0; i < st.parts.size(); ++i) {
        const std::size_t index = phrase_count + i;
        if (index >= st.outcome.found.size() || st.outcome.found[index].empty()) ++st.outcome.empty_parts;
    }

    auto built =
        timeline::build::run_timeline(timeline_input(setup, st, voice, phrase_list, std::get<PictureRule>(rule)),
                                      setup.transition, setup.orientation == "portrait");
    const bool finished = !built.cuts.empty();
    progress.change([&](RunState& s) { s.finished = finished; });

    Made made;
    made.state = progress.take();
    made.script = cleaned;
    made.phrases = phrase_list;
    made.keywords = st.plan.keywords;
    made.parts = std::move(st.parts);
    made.voiced = std::move(voice);
    made.search = std::move(st.outcome);
    made.built = std::move(built);
    made.topic = st.plan.topic;
    made.pixabay = setup.pixabay;
    return made;
}

}  // namespace kavro_run::run
