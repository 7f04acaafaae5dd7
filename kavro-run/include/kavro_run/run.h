// The auto-video run: one blocking call that turns a written script into a voiceover with word timings, a keyword
// plan with line parts, candidate footage for every part and the planned timeline. It asks the host for everything
// outside (`RunDeps`), keeps reusable results in the host's `RunCache`, reports progress through `RunState` and
// stops when its cancel flag is set.
#pragma once

#include <kavro_run/check.h>
#include <kavro_run/keywords.h>
#include <kavro_run/parts.h>
#include <kavro_run/phrases.h>
#include <kavro_run/pick.h>
#include <kavro_run/search.h>
#include <kavro_run/timeline.h>
#include <kavro_run/timeline/build.h>
#include <kavro_run/topic.h>

#include <boost/json/value.hpp>
#include <tl/expected.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace kavro_run::run {

using phrases::ScriptPhrase;
using timeline::Word;

// ---- Progress -----------------------------------------------------------------------------------------------------

enum class StepName : std::uint8_t { Keywords = 0, Voiceover = 1, Search = 2, Vision = 3, Review = 4 };
enum class StepState : std::uint8_t { Pending = 0, Running = 1, Done = 2, Reused = 3, Cancelled = 4 };

/// "keywords", "voiceover", "search", "vision", "review".
[[nodiscard]] std::string_view step_key(StepName step);
/// The label of a step that failed ("Keywords", "Voiceover", "Stock search").
[[nodiscard]] std::string_view failure_label(StepName step);

struct Step {
    std::optional<std::string> detail;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    StepState state = StepState::Pending;
    bool operator==(const Step&) const = default;
};

struct Found {
    std::size_t part = 0;
    std::uint64_t pictures = 0;
    std::vector<std::string> thumbnails;  ///< up to three
    bool operator==(const Found&) const = default;
};

struct RunState {
    std::optional<std::uint64_t> requests;
    std::vector<std::string> notes;
    std::vector<Found> found;
    std::array<Step, 5> steps{};
    std::optional<topic::VideoTopic> topic;
    std::optional<std::string> warning;
    std::optional<std::string> check_note;
    double voice_seconds = 0;
    bool finished = false;
    bool own_voice = false;
    bool no_check = true;
    bool web_video = false;

    /// Applies `change` to the row of `step`.
    template <class Change>
    void set(StepName step, Change change) {
        change(steps[static_cast<std::size_t>(step)]);
    }
    [[nodiscard]] const Step& step(StepName s) const { return steps[static_cast<std::size_t>(s)]; }
    bool operator==(const RunState&) const = default;
};

/// One row of the run's card.
struct PlanRow {
    std::optional<std::string> detail;
    std::optional<std::uint64_t> percent;
    std::string key;
    std::string label;
    std::string state;
    bool operator==(const PlanRow&) const = default;
};

/// Six rows: one per step, then the cuts row ("timeline").
[[nodiscard]] std::vector<PlanRow> plan_items(const RunState& state, bool running);
/// {key: "state" or "state · detail"} of every row, in order.
[[nodiscard]] boost::json::object step_strings(std::span<const PlanRow> rows);

/// How a run ended without a video.
struct Ended {
    struct Stopped {};
    using Failed = std::vector<std::pair<StepName, std::string>>;
    std::variant<Stopped, Failed> how;

    [[nodiscard]] bool stopped() const { return std::holds_alternative<Stopped>(how); }
    /// The words shown for the ending.
    [[nodiscard]] static std::string message(const Ended& ended);
};

/// Called with the state after every change, under the state's lock: it must only read (copy) the state.
using ProgressFn = std::function<void(const RunState&)>;

/// The run's state under its lock with the host's callback: every change is applied and shown whole, in order.
class Progress {
  public:
    Progress(RunState initial, ProgressFn callback) : state_(std::move(initial)), callback_(std::move(callback)) {}
    template <class Change>
    void change(Change c) {
        std::lock_guard lock(mutex_);
        c(state_);
        if (callback_) callback_(state_);
    }
    [[nodiscard]] RunState copy() {
        std::lock_guard lock(mutex_);
        return state_;
    }
    [[nodiscard]] RunState take() {
        std::lock_guard lock(mutex_);
        return std::move(state_);
    }

  private:
    std::mutex mutex_;
    RunState state_;
    ProgressFn callback_;
};

// ---- The host -----------------------------------------------------------------------------------------------------

/// One voiceover with its word timings.
struct Voiced {
    std::vector<Word> words;  ///< one per word token of the cleaned script, in order
    std::optional<std::string> note;
    boost::json::value voice;  ///< the host's record of how it was made
    std::shared_ptr<const std::vector<float>> samples = std::make_shared<const std::vector<float>>();
    double seconds = 0;
    std::uint64_t voice_parts = 0;
    std::uint32_t sample_rate = 44100;
    bool own_voice = false;
};

/// What a kept keyword plan holds.
struct KeptPlan {
    keywords::KeywordExtraction plan;
    std::vector<parts::LinePart> parts;
    std::vector<std::string> notes;
};

/// Results kept between runs; the host holds it under one lock.
struct RunCache {
    std::map<std::string, KeptPlan> keyword_plans;
    std::map<std::string, Voiced> voiceovers;
    std::map<std::string, search::SearchOutcome> searches;
};

/// Everything a run asks the outside. Every operation may be called from several threads at once.
class RunDeps {
  public:
    virtual ~RunDeps() = default;
    [[nodiscard]] virtual tl::expected<keywords::Answer, RunError> keywords(const std::string& prompt,
                                                                            const boost::json::value& schema) = 0;
    [[nodiscard]] virtual tl::expected<Voiced, RunError> voice(
        const std::string& script, std::span<const ScriptPhrase> phrases,
        const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) = 0;
    [[nodiscard]] virtual std::string voice_key() = 0;
    [[nodiscard]] virtual search::Sources& sources() = 0;
    /// The picture check; null when the host has none. The same answer every time within a run.
    [[nodiscard]] virtual check::Looker* looker() = 0;
    /// The owner's answers to the questions, one per question in order; none when there is no answer. Blocks the
    /// run's calling thread until the owner answers or the host gives up.
    [[nodiscard]] virtual std::optional<std::vector<pick::PickAnswer>> choose(
        const std::vector<pick::PickAsk>& questions) = 0;
};

// ---- The run ------------------------------------------------------------------------------------------------------

struct RunSetup {
    std::string script;
    std::string orientation;  ///< "portrait", or anything else for landscape
    std::string quality;
    std::string mix;  ///< "images", "videos" or anything else for both
    std::optional<timeline::build::Transition> transition;
    search::Extras extras;
    std::pair<double, double> cut_lengths{1.5, 3.0};
    std::uint32_t seed = 0;
    bool pexels = false;
    bool pixabay = false;
    bool web_clips = false;
    /// The host's picture check is used (off: cuts take the best word match, in the sites' order).
    bool check = true;
    /// Only pictures the check judged strong are placed.
    bool strong_only = false;
    /// Script lines asked about in one picture-plan request (at least 1).
    std::size_t plan_lines = keywords::BATCH_LINES;
};

/// What a finished run hands back.
struct Made {
    RunState state;
    std::string script;  ///< normalised, mark lines taken out
    std::vector<ScriptPhrase> phrases;
    std::vector<keywords::PhraseKeyword> keywords;
    std::vector<parts::LinePart> parts;
    Voiced voiced;
    search::SearchOutcome search;
    timeline::build::Built built;
    std::optional<topic::VideoTopic> topic;
    bool pixabay = false;
};

/// The run; blocks until it has made everything or ended without a video.
[[nodiscard]] std::variant<Made, Ended> run(const RunSetup& setup, RunDeps& deps, std::mutex& cache_lock,
                                            RunCache& cache, const std::atomic<bool>& cancel,
                                            const ProgressFn& progress);

// ---- The picture check --------------------------------------------------------------------------------------------

/// Looks already made, by look key ("{part}|{candidate id}"); none for a look that gave no result.
using EarlyLooks = std::map<std::string, std::optional<check::Local>>;

/// The look key of one candidate of one line part.
[[nodiscard]] std::string look_key(std::size_t part, std::string_view id);

/// Everything the picture check stage reads besides the looker and the outcome it changes.
struct CheckInput {
    const RunSetup& setup;
    RunDeps& deps;
    const std::vector<parts::LinePart>& parts;
    const std::optional<topic::VideoTopic>& topic;
    const std::optional<std::string>& topic_text;
    std::size_t phrases = 0;  ///< the number of phrases: line part k's list is `found[phrases + k]`
    const std::atomic<bool>& cancel;
    std::optional<std::string> search_detail;  ///< the search row's detail before the stage
};

/// The picture check: verdicts on every line part's and the topic's candidates, up to two more searches for parts
/// without a strong picture and the owner's picks. Changes `outcome` in place; gives the lowest verdict score a
/// usable picture may have, or `Ended::Stopped`.
[[nodiscard]] std::variant<Ended, double> check_pictures(check::Looker& looker, const CheckInput& in,
                                                         search::SearchOutcome& outcome, EarlyLooks early,
                                                         Progress& progress);

/// One more search round for the (line part, query) pairs, merged into `outcome`; the failure sentence otherwise
/// (the outcome is then unchanged).
[[nodiscard]] std::optional<std::string> search_again(const RunSetup& setup, RunDeps& deps,
                                                      const std::vector<parts::LinePart>& parts, std::size_t first_part,
                                                      search::SearchOutcome& outcome, const std::atomic<bool>& cancel,
                                                      const std::vector<std::pair<std::size_t, std::string>>& wanted);

// ---- Summaries ----------------------------------------------------------------------------------------------------

/// "1 part" or "{n} parts".
[[nodiscard]] std::string parts_text(std::size_t n);
/// The detail, " · " and the text; the text alone without a detail.
[[nodiscard]] std::string join_detail(const std::optional<std::string>& detail, std::string_view text);
/// Who made the plan and how many lines went without AI parts; none when there is nothing to say.
[[nodiscard]] std::optional<std::string> keyword_detail(const keywords::KeywordExtraction& plan);
/// The search's warning when a stock site was limited or Pixabay left a note.
[[nodiscard]] std::optional<std::string> warning_for(bool pexels_limited, bool pixabay_on,
                                                     const std::optional<std::string>& pixabay_note,
                                                     std::uint64_t empty_parts);
/// The lines that sum up a finished run.
[[nodiscard]] std::vector<std::string> activity_lines(const Made& made);
/// The line parts that have pictures but fewer distinct ones than cuts.
[[nodiscard]] std::vector<std::size_t> short_parts(std::span<const timeline::Slot> slots,
                                                   std::span<const std::size_t> distinct,
                                                   std::span<const std::size_t> found);
/// "{subject} — {theme}" or the subject alone.
[[nodiscard]] std::string topic_text(const topic::VideoTopic& topic);

}  // namespace kavro_run::run
