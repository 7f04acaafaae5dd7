// Editing the video by its words: the spans that remove picked words, fillers and pauses, and their cut out of
// the whole timeline with every caption track in step, as one undo step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../../kavro-core/tests/support/temp_dir.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/captions/transcript.h"
#include "kavro_test/paths.h"
#include "support/own_session.h"

namespace transcript_test {
namespace {

namespace cap = kavro_editor::editor::captions;
namespace tr = kavro_editor::editor::captions::transcript;
using tr::Span;
using tr::TimedWord;

// A filler's cut runs to the next word, but no further than 0.25 s past its own end: with "um"
// ending at 1.6, a next word at 1.7 gives 1.7, and one at 2.5 gives 1.85. A pause must be longer
// than a second: the silence from 3 to 4.2 becomes 3.15 to 4.05.
TEST(TranscriptSpans, FillersPausesAndPickedWords) {
    struct Case {
        const char* what;
        std::vector<TimedWord> words;
        std::vector<Span> fillers, pauses;
    };
    const Case cases[] = {
        {"a filler runs on to a near next word",
         {{"so", 0.5, 1.0}, {"um", 1.4, 1.6}, {"yes", 1.7, 2.0}},
         {{1.4, 1.7}},
         {}},
        {"a filler runs on a quarter second at most",
         {{"so", 0.5, 1.0}, {"um", 1.4, 1.6}, {"yes", 2.5, 3.0}},
         {{1.4, 1.85}},
         {}},
        {"a last filler is cut to its end", {{"so", 0.5, 1.0}, {"Uh,", 1.2, 1.5}}, {{1.2, 1.5}}, {}},
        {"capitals and punctuation still count; a hyphenated pair does not",
         {{"ERM\u2026", 0, 0.5}, {"um-uh", 0.6, 0.9}, {"hmm", 1.0, 1.2}},
         {{0, 0.6}, {1.0, 1.2}},
         {}},
        {"a second of silence is no pause; more is, kept 0.15 s at each side",
         {{"a", 0, 1}, {"b", 2, 3}, {"c", 4.2, 5}},
         {},
         {{3.15, 4.05}}},
    };
    // Both functions run on the same words, so a case also proves the absence of the other kind:
    // the 0.9 s gap after "um" in the second case must not count as a pause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fillers = tr::filler_spans(c.words);
        ASSERT_EQ(fillers.size(), c.fillers.size());
        for (std::size_t k = 0; k < fillers.size(); ++k) {
            EXPECT_NEAR(fillers[k].start, c.fillers[k].start, 1e-9);
            EXPECT_NEAR(fillers[k].end, c.fillers[k].end, 1e-9);
        }
        const auto pauses = tr::pause_spans(c.words);
        ASSERT_EQ(pauses.size(), c.pauses.size());
        for (std::size_t k = 0; k < pauses.size(); ++k) {
            EXPECT_NEAR(pauses[k].start, c.pauses[k].start, 1e-9);
            EXPECT_NEAR(pauses[k].end, c.pauses[k].end, 1e-9);
        }
    }
    // Picked words follow the same quarter second rule as fillers: "b" ends at 1.0 and "c" starts
    // at 3.0, so the span ends at 1.25. The last word has no follower and is cut to its own end.
    const std::vector<TimedWord> run = {{"a", 0, 0.5}, {"b", 0.6, 1.0}, {"c", 3.0, 3.4}};
    EXPECT_EQ(tr::word_span(run, 0, 1), (Span{0, 1.25}));
    EXPECT_EQ(tr::word_span(run, 2, 2), (Span{3.0, 3.4}));
}

// A session with two caption tracks holding the same cues, so that a cut asked for on track 0 can
// be checked on track 1 as well. The words have the indexes 0 to 5 across both cues: Hello, um,
// there, How, are, you.
class TranscriptCut : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream f(std::filesystem::path(kavro_test::paths::SESSION_DATA) / "trip.json");
        std::stringstream text;
        text << f.rdbuf();
        // Ten seconds of own footage in three cuts (0–4, 4–7, 7–10 s) with captions and a second language.
        s = session_support::session_of(text.str(), dir.path());
        const std::vector<cap::Cue> cues = {{1.0, 2.0, "Hello um there"}, {5.0, 6.0, "How are you"}};
        ASSERT_TRUE(cap::import_cues(*s, 0, cues));
        // The language has to be added before the second import, as it creates the track 1 that
        // the import writes to.
        ASSERT_TRUE(cap::languages::add_language(*s, "es", cap::languages::Start::Empty));
        ASSERT_TRUE(cap::import_cues(*s, 1, cues));
    }
    std::vector<std::string> texts(std::size_t track) const {
        std::vector<std::string> out;
        for (const auto& w : tr::words(*s, track)) out.push_back(w.text);
        return out;
    }
    // Compared with a count taken just before an edit, not with zero, since the setup has already
    // edited the session.
    std::size_t steps() const { return s->editing.history.undo_steps().size(); }

    // Declared before the session, so it is destroyed after it and the folder object outlives the
    // session using it.
    kavro_test::TempDir dir;
    std::unique_ptr<kavro_editor::editor::Session> s;
};

TEST_F(TranscriptCut, DeletingPickedWordsShortensTheTimelineAndEveryCaptionTrackInOneStep) {
    const auto before = tr::words(*s, 0);
    ASSERT_EQ(before.size(), 6u);
    // Measured before the cut, because word indexes and times shift once words are gone.
    const Span span = tr::word_span(before, 3, 4);  // "How are"
    const double duration = s->doc.project.duration;
    const auto n = steps();
    ASSERT_TRUE(tr::delete_words(*s, 0, {3, 4}));
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(s->editing.history.undo_steps().back().label,
              "Deleted 2 words and shortened the caption \u201cHow are you\u201d");
    // The cut is snapped to frames; the timeline loses it.
    EXPECT_NEAR(s->doc.project.duration, duration - (span.end - span.start), 1.0 / 30 + 1e-9);
    const std::vector<std::string> left = {"Hello", "um", "there", "you"};
    for (std::size_t track : {0u, 1u}) {
        SCOPED_TRACE(track);
        EXPECT_EQ(texts(track), left);
        const auto after = tr::words(*s, track);
        // Index 3 after the cut and index 5 before it are the same word, "you". One frame of slack
        // allows for the snapping.
        EXPECT_NEAR(after[3].start, before[5].start - (span.end - span.start), 1.0 / 30) << "later words move up";
        EXPECT_NEAR(after[0].start, before[0].start, 1e-9) << "earlier words stay";
    }
    ASSERT_TRUE(s->undo());
    EXPECT_DOUBLE_EQ(s->doc.project.duration, duration);
    EXPECT_EQ(texts(0).size(), 6u);
    EXPECT_EQ(texts(1).size(), 6u);
}

TEST_F(TranscriptCut, RemovingFillersAndMovingThePlayhead) {
    // The playhead starts behind the filler, so it has to move back by the time removed before it.
    s->seek(7.0);
    const auto n = steps();
    ASSERT_TRUE(tr::cut_out_spans(*s, "Removed filler words", tr::filler_spans(tr::words(*s, 0))));
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(texts(0), (std::vector<std::string>{"Hello", "there", "How", "are", "you"}));
    EXPECT_EQ(texts(1), texts(0));
    EXPECT_LT(s->playhead, 7.0) << "the playhead keeps to its picture";

    // Two spans with the playhead inside the second: back by the first whole and by its way into the second.
    s->seek(6.0);
    // From 6.0 the first span takes its full second and the second takes the part already passed,
    // 6 − 5 = 1, which leaves 4.0.
    ASSERT_TRUE(tr::cut_out_spans(*s, "Cut", {{1, 2}, {5, 7}}));
    EXPECT_NEAR(s->playhead, 4.0, 1e-9);

    // Nothing to cut: spans under a frame make no step.
    const auto m = steps();
    // 0.01 s is less than a frame of 1/30 s. Below, index 99 is past the last word, so that
    // request deletes nothing either.
    EXPECT_FALSE(tr::cut_out_spans(*s, "Cut", {{3, 3.01}}));
    EXPECT_FALSE(tr::delete_words(*s, 0, {0, 99}));
    EXPECT_EQ(steps(), m);
}

// The import succeeds, so the empty word list comes from the missing footage and not from missing
// captions. The cut must be refused for the same reason, with the duration untouched.
TEST(TranscriptWords, AProjectNotOfOwnFootageHasNoneAndCutsNothing) {
    kavro_core::model::Project project;
    project.duration = 10;
    kavro_editor::editor::Session s("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
    ASSERT_TRUE(cap::import_cues(s, 0, std::vector<cap::Cue>{{1.0, 2.0, "um hello"}}));
    EXPECT_TRUE(tr::words(s, 0).empty());
    EXPECT_FALSE(tr::cut_out_spans(s, "Cut", {{1, 2}}));
    EXPECT_DOUBLE_EQ(s.doc.project.duration, 10);
}

}  // namespace
}  // namespace transcript_test
