#include <gtest/gtest.h>
#include <kavro_core/json.h>
#include <kavro_core/validate.h>
#include <kavro_run/files.h>
#include <kavro_run/phrases.h>
#include <kavro_run/run.h>

#include <boost/json.hpp>

#include "support/estimated_voice.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace run_driver_tests {

namespace rn = kavro_run::run;
namespace se = kavro_run::search;
namespace fl = kavro_run::files;
using rn::StepName;
using rn::StepState;
using se::Visual;

// Takes any extra fields, then sets id and kind last so that these two win over the same keys in
// extra. The result is dereferenced without a test, so the object must be one that read_visual
// accepts.
Visual pic(std::string id, std::string kind, boost::json::object extra = {}) {
    boost::json::object o = std::move(extra);
    o["id"] = id;
    o["kind"] = kind;
    return *kavro_core::model::read_visual(std::move(o));
}

// Six sentences of at least four words and at most eleven, so each becomes a phrase of its own.
// Tests rely on that count of six; a shorter sentence would be joined to a neighbour.
constexpr const char* SCRIPT =
    "The ocean covers most of our planet. Whales sing across thousands of miles of water.\n"
    "Coral reefs are home to a quarter of all sea life. Storms begin as warm air over the waves.\n"
    "Fishermen have read the tides for centuries. Tonight the sea is calm again.";

// Answers stock searches from memory. Pexels gives three pictures per query with ids built from
// the query and a number, so the same search gives the same ids in each run. The other sources
// find nothing. The counter is atomic, so it stays right whichever threads do the searching.
struct StockSources final : se::Sources {
    std::atomic<int> requests{0};
    std::optional<se::SiteErr> pexels_error;
    tl::expected<std::vector<Visual>, se::SiteErr> pexels(se::Kind kind, const std::string& q, const std::string&,
                                                          const std::string&) override {
        // Counted before the error is looked at, so a refused search is a request too.
        ++requests;
        if (pexels_error) return tl::unexpected(*pexels_error);
        std::vector<Visual> out;
        // The query "orca" gives px-orca-0, px-orca-1 and px-orca-2. Later tests lean on this
        // form: the scripted check gives its best score to ids ending in "-0", and another test
        // finds the owner's search by the start of the id.
        for (int i = 0; i < 3; ++i) {
            out.push_back(pic("px-" + q + "-" + std::to_string(i), std::string(se::kind_word(kind)),
                              {{"pexelsId", i + 1},
                               {"sourceUrl", "https://www.pexels.com/photo/" + q + "-" + std::to_string(i) + "/"},
                               {"thumbnailUrl", "https://images.test/" + q + ".jpg"},
                               {"creatorName", "Maker"},
                               {"durationSeconds", 9}}));
        }
        return out;
    }
    tl::expected<std::vector<Visual>, se::SiteErr> pixabay(se::Kind, const std::string&, const std::string&) override {
        // Pixabay finds nothing but still counts, so the total used to prove that a search was
        // reused covers both sites.
        ++requests;
        return std::vector<Visual>{};
    }
    tl::expected<std::vector<Visual>, kavro_run::RunError> youtube(const se::YoutubeAsk&) override {
        return std::vector<Visual>{};
    }
    tl::expected<std::vector<Visual>, se::SiteErr> extra(se::Extra, se::Kind, const std::string&, const std::string&,
                                                         const std::string&) override {
        return std::vector<Visual>{};
    }
    std::vector<se::NamePicture> names(const std::vector<se::NameAsk>&, const std::optional<std::string>&) override {
        return {};
    }
};

// Stands in for all that a run needs from outside. Tests set the error texts, the voice name, the
// looker and the queued answers before the run starts, and read the counters after it. The
// counters are atomic because the run may do its steps on several threads.
struct FakeDeps final : rn::RunDeps {
    StockSources stock;
    std::atomic<int> asks{0};
    std::atomic<int> voices{0};
    // Counts successful keyword answers, unlike asks, which also counts the ones that fail.
    std::atomic<int> answered{0};
    /// How many keyword answers had come back when the voice was first asked for (-1: never asked).
    std::atomic<int> answered_at_voice{-1};
    // Returned as the voice key. Changing it between two runs on one cache makes the kept
    // voiceover no longer match.
    std::string voice_name = "voice-a";
    std::optional<std::string> keyword_error;
    std::optional<std::string> voice_error;
    // When set, the voice waits until this flag turns true. It points at a flag the test owns,
    // which must outlive the run.
    const std::atomic<bool>* hold_voice_until = nullptr;

    tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string&,
                                                                            const boost::json::value&) override {
        ++asks;
        if (keyword_error) return tl::unexpected(kavro_run::run_error("failed", *keyword_error));
        ++answered;
        // The answer holds an empty object, so the AI names no parts. The runs still expect parts,
        // which must then come from the lines themselves.
        return kavro_run::keywords::Answer{"Test AI", boost::json::object{}, {}};
    }
    tl::expected<rn::Voiced, kavro_run::RunError> voice(
        const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase>,
        const std::function<void(std::uint64_t, std::uint64_t)>& progress) override {
        // The old value of the counter is 0 just for the first call, so that call alone records
        // how many answers were in. A later voiceover can't overwrite it.
        if (voices++ == 0) answered_at_voice = answered.load();
        if (hold_voice_until != nullptr) {
            while (!hold_voice_until->load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The error kind is "stopped", not "failed", as the voice gives up because of the
            // cancel and not because of a fault of its own.
            return tl::unexpected(kavro_run::run_error("stopped", "The voice was stopped."));
        }
        if (voice_error) return tl::unexpected(kavro_run::run_error("failed", *voice_error));
        // Reports 0 of 1 and then 1 of 1 around the work, so the run sees a start and an end even
        // though the voice is made at once.
        progress(0, 1);
        auto v = kavro_run_testing::estimated_voice(script);
        progress(1, 1);
        return v;
    }
    std::string voice_key() override { return voice_name; }
    se::Sources& sources() override { return stock; }
    kavro_run::check::Looker* looker() override { return looker_given; }
    // Notes the questions, then hands out the queued answers one per call, in order. An empty
    // queue gives no answer, which is the default for tests that don't expect to be asked. A
    // queued entry may itself be empty. One lock covers both lists.
    std::optional<std::vector<kavro_run::pick::PickAnswer>> choose(
        const std::vector<kavro_run::pick::PickAsk>& questions) override {
        std::lock_guard lock(asked_mutex);
        asked.push_back(questions);
        if (answers.empty()) return std::nullopt;
        auto next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    kavro_run::check::Looker* looker_given = nullptr;
    std::mutex asked_mutex;
    std::vector<std::vector<kavro_run::pick::PickAsk>> asked;
    std::vector<std::optional<std::vector<kavro_run::pick::PickAnswer>>> answers;
};

// A complete and valid setup that tests copy and change. The fixed seed matters: with it, two runs
// of the same input can be compared cut by cut.
rn::RunSetup setup() {
    rn::RunSetup s;
    s.script = SCRIPT;
    s.orientation = "landscape";
    s.quality = "1080p";
    s.mix = "mix";
    s.pexels = true;
    s.pixabay = true;
    s.seed = 7;
    return s;
}

// Keeps one lock and one cache across calls of go, so a second call on the same Runner can reuse
// what the first one made. A new Runner starts with nothing kept.
struct Runner {
    std::mutex lock;
    rn::RunCache cache;
    std::mutex seen_mutex;
    std::vector<rn::RunState> seen;
    std::variant<rn::Made, rn::Ended> go(const rn::RunSetup& s, FakeDeps& deps, const std::atomic<bool>& cancel) {
        // The state is copied into the list under its own mutex, since the callback may come from
        // another thread and one test reads the list while the run is still going.
        return rn::run(s, deps, lock, cache, cancel, [this](const rn::RunState& st) {
            std::lock_guard l(seen_mutex);
            seen.push_back(st);
        });
    }
};

TEST(RunDriver, MakesAVideoThenReusesThePlanTheVoiceAndTheSearch) {
    Runner runner;
    FakeDeps deps;
    std::atomic<bool> cancel{false};
    const auto first = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(first));
    const auto& made = std::get<rn::Made>(first);
    EXPECT_EQ(made.phrases.size(), 6u);
    EXPECT_FALSE(made.parts.empty());
    // The voiceover must have exactly one timed word for each word of the script, or words and
    // phrases would drift apart.
    EXPECT_EQ(made.voiced.words.size(), kavro_run::phrases::word_texts(made.script).size());
    EXPECT_FALSE(made.built.cuts.empty());
    EXPECT_TRUE(made.state.finished);
    // FakeDeps has no looker by default, so this run goes without a picture check and its Vision
    // step stays pending to the end.
    EXPECT_TRUE(made.state.no_check);
    for (const auto& cut : made.built.cuts) EXPECT_TRUE(cut.visual.has_value()) << cut.index;
    EXPECT_EQ(made.state.step(StepName::Keywords).state, StepState::Done);
    EXPECT_EQ(made.state.step(StepName::Voiceover).state, StepState::Done);
    EXPECT_EQ(made.state.step(StepName::Voiceover).detail.value_or(""), "word times estimated");
    EXPECT_EQ(made.state.step(StepName::Search).state, StepState::Done);
    EXPECT_TRUE(made.state.step(StepName::Search).detail->find("searches on Pexels and Pixabay") != std::string::npos);
    EXPECT_EQ(made.state.step(StepName::Vision).state, StepState::Pending);
    EXPECT_GE(deps.asks.load(), 1);
    EXPECT_EQ(deps.voices.load(), 1);
    EXPECT_GE(deps.answered_at_voice.load(), 1) << "the voice is paid for only once the parts are made";
    // Kept to compare with the second run: the same number afterwards proves that no site was
    // asked again.
    const int requests = deps.stock.requests.load();
    EXPECT_GT(requests, 0);

    runner.seen.clear();
    const auto second = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(second));
    const auto& again = std::get<rn::Made>(second);
    EXPECT_EQ(deps.voices.load(), 1);
    EXPECT_EQ(deps.stock.requests.load(), requests);
    EXPECT_EQ(again.state.step(StepName::Keywords).state, StepState::Reused);
    EXPECT_EQ(again.state.step(StepName::Voiceover).state, StepState::Reused);
    EXPECT_EQ(again.state.step(StepName::Search).state, StepState::Reused);
    // The fallback 99 makes a missing count fail here. With a fallback of 0, a count that was not
    // reported at all would pass for zero requests.
    EXPECT_EQ(again.state.requests.value_or(99), 0u);
    EXPECT_EQ(again.built.cuts, made.built.cuts);  // the same input and seed give the same timeline

    // Another voice reuses the plan and the search and makes a new voiceover.
    deps.voice_name = "voice-b";
    const auto third = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(third));
    // The second call is the one for the new voice. The search stays reused because its result
    // does not depend on the voice.
    EXPECT_EQ(deps.voices.load(), 2);
    EXPECT_EQ(std::get<rn::Made>(third).state.step(StepName::Search).state, StepState::Reused);
}

// Checks which messages reach the user when more than one step would fail. Keywords come first and
// stop the run by themselves; voice and search are both reported, in the order of the steps.
TEST(RunDriver, FailuresComeInStepOrder) {
    std::atomic<bool> cancel{false};
    {
        Runner runner;
        FakeDeps deps;
        deps.keyword_error = "The AI said no.";
        // Set as well, so that a voice that was wrongly started would show up in the message and
        // in the counter.
        deps.voice_error = "The voice said no.";
        const auto r = runner.go(setup(), deps, cancel);
        ASSERT_TRUE(std::holds_alternative<rn::Ended>(r));
        const auto& ended = std::get<rn::Ended>(r);
        // Parts that could not be made spend nothing on the voice service.
        EXPECT_EQ(rn::Ended::message(ended), "Keywords: The AI said no.");
        EXPECT_EQ(deps.voices.load(), 0);
        // A step that failed is shown as cancelled, while one that was not begun stays pending.
        EXPECT_EQ(runner.seen.back().step(StepName::Keywords).state, StepState::Cancelled);
        EXPECT_EQ(runner.seen.back().step(StepName::Voiceover).state, StepState::Pending);
    }
    {
        Runner runner;
        FakeDeps deps;
        deps.stock.pexels_error = se::SiteErr{se::SiteErr::Kind::Fatal, "Pexels refused the key."};
        deps.voice_error = "The voice said no.";
        const auto r = runner.go(setup(), deps, cancel);
        ASSERT_TRUE(std::holds_alternative<rn::Ended>(r));
        // Both errors are in one message, one per line and each with the name of its step. The
        // voice comes first because the order follows the steps, not the moment of failure.
        EXPECT_EQ(rn::Ended::message(std::get<rn::Ended>(r)),
                  "Voiceover: The voice said no.\nStock search: Pexels refused the key.");
        // The plan stays kept for the next run.
        EXPECT_EQ(runner.cache.keyword_plans.size(), 1u);
    }
}

// Needs the voice and the search to run at the same time: the voice is held back by the flag while
// the search goes on to its end. If the voice had to finish before the search began, the stopper
// would run into its limit.
TEST(RunDriver, ACancelWhileTheVoiceIsMadeStopsTheRun) {
    Runner runner;
    FakeDeps deps;
    std::atomic<bool> cancel{false};
    deps.hold_voice_until = &cancel;
    // Waits for the search to be done and then cancels. It gives up after 2000 rounds of 5 ms,
    // about ten seconds, and cancels all the same, so a run that hangs still ends. The thread is
    // declared after the things it refers to, so it is joined before they go away.
    std::jthread stopper([&] {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard l(runner.seen_mutex);
                if (!runner.seen.empty() && runner.seen.back().step(StepName::Search).state == StepState::Done) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel = true;
    });
    const auto r = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Ended>(r));
    EXPECT_TRUE(std::get<rn::Ended>(r).stopped());
    // The last state seen must name the stop on the voice step, since that was the step still at
    // work.
    EXPECT_EQ(runner.seen.back().step(StepName::Voiceover).detail.value_or(""), "Stopped");
    EXPECT_EQ(rn::Ended::message(std::get<rn::Ended>(r)),
              "Stopped. Nothing made so far is lost; Try again goes on from there.");
}

// Turns one running step at a time into its progress row and compares the text and the percentage,
// including the limits at which one or the other is left out.
TEST(RunProgress, RowsAndTheirStrings) {
    struct Case {
        StepName step;
        std::uint64_t done, total;
        std::optional<std::string> detail;
        const char* shown;
        std::optional<std::uint64_t> percent;
    };
    // Percentages round half up: 1 of 8 is 12.5 and shows 13. A done count above the total is held
    // to it, so 30 of 25 reads 25 / 25 and 100%. With nothing done yet, the detail takes the place
    // of the count and there is no percentage. For the keywords a count replaces the detail once
    // it has begun, while the voiceover's "own words" wins over its count.
    for (const auto& c :
         {Case{StepName::Keywords, 10, 25, "Cutting lines on their words", "10 / 25 lines · 40%", 40},
          Case{StepName::Keywords, 1, 3, std::nullopt, "1 / 3 lines · 33%", 33},
          Case{StepName::Keywords, 1, 8, std::nullopt, "1 / 8 lines · 13%", 13},
          Case{StepName::Keywords, 30, 25, std::nullopt, "25 / 25 lines · 100%", 100},
          Case{StepName::Keywords, 0, 25, "Cutting lines on their words", "Cutting lines on their words", std::nullopt},
          Case{StepName::Voiceover, 1, 2, "own words", "own words", std::nullopt},
          Case{StepName::Voiceover, 1, 2, std::nullopt, "1 / 2 voice parts · 50%", 50},
          Case{StepName::Search, 2, 4, std::nullopt, "2 / 4 parts · 50%", 50}}) {
        rn::RunState s;
        s.set(c.step, [&](rn::Step& st) {
            st.state = StepState::Running;
            st.done = c.done;
            st.total = c.total;
            st.detail = c.detail;
        });
        const auto rows = rn::plan_items(s, true);
        // The row is found by the number of the step, so the rows must come in the order in which
        // StepName declares its values.
        const auto& row = rows[static_cast<std::size_t>(c.step)];
        EXPECT_EQ(row.detail.value_or(""), c.shown);
        EXPECT_EQ(row.percent, c.percent);
    }
    rn::RunState initial;
    const auto rows = rn::plan_items(initial, true);
    // A state in which nothing has happened still gives all six rows, so the list on screen does
    // not grow while the run goes on.
    ASSERT_EQ(rows.size(), 6u);
    for (const auto& r : rows) EXPECT_EQ(r.state, "pending");
    EXPECT_EQ(rows[5].key, "timeline");
    rn::RunState reused;
    reused.set(StepName::Voiceover, [](rn::Step& st) { st.state = StepState::Reused; });
    // A reused step reads as completed with a remark, so it is not mistaken for work done in this
    // run.
    EXPECT_EQ(rn::step_strings(rn::plan_items(reused, false)).at("voiceover"), "completed · reused");
    EXPECT_EQ(rn::step_strings(rn::plan_items(reused, false)).at("keywords"), "pending");
}

TEST(RunTexts, SummariesAndChatTexts) {
    using boost::json::value;
    // The time is worked out at 150 words a minute and rounded: 150 words give 60 seconds, 2 words
    // give 0.8 and so 1, and 1 word gives 0.4 and so 0.
    EXPECT_EQ(fl::intro_says(150, 1, "Hi.").at("text"),
              "Got the script — 1 lines, 150 words, about 60 seconds.\n\n> Hi.");
    EXPECT_EQ(fl::intro_says(1, 1, "").at("says").at(0).at("params").at("seconds"), 0);
    EXPECT_EQ(fl::intro_says(2, 1, "").at("says").at(0).at("params").at("seconds"), 1);
    // A sentence ends at a full stop followed by a space. In "e.g.this" no stop has a space after
    // it, so the whole text is kept. A line break ends the line too, even as the first character,
    // which gives an empty result.
    EXPECT_EQ(fl::first_line("One. Two."), "One.");
    EXPECT_EQ(fl::first_line("e.g.this goes on"), "e.g.this goes on");
    EXPECT_EQ(fl::first_line("Wait..."), "Wait...");
    EXPECT_EQ(fl::first_line("\nNext"), "");
    // Cut to 300 characters with the ellipsis added after them, so the result is one character
    // longer than the limit.
    EXPECT_EQ(fl::first_line(std::string(400, 'a')), std::string(300, 'a') + "…");
    // A script of nothing but white space has no words to take a title from, so a fixed one is
    // used. Otherwise the first six words make the title.
    EXPECT_EQ(fl::chat_title_for(" \t "), "New chat");
    EXPECT_EQ(fl::chat_title_for("a b c d e f g h i j"), "a b c d e f");
    const auto params = boost::json::object{{"words", 5234}};
    EXPECT_EQ(fl::plain_says("chat.say.overLimit", params).at("text"),
              "The script has  words — up to 5,000 words work. Shorten it and send it again.");
    // With null in place of the parameters the key is left out altogether, rather than written
    // with a null value.
    EXPECT_FALSE(fl::plain_says("chat.say.voiceSaved", nullptr).at("says").at(0).as_object().contains("params"));
    struct Done {
        value duration, cuts, weak;
        std::vector<std::string> unkept;
        const char* text;
        std::size_t says;
    };
    // Seconds are rounded and held at zero or above: 12.5 gives 13, 12.49 gives 12 and -3 gives 0.
    // The cut count is read as a whole number, so 7.0 counts as 0. Weak cuts and unkept cuts each
    // add one entry to "says". A repeated maker is named once but still counted, so Ann, cut 4 and
    // Ann are three cuts with two names.
    for (const auto& d :
         {Done{12.5, 7, 0, {}, "The video is ready — 13 seconds, 7 cuts", 1},
          Done{12.49, 7.0, 1, {}, "The video is ready — 12 seconds, 0 cuts · 1 weak cut (amber in the editor)", 2},
          Done{-3, 2, 3, {}, "The video is ready — 0 seconds, 2 cuts · 3 weak cuts (amber in the editor)", 2},
          // The cuts whose files are not on this computer are black in the video: the message says whose they are.
          Done{12.5,
               7,
               0,
               {"Maker 2"},
               "The video is ready — 13 seconds, 7 cuts · 1 cut couldn’t be kept on this computer and shows black: "
               "Maker 2",
               2},
          Done{12.5,
               7,
               1,
               {"Ann", "cut 4", "Ann"},
               "The video is ready — 13 seconds, 7 cuts · 1 weak cut (amber in the editor) · 3 cuts couldn’t be kept "
               "on this computer and show black: Ann, cut 4",
               3}}) {
        SCOPED_TRACE(d.text);
        const auto e =
            fl::done_says(boost::json::object{{"duration", d.duration}, {"cuts", d.cuts}, {"weak", d.weak}}, d.unkept);
        EXPECT_EQ(e.at("text"), d.text);
        EXPECT_EQ(e.at("says").as_array().size(), d.says);
    }
    // No warning comes here even though three parts are passed in; the number alone does not call
    // for one.
    EXPECT_FALSE(rn::warning_for(false, true, std::nullopt, 3));
    EXPECT_EQ(rn::warning_for(true, false, std::nullopt, 1).value_or(""),
              "Pexels stopped answering (hourly or monthly limit). 1 part found no picture of its own and borrows one "
              "from the video. Send the script again in the chat later: only those parts are searched again, and the "
              "voiceover is reused.");
    kavro_run::keywords::KeywordExtraction plan;
    EXPECT_FALSE(rn::keyword_detail(plan));
    // Joining leaves out a missing half together with its separator, so the result is "1 part"
    // with nothing in front of it.
    EXPECT_EQ(rn::join_detail(rn::keyword_detail(plan), rn::parts_text(1)), "1 part");
    // An attempt that failed says nothing by itself. Once another service is named as the one that
    // answered, the text before the colon is used for the "after" part.
    plan.attempts = {"Gemini API: busy"};
    EXPECT_FALSE(rn::keyword_detail(plan));
    plan.answered_by = {"Claude CLI"};
    plan.fallbacks = 2;
    EXPECT_EQ(rn::keyword_detail(plan).value_or(""),
              "by Claude CLI after Gemini API · 2 lines were searched by their own words (the AI gave them no parts)");
    using kavro_run::timeline::Slot;
    // Part 0 has two slots but is listed once in the result, and the slot without a part adds
    // nothing. Part 4 lies past the end of the two distinct counts, so a list shorter than the
    // part numbers has to be allowed for.
    const std::vector<Slot> slots = {
        {0, 0, 0, 1, 0}, {0, 1, 1, 2, 0}, {1, 2, 2, 3, 0}, {std::nullopt, 3, 3, 4, 0}, {4, 4, 4, 5, 0}};
    const std::vector<std::size_t> distinct = {1, 3};
    EXPECT_EQ(rn::short_parts(slots, distinct, std::vector<std::size_t>{2, 0, 0, 0, 5}),
              (std::vector<std::size_t>{0, 4}));
    rn::Made made;
    for (int i = 0; i < 101; ++i) made.state.notes.push_back("note");
    const auto lines = rn::activity_lines(made);
    EXPECT_EQ(lines[100], "…and 1 more changed parts");
}

// Makes one real result and then changes it step by step, so the order matters: the complete
// document is checked first, then the chosen marks, then the cut that loses its picture.
TEST(RunFiles, ProjectDataAndTheVideoCard) {
    Runner runner;
    FakeDeps deps;
    std::atomic<bool> cancel{false};
    auto result = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(result));
    // Moved out of the variant into a variable of its own, because the checks further down change
    // its cuts.
    auto made = std::get<rn::Made>(std::move(result));
    fl::ProjectHead head{"p1",
                         "Ocean",
                         SCRIPT,
                         "landscape",
                         "1080p",
                         "mix",
                         boost::json::object{},
                         "elevenlabs",
                         nullptr,
                         "2026-12-28T17:00:00.000Z",
                         1.5,
                         3.0,
                         7};
    const auto doc = fl::project_data(head, made);
    // The keys are compared as a list, so their order in the saved project is held as well as
    // their names.
    std::vector<std::string> keys;
    for (const auto& kv : doc) keys.emplace_back(kv.key());
    const std::vector<std::string> expected = {"schemaVersion",
                                               "id",
                                               "name",
                                               "createdAt",
                                               "updatedAt",
                                               "script",
                                               "options",
                                               "phrases",
                                               "keywords",
                                               "words",
                                               "candidatesByPhrase",
                                               "lineItems",
                                               "candidatesByItem",
                                               "lineParts",
                                               "candidatesByPart",
                                               "searchedQueries",
                                               "partsVersion",
                                               "seed",
                                               "items",
                                               "duration",
                                               "sources",
                                               "candidateOrder"};
    EXPECT_EQ(keys, expected);
    // Version 2 goes with a project that has parts. The bare project further down has none and is
    // written as version 1.
    EXPECT_EQ(doc.at("schemaVersion"), 2);
    EXPECT_EQ(doc.at("candidatesByPart").as_array().size(), made.parts.size());
    EXPECT_EQ(doc.at("sources").at("search").at("partial"), false);
    // The head carries a single time, which serves for both fields of a new project.
    EXPECT_EQ(doc.at("createdAt"), doc.at("updatedAt"));
    // The document goes through the validator itself, so a field that is written in a form the
    // reader refuses fails here. The error is read just when there is one.
    const auto valid = kavro_core::validate::validate(boost::json::value(doc));
    EXPECT_TRUE(valid) << (valid ? "" : valid.error().message) << "\n"
                       << kavro_core::json::to_text(doc.at("items").at(0));

    // A picture marked "chosen" true marks its item; a text does not.
    made.built.cuts[0].visual->extra.emplace("chosen", true);
    made.built.cuts[1].visual->extra.emplace("chosen", "true");
    const auto marked = fl::project_data(head, made);
    EXPECT_EQ(marked.at("items").at(0).at("chosen"), true);
    EXPECT_FALSE(marked.at("items").at(1).as_object().contains("chosen"));

    // Has phrases but no parts, cuts or candidates. The keys for parts and order are then left
    // out, while "items" stays as an empty list.
    rn::Made empty;
    empty.phrases = made.phrases;
    const auto bare = fl::project_data(head, empty);
    EXPECT_FALSE(bare.contains("lineParts"));
    EXPECT_FALSE(bare.contains("candidateOrder"));
    EXPECT_EQ(bare.at("schemaVersion"), 1);
    EXPECT_EQ(bare.at("items"), boost::json::array{});

    // Takes the picture away from the first cut to see what the card shows for it: an empty
    // address, kind "image", source "pexels" and no seconds. The row itself stays, so the card
    // still has one for this cut.
    made.built.cuts[0].visual.reset();
    made.built.cuts[0].weak = true;
    // The capital P is deliberate input: the format is matched exactly, so "Portrait" falls to
    // 16:9 while "portrait" further down gives 9:16.
    const auto card = fl::video_event(made, "Portrait", "720p");
    EXPECT_EQ(card.at("format"), "16:9 · 720p");
    EXPECT_EQ(card.at("unchecked"), true);
    const auto& row = card.at("shots").at(0).as_object();
    EXPECT_EQ(row.at("url"), "");
    EXPECT_EQ(row.at("kind"), "image");
    EXPECT_EQ(row.at("source"), "pexels");
    EXPECT_EQ(row.at("weak"), true);
    EXPECT_FALSE(row.contains("seconds"));
    // The single weak cut is the one marked above, so the run itself made none.
    EXPECT_EQ(card.at("weak"), 1);
    EXPECT_LE(card.at("parts").at(0).at("candidates").as_array().size(), 6u);
    // Site names are matched by case too: "Pixabay" is not recognised and falls back to pexels,
    // while a known lower-case name is returned as it is.
    EXPECT_EQ(fl::site_of(std::string("Pixabay")), "pexels");
    EXPECT_EQ(fl::site_of(std::string("dvids")), "dvids");
    EXPECT_EQ(fl::video_event(made, "portrait", "1080p").at("format"), "9:16 · 1080p");
    const Visual licensed = pic("l", "image", {{"license", {{"name", std::string(120, 'x')}}}});
    // A long licence name is cut to 100 characters, so one picture can't swell the card.
    EXPECT_EQ(fl::license(licensed)->size(), 100u);
}

}  // namespace run_driver_tests

namespace run_check_tests {

namespace rn = kavro_run::run;
namespace se = kavro_run::search;
namespace ck = kavro_run::check;
namespace pk = kavro_run::pick;
using rn::StepName;
using rn::StepState;
using run_driver_tests::FakeDeps;
using run_driver_tests::Runner;
using run_driver_tests::setup;

/// A picture check that answers from a script: the first picture of every query fits its part best.
struct ScriptedLooker final : ck::Looker {
    std::mutex mutex;
    std::map<std::string, int> looked;  // "text|id" → looks
    // The pairs of done and total bytes that ready reports, in order. In the message the done part
    // is rounded down and the total up: 1.5 and 3.2 million show as "1 of 4 MB".
    std::vector<std::pair<std::uint64_t, std::uint64_t>> downloads{{1'500'000, 3'200'000}, {3'200'000, 3'200'000}};
    // When set, the check refuses to start and this text is the reason. Empty means that it is
    // ready.
    std::optional<std::string> fail_ready;
    // Under the rules used here 0.16 counts as strong. Tests lower both scores to 0.05 to get
    // pictures of which none fits.
    float best = 0.16F;
    float rest = 0.13F;
    // Set to true by the first look, which lets a test cancel in the middle of the checking. The
    // flag belongs to the test and must outlive the run.
    std::atomic<bool>* cancel_on_look = nullptr;

    std::optional<std::string> ready(const std::function<void(std::uint64_t, std::uint64_t)>& progress) override {
        for (const auto& [done, total] : downloads) progress(done, total);
        return fail_ready;
    }
    // Counts the look under the lock, since several workers may look at once, and scores by the id
    // alone. The lock is let go before the cancel flag is touched. A look that triggers the cancel
    // still returns its score, so the run has to notice the flag by itself.
    std::optional<ck::Local> look(const std::string& text, const se::Visual& picture) override {
        {
            std::lock_guard lock(mutex);
            ++looked[text + "|" + picture.id];
        }
        if (cancel_on_look != nullptr) *cancel_on_look = true;
        return ck::Local{"text", picture.id.ends_with("-0") ? best : rest, 0.0F};
    }
    ck::CheckRules rules() override { return ck::siglip2_rules(); }
    // Adds up the looks over all pairs of text and picture. It takes the mutex itself, so it must
    // not be called by code that already holds it.
    int looks() {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& [k, v] : looked) n += v;
        return n;
    }
};

// The search results hold one list per phrase first and the lists of the parts after them. With
// six phrases, part 0 is at index 6. The reference points into made, which has to stay alive while
// it is used.
const std::vector<se::Visual>& part_list(const rn::Made& made, std::size_t k) {
    return made.search.found[made.phrases.size() + k];
}

// Gives an empty text when the picture has no verdict or the verdict is not an object, so "not
// judged" can be told from each real tier.
std::string tier_of(const se::Visual& v) {
    const auto* vision = v.extra.if_contains("vision");
    if (vision == nullptr || !vision->is_object()) return "";
    return std::string(kavro_core::json::str_of(vision->get_object(), "tier").value_or(""));
}

// The plain case with a working check: each candidate gets a verdict, each part has a strong
// picture, and so the owner is left alone.
TEST(RunPictureCheck, ARunWithACheckJudgesEveryCandidateOnce) {
    Runner runner;
    FakeDeps deps;
    ScriptedLooker looker;
    deps.looker_given = &looker;
    std::atomic<bool> cancel{false};
    const auto r = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(r));
    const auto& made = std::get<rn::Made>(r);
    EXPECT_FALSE(made.state.no_check);
    const auto& vision = made.state.step(StepName::Vision);
    EXPECT_EQ(vision.state, StepState::Done);
    EXPECT_EQ(vision.total, made.parts.size());
    EXPECT_TRUE(vision.detail.value_or("").starts_with("on this computer \u00b7 ")) << vision.detail.value_or("");
    EXPECT_TRUE(made.state.check_note.value_or("").starts_with("Checked on this computer: ")) << *made.state.check_note;
    // Every candidate of every part has a verdict; the best of each part is strong, so nobody was asked.
    for (std::size_t k = 0; k < made.parts.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_FALSE(part_list(made, k).empty());
        for (const auto& c : part_list(made, k)) EXPECT_NE(tier_of(c), "") << c.id;
        // Holds because the first picture of each query scores 0.16. Without a strong one, the
        // part would be put to the owner and the next check would fail.
        EXPECT_TRUE(std::ranges::any_of(part_list(made, k), [](const auto& c) { return tier_of(c) == "strong"; }));
    }
    EXPECT_TRUE(deps.asked.empty());
    // No picture was looked at twice for one part, whether by the early workers or the stage.
    for (const auto& [key, n] : looker.looked) EXPECT_EQ(n, 1) << key;
    // The download was shown while it ran.
    std::lock_guard l(runner.seen_mutex);
    EXPECT_TRUE(std::ranges::any_of(runner.seen, [](const rn::RunState& s) {
        return s.step(StepName::Vision).detail.value_or("") ==
               "Downloading the picture check \u2014 one time only \u00b7 1 of 4 MB";
    }));
    // The planned cuts take only kept pictures.
    for (const auto& cut : made.built.cuts) {
        if (cut.visual) {
            EXPECT_NE(tier_of(*cut.visual), "reject") << cut.index;
        }
    }
}

// A check that can't start is not a reason to lose the video: the run finishes, marks its Vision
// step as cancelled and carries the reason along.
TEST(RunPictureCheck, ACheckThatCannotStartLeavesTheRunWithoutIt) {
    Runner runner;
    FakeDeps deps;
    ScriptedLooker looker;
    looker.fail_ready = "The picture check couldn't start: no model.";
    deps.looker_given = &looker;
    std::atomic<bool> cancel{false};
    const auto r = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Made>(r));
    const auto& made = std::get<rn::Made>(r);
    EXPECT_TRUE(made.state.no_check);
    EXPECT_EQ(made.state.step(StepName::Vision).state, StepState::Cancelled);
    EXPECT_EQ(made.state.step(StepName::Vision).detail.value_or(""), "The picture check couldn't start: no model.");
    // The summary says why, not that the check is off.
    const auto lines = rn::activity_lines(made);
    EXPECT_NE(std::ranges::find(lines, "Pictures were not checked: The picture check couldn't start: no model."),
              lines.end());
    EXPECT_EQ(std::ranges::find(lines, "Pictures were not checked: the picture check is off in Settings."),
              lines.end());
    // The failed start must keep the run from looking at all, early workers included.
    EXPECT_EQ(looker.looks(), 0);
    EXPECT_FALSE(made.built.cuts.empty());
}

// Follows the owner through three rounds. In the first, part 0 gets a pick and part 1 gets new
// search words. The second and third ask about part 1 alone, because the new pictures score just
// as low.
TEST(RunPictureCheck, TheOwnerPicksSearchesAndIsAskedAtMostThreeTimes) {
    Runner runner;
    FakeDeps deps;
    ScriptedLooker looker;
    looker.best = looker.rest = 0.05F;  // nothing fits: every part goes to the owner
    deps.looker_given = &looker;
    // First: pick the second offer for the first part and ask a search for the second; then ask again twice.
    std::atomic<bool> cancel{false};
    // Passes all calls on to FakeDeps apart from choose, where it needs answers that depend on the
    // questions. It holds a reference, so deps must outlive it.
    struct Answering final : rn::RunDeps {
        FakeDeps& inner;
        explicit Answering(FakeDeps& d) : inner(d) {}
        tl::expected<kavro_run::keywords::Answer, kavro_run::RunError> keywords(const std::string& p,
                                                                                const boost::json::value& s) override {
            return inner.keywords(p, s);
        }
        tl::expected<rn::Voiced, kavro_run::RunError> voice(
            const std::string& script, std::span<const kavro_run::phrases::ScriptPhrase> ph,
            const std::function<void(std::uint64_t, std::uint64_t)>& progress) override {
            return inner.voice(script, ph, progress);
        }
        std::string voice_key() override { return inner.voice_key(); }
        se::Sources& sources() override { return inner.sources(); }
        ck::Looker* looker() override { return inner.looker(); }
        std::vector<std::vector<pk::PickAsk>> asked;
        std::optional<std::vector<pk::PickAnswer>> choose(const std::vector<pk::PickAsk>& questions) override {
            asked.push_back(questions);
            std::vector<pk::PickAnswer> out;
            // Answers belong to the questions by position. This round gives two at most, even if
            // more parts were asked about; the parts without an answer don't come back in the next
            // round.
            if (asked.size() == 1) {
                // The at call throws if the first part has fewer than two choices, so a list that
                // is too short ends the test instead of reading past its end.
                out.push_back(pk::PickAnswer{pk::PickAnswer::Picked{questions[0].choices.at(1).id}});
                if (questions.size() > 1) out.push_back(pk::PickAnswer{pk::PickAnswer::Search{"  blue   whale "}});
                return out;
            }
            // One answer for each question, each asking for the same search. This goes on in the
            // third round too, where searching is no longer offered, so it shows that a fourth
            // question does not follow.
            return pk::PickAnswer::from_elem(questions.size(), pk::PickAnswer{pk::PickAnswer::Search{"orca"}});
        }
    } answering(deps);
    // Called directly, as go accepts a FakeDeps alone. The empty braces are a callback that holds
    // no function, so the run has to manage without one.
    const auto r = rn::run(setup(), answering, runner.lock, runner.cache, cancel, {});
    ASSERT_TRUE(std::holds_alternative<rn::Made>(r));
    const auto& made = std::get<rn::Made>(r);
    ASSERT_GE(made.parts.size(), 2u);
    ASSERT_EQ(answering.asked.size(), 3u);
    const auto& first = answering.asked[0];
    // All scores are too low, so the first round asks about every part at once.
    EXPECT_EQ(first.size(), made.parts.size());
    EXPECT_TRUE(first[0].can_search);
    EXPECT_LE(first[0].choices.size(), 8u);
    // The picked candidate is strong, chosen and says so.
    const std::string picked = first[0].choices[1].id;
    const auto& list0 = part_list(made, 0);
    const auto it = std::ranges::find_if(list0, [&](const auto& c) { return c.id == picked; });
    ASSERT_NE(it, list0.end());
    EXPECT_TRUE(kavro_core::json::flag_of(it->extra, "chosen"));
    EXPECT_EQ(tier_of(*it), "strong");
    // Only the part with the owner's words is asked again, with those words; the third time it may not search.
    ASSERT_EQ(answering.asked[1].size(), 1u);
    EXPECT_EQ(answering.asked[1][0].part, 1u);
    // The spaces at the ends are trimmed but the three between the words stay, so the owner sees
    // the words as they were typed.
    EXPECT_EQ(answering.asked[1][0].words.value_or(""), "blue   whale");
    EXPECT_TRUE(answering.asked[1][0].can_search);
    EXPECT_EQ(answering.asked[2][0].words.value_or(""), "orca");
    EXPECT_FALSE(answering.asked[2][0].can_search);
    // The new pictures join the list of the part that asked for them; their ids show that the fake
    // site really was searched for "orca".
    EXPECT_TRUE(std::ranges::any_of(part_list(made, 1), [](const auto& c) { return c.id.starts_with("px-orca-"); }));
    EXPECT_TRUE(made.state.step(StepName::Vision).detail.value_or("").find("you picked 1 part") != std::string::npos)
        << made.state.step(StepName::Vision).detail.value_or("");
}

// The flag goes up inside the first look, after the search has brought in pictures. The run must
// end as stopped rather than go on with the verdicts it has.
TEST(RunPictureCheck, AStopDuringTheLooksEndsTheRunStopped) {
    Runner runner;
    FakeDeps deps;
    ScriptedLooker looker;
    std::atomic<bool> cancel{false};
    looker.cancel_on_look = &cancel;
    deps.looker_given = &looker;
    const auto r = runner.go(setup(), deps, cancel);
    ASSERT_TRUE(std::holds_alternative<rn::Ended>(r));
    EXPECT_TRUE(std::get<rn::Ended>(r).stopped());
}

// The owner's picture-check settings: the check left out although the host has one, only strong pictures placed,
// and the picture plan asked about a set number of lines at a time.
TEST(RunPictureCheck, TheOwnersCheckSettingsHold) {
    std::atomic<bool> cancel{false};
    {
        Runner runner;
        FakeDeps deps;
        ScriptedLooker looker;
        deps.looker_given = &looker;
        auto s = setup();
        // The looker is there but switched off by the setup, so no_check must be true and the
        // number of looks zero.
        s.check = false;
        // One line for each request makes six requests for the six phrases. The second block
        // leaves this setting alone and gets by with a single request.
        s.plan_lines = 1;
        const auto r = runner.go(s, deps, cancel);
        ASSERT_TRUE(std::holds_alternative<rn::Made>(r));
        const auto& made = std::get<rn::Made>(r);
        EXPECT_TRUE(made.state.no_check);
        EXPECT_EQ(looker.looks(), 0);
        EXPECT_EQ(deps.asks.load(), static_cast<int>(made.phrases.size())) << "one request per line";
        EXPECT_EQ(made.state.step(StepName::Keywords).done, made.phrases.size());
    }
    {
        Runner runner;
        FakeDeps deps;
        ScriptedLooker looker;
        deps.looker_given = &looker;
        auto s = setup();
        s.strong_only = true;
        const auto r = runner.go(s, deps, cancel);
        ASSERT_TRUE(std::holds_alternative<rn::Made>(r));
        const auto& made = std::get<rn::Made>(r);
        EXPECT_EQ(deps.asks.load(), 1) << "six lines fit one request of ten";
        ASSERT_FALSE(made.built.cuts.empty());
        for (const auto& cut : made.built.cuts) {
            // Stops the test at a cut without a picture, because the next line dereferences it.
            // With strong pictures required, each cut must still find one, which the ids ending in
            // "-0" provide.
            ASSERT_TRUE(cut.visual) << cut.index;
            EXPECT_EQ(tier_of(*cut.visual), "strong") << cut.index;
        }
    }
}

}  // namespace run_check_tests
