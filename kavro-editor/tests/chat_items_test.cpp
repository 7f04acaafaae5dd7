// The items a thread shows for a chat's events: message splitting, script counts, replies with their citations,
// feet and undo keys, run steps, videos and their weak cuts, and the thread's head.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "kavro_core/format.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/chat/items.h"
#include "kavro_os/folders.h"

namespace {

namespace ch = kavro_core::chats;
namespace rc = kavro_editor::chat::real_chat;
using namespace rc::item;

// Puts one event through push_event as event 0 of a chat titled "Trip" and returns the items it
// makes. The Pics table dies with this call, so a picture number in a returned item can't be
// looked up afterwards. Tests that need the pictures, the run's voice or the event being answered
// call push_event themselves.
std::vector<rc::Event> items_of(const ch::ChatEvent& e, bool last = true, bool live = false) {
    std::vector<rc::Event> out;
    rc::Pics pics;
    // push_event takes live before last, the reverse of this helper's own parameters. Both are
    // bool, so a swapped pair would still compile and would quietly test the wrong state.
    rc::push_event(out, 0, e, "Trip", pics, live, last);
    return out;
}

// Returns a copy of the item, so callers may bind it to a const reference even when the vector is
// a temporary. It does not check that the item is the sole one; tests that care about the count
// assert the size. The expectations don't stop the test, but at() or std::get then throws, which
// GoogleTest reports as a failure.
template <class T>
T only(const std::vector<rc::Event>& items, std::size_t at = 0) {
    EXPECT_LT(at, items.size());
    EXPECT_TRUE(std::holds_alternative<T>(items.at(at)));
    return std::get<T>(items.at(at));
}

TEST(ThreadItems, OwnerMessagesAndScripts) {
    // What one owner message should give: the text of its Owner items in order, and the word count
    // of its Script item, where nullopt means that no script card is shown.
    struct Case {
        const char* name;
        ch::User user;
        std::vector<std::string> owners;
        std::optional<std::uint32_t> words;
    };
    const boost::json::value file120 = boost::json::object{{"words", 120}};
    // The two blank texts differ by the song: with one, the message is shown with its two spaces
    // untouched, and without one it gives no items of either kind. Text that matches its script
    // apart from outer spaces is not shown a second time. Words are split at runs of white space,
    // so "one  two\nthree four" counts 4.
    const std::vector<Case> cases = {
        {"plain text", {"make it shorter", {}, {}, {}, {}}, {"make it shorter"}, std::nullopt},
        {"song without text", {"  ", {}, {}, {}, boost::json::value("song")}, {"  "}, std::nullopt},
        {"empty without song", {"", {}, {}, {}, {}}, {}, std::nullopt},
        {"file with words", {"", file120, {}, {}, {}}, {}, 120},
        {"text equal to its script", {" one two three ", {}, std::string("one two three"), {}, {}}, {}, 3},
        {"text beside its script", {"here it is", {}, std::string("one  two\nthree four"), {}, {}}, {"here it is"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The defaults of items_of apply here: the message is the last in its chat and no run is
        // live.
        const auto items = items_of(c.user);
        std::vector<std::string> owners;
        std::optional<std::uint32_t> words;
        std::string script;
        // Owner texts are gathered in a list, so a message shown twice would fail the comparison.
        // For scripts the last card found wins.
        for (const auto& i : items) {
            if (const auto* o = std::get_if<Owner>(&i)) owners.push_back(o->text);
            if (const auto* s = std::get_if<Script>(&i)) {
                words = s->words;
                script = s->text;
            }
        }
        EXPECT_EQ(owners, c.owners);
        EXPECT_EQ(words, c.words);
        EXPECT_EQ(script, c.user.script.value_or("")) << "the card keeps the script it counts (a file's: none)";
    }
}

TEST(ThreadItems, AiTextSplitsItsQuoteAndOffersActionsOnlyLast) {
    // The quoted lines lose their "> " marks and stay joined by a line break, while the blank line
    // between text and quote belongs to neither part.
    const ch::AiText text{
        "Here is the line:\n\n> first quoted\n> second quoted", std::vector<std::string>{"export"}, {}};
    const auto last = items_of(text, true);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(only<Said>(last).text, "Here is the line:");
    EXPECT_EQ(only<Said>(last).quote, "first quoted\nsecond quoted");
    EXPECT_EQ(only<Actions>(last, 1).ids, std::vector<std::string>{"export"});
    EXPECT_EQ(items_of(text, false).size(), 1u) << "an earlier message offers no actions";
    // The quote is optional: text without quoted lines leaves it unset, so a card can tell "no
    // quote" from a quote it has to draw.
    EXPECT_FALSE(only<Said>(items_of(ch::AiText{"no quote here", {}, {}})).quote);
}

// Builds a reply for the tests below. The tools count and edits feed the foot's "actions" and
// "edits"; edits stays optional because an absent count is shown as 0 yet gives no undo key.
ch::Agent agent(std::string text, std::vector<ch::SourceRef> sources, std::size_t tools, std::optional<double> edits,
                std::string state = "done") {
    ch::Agent a;
    a.turn = "turn-1";
    a.model = "sonnet";
    // A start time that can't be read keeps clock times out of the head, so the expected head is a
    // fixed text.
    a.started_at = "not a time";
    a.state = std::move(state);
    a.text = std::move(text);
    // The tool entries are all alike, since these tests look only at how many there are.
    for (std::size_t i = 0; i < tools; ++i) a.tools.push_back({"split", "split cut 2", true});
    a.edits = edits;
    a.sources = std::move(sources);
    return a;
}

TEST(ThreadItems, ReplyCitationsAreNumberedInTheOrderCited) {
    // The sources are given as p2 then p7, but the text cites p7 first, so p7 becomes [1] and p2
    // becomes [2]. A repeated citation reuses its number. No source has the id p9, so that mark
    // stays as written.
    const auto items =
        items_of(agent("See [p7], then [p2] and again [p7]; not [p9].",
                       {{"p2", "Two", "b.org", "https://b.org"}, {"p7", "Seven", "a.org", "https://a.org"}}, 0, {}));
    const auto& r = only<AiReply>(items);
    EXPECT_EQ(r.body, "See [1], then [2] and again [1]; not [p9].");
    // The reply's source list follows the new numbers, not the order given: entry 0 is what [1]
    // points to. Each entry pairs the title with the address.
    ASSERT_EQ(r.sources.size(), 2u);
    EXPECT_EQ(r.sources[0].first, "Seven");
    EXPECT_EQ(r.sources[1].second, "https://b.org");
    EXPECT_EQ(r.head, "Claude \u00b7 sonnet") << "a start time that does not read leaves the time out";
}

TEST(ThreadItems, ReplyFeetAndUndoKeys) {
    // One reply with the foot it should show and whether it should carry an undo key.
    struct Case {
        const char* name;
        ch::Agent a;
        std::string foot;
        bool undo;
    };
    // The undo key needs both an edit count and a turn that reached an end. A reply stopped part
    // way keeps its key, while one still marked "working" has none even with 3 edits. Only a count
    // of 1 takes the singular, so 0 reads "0 actions".
    const std::vector<Case> cases = {
        {"singular", agent("ok", {}, 1, 1.0), "1 action \u00b7 1 edit", true},
        {"plural", agent("ok", {}, 0, 2.0), "0 actions \u00b7 2 edits", true},
        {"no edits", agent("ok", {}, 2, std::nullopt), "2 actions \u00b7 0 edits", false},
        {"stopped", agent("ok", {}, 1, 1.0, "stopped"), "1 action \u00b7 1 edit \u00b7 stopped", true},
        {"app closed", agent("ok", {}, 1, 3.0, "working"), "1 action \u00b7 3 edits \u00b7 stopped when the app closed",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // items_of names no event as being answered, which is why the "working" case reads as a
        // reply cut off by the app closing.
        const auto& r = only<AiReply>(items_of(c.a));
        EXPECT_EQ(r.foot, c.foot);
        EXPECT_EQ(r.undo_key.has_value(), c.undo);
    }
    // From here one failed reply is changed step by step, so the later checks build on the fields
    // set earlier: first an error alone, then the same error with a code and some text.
    auto failed = agent("", {}, 0, {}, "error");
    failed.error = "The provider refused.";
    const auto& shown = only<AiReply>(items_of(failed));
    EXPECT_EQ(shown.body,
              "The provider refused. Send the message again, or choose another AI in the menu under the box.")
        << "an empty reply shows its error and what to do next";
    EXPECT_TRUE(shown.failed);
    EXPECT_EQ(shown.foot, "0 actions \u00b7 0 edits \u00b7 no answer");
    // The error code picks the advice after the error: "limit" says to wait for the reset, where
    // no code said to send the message again.
    failed.error_code = "limit";
    failed.text = "Half a";
    EXPECT_EQ(only<AiReply>(items_of(failed)).body,
              "Half a\n\nThe provider refused. Wait until the limit resets, or choose another AI in the menu under the "
              "box.")
        << "what it said before the failure stays, the error set apart below it";
}

// A reply that stopped before it was done says why, by the reason its turn ended with, and how to go on, under what
// it said so far; the foot keeps its short word.
TEST(ThreadItems, AStoppedReplySaysWhyAndHowToGoOn) {
    // The fields that decide the wording are the state, the stop reason and whether the turn is
    // being answered now. The body should hold the reply's text, a blank line and the explanation,
    // or the explanation alone when nothing was said.
    const struct {
        const char* name;
        const char* state;
        std::optional<std::string> reason;
        // Splits the two "working" cases with no reason: answering now leaves the text alone, and
        // otherwise the reply counts as cut off when the app closed.
        bool live;  ///< the turn is answering right now
        const char* text;
        const char* body;
        const char* foot_end;  ///< after the counts
    } cases[] = {
        {"the owner's Stop", "stopped", "owner", false, "Trimmed two cuts",
         "Trimmed two cuts\n\nYou stopped the AI here. Send a message to go on.", " \u00b7 stopped"},
        {"the AI's own limit", "stopped", "limit", false, "Trimmed two cuts",
         "Trimmed two cuts\n\nThe AI stopped at its own limit of steps or time. Ask it to continue, and it goes on "
         "from here.",
         " \u00b7 stopped"},
        {"the limit, nothing said", "stopped", "limit", false, "",
         "The AI stopped at its own limit of steps or time. Ask it to continue, and it goes on from here.",
         " \u00b7 stopped"},
        {"the app closed", "stopped", "closed", false, "Trimmed two cuts",
         "Trimmed two cuts\n\nThis reply stopped when the app closed. Send the message again to go on.",
         " \u00b7 stopped"},
        {"no reason kept", "stopped", std::nullopt, false, "Trimmed two cuts",
         "Trimmed two cuts\n\nThe AI stopped before it was done. Send the message again to go on.", " \u00b7 stopped"},
        {"cut off by the app's closing", "working", std::nullopt, false, "Trimmed two cuts",
         "Trimmed two cuts\n\nThis reply stopped when the app closed. Send the message again to go on.",
         " \u00b7 stopped when the app closed"},
        {"still being written", "working", std::nullopt, true, "Trimmed two cuts", "Trimmed two cuts",
         " \u00b7 answering\u2026"},
        {"done", "done", std::nullopt, false, "Trimmed two cuts", "Trimmed two cuts", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 12 tools and 48 edits in every case, the counts in the foot are constant and only
        // its ending varies.
        auto a = agent(c.text, {}, 12, 48.0, c.state);
        a.stop_reason = c.reason;
        std::vector<rc::Event> items;
        rc::Pics pics;
        // The last argument is the index of the event being answered. It is 0 here because the
        // reply is pushed as event 0; nullopt means that nothing is being answered. The empty
        // argument before it is the run's voice, which a reply has no use for.
        rc::push_event(items, 0, a, "Trip", pics, false, true, {},
                       c.live ? std::optional<std::size_t>(0) : std::nullopt);
        const auto& r = only<AiReply>(items);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.foot, fmt::format("12 actions \u00b7 48 edits{}", c.foot_end));
        // Being stopped is not a failure: in these cases the flag stays off even though the body
        // explains what happened.
        EXPECT_FALSE(r.failed);
    }
}

// A turn that found no AI set up says where to set one up once, and then what to do.
TEST(ThreadItems, ANotSetUpTurnSaysWhereToSetUpAnAiOnce) {
    // The first two errors already name the place in Settings, so only "Then send the message
    // again." is added. The third names no place, so the added sentence gives both the place and
    // the next step. Adding the full sentence every time would send the reader to Settings twice.
    const struct {
        const char* error;
        const char* body;
    } cases[] = {
        {"Set up an AI in Settings \u2192 AI & keys (a login or an API key).",
         "Set up an AI in Settings \u2192 AI & keys (a login or an API key). Then send the message again."},
        {"Claude isn't set up. Settings \u2192 AI & keys \u2192 Add provider \u2192 Claude.",
         "Claude isn't set up. Settings \u2192 AI & keys \u2192 Add provider \u2192 Claude. Then send the message "
         "again."},
        {"Gemini can't answer in this version of Kavro AI.",
         "Gemini can't answer in this version of Kavro AI. Set up an AI in Settings \u2192 AI & keys, then send the "
         "message again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto failed = agent("", {}, 0, {}, "error");
        failed.error = c.error;
        // This code replaces the general advice about choosing another AI under the box, which is
        // of no use while none is set up.
        failed.error_code = "not-setup";
        EXPECT_EQ(only<AiReply>(items_of(failed)).body, c.body);
    }
}

TEST(ThreadItems, RunStepsMarkTheirStatus) {
    ch::Run run;
    // The times here are not real ones. What counts for these checks is that an end is set, since
    // a run with no end that isn't live would gain a closing card and break the count of four.
    run.started_at = "s";
    run.ended_at = "e";
    // Each value is a status, optionally followed by a dot and a detail. The keys are given out of
    // order on purpose: the lines must come out as keywords, voiceover, search and then the
    // unknown "custom", which keeps its raw name as its label.
    run.steps = boost::json::object{{"search", "done \u00b7 3 sites"},
                                    {"keywords", "pending"},
                                    {"voiceover", "running"},
                                    {"custom", "cancelled \u00b7 by you"}};
    const auto items = items_of(run);
    ASSERT_EQ(items.size(), 4u);
    // The fixed steps first, in their order, then the others.
    EXPECT_EQ(only<StepLine>(items, 0).text, "Parts \u00b7 not done");
    EXPECT_EQ(only<StepLine>(items, 0).mark, rc::Mark::NotDone);
    // "running" in a run that isn't live can't still be true, so the step reads as stopped and not
    // as in progress.
    EXPECT_EQ(only<StepLine>(items, 1).text, "Voice \u00b7 stopped when the app closed");
    EXPECT_EQ(only<StepLine>(items, 1).mark, rc::Mark::Stopped);
    EXPECT_EQ(only<StepLine>(items, 2).text, "Footage \u00b7 3 sites");
    EXPECT_EQ(only<StepLine>(items, 2).mark, rc::Mark::Done);
    // A cancelled step shows its detail in place of the status word, and its mark is Failed, not
    // Stopped.
    EXPECT_EQ(only<StepLine>(items, 3).text, "custom \u00b7 by you");
    EXPECT_EQ(only<StepLine>(items, 3).mark, rc::Mark::Failed);

    // A finished run's own record: its steps "completed", the cuts step with no detail.
    run.steps = boost::json::object{{"search", "completed \u00b7 31 searches"}, {"timeline", "completed"}};
    // "completed" is read the same way as "done". With no detail the line is the bare label,
    // without a trailing dot.
    const auto finished = items_of(run);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(only<StepLine>(finished, 0).text, "Footage \u00b7 31 searches");
    EXPECT_EQ(only<StepLine>(finished, 0).mark, rc::Mark::Done);
    EXPECT_EQ(only<StepLine>(finished, 1).text, "Cuts");
    EXPECT_EQ(only<StepLine>(finished, 1).mark, rc::Mark::Done);

    // While the chat's run works, a step in progress is a progress card and pending steps wait unseen.
    run.ended_at.reset();
    // Only the search step gives an item, because the pending one is held back while the run is
    // live. The card's progress comes from the detail: 12 of 40 parts is 0.3.
    run.steps = boost::json::object{{"keywords", "pending"}, {"search", "in-progress \u00b7 12 / 40 parts"}};
    const auto live = items_of(run, true, true);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(only<Working>(live).title, "Footage from Pexels and Pixabay");
    EXPECT_FLOAT_EQ(only<Working>(live).progress, 0.3f);
    // The card counts the run's own parts and is the running one (it offers Stop).
    EXPECT_EQ(only<Working>(live).done, 12u);
    EXPECT_EQ(only<Working>(live).total, 40u);
    EXPECT_TRUE(only<Working>(live).live);
    // The trailing percentage must not disturb the count: 7 and 8 are still read from the part
    // before it.
    run.steps = boost::json::object{{"search", "in-progress \u00b7 7 / 8 parts \u00b7 88%"}};
    const auto eight = items_of(run, true, true);
    EXPECT_EQ(only<Working>(eight).done, 7u);
    EXPECT_EQ(only<Working>(eight).total, 8u);
    run.steps = boost::json::object{{"search", "in-progress \u00b7 looking"}};
    const auto uncounted = items_of(run, true, true);
    EXPECT_EQ(only<Working>(uncounted).total, 0u) << "a detail that counts no parts gives none";
}

// A run cut short by quitting never wrote its end; read again later it ends as a run stopped with Stop does: the
// same card, saying no video was made, with Try again.
TEST(ThreadItems, ARunTheAppClosedOnSaysSoAndOffersTryAgainAsAStoppedRunDoes) {
    // Stands for the run the owner ended with Stop, as the measure for the card built further
    // down: the buttons must match and the title must not.
    ch::Error stopped;
    stopped.message = "Stopped. Nothing made so far is lost; Try again goes on from there.";
    stopped.stopped = true;
    const auto by_stop = only<Failure>(items_of(stopped));

    // No end time is set, and items_of is called below with live off. Those two facts together are
    // what mark the run as one the app closed on.
    ch::Run run;
    run.started_at = "s";
    run.steps = boost::json::object{{"keywords", "done · 5 parts"}, {"voiceover", "in-progress · 0 of 1 parts"}};
    const auto items = items_of(run);
    // Two step lines and, after them, the closing card. The unfinished voice step keeps its "0 of
    // 1 parts" detail.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(only<StepLine>(items, 1).text, "Voice · 0 of 1 parts");
    const auto closed = only<Failure>(items, 2);
    EXPECT_EQ(closed.title, "The app closed during the video") << "the owner stopped nothing";
    EXPECT_NE(closed.title, by_stop.title);
    EXPECT_EQ(closed.buttons, by_stop.buttons);
    EXPECT_EQ(closed.message, "The app closed before the video was made. Try again goes on.");

    // While the run works in this session, or once it wrote its end, there is no such card.
    const auto no_end_card = [](const std::vector<rc::Event>& shown) {
        return std::none_of(shown.begin(), shown.end(),
                            [](const rc::Event& e) { return std::holds_alternative<Failure>(e); });
    };
    // The same run without an end, now live: it may still finish, so the card would be wrong. The
    // next check turns this round, with the run no longer live but its end written.
    EXPECT_TRUE(no_end_card(items_of(run, true, true)));
    run.ended_at = "e";
    EXPECT_TRUE(no_end_card(items_of(run)));
}

TEST(ThreadItems, VideoListsThreeWeakCutsAndItsCredits) {
    ch::Video v;
    // 3725.4 seconds is 1 hour, 2 minutes and 5.4 seconds, shown as 1:02:05.
    v.duration = 3725.4;
    v.format = "16:9";
    v.cuts = 12;
    v.weak = 5;
    for (int i = 0; i < 5; ++i) {
        v.shots.push_back(boost::json::object{{"weak", true},
                                              {"part", 0},
                                              {"line", i},
                                              {"tier", i == 0 ? "usable" : ""},
                                              {"source", "pexels"},
                                              {"by", i % 2 == 0 ? "Ann" : "Bo"}});
    }
    // The shots refer to this entry by its index, 0, and the words listed for a weak cut come from
    // here.
    v.parts.push_back(boost::json::object{{"words", "the sea at night"}});
    const auto items = items_of(v);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(only<Video>(items).subtitle, "Video \u00b7 1:02:05 \u00b7 16:9 \u00b7 12 cuts");
    const auto& weak = only<WeakCuts>(items, 1);
    // At most three weak cuts are listed and the rest are only counted: 5 less 3 leaves 2.
    ASSERT_EQ(weak.cuts.size(), 3u);
    EXPECT_EQ(weak.more, 2u);
    EXPECT_EQ(weak.cuts[0].words, "the sea at night");
    EXPECT_EQ(weak.cuts[0].line, 1u);
    EXPECT_TRUE(weak.cuts[0].usable);
    EXPECT_EQ(only<Credits>(items, 2).count, 2u) << "duplicate credits count once";
    EXPECT_EQ(weak.cuts[2].cut, 2u) << "each listed cut keeps its place on the main track";
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // The cuts row takes its figures from the video's own totals, so it says 12 cuts although only
    // five shots are given. Makers follow the credit count in the order they first appear.
    EXPECT_EQ(only<Video>(items).details, (Rows{{"Voice", "No voiceover"},
                                                {"Cuts", "12 cuts \u00b7 0 lines \u00b7 5 weak"},
                                                {"Stock credits", "2"},
                                                {"Ann", "Pexels"},
                                                {"Bo", "Pexels"}}));
    // The voice the run settled on; past six makers the rest are counted.
    for (int i = 0; i < 8; ++i)
        v.shots.push_back(boost::json::object{{"source", "pixabay"}, {"by", fmt::format("M{}", i)}});
    // The voice is an argument of push_event that items_of doesn't pass, hence the direct call.
    std::vector<rc::Event> voiced;
    rc::Pics pics;
    rc::push_event(voiced, 0, v, "Trip", pics, false, true, "ElevenLabs \u00b7 Bella");
    const auto& details = only<Video>(voiced).details;
    // Three fixed rows, six makers and one closing row. Ann, Bo and M0 to M7 make 10 makers, so
    // the closing row counts 10 less 6, which is 4.
    ASSERT_EQ(details.size(), 3u + 6u + 1u);
    EXPECT_EQ(details[0], (std::pair<std::string, std::string>{"Voice", "ElevenLabs \u00b7 Bella"}));
    EXPECT_EQ(details[2].second, "10");
    EXPECT_EQ(details.back(), (std::pair<std::string, std::string>{"", "and 4 more"}));
    v.weak = 0;
    // The shots are still flagged weak at this point, so it is the video's own total that decides
    // whether the card appears. The video and its credits remain.
    EXPECT_EQ(items_of(v).size(), 2u) << "no weak-cuts card without weak cuts";
}

TEST(ThreadItems, SmallKindsAndNames) {
    EXPECT_EQ(kavro_core::format::length_text(65), "1:05");
    // The length is rounded to whole seconds before it is split into minutes. Splitting first
    // would turn 59.9 into "0:60".
    EXPECT_EQ(kavro_core::format::length_text(59.9), "1:00");
    EXPECT_EQ(kavro_core::format::length_text(18.6), "0:19") << "as the chat's sentence says 19 seconds";
    EXPECT_EQ(kavro_core::format::length_text(18.4), "0:18");
    // A length below zero is shown as zero and never with a minus sign.
    EXPECT_EQ(kavro_core::format::length_text(-3), "0:00");
    EXPECT_EQ(rc::style_place("cinematic"), 0);
    // An unknown style falls back to place 0, which is also the place of "cinematic", so 0 alone
    // doesn't prove that the name was known. No style at all has a place of its own, 11.
    EXPECT_EQ(rc::style_place("unlisted"), 0);
    EXPECT_EQ(rc::style_place(std::nullopt), 11);
    EXPECT_EQ(rc::style_place("kids"), 10);
    EXPECT_EQ(only<StepLine>(items_of(ch::Voice{"allowed", "Rachel", 120.0})).text,
              "Voice allowed \u00b7 Rachel \u00b7 120 characters");
    // A voice event with nothing decided asks the owner only while it is the last event. Once the
    // chat has moved on, it becomes a plain line marked not done.
    EXPECT_TRUE(std::holds_alternative<VoiceAsk>(items_of(ch::Voice{}, true).at(0)));
    EXPECT_EQ(only<StepLine>(items_of(ch::Voice{}, false)).mark, rc::Mark::NotDone);
    // The title follows the step that failed, and an error that names no step gets the general
    // title. The stopped flag gives a title of its own.
    EXPECT_EQ(only<Failure>(items_of(ch::Error{"No key", std::string("voiceover"), {}, {}})).title,
              "The voice wasn't made");
    EXPECT_EQ(only<Failure>(items_of(ch::Error{"It broke", {}, {}, {}})).title, "Something went wrong");
    EXPECT_EQ(only<Failure>(items_of(ch::Error{"Stopped.", {}, {}, true})).title, "You stopped the video")
        << "the owner's own stop is no fault";
    ch::Questions q;
    // Stored answers are texts, while the card holds the places of the chosen options. The format
    // is matched with its resolution attached, and the last two answers are left open to check
    // what the card shows for them.
    q.answers = ch::Answers{"9:16 \u00b7 720p", "Clips only", "Wipe", std::string("on"), std::nullopt, std::nullopt};
    const auto& look = only<LookAsk>(items_of(q));
    EXPECT_EQ(look.format, 3);
    EXPECT_EQ(look.visuals, 2);
    EXPECT_EQ(look.transition, 3);
    // Chat files keep the hook answer as "on" or "off" (nothing else passes their check), so "on" must show.
    EXPECT_EQ(look.hook, 1);
    // The open style answer gives place 11, as style_place does for no style; the open speed
    // answer shows place 1.
    EXPECT_EQ(look.style, 11);
    EXPECT_EQ(look.speed, 1);
}

TEST(ThreadItems, HeadNamesTheProjectUnlessTheTitleSaysIt) {
    ch::ChatRecord r;
    // Outer spaces and letter case are ignored when the title is compared with the project's name,
    // so this matches "Sea salt" and the head says "Video" instead of repeating the name.
    r.title = "  sea SALT ";
    rc::Pics pics;
    auto t = rc::events_live(r, rc::ProjectInfo{"Sea salt", 65, std::nullopt, std::nullopt}, pics, false);
    EXPECT_EQ(t.header.subtitle, "Video \u00b7 1:05");
    EXPECT_TRUE(t.header.in_project);
    r.title = "Other";
    // A project length of 0 means that no video has been made, so the head says so instead of
    // showing "0:00".
    t = rc::events_live(r, rc::ProjectInfo{"Sea salt", 0, std::nullopt, std::nullopt}, pics, false);
    EXPECT_EQ(t.header.subtitle, "Sea salt \u00b7 No video yet");
    t = rc::events_live(r, std::nullopt, pics, false);
    EXPECT_EQ(t.header.subtitle, "Not in a project");
    EXPECT_FALSE(t.header.in_project);
}

// Each video's card is named after the script it was made from: a second video in the thread is not named after
// the first one's script (nor after the chat, named from it).
TEST(ThreadItems, EachVideoIsNamedAfterItsOwnScript) {
    // The chat's title equals the name expected for the first video, so a second card that took
    // its name from the chat or from the first script would show the owls again and fail.
    ch::ChatRecord r;
    r.title = "Owls can turn their heads";
    const auto script = [](std::string text) {
        ch::User u;
        u.script = std::move(text);
        return u;
    };
    ch::Video v;
    v.duration = 30;
    v.format = "16:9";
    // The same video is used twice, so nothing in the video itself can tell the cards apart; only
    // the script before each one can.
    r.events = {script("Owls can turn their heads almost all the way round."), v,
                script("Bees dance to tell the hive where the flowers are."), v};
    rc::Pics pics;
    const auto t = rc::events_live(r, std::nullopt, pics, false);
    std::vector<std::string> titles;
    for (const auto& e : t.items)
        if (const auto* shown = std::get_if<Video>(&e)) titles.push_back(shown->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Owls can turn their heads", "Bees dance to tell the hive"}));
}

// A second script in the thread remakes its project: the cards of the earlier videos say they were replaced, the
// newest (the one the project opens) reads as its own.
TEST(ThreadItems, AnEarlierVideosCardSaysALaterOneReplacedIt) {
    ch::ChatRecord r;
    r.title = "Sea salt";
    const auto video = [](double seconds, std::uint32_t cuts) {
        ch::Video v;
        v.duration = seconds;
        v.format = "9:16";
        v.cuts = cuts;
        return v;
    };
    // The lengths are rounded as elsewhere, so 12.84 reads 0:13. Replaced cards drop the format
    // and the cut count, which only the current video keeps.
    r.events = {video(15, 7), video(12.84, 5), video(9, 4)};
    rc::Pics pics;
    // The project gives a length but no cut count here. The newest video, 9 seconds long, must
    // still be taken as the current one.
    const auto t = rc::events_live(r, rc::ProjectInfo{"Sea salt", 9, std::nullopt, std::nullopt}, pics, false);
    std::vector<std::string> subtitles;
    for (const auto& item : t.items) {
        if (const auto* v = std::get_if<Video>(&item)) subtitles.push_back(v->subtitle);
    }
    EXPECT_EQ(subtitles, (std::vector<std::string>{
                             "Replaced by the video below \u00b7 0:15 \u00b7 kept as a restore point",
                             "Replaced by the video below \u00b7 0:13 \u00b7 kept as a restore point",
                             "Video \u00b7 0:09 \u00b7 9:16 \u00b7 4 cuts",
                         }));
}

// A restore may put an earlier video of the thread back: the card of the video the project holds now (its length
// and cuts) reads as the video, and every other card says what replaced it.
TEST(ThreadItems, TheCardOfTheVideoARestorePutBackReadsAsTheProjectsVideo) {
    ch::ChatRecord r;
    r.title = "Sea salt";
    const auto video = [](double seconds, std::uint32_t cuts) {
        ch::Video v;
        v.duration = seconds;
        v.format = "16:9";
        v.cuts = cuts;
        return v;
    };
    // All three differ in both length and cuts, so each project below can match at most one of
    // them.
    r.events = {video(16, 6), video(14.2, 7), video(9, 4)};
    struct Case {
        std::string what;
        // The project's state after the restore. Its second value is the length and its fourth the
        // cut count, and both are compared with the videos.
        rc::ProjectInfo project;
        std::vector<std::string> subtitles;
    };
    // Cards before the current video point to it "below", and cards after it speak of a restore
    // "above". The last case has the first video's 16 seconds but 5 cuts instead of 6, so length
    // alone must not count as a match; the newest card then stands as current.
    const std::vector<Case> cases = {
        {"the first video restored",
         {"Sea salt", 16, std::nullopt, 6},
         {"Video \u00b7 0:16 \u00b7 16:9 \u00b7 6 cuts",
          "Replaced by a restore of the video above \u00b7 0:14 \u00b7 kept as a restore point",
          "Replaced by a restore of the video above \u00b7 0:09 \u00b7 kept as a restore point"}},
        {"the second video restored",
         {"Sea salt", 14.2, std::nullopt, 7},
         {"Replaced by the video below \u00b7 0:16 \u00b7 kept as a restore point",
          "Video \u00b7 0:14 \u00b7 16:9 \u00b7 7 cuts",
          "Replaced by a restore of the video above \u00b7 0:09 \u00b7 kept as a restore point"}},
        {"the newest in place",
         {"Sea salt", 9, std::nullopt, 4},
         {"Replaced by the video below \u00b7 0:16 \u00b7 kept as a restore point",
          "Replaced by the video below \u00b7 0:14 \u00b7 kept as a restore point",
          "Video \u00b7 0:09 \u00b7 16:9 \u00b7 4 cuts"}},
        {"edited since: no card is the project, the newest stands",
         {"Sea salt", 16, std::nullopt, 5},
         {"Replaced by the video below \u00b7 0:16 \u00b7 kept as a restore point",
          "Replaced by the video below \u00b7 0:14 \u00b7 kept as a restore point",
          "Video \u00b7 0:09 \u00b7 16:9 \u00b7 4 cuts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rc::Pics pics;
        const auto t = rc::events_live(r, c.project, pics, false);
        std::vector<std::string> subtitles;
        for (const auto& item : t.items) {
            if (const auto* v = std::get_if<Video>(&item)) subtitles.push_back(v->subtitle);
        }
        EXPECT_EQ(subtitles, c.subtitles);
    }
}

TEST(ThreadItems, AVideosCoverIsTheFirstCutPictureTheProjectKeeps) {
    const auto project = kavro_os::folders::fresh_temp_dir("kavro-chat-items-cover");
    const std::string gone = "https://images.example/pictures/gone.jpg";
    const std::string kept = "https://images.example/pictures/kept.jpg?w=640";
    // The kept copy goes where the lookup expects it, under a file name derived from the address.
    // Changing this folder or the naming on one side only would leave the cover unset.
    const auto kept_file = project / "media" / "stock" / *kavro_core::media_files::media_key(kept);
    std::filesystem::create_directories(kept_file.parent_path());
    // The stream is a temporary, so the file is written and closed before the next statement. The
    // content is no real picture, which shows that finding a cover doesn't depend on decoding the
    // file.
    std::ofstream(kept_file) << "a picture";
    ch::Video v;
    v.duration = 14;
    v.format = "16:9 \u00b7 1080p";
    v.cuts = 3;
    // The first two shots have no kept file, so the cover must come from the third. Taking the
    // first shot without looking further would give no cover.
    for (const auto* url : {"", gone.c_str(), kept.c_str()}) v.shots.push_back(boost::json::object{{"url", url}});
    rc::Pics pics;
    // The folder has to be set before push_event runs, as the kept copies are looked up during
    // that call.
    pics.folder = project;
    std::vector<rc::Event> items;
    rc::push_event(items, 0, v, "Trip", pics, false, true);
    const auto cover = only<Video>(items).cover;
    ASSERT_TRUE(cover) << "a cut whose picture the project keeps gives the cover";
    // The cover is an index into pics.sources, so the range is checked before the entries are
    // read.
    ASSERT_LT(*cover, pics.sources.size());
    EXPECT_EQ(pics.sources[*cover].kind, rc::Pics::Source::Kind::File);
    EXPECT_EQ(pics.sources[*cover].text, kept_file.string());
    EXPECT_EQ(pics.sources.size(), 1u) << "an address the project keeps nothing for names no picture";
    rc::Pics elsewhere;
    EXPECT_FALSE(elsewhere.add(kept)) << "without the project's folder there is no kept copy";
    std::filesystem::remove_all(project);
}

TEST(ThreadItems, PicturesAreNamedOnceAndNeverOutsideTheProject) {
    rc::Pics pics;
    // add returns the picture's index in the table, or nothing when it refuses the text. Adding
    // the same text again gives back the first index.
    EXPECT_EQ(pics.add("data:image/png;base64,AAAA"), 0u);
    EXPECT_EQ(pics.add("data:image/png;base64,AAAA"), 0u) << "one text, one picture";
    EXPECT_FALSE(pics.add("media/a.jpg")) << "no folder to find it in";
    pics.folder = "/tmp/project";
    // The index is 1, so the refusal just before used up no place. The same path is accepted now
    // that there is a folder to resolve it against.
    EXPECT_EQ(pics.add("media/a.jpg"), 1u);
    // A relative path that climbs out of the project is refused, and so is the absolute one after
    // it, even though a folder is now set.
    EXPECT_FALSE(pics.add("../elsewhere/b.jpg"));
    EXPECT_FALSE(pics.add("/etc/c.jpg"));
    EXPECT_FALSE(pics.add("media/song.mp3")) << "a sound has no picture";
}

}  // namespace
