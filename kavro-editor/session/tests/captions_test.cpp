// The caption track edits on a session with no window: caption files of every format read into the shown track as
// one undo step, bad files refused with nothing changed, the track written out and read back, the row edits and
// find and replace.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kavro_core/caption_runs.h"
#include "kavro_core/caption_tracks.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_editor/editor/captions/actions.h"
#include "kavro_editor/editor/captions/languages.h"
#include "kavro_editor/editor/session.h"
#include "kavro_text/captions/files.h"
#include "vellumrig_captions/mcc.h"

namespace captions_test {
namespace {

namespace json = kavro_core::json;
namespace cap = kavro_editor::editor::captions;
namespace lang = kavro_editor::editor::captions::languages;
namespace files = kavro_text::captions::files;
using kavro_editor::editor::Session;

// An empty project of the user's own footage, or a fixed-length one of `duration` seconds.
std::unique_ptr<Session> session_of(std::optional<double> duration = std::nullopt) {
    // Without a duration the project is of the Own kind and has no fixed end to cut captions at.
    // With one, the kind is left at its default and an import cuts or drops cues at that end. The
    // colon and the slash in the name matter to the export tests, which expect both to be spaces
    // in the file name.
    kavro_core::model::Project project;
    project.name = "Trip: day/1";
    if (duration) {
        project.duration = *duration;
    } else {
        project.kind = kavro_core::model::Kind::Own;
    }
    return std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), "/nowhere"));
}

// Many expected values below hang on these times. The gaps 2.5–3 and 4–5 s give the second cue
// room to be retimed, and the third, at 5–6.5 s, is cut by a project end of 5.5 s and dropped by
// one of 4.5 s. A change of a word or a time here has to be followed through the import, export
// and row edit tests.
const std::vector<files::Cue> THREE = {
    {1.0, 2.5, "Hello there"},
    {3.0, 4.0, "How are you"},
    {5.0, 6.5, "Fine thanks"},
};

std::vector<std::string> row_texts(const Session& s, std::size_t track = 0) {
    std::vector<std::string> out;
    // The track is read anew from the project here, not taken from the view the session keeps, so
    // these texts are the stored ones. Track 0 is the main captions, and added languages count
    // from 1.
    for (const auto& r : cap::track_view(s, track).rows) {
        out.push_back(r.text);
    }
    return out;
}

// Counts the steps that can still be undone, so an undo lowers it by one. After an import a test
// starts from 1, not from 0.
std::size_t undo_steps(const Session& s) { return s.editing.history.undo_steps().size(); }

// An MCC file of `texts`, one caption of a second every two seconds from 1 s, sent a word a frame as the writer
// sends them.
std::string mcc_of(const std::vector<std::string>& texts) {
    // S is one second in ticks. Text k starts at 2k + 1 seconds and ends a second later, so three
    // texts stand at 1–2, 3–4 and 5–6 s with a second free between them. The index is cast to Tick
    // before it is multiplied, so that the product is worked out in the tick type.
    constexpr vellumrig_captions::Tick S = 254'016'000'000;
    vellumrig_captions::Document doc;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        vellumrig_captions::Cue cue;
        cue.start = static_cast<vellumrig_captions::Tick>(2 * k + 1) * S;
        cue.end = cue.start + S;
        cue.text = texts[k];
        doc.cues.push_back(cue);
    }
    namespace mcc = vellumrig_captions::mcc;
    // The captions are written as CEA-608 alone, with CEA-708 off, so the words are in the file
    // one way and a spoiled timecode can't be made good from a second copy.
    return mcc::write_with(doc, vellumrig_time::Drop::No, mcc::Cea608::On, mcc::Cea708::Off);
}

// The text with the frame of each timecode of its lines from the `from`-th (1-based) to the `to`-th made 99, which
// no clock shows.
std::string frames_99(const std::string& text, std::size_t from = 1, std::size_t to = SIZE_MAX) {
    // The first group holds the hours, minutes, seconds and the separator after them, so that just
    // the two frame digits are replaced: "00:00:01;05" becomes "00:00:01;99". With multiline set,
    // ^ matches at the start of each line, and a timecode further along a line is left alone.
    static const std::regex TIMECODE(R"(^(\d\d:\d\d:\d\d[:;])\d\d)", std::regex::multiline);
    std::string out;
    std::size_t n = 0;
    auto at = text.cbegin();
    // The text is rebuilt piece by piece: what lies between the last match and this one, then the
    // match, changed or as it was. The count n starts at 1, so a range of 8 to 9 spoils the eighth
    // and ninth timecodes and no others.
    for (std::sregex_iterator it(text.begin(), text.end(), TIMECODE), end; it != end; ++it) {
        ++n;
        out.append(at, (*it)[0].first);
        out += n >= from && n <= to ? (*it)[1].str() + "99" : (*it)[0].str();
        at = (*it)[0].second;
    }
    // The rest after the last match is still to be copied. A text without a timecode never enters
    // the loop and comes back whole through this line.
    out.append(at, text.cend());
    return out;
}

TEST(CaptionImport, EveryFormatTheWritersWriteReadsIntoRowsAsOneStep) {
    // Frame-based formats keep times to a frame; the others to the millisecond.
    const struct Case {
        const char* ext;
        double tolerance;
    } cases[] = {{"srt", 0.001}, {"vtt", 0.001}, {"ttml", 0.001}, {"dfxp", 0.001},
                 {"scc", 0.07},  {"mcc", 0.07},  {"stl", 0.05}};
    // A full round trip for each format: the three cues are written at 30 frames a second, read
    // back under a name with that extension and imported into a new session. The tolerances allow
    // for the rounding of times on the way; 0.07 s is a little over two frames, as 2/30 is 0.0667.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const auto bytes = files::write_caption_file(THREE, c.ext, 30);
        ASSERT_TRUE(bytes);
        auto session = session_of();
        const auto cues = cap::read_cues(*bytes, std::string("in.") + c.ext);
        ASSERT_TRUE(cues) << cues.error();
        const auto done = cap::import_cues(*session, 0, cues->cues, cues->left_out);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(session->messages.back(), "Read 3 captions.");
        const auto view = cap::track_view(*session, 0);
        EXPECT_TRUE(view.on);
        ASSERT_EQ(view.rows.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(view.rows[k].text, THREE[k].text);
            // A row gives its words as indexes into the track's word list, and `last` is one past
            // its final word. The caption's end is therefore the end of word last - 1, while its
            // start is that of word `first`.
            EXPECT_NEAR(view.words.words[view.rows[k].first].start, THREE[k].start, c.tolerance);
            EXPECT_NEAR(view.words.words[view.rows[k].last - 1].end, THREE[k].end, c.tolerance);
        }
        // However many captions a file brings, the import is one step. Undo answers with that
        // step's label and leaves the track without rows, as it was before the file.
        EXPECT_EQ(undo_steps(*session), 1u);
        EXPECT_EQ(session->undo(), "Captions from a file");
        EXPECT_TRUE(cap::track_view(*session, 0).rows.empty());
    }
}

// A file read over a track that already shows its very captions is told as read, not passed over in silence; one
// that changes a word is a step of its own.
TEST(CaptionImport, AFileOfTheCaptionsShownIsToldAsRead) {
    // The step counts below include the first import: 1 means that the second file added no step,
    // 2 that it did. The WebVTT case shows that the captions are compared and not the files, whose
    // bytes differ.
    std::vector<files::Cue> other = THREE;
    other[1].text = "How are they";
    const struct Case {
        const char* what;
        std::vector<files::Cue> again;
        const char* ext;
        const char* said;
        std::size_t steps;
    } cases[] = {
        {"the same SubRip file", THREE, "srt",
         "Read 3 captions. The track already showed these captions, so nothing changed.", 1},
        {"the same captions as WebVTT", THREE, "vtt",
         "Read 3 captions. The track already showed these captions, so nothing changed.", 1},
        {"a word changed", other, "srt", "Read 3 captions.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = session_of();
        const auto first = files::write_caption_file(THREE, "srt", 30);
        const auto again = files::write_caption_file(c.again, c.ext, 30);
        ASSERT_TRUE(first && again);
        const auto read_first = cap::read_cues(*first, std::string("in.srt"));
        const auto read_again = cap::read_cues(*again, std::string("again.") + c.ext);
        ASSERT_TRUE(read_first && read_again);
        ASSERT_TRUE(cap::import_cues(*session, 0, read_first->cues, read_first->left_out));
        // The second import goes through in either case. A file that changes nothing is a success
        // with a longer sentence, not a refusal, so a caller can't take a false result to mean
        // that the captions were there already.
        const auto done = cap::import_cues(*session, 0, read_again->cues, read_again->left_out);
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(session->messages.back(), c.said);
        EXPECT_EQ(undo_steps(*session), c.steps);
        EXPECT_EQ(row_texts(*session)[1], c.again[1].text);
    }
}

TEST(CaptionImport, UnreadableFilesAreRefusedAndChangeNothing) {
    // An hour of 25 can be read, so this cue passes read_cues. It is import_cues, which knows that
    // the project ends at 10 s, that refuses it; the files in the table fail earlier, in
    // read_cues.
    const std::string huge_time = "1\n25:00:00,000 --> 25:00:02,000\nlate\n";
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.srt", ""},
        {"noise.srt", std::string(4096, '\x07')},
        {"broken.vtt", "WEBVTT\n\nnot a timing line\nwords\n"},
        {"broken.scc", "Scenarist_SCC V1.0\n\nzz:zz\n"},
        {"broken.ttml", "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"x\">a</p>"},
    };
    // A wrong file of each kind gives the same plain error: no bytes, noise, a right header with
    // nonsense under it, and XML that breaks off before its closing tags.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cues = cap::read_cues(c.bytes, std::string(c.name));
        ASSERT_FALSE(cues);
        EXPECT_EQ(cues.error(), cap::NO_CAPTIONS_READ);
    }
    // Cues wholly past the end of a fixed-length project leave nothing to import.
    auto session = session_of(10.0);
    const auto late = cap::read_cues(huge_time, std::string("late.srt"));
    ASSERT_TRUE(late);
    // The whole state is compared as well as the number of steps, since a refused import that
    // altered the track without making a step would pass the count alone.
    const auto before = session->snapshot();
    const auto refused = cap::import_cues(*session, 0, late->cues, late->left_out);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), cap::NO_CAPTIONS_READ);
    EXPECT_EQ(session->snapshot(), before);
    EXPECT_EQ(undo_steps(*session), 0u);
}

// Every cue of a file that does not become a caption is counted in what the import says, with why: a time past 99
// hours is read (and left out for lying past the latest end a video may have), a minute past 59 is not carried into
// the next hour.
TEST(CaptionImport, CuesLeftOutAreCountedWithWhyInWhatIsSaid) {
    // In the last case cue 1 (1–5 s) is kept. Cue 2 lies inside it, cue 3 ends before it begins,
    // cues 4 and 5 have 61 seconds and 99 minutes, and cue 6 begins at 20 s in a project of 10 s:
    // 1 + 1 + 2 + 1 = 5 left out. A cue is counted under one reason, so cue 3, which starts inside
    // cue 1 too, counts as reversed only.
    const struct Case {
        const char* what;
        std::optional<double> duration;
        std::string srt;
        std::vector<std::string> rows;
        const char* said;
    } cases[] = {
        {"nine hours in",
         std::nullopt,
         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n09:00:01,000 --> 09:00:02,000\nlate\n",
         {"first", "late"},
         "Read 2 captions."},
        {"past 99 hours, far past the longest a video may be",
         std::nullopt,
         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n100:00:01,000 --> 100:00:02,000\nlate\n",
         {"first"},
         "Read 1 caption; 1 began past 10 hours (the longest a video may be) and was left out."},
        {"a minute past 59",
         std::nullopt,
         "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n00:61:00,000 --> 00:61:01,000\ncarried\n",
         {"first"},
         "Read 1 caption; 1 had a time that can\u2019t be read (\u201c00:61:00,000 --> 00:61:01,000\u201d) and was "
         "left "
         "out."},
        {"every reason at once, in a project of ten seconds",
         10.0,
         "1\n00:00:01,000 --> 00:00:05,000\nfirst\n\n2\n00:00:02,000 --> 00:00:03,000\ninside\n\n"
         "3\n00:00:04,000 --> 00:00:03,000\nbackwards\n\n4\n00:00:61,000 --> 00:00:62,000\nsixty one\n\n"
         "5\n00:99:00,000 --> 00:99:01,000\nninety nine\n\n6\n00:00:20,000 --> 00:00:21,000\nafter the end\n",
         {"first"},
         "Read 1 caption; 5 were left out: 2 had times that can\u2019t be read (the first \u201c00:00:61,000 --> "
         "00:00:62,000\u201d), 1 ended before it began, 1 lay inside the one before it and 1 began after the "
         "video\u2019s "
         "end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = session_of(c.duration);
        const auto read = cap::read_cues(c.srt, std::string("talk.srt"));
        ASSERT_TRUE(read) << read.error();
        // The reader's own list of what it dropped has to be passed on with the cues. The import
        // adds what it drops itself, for length or overlap, and makes one sentence of both;
        // without the list, the unreadable times would go unmentioned.
        ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
        EXPECT_EQ(session->messages.back(), c.said);
        EXPECT_EQ(row_texts(*session), c.rows);
    }
}

// A caption file of which every cue was left out is not called unreadable: the answer says how many were left out
// and why, in the words of an import that kept some, and nothing changes.
TEST(CaptionImport, AFileWhoseEveryCueIsLeftOutSaysHowManyAndWhy) {
    // These timings go into both the file and the expected sentence, because the answer quotes a
    // timing just as the file writes it. One has a minus sign, the other an hour of eleven digits.
    const std::string negative = "-00:00:05,000 --> 00:00:06,000";
    const std::string far = "10000000001:00:00,000 --> 1:00:02,000";
    const struct Case {
        const char* what;
        const char* name;
        std::string bytes;
        std::optional<double> duration;
        std::string said;
    } cases[] = {
        {"SubRip of bad times", "talk.srt", "1\n" + negative + "\nnegative\n\n2\n" + far + "\nfar\n", std::nullopt,
         "No captions were read; 2 had times that can\u2019t be read (the first \u201c" + negative +
             "\u201d) and were left out."},
        {"WebVTT of a bad time", "talk.vtt", "WEBVTT\n\n" + far + "\nfar\n", std::nullopt,
         "No captions were read; 1 had a time that can\u2019t be read (\u201c" + far + "\u201d) and was left out."},
        {"SubRip of a reversed cue", "reversed.srt", "1\n00:00:05,000 --> 00:00:01,000\nbackwards\n", std::nullopt,
         "No captions were read; 1 ended before it began and was left out."},
        {"SCC whose one caption is at frame 99", "talk.scc",
         "Scenarist_SCC V1.0\n\n00:00:00;99\t9420 9420 94ae 94ae 9476 9476 9723 9723 c849 942f 942f\n", std::nullopt,
         "No captions were read; 1 had a time that can\u2019t be read (\u201c00:00:00;99\u201d) and was left out."},
        {"MCC of five captions whose every time is bad", "talk.mcc",
         frames_99(mcc_of({"ONE", "TWO", "THREE", "FOUR", "FIVE"})), std::nullopt,
         "No captions were read; 5 had times that can\u2019t be read (the first \u201c00:00:00:99\u201d) and were "
         "left out."},
        {"a bad time beside a cue after a fixed-length project's end", "talk.srt",
         "1\n" + negative + "\nnegative\n\n2\n00:00:20,000 --> 00:00:21,000\nafter the end\n", 10.0,
         "No captions were read; 2 were left out: 1 had a time that can\u2019t be read (\u201c" + negative +
             "\u201d) and 1 began after the video\u2019s end."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = session_of(c.duration);
        const auto before = session->snapshot();
        const auto read = cap::read_cues(c.bytes, std::string(c.name));
        // The refusal can come from either function. In the last case the reader isn't told the
        // duration, so the cue at 20 s is a good one to it; import_cues then drops that cue and
        // adds it to the bad time the reader counted, 1 + 1 = 2. The sentence has the same form
        // whichever function gives it.
        if (read) {
            const auto refused = cap::import_cues(*session, 0, read->cues, read->left_out);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error(), c.said);
        } else {
            EXPECT_EQ(read.error(), c.said);
        }
        // Checked for both ways of failing: neither a file refused at reading nor one refused at
        // import may touch the project or its history.
        EXPECT_EQ(session->snapshot(), before);
        EXPECT_EQ(undo_steps(*session), 0u);
    }
}

// A caption whose words were partly sent at times that can't be read comes in, and what is said tells it as a
// caption read in part, not as frames left out.
TEST(CaptionImport, ACaptionMissingWordsSentAtBadTimesIsSaidAsReadInPart) {
    auto session = session_of();
    // Two timecodes in the middle of the file are spoiled and the others stay good. Both captions
    // can still be placed, and one of them has lost words, which is why the sentence counts 2 read
    // and 1 with words missing.
    const std::string bytes = frames_99(mcc_of({"HELLO THERE FRIEND", "AND GOODBYE"}), 8, 9);
    const auto read = cap::read_cues(bytes, std::string("talk.mcc"));
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
    EXPECT_EQ(session->messages.back(), "Read 2 captions. 1 is missing words sent at a time that can\u2019t be read.");
    EXPECT_EQ(row_texts(*session).size(), 2U);
}

// "The one before" means the last cue that was kept. In the last case 3.5–4 doesn't touch its
// neighbour 2–3, but it lies inside 1–5 and goes. A moved cue counts with its new time: after 1–3,
// the cue 2.8–4 becomes 3–4, and 3.5–5 is then held to the end at 4 and becomes 4–5.
TEST(CaptionImport, OverlappingCuesFollowOneAnotherAndACueInsideAnotherIsSaid) {
    const struct Case {
        const char* what;
        std::vector<files::Cue> cues;
        std::vector<std::string> rows;
        std::vector<std::pair<double, double>> times;
        const char* said;
    } cases[] = {
        {"a cue starting inside the one before starts at its end",
         {{1.0, 3.0, "first one"}, {2.0, 4.0, "second one"}},
         {"first one", "second one"},
         {{1, 3}, {3, 4}},
         "Read 2 captions. 1 began inside the one before it and now starts at its end."},
        {"a cue wholly inside the one before is left out, and said",
         {{1.0, 3.0, "first one"}, {2.0, 4.0, "second one"}, {2.5, 2.8, "third"}},
         {"first one", "second one"},
         {{1, 3}, {3, 4}},
         "Read 2 captions; 1 lay inside the one before it and was left out. 1 began inside the one before it and now "
         "starts at its end."},
        {"several moved",
         {{1.0, 3.0, "first one"}, {2.8, 4.0, "second one"}, {3.5, 5.0, "third one"}},
         {"first one", "second one", "third one"},
         {{1, 3}, {3, 4}, {4, 5}},
         "Read 3 captions. 2 began inside the ones before them and now start at their ends."},
        {"two left out",
         {{1.0, 5.0, "long one"}, {2.0, 3.0, "inner"}, {3.5, 4.0, "inner too"}, {6.0, 7.0, "after"}},
         {"long one", "after"},
         {{1, 5}, {6, 7}},
         "Read 2 captions; 2 lay inside the ones before them and were left out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = session_of();
        // No list of dropped cues is given, as these come from the table and not from a file. The
        // sentence then tells just what the import itself moved or left out.
        ASSERT_TRUE(cap::import_cues(*session, 0, c.cues));
        EXPECT_EQ(session->messages.back(), c.said);
        EXPECT_EQ(row_texts(*session), c.rows);
        const auto view = cap::track_view(*session, 0);
        ASSERT_EQ(view.rows.size(), c.times.size());
        for (std::size_t k = 0; k < c.times.size(); ++k) {
            EXPECT_DOUBLE_EQ(view.words.words[view.rows[k].first].start, c.times[k].first);
            EXPECT_DOUBLE_EQ(view.words.words[view.rows[k].last - 1].end, c.times[k].second);
        }
        // The pairs run across the borders between captions too. When a cue is moved to the end of
        // the one before, its words have to move with it, or the first of them would still start
        // inside the earlier caption.
        for (std::size_t k = 1; k < view.words.words.size(); ++k) {
            EXPECT_LE(view.words.words[k - 1].end, view.words.words[k].start) << "words never overlap";
        }
        // The view the import hands on (its base words made from the words, not read back) is the track as read.
        const auto handed = session->caption_view.view;
        // The base words are held by pointer, so both sides are dereferenced below to compare what
        // they hold rather than where they are.
        ASSERT_NE(handed, nullptr);
        EXPECT_EQ(*handed->base, *view.base);
        EXPECT_EQ(handed->words, view.words);
        EXPECT_EQ(handed->rows, view.rows);
        // The stored runs, told what they hold by the words they were made from, hold what reading them gives.
        const auto held = kavro_core::caption_tracks::main_captions(session->doc.project.options);
        ASSERT_TRUE(held);
        // The heard words and the edited ones are two lists of runs. A run keeps ready answers
        // about its entries beside the entries themselves, and one built anew from the same
        // entries works those answers out again. A difference here means that the import filled
        // them in wrongly, even if the words are right.
        for (const kavro_core::caption_runs::Words* list : {held->heard_runs().get(), held->edits()}) {
            ASSERT_NE(list, nullptr);
            for (const auto& run : list->runs()) {
                const kavro_core::caption_runs::Run read(run->entries);
                EXPECT_EQ(run->edit_usable, read.edit_usable);
                EXPECT_EQ(run->edit_latest, read.edit_latest);
                EXPECT_EQ(run->heard_usable, read.heard_usable);
                EXPECT_EQ(run->heard_latest, read.heard_latest);
            }
        }
        EXPECT_EQ(undo_steps(*session), 1u);
    }
}

// The shown captions of track 0: the pages the picture shows, as an export writes them.
std::vector<files::Cue> shown_cues(const Session& s) { return kavro_text::captions::caption_cues_of(s.doc.project, 0); }

// A cue that opens with a dialogue dash, a speaker mark or an ellipsis is a caption of its own at its own time:
// none is folded into the cue before it across the gap.
TEST(CaptionImport, EveryCueStaysAtItsOwnTimeWhateverItOpensWith) {
    // Between the cues lie 3 or 4 s of silence, so one that joined its neighbour would stretch
    // over a long gap. The two lines of cue 2 both open with a dash, yet they are one cue and come
    // out as one caption, joined by a space.
    const std::string srt =
        "1\n00:00:01,000 --> 00:00:02,000\nHello.\n\n"
        "2\n00:00:05,000 --> 00:00:06,000\n- Who is there?\n- Me.\n\n"
        "3\n00:00:10,000 --> 00:00:11,000\n>> NEXT SPEAKER\n\n"
        "4\n00:00:15,000 --> 00:00:16,000\n[door slams]\n\n"
        "5\n00:00:20,000 --> 00:00:21,000\n... and then\n";
    auto session = session_of();
    const auto read = cap::read_cues(srt, std::string("talk.srt"));
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->cues.size(), 5U);
    ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
    EXPECT_EQ(session->messages.back(), "Read 5 captions.");
    const std::vector<files::Cue> want = {
        {1, 2, "Hello."},         {5, 6, "- Who is there? - Me."}, {10, 11, ">> NEXT SPEAKER"},
        {15, 16, "[door slams]"}, {20, 21, "... and then"},
    };
    const auto shown = shown_cues(*session);
    // The count has to stop the test if it is wrong, because the loop below uses the positions of
    // `want` to index `shown`. The tolerance of 0.0005 s is half of the smallest step a SubRip
    // time can show.
    ASSERT_EQ(shown.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(want[k].text);
        EXPECT_EQ(shown[k].text, want[k].text);
        EXPECT_NEAR(shown[k].start, want[k].start, 0.0005);
        EXPECT_NEAR(shown[k].end, want[k].end, 0.0005);
    }
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"Hello.", "- Who is there? - Me.", ">> NEXT SPEAKER",
                                                             "[door slams]", "... and then"}));
}

// Roll-up captions give a cue at every frame that changes what is shown, each holding all that is shown: each word
// comes in once, and the rows that roll away make room for a new caption.
TEST(CaptionImport, RolledUpCaptionsMakeEachWordOnce) {
    // Two rows rolled up: ">> HI. I'M BOB", then "NICE TO MEET YOU" under it, then a roll that takes the first row
    // away and "HOW ARE YOU" under the second; two characters a frame.
    const std::string scc =
        "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 3e3e 20c8 49ae 2049 a7cd 20c2 4fc2 "
        "94ad 94ad 9470 9470 ce49 4345 2054 4f20 cd45 4554 20d9 4fd5 94ad 94ad 9470 9470 c84f 5720 c152 4520 d94f "
        "d580\n\n00:00:04;00\t942c 942c\n";
    // The first cue builds on nothing, so the number folded is the number of cues less one,
    // whatever the reader makes of the file. The first two rows were on the screen together and
    // form one caption. The third row came with the roll that took the first away, and so it
    // begins the second.
    auto session = session_of();
    const auto read = cap::read_cues(scc, std::string("live.scc"));
    ASSERT_TRUE(read) << read.error();
    EXPECT_GT(read->cues.size(), 10U) << "a cue at every change";
    ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
    EXPECT_EQ(session->messages.back(),
              fmt::format("Read 2 captions. {} cues built on the ones before them (rolled up or painted on); their "
                          "words came in once.",
                          read->cues.size() - 1));
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{">> HI. I'M BOB NICE TO MEET YOU", "HOW ARE YOU"}));
    const auto shown = shown_cues(*session);
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_NEAR(shown[0].start, read->cues.front().start, 0.0005) << "shown from the first frame it is";
    // The two captions may touch but not overlap, although both stood on the screen for a time
    // while the rows rolled. The last one lasts until the last cue ends.
    EXPECT_LE(shown[0].end, shown[1].start);
    EXPECT_NEAR(shown[1].end, read->cues.back().end, 0.0005);
    const auto view = cap::track_view(*session, 0);
    for (std::size_t k = 1; k < view.words.words.size(); ++k) {
        // The 1e-9 leaves room for rounding where a word's end and the next word's start are
        // worked out by different sums.
        EXPECT_LE(view.words.words[k - 1].end, view.words.words[k].start + 1e-9) << "each word in its turn";
    }
}

// "HELLO, WORLD." rolled up ten times, every other time "HELLO, WORLF", a backspace and "D.".
constexpr const char* HELLO_TEN_TIMES =
    "c845 4c4c 4f2c 2057 4f52 4cc4 ae80 94ad 94ad c845 4c4c 4f2c 2057 4f52 4c46 94a1 94a1 c4ae 94ad 94ad c845 4c4c "
    "4f2c 2057 4f52 4cc4 ae80 94ad 94ad c845 4c4c 4f2c 2057 4f52 4c46 94a1 94a1 c4ae 94ad 94ad c845 4c4c 4f2c 2057 "
    "4f52 4cc4 ae80 94ad 94ad c845 4c4c 4f2c 2057 4f52 4c46 94a1 94a1 c4ae 94ad 94ad c845 4c4c 4f2c 2057 4f52 4cc4 "
    "ae80 94ad 94ad c845 4c4c 4f2c 2057 4f52 4c46 94a1 94a1 c4ae 94ad 94ad c845 4c4c 4f2c 2057 4f52 4cc4 ae80 94ad "
    "94ad c845 4c4c 4f2c 2057 4f52 4c46 94a1 94a1 c4ae 94ad 94ad";

// Only cues the file's own codes mark as written on over the one before (roll-up, paint-on) are folded into it:
// cues that merely repeat words, in SubRip or as pop-on captions, come in as their own captions with their own words.
TEST(CaptionImport, OnlyCuesTheFileMarksAsBuiltOnTheOneBeforeAreFolded) {
    // Cue k runs from k + 1 to k + 2 s, so the nine cues stand end to end without a pause. That
    // makes them hard to keep apart: "Hey!" and "Hey!" have the same text and touch in time, and
    // still have to give two rows.
    std::string nine;
    const std::vector<std::string> said_nine = {"Hey!", "Hey!",        "Hey! Ho!", "La la la", "La la la",
                                                "No.",  "No. No. No.", "I said",   "I said no"};
    for (std::size_t k = 0; k < said_nine.size(); ++k) {
        nine += fmt::format("{}\n00:00:{:02},000 --> 00:00:{:02},000\n{}\n\n", k + 1, k + 1, k + 2, said_nine[k]);
    }
    // The ten rolled rows add up as 2 + 8: the first two were shown together and share a caption,
    // and each later one has its own, which makes nine. Every other row was mended, hence the 5 in
    // that sentence. The painted case sends its rows in the order top, bottom, middle and expects
    // "TOP MIDDLE BOTTOM", so the words follow the place on the screen and not the order of
    // arrival.
    const struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::string said;
        std::vector<std::string> rows;
    } cases[] = {
        {"nine SubRip cues that repeat the one before", nine, "hey.srt", "Read 9 captions.", said_nine},
        {"web-style cues, each opening with the line before",
         "1\n00:00:01,000 --> 00:00:02,000\nwe went down\n\n"
         "2\n00:00:02,000 --> 00:00:03,000\nwe went down\nto the river\n\n"
         "3\n00:00:03,000 --> 00:00:04,000\nto the river\nand then\n\n"
         "4\n00:00:04,000 --> 00:00:05,000\nand then\nwe swam\n\n"
         "5\n00:00:05,000 --> 00:00:06,000\nwe swam\n",
         "web.srt",
         "Read 5 captions.",
         {"we went down", "we went down to the river", "to the river and then", "and then we swam", "we swam"}},
        {"pop-on captions, the second opening with the last row of the first",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9420 9420 94ae 94ae 9440 9440 4649 52d3 5420 4c49 ce45 94e0 94e0 d3c8 "
         "c152 45c4 204c 49ce 4580 942f 942f\n\n00:00:03;00\t9420 9420 94ae 94ae 9440 9440 d3c8 c152 45c4 204c 49ce "
         "4580 94e0 94e0 ce45 5720 4c49 ce45 942f 942f\n\n00:00:05;00\t942c 942c\n",
         "pop.scc",
         "Read 2 captions.",
         {"FIRST LINE SHARED LINE", "SHARED LINE NEW LINE"}},
        {"painted on into the top, bottom and then the middle row",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9429 9429 9140 9140 544f d080 94e0 94e0 c24f 5454 4fcd 16e0 16e0 cd49 "
         "c4c4 4c45\n\n00:00:04;00\t942c 942c\n",
         "paint.scc",
         "Read 1 caption. 7 cues built on the ones before them (rolled up or painted on); their words came in once.",
         {"TOP MIDDLE BOTTOM"}},
        // An accented capital, a curly quote or a backspace mends the row being written: its words come in once.
        {"rolled up, an accented capital written over its stand-in",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 43c1 4645 92a1 92a1 204f d045 ce80\n",
         "cafe.scc",
         "Read 1 caption. 5 cues built on the ones before them (rolled up or painted on), 1 of them taking back or "
         "replacing characters shown; their words came in once.",
         {"CAF\u00C9 OPEN"}},
        {"painted on, curly quotes over their stand-ins",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9429 9429 9470 9470 d3c8 4520 d3c1 49c4 20a2 92ae 92ae c849 a280 922f "
         "922f\n\n00:00:04;00\t942c 942c\n",
         "quote.scc",
         "Read 1 caption. 8 cues built on the ones before them (rolled up or painted on), 2 of them taking back or "
         "replacing characters shown; their words came in once.",
         {"SHE SAID \u201CHI\u201D"}},
        {"rolled up, a letter taken back",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 c74f 4fc4 20ce 49c7 c858 94a1 94a1 5480\n"
         "\n00:00:04;00\t942c 942c\n",
         "night.scc",
         "Read 1 caption. 6 cues built on the ones before them (rolled up or painted on), 1 of them taking back or "
         "replacing characters shown; their words came in once.",
         {"GOOD NIGHT"}},
        {"ten rows rolled up, every other one mended",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 " + std::string(HELLO_TEN_TIMES) +
             "\n\n00:00:09;00\t942c 942c\n",
         "hello.scc",
         "Read 9 captions. 83 cues built on the ones before them (rolled up or painted on), 5 of them taking back "
         "or replacing characters shown; their words came in once.",
         {"HELLO, WORLD. HELLO, WORLD.", "HELLO, WORLD.", "HELLO, WORLD.", "HELLO, WORLD.", "HELLO, WORLD.",
          "HELLO, WORLD.", "HELLO, WORLD.", "HELLO, WORLD.", "HELLO, WORLD."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = cap::read_cues(c.bytes, std::string(c.name));
        ASSERT_TRUE(read) << read.error();
        auto session = session_of();
        // import_cues sees neither the bytes nor the file's name. Whatever marks a cue as written
        // on over the one before has to travel in what read_cues returns, since the text can't
        // tell: the SubRip cues repeat words as well, and are not to be folded.
        ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
        if (!c.said.empty()) {
            EXPECT_EQ(session->messages.back(), c.said);
        }
        EXPECT_EQ(row_texts(*session), c.rows);
        const auto view = cap::track_view(*session, 0);
        // Folding gives a caption words that came in over many cues, some of them sent out of
        // reading order. The times must still rise from word to word once the words are put in
        // order.
        for (std::size_t k = 1; k < view.words.words.size(); ++k) {
            EXPECT_LE(view.words.words[k - 1].end, view.words.words[k].start + 1e-9) << "each word in its turn";
        }
        // The first caption shows from the first frame anything of it is shown.
        const auto shown = shown_cues(*session);
        ASSERT_FALSE(shown.empty());
        // Text sent a few letters at a time is complete only at a later cue. Taking the start from
        // that cue would show the caption late, so the start has to come from the first cue that
        // held any of it.
        EXPECT_NEAR(shown.front().start, read->cues.front().start, 0.0005);
    }
}

TEST(CaptionImport, EveryCueOfTheFileComesInOrIsCountedInTheSentence) {
    // Cue k starts at k + 1 s and lasts half a second. An empty text still gives a numbered cue
    // with a time, and that is how the cases without words are made.
    const auto srt = [](std::vector<std::string> texts) {
        std::string out;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            out += fmt::format("{}\n00:00:{:02},000 --> 00:00:{:02},500\n{}\n\n", k + 1, k + 1, k + 1, texts[k]);
        }
        return out;
    };
    // The TTML case adds up as 1 begin that can't be read ("abc"), 1 reversed (4 s to 3 s), 1 of
    // zero length (7 s to 7 s) and 2 without words (the blank paragraph and the empty span), so 5
    // are left out and "kept" and "a" are read. Spans with times of their own count as cues, for
    // the paragraph around them has none.
    const struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::string said;
        std::vector<std::string> rows;
    } cases[] = {
        {"SubRip cues of brackets a person wrote",
         srt({"<LAUGHING & WHOOPS!>", "Hello", "<stuff>", "<i>x</i>"}),
         "laugh.srt",
         "Read 4 captions. 2 cues held only markup (the first \u201c<LAUGHING & WHOOPS!>\u201d); they came in as "
         "written.",
         {"<LAUGHING & WHOOPS!>", "Hello", "<stuff>", "x"}},
        {"one SubRip cue of brackets, formatting around it taken",
         srt({"Hi", "<i><stuff></i>"}),
         "one.srt",
         "Read 2 captions. 1 cue held only markup (\u201c<stuff>\u201d); it came in as written.",
         {"Hi", "<stuff>"}},
        {"SubRip cues of no words",
         srt({"", "<i> </i>", "Hello", "{\\an8}", "<font color=red></font>"}),
         "empty.srt",
         "Read 1 caption; 4 held no words and were left out.",
         {"Hello"}},
        {"WebVTT cues of brackets and of voices alone",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n<stuff>\n\n00:02.000 --> 00:03.000\n<v Bob></v>\n\n"
         "00:03.000 --> 00:04.000\nHi <b>there</b>\n\n00:04.000 --> 00:05.000\n<c.loud><00:04.500></c>\n",
         "web.vtt",
         "Read 2 captions; 2 held no words and were left out. 1 cue held only markup (\u201c<stuff>\u201d); it came "
         "in as written.",
         {"<stuff>", "Hi there"}},
        {"TTML paragraphs and spans of an unreadable time, of reversed ones and of no words",
         "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>"
         "<p begin=\"1s\" end=\"2s\">kept</p><p begin=\"abc\" end=\"3s\">bad</p>"
         "<p begin=\"4s\" end=\"3s\">back</p><p begin=\"5s\" end=\"6s\"> </p>"
         "<p><span begin=\"6s\" end=\"7s\">a</span><span begin=\"7s\" end=\"7s\">b</span>"
         "<span begin=\"7s\" end=\"8s\"></span></p></div></body></tt>\n",
         "bad.ttml",
         "Read 2 captions; 5 were left out: 1 had a time that can\u2019t be read (\u201cabc\u201d), 1 ended before "
         "it began, 1 had zero length and 2 held no words.",
         {"kept", "a"}},
        {"an ASS drawing, alone and beside words",
         "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
         "Dialogue: 0,0:00:06.00,0:00:07.00,Default,{\\p1}m 0 0 l 100 0 100 100 0 100{\\p0}\n"
         "Dialogue: 0,0:00:07.00,0:00:08.00,Default,Look {\\p1}m 0 0 l 9 9{\\p0}here\n",
         "draw.ass",
         "Read 1 caption; 1 held only a drawing or metadata and was left out. 1 cue held a drawing or metadata beside "
         "its words; it was left out of them.",
         {"Look here"}},
        {"TTML metadata beside words",
         "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\" "
         "xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\"><body><div>"
         "<p begin=\"00:00:20.000\" end=\"00:00:21.000\"><metadata><ttm:desc>not shown</ttm:desc></metadata>"
         "Words after metadata</p></div></body></tt>\n",
         "meta.ttml",
         "Read 1 caption. 1 cue held a drawing or metadata beside its words; it was left out of them.",
         {"Words after metadata"}},
        {"SubRip cues of no length and ending before they begin",
         "1\n00:00:01,000 --> 00:00:01,000\nnone\n\n2\n00:00:03,000 --> 00:00:02,000\nback\n\n"
         "3\n00:00:04,000 --> 00:00:05,000\nkept\n",
         "zero.srt",
         "Read 1 caption; 2 were left out: 1 ended before it began and 1 had zero length.",
         {"kept"}},
        {"an ASS line of no words",
         "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n"
         "Dialogue: 0,0:00:01.00,0:00:02.00,Default,{\\i1}{\\i0}\nDialogue: 0,0:00:02.00,0:00:03.00,Default,Hi\n",
         "lines.ass",
         "Read 1 caption; 1 held no words and was left out.",
         {"Hi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Formatting and unknown brackets part ways when the file is read: "<i>" and "<font>" are
        // taken out, and a cue left with nothing held no words, while a cue of just "<stuff>"
        // comes in as written. The formatting goes first, so "<i><stuff></i>" gives "<stuff>".
        const auto read = cap::read_cues(c.bytes, std::string(c.name));
        ASSERT_TRUE(read) << read.error();
        auto session = session_of();
        ASSERT_TRUE(cap::import_cues(*session, 0, read->cues, read->left_out));
        EXPECT_EQ(session->messages.back(), c.said);
        EXPECT_EQ(row_texts(*session), c.rows);
    }
    // A file of which no cue has words says so, rather than that it holds no captions.
    const auto none = cap::read_cues(srt({"<i></i>", ""}), std::string("none.srt"));
    // Both cues have good times and no words, and so nothing reaches an import: read_cues itself
    // has to give the count and the reason.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().sentence, "No captions were read; 2 held no words and were left out.");
}

TEST(CaptionImport, MoreWordsThanATrackKeepsAreRefusedWhole) {
    // 10,001 cues of five words make 50,005, five too many, and the file is refused whole instead
    // of being cut short. The last cue starts at 10,000 s, far below the ten hours a video may
    // last, so the limit on length plays no part in this refusal.
    std::vector<files::Cue> many;
    for (int k = 0; k < 10001; ++k) {
        many.push_back({k * 1.0, k + 0.9, "one two three four five"});
    }
    auto session = session_of();
    const auto refused = cap::import_cues(*session, 0, many);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), cap::TOO_MANY_WORDS);
    EXPECT_EQ(undo_steps(*session), 0u);
    many.pop_back();  // 50,000 words: kept
    EXPECT_TRUE(cap::import_cues(*session, 0, many));
    // Fifty thousand words is the limit itself and is still allowed. Each cue keeps its own row,
    // though only a tenth of a second parts it from the next.
    EXPECT_EQ(cap::track_view(*session, 0).rows.size(), 10000u);
}

TEST(CaptionImport, FixedLengthProjectsCutCuesAtTheirEnd) {
    // The third cue is 5–6.5 s. An end at 5.5 s falls inside it, so it is kept and shortened to
    // 5–5.5; an end at 4.5 s comes before its start, so it is left out and counted. The first two
    // are over by 4 s and stay whole both times.
    auto session = session_of(5.5);
    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    const auto view = cap::track_view(*session, 0);
    ASSERT_EQ(view.rows.size(), 3u);
    EXPECT_DOUBLE_EQ(view.words.words.back().end, 5.5);  // cut at the end
    session = session_of(4.5);
    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    ASSERT_EQ(cap::track_view(*session, 0).rows.size(), 2u);  // the third starts after the end, and that is said
    EXPECT_EQ(session->messages.back(), "Read 2 captions; 1 began after the video\u2019s end and was left out.");
    // Importing the same cues again changes nothing and adds no step, and says so.
    EXPECT_TRUE(cap::import_cues(*session, 0, THREE));
    EXPECT_EQ(session->messages.back(),
              "Read 2 captions; 1 began after the video\u2019s end and was left out. The track already showed these "
              "captions, so nothing changed.");
    EXPECT_EQ(undo_steps(*session), 1u);
}

TEST(CaptionExport, SubRipAndTtmlReadBackEqual) {
    auto session = session_of();
    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    for (const char* ext : {"srt", "ttml"}) {
        SCOPED_TRACE(ext);
        const auto out = cap::export_text(*session, 0, ext);
        ASSERT_TRUE(out);
        // In "Trip: day/1" the colon and the slash each become a space. The space that already
        // followed the colon stays, which is why two stand in a row.
        EXPECT_EQ(out->name, std::string("Trip  day 1.") + ext);
        const auto cues = cap::read_cues(out->bytes, out->name);
        ASSERT_TRUE(cues);
        // The file is held against the captions as they are shown, since that is what an export
        // writes, and not against the cues that were imported.
        const auto shown = kavro_text::captions::caption_cues_of(session->doc.project, 0);
        ASSERT_EQ(cues->cues.size(), shown.size());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(cues->cues[k].text, shown[k].text);
            EXPECT_NEAR(cues->cues[k].start, shown[k].start, 0.0005);
            EXPECT_NEAR(cues->cues[k].end, shown[k].end, 0.0005);
        }
    }
    auto empty = session_of();
    // A track without captions is an error with a sentence to show, not an empty file.
    const auto none = cap::export_text(*empty, 0, "srt");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "There are no captions to export.");
}

// What is written is read back as written: brackets and ampersands escaped where a format needs them, and the
// characters a format can't hold counted in what the export says, with what became of them.
TEST(CaptionExport, EveryFormatCarriesTheTextOrSaysWhatItLost) {
    // The last three captions hold Hebrew, Chinese and an emoji, which gives the 3 in the sentence
    // below. The fourth also has a plain "ok": it counts as one that lost characters even though
    // part of it can be written, and so only the first is expected back whole from the formats
    // that can't hold them.
    const std::vector<files::Cue> cues = {
        {1, 2, "<stuff> & more"}, {3, 4, "\u05E9\u05DC\u05D5\u05DD"}, {5, 6, "\u4F60\u597D"}, {7, 8, "ok \U0001F600"}};
    auto session = session_of();
    ASSERT_TRUE(cap::import_cues(*session, 0, cues));
    const auto shown = shown_cues(*session);
    ASSERT_EQ(shown.size(), cues.size());
    // One pattern serves three formats, its gaps being the format's name and what became of the
    // characters. As it is a string made at run time, fmt::runtime is needed where it is used,
    // because fmt otherwise wants the pattern known at compile time.
    const std::string lost = "3 captions had characters {} can\u2019t hold (Hebrew, CJK and emoji); they were {}.";
    const struct Case {
        const char* ext;
        std::string unheld;
        std::vector<std::size_t> read_back;  // the captions that come back whole
        const char* escaped;                 // how the first caption is written, when the format escapes it
    } cases[] = {
        {"vtt", "", {0, 1, 2, 3}, "&lt;stuff&gt; &amp; more"},
        {"ttml", "", {0, 1, 2, 3}, "&lt;stuff&gt; &amp; more"},
        {"dfxp", "", {0, 1, 2, 3}, "&lt;stuff&gt; &amp; more"},
        {"scc", fmt::format(fmt::runtime(lost), "Scenarist SCC", "left out"), {0}, nullptr},
        {"mcc", fmt::format(fmt::runtime(lost), "MacCaption MCC", "left out"), {0}, nullptr},
        {"stl", fmt::format(fmt::runtime(lost), "EBU STL", "written as \u201c?\u201d"), {0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const auto out = cap::export_text(*session, 0, c.ext);
        ASSERT_TRUE(out);
        // An empty sentence means that nothing was lost. VTT, TTML and DFXP must give that here,
        // so escaping a bracket or an ampersand does not count as a loss.
        EXPECT_EQ(out->unheld, c.unheld);
        if (c.escaped != nullptr) {
            EXPECT_NE(out->bytes.find(c.escaped), std::string::npos) << out->bytes;
        }
        const auto read = cap::read_cues(out->bytes, out->name);
        ASSERT_TRUE(read) << read.error();
        for (const std::size_t k : c.read_back) {
            // The caption is looked for by its text and start and not by its position, because a
            // format that leaves characters out may give back fewer cues than were shown.
            const auto same = std::find_if(read->cues.begin(), read->cues.end(), [&](const files::Cue& cue) {
                return cue.text == shown[k].text && std::abs(cue.start - shown[k].start) < 0.05;
            });
            EXPECT_NE(same, read->cues.end()) << shown[k].text;
        }
    }
}

// Braces are words in every format: SubRip writes a "{" that a "}" closes after a backslash, so that players that draw
// with libass show it rather than take it for formatting, and says how many captions it wrote so; every format reads
// back with the same words.
TEST(CaptionExport, BracesComeBackAsWordsAndSubRipSaysHowItWroteThem) {
    // The sentence counts captions and not braces: the second caption has several pairs and adds
    // one, so the three with braces give 3. The first looks just like a formatting code, and would
    // vanish from the picture if a reader took it for one.
    const std::vector<files::Cue> cues = {{1, 2, "{\\an8} is not an override here"},
                                          {3, 4, "{{template}} and {single}"},
                                          {5, 6, "price {not an override} ok"},
                                          {7, 8, "no braces"}};
    auto session = session_of();
    ASSERT_TRUE(cap::import_cues(*session, 0, cues));
    const auto shown = shown_cues(*session);
    ASSERT_EQ(shown.size(), cues.size());
    for (const char* ext : {"srt", "vtt", "ttml", "stl", "scc", "mcc"}) {
        SCOPED_TRACE(ext);
        const auto out = cap::export_text(*session, 0, ext);
        ASSERT_TRUE(out);
        // The same member carries this note as carries the losses, although no word is lost here.
        // A caller that shows it whenever it is not empty needs no case of its own for SubRip.
        EXPECT_EQ(out->unheld, std::string_view(ext) == "srt"
                                   ? "3 captions hold braces; they were written as \u201c\\{\u201d so that players "
                                     "show them (a few plain-text readers show the backslash too)."
                                   : "");
        const auto read = cap::read_cues(out->bytes, out->name);
        ASSERT_TRUE(read) << read.error();
        ASSERT_EQ(read->cues.size(), shown.size());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            // For SubRip the reader has to take off the backslash the writer put before the brace.
            // The first caption is written with "\\{" at its start and must come back beginning
            // with the bare "{", its own backslash before "an8" still in place.
            EXPECT_EQ(read->cues[k].text, shown[k].text);
        }
    }
}

// A caption too long for one of line 21's goes out as several, every word in order; what can't be sent in its time
// is said in the export's sentence.
TEST(CaptionExport, ACaptionTooLongForOneOfTheFormatsGoesAsSeveral) {
    // The words are numbered from word1 to word300, so that a word lost, doubled or out of its
    // place shows in the comparison; equal words would hide a swap.
    std::string many;
    for (int k = 1; k <= 300; ++k) {
        many += fmt::format("{}word{}", k == 1 ? "" : " ", k);
    }
    // Splitting at white space, line breaks included, makes the comparison blind to where a format
    // breaks its lines or divides the long caption, which it is free to do. What has to match is
    // the words and their order.
    const auto words_in = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string w; in >> w;) {
            out.push_back(w);
        }
        return out;
    };
    // 300 words in 60 s are 5 a second, which each of the three formats can carry. In 4 s they are
    // 75 a second, more than SCC can send, and so some have to go. The words after the long
    // caption begin right at its end, so any that ran late would get in their way.
    const struct Case {
        const char* what;
        std::vector<files::Cue> cues;
        const char* ext;
        std::string said;
    } cases[] = {
        {"300 words over a minute, SCC", {{1, 9, "before"}, {10, 70, many}, {70, 72, "after"}}, "scc", ""},
        {"300 words over a minute, MCC", {{1, 9, "before"}, {10, 70, many}, {70, 72, "after"}}, "mcc", ""},
        {"300 words over a minute, EBU STL", {{1, 9, "before"}, {10, 70, many}, {70, 72, "after"}}, "stl", ""},
        {"300 words in four seconds, SCC",
         {{10, 14, many}, {14, 16, "after"}},
         "scc",
         "1 caption had more words than Scenarist SCC can send in its time; {} words were left out."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = session_of();
        ASSERT_TRUE(cap::import_cues(*session, 0, c.cues));
        std::vector<std::string> shown;
        for (const auto& cue : shown_cues(*session)) {
            for (auto& w : words_in(cue.text)) {
                shown.push_back(std::move(w));
            }
        }
        const auto out = cap::export_text(*session, 0, c.ext);
        ASSERT_TRUE(out);
        const auto read = cap::read_cues(out->bytes, out->name);
        ASSERT_TRUE(read) << read.error();
        std::vector<std::string> back;
        for (const auto& cue : read->cues) {
            for (auto& w : words_in(cue.text)) {
                back.push_back(std::move(w));
            }
        }
        if (c.said.empty()) {
            EXPECT_EQ(out->unheld, "");
            EXPECT_EQ(back, shown) << "every word, in order";
        } else {
            // This has to hold before the subtraction below: the sizes are unsigned, and a
            // difference below zero would wrap to a huge number. The expected count comes from
            // what was read back, so it stays right if the writer fits in more or fewer words.
            ASSERT_LT(back.size(), shown.size());
            EXPECT_EQ(out->unheld, fmt::format(fmt::runtime(c.said), shown.size() - back.size()));
            // The words that don't fit are taken from the crowded caption. The next one, at 14 s,
            // must still arrive.
            EXPECT_EQ(back.back(), "after");
        }
    }
}

// A track of the three captions, each edit checked against the rows it leaves and undone as one step.
class RowEdits : public ::testing::Test {
  protected:
    // Each test of the fixture begins with the three rows and one step to undo, the import's own,
    // so later counts start from 1.
    void SetUp() override {
        session = session_of();
        ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    }
    // To be called after one edit: the 2 is the import and that edit, and an edit that made two
    // steps would fail here. The undo also puts the three rows back, which lets a loop use the
    // same session for its next case.
    void undone_as_one(std::string_view label) {
        EXPECT_EQ(undo_steps(*session), 2u);
        EXPECT_EQ(session->undo(), label);
        EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"Hello there", "How are you", "Fine thanks"}));
    }
    std::unique_ptr<Session> session;
};

TEST_F(RowEdits, WordsSplitMergeAndDelete) {
    // Row numbers given to the edits start at 0 and those in the labels at 1, so row 1 is "caption
    // 2". The list {2, 0, 2} is out of order and names a row twice: two captions go, and taking
    // out row 0 must not change which one 2 means. Typed text has its runs of spaces closed up,
    // three words split into one and two, and a text of blanks deletes its caption.
    const struct Case {
        const char* label;
        std::function<bool(Session&)> edit;
        std::vector<std::string> rows;
    } cases[] = {
        {"Edited caption 2",
         [](Session& s) { return cap::edit_row_text(s, 0, 1, "How  is  it going"); },
         {"Hello there", "How is it going", "Fine thanks"}},
        {"Split caption 2",
         [](Session& s) { return cap::split_row(s, 0, 1); },
         {"Hello there", "How", "are you", "Fine thanks"}},
        {"Merged captions 1 and 2",
         [](Session& s) { return cap::merge_row(s, 0, 0); },
         {"Hello there How are you", "Fine thanks"}},
        {"Deleted caption 3", [](Session& s) { return cap::delete_rows(s, 0, {2}); }, {"Hello there", "How are you"}},
        {"Deleted 2 captions",
         [](Session& s) {
             return cap::delete_rows(s, 0, {2, 0, 2});
         },
         {"How are you"}},
        {"Deleted caption 1",
         [](Session& s) { return cap::edit_row_text(s, 0, 0, "  "); },
         {"How are you", "Fine thanks"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(c.edit(*session));
        EXPECT_EQ(row_texts(*session), c.rows);
        undone_as_one(c.label);
    }
}

TEST_F(RowEdits, RetimeKeepsBetweenNeighboursAndRefusesATooShortCaption) {
    // The second caption is asked to run from 2.0 to 4.8 s. That start would lie inside "Hello
    // there", which ends at 2.5 s, and so it is held there; the end is before 5 s and stands as
    // asked.
    ASSERT_TRUE(cap::retime_row(*session, 0, 1, 2.0, 4.8));
    auto view = cap::track_view(*session, 0);
    // Held after the first row's last word (2.5 s) and before the third's first (5 s).
    EXPECT_DOUBLE_EQ(view.words.words[view.rows[1].first].start, 2.5);
    EXPECT_DOUBLE_EQ(view.words.words[view.rows[1].last - 1].end, 4.8);
    // The first word of a retimed caption may not be marked exact. Code that gives words new times
    // has to clear this mark along with them.
    EXPECT_FALSE(view.words.exact[view.rows[1].first]);
    undone_as_one("Caption 2 time");

    // From 4.0 to 4.05 s is 0.05 s, half of the least time a caption may show. A refused edit
    // returns false, leaves its reason as the last message and makes no step, so the count further
    // down is still the import's 1.
    EXPECT_FALSE(cap::retime_row(*session, 0, 1, 4.0, 4.05));
    EXPECT_EQ(session->messages.back(), "A caption is on screen for a tenth of a second at least.");
    // A merge joins a row with the one after it, and row 2 has none after it.
    EXPECT_FALSE(cap::merge_row(*session, 0, 2));
    EXPECT_EQ(session->messages.back(), "This is the last caption.");
    EXPECT_EQ(undo_steps(*session), 1u);
}

TEST_F(RowEdits, RecolourStaysWithTheCaptionThroughLaterEdits) {
    // A colour is kept for each word, in a list beside the words. Editing the text replaces those
    // words, so the edit has to carry the look over to the new ones. The first row has no look at
    // the end, which shows that the colour didn't spread.
    ASSERT_TRUE(cap::recolour_row(*session, 0, 1, "#ff0000"));
    ASSERT_TRUE(cap::edit_row_text(*session, 0, 1, "How are we"));
    const auto view = cap::track_view(*session, 0);
    ASSERT_TRUE(view.words.looks[view.rows[1].first]);
    EXPECT_EQ(view.words.looks[view.rows[1].first]->color, "#ff0000");
    EXPECT_FALSE(view.words.looks[view.rows[0].first]);
}

// Colours picked while dragging through the colour popup fold into one step under one key; a pause past the merge
// window, or a pick without a key, is a step of its own.
TEST_F(RowEdits, RecolouringUnderOneKeyFoldsIntoOneStep) {
    // The clock given to the session captures `now` by reference, so adding to `now` moves the
    // session's time on without waiting. It starts an hour past zero, clear of a time point that
    // holds its default value.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    session->clock = [&now] { return now; };
    for (const char* colour : {"#ff0000", "#ee1100", "#dd2200"}) {
        ASSERT_TRUE(cap::recolour_row(*session, 0, 1, colour, "cap-own-1"));
        now += std::chrono::milliseconds(100);
    }
    // The 2 is the import and one step for the whole drag: three picks 100 ms apart under the same
    // key.
    EXPECT_EQ(undo_steps(*session), 2u);
    const auto colour_of_second = [&] {
        const auto view = cap::track_view(*session, 0);
        return view.words.looks[view.rows[1].first]->color;
    };
    EXPECT_EQ(colour_of_second(), "#dd2200");
    // With the 100 ms added after the last pick, 2.1 s have passed. The key is the same as before,
    // and still the next colour makes a step of its own, the third.
    now += std::chrono::seconds(2);
    ASSERT_TRUE(cap::recolour_row(*session, 0, 1, "#00ff00", "cap-own-1"));
    EXPECT_EQ(undo_steps(*session), 3u);
    // No time passes between these two picks, but neither has a key, so neither is folded: 3 + 2 =
    // 5 steps.
    ASSERT_TRUE(cap::recolour_row(*session, 0, 1, "#0000ff"));
    ASSERT_TRUE(cap::recolour_row(*session, 0, 1, "#0000fe"));
    EXPECT_EQ(undo_steps(*session), 5u);
    // Undo goes back through the steps: the pause's colour, then the dragged one.
    EXPECT_TRUE(session->undo());
    EXPECT_TRUE(session->undo());
    EXPECT_TRUE(session->undo());
    // Three undos have taken off #0000fe, #0000ff and #00ff00, and the import and the drag are
    // left. The folded step holds the last colour of the drag, not the one it began with.
    EXPECT_EQ(colour_of_second(), "#dd2200");
    // One more undo takes back the whole drag. The row has no look again, and not one of the
    // colours passed on the way.
    EXPECT_TRUE(session->undo());
    const auto view = cap::track_view(*session, 0);
    EXPECT_FALSE(view.words.looks[view.rows[1].first]);
}

// Each edit hands on the view of the words it stored, which the Captions tab and the next edit take instead of
// reading the track again: it must be the track as read back, also where the stored form changes the words (a colour
// not in the stored form, times out of order).
TEST_F(RowEdits, TheViewAnEditHandsOnIsTheTrackAsReadBack) {
    // Nothing is undone between these cases, so each edit works on what the last one left: the row
    // retimed is the first half of the one split before it, and the merge then joins it to row 0.
    // A case added or moved changes what the row numbers of the later ones mean.
    const struct Case {
        const char* what;
        std::function<bool(Session&)> edit;
    } cases[] = {
        {"words", [](Session& s) { return cap::edit_row_text(s, 0, 1, "How  is  it going"); }},
        {"a colour kept", [](Session& s) { return cap::recolour_row(s, 0, 0, "#ff0000"); }},
        {"a colour the store does not keep", [](Session& s) { return cap::recolour_row(s, 0, 2, "red"); }},
        {"split", [](Session& s) { return cap::split_row(s, 0, 1); }},
        {"retimed", [](Session& s) { return cap::retime_row(s, 0, 1, 2.6, 2.9); }},
        {"merged", [](Session& s) { return cap::merge_row(s, 0, 0); }},
        {"typed", [](Session& s) { return cap::add_manual_captions(s, 0, "one more\nand the last", 9.0).has_value(); }},
        {"words out of order",
         [](Session& s) {
             // The times are spoiled by hand in a copy of the track's words: the second and third
             // words swap their starts, and the fourth ends half a second before it begins. If the
             // view handed on were made from the words as passed in, it would differ from the
             // track, which has been through the stored form.
             const auto view = cap::track_view(s, 0);
             auto words = view.words;
             std::swap(words.words[1].start, words.words[2].start);
             words.words[3].end = words.words[3].start - 0.5;
             return cap::set_words(s, 0, words, "Reordered");
         }},
        {"deleted", [](Session& s) { return cap::delete_rows(s, 0, {0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.edit(*session));
        // The view the edit made is the one kept for this state of the project.
        const auto handed = session->caption_view.view;
        ASSERT_NE(handed, nullptr);
        // This compares pointers: asking for the shown view must give the very object the edit
        // made, without a second reading. Its contents are then held against track_view, which
        // does read the project, so both the reuse and the result are checked.
        EXPECT_EQ(cap::shown_view(*session, 0), handed);
        const cap::TrackView read = cap::track_view(*session, 0);
        EXPECT_EQ(handed->words, read.words);
        EXPECT_EQ(handed->rows, read.rows);
        EXPECT_EQ(*handed->base, *read.base);
        EXPECT_EQ(handed->on, read.on);
    }
    // Undo installs another state: its view is read from it.
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(cap::shown_view(*session, 0)->rows, cap::track_view(*session, 0).rows);
}

TEST_F(RowEdits, FindAndReplaceAcrossCaptions) {
    const auto rows = cap::track_view(*session, 0).rows;
    // The search takes no notice of case, and it answers with row numbers in order. A row is
    // listed once however many matches it has: "Hello there" holds three of the letter e.
    EXPECT_EQ(cap::find_rows(rows, "HOW"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(cap::find_rows(rows, "e"), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(cap::find_rows(rows, "absent"), (std::vector<std::size_t>{}));

    const auto before = cap::track_view(*session, 0).words.words;
    // The number returned is of captions changed, not of matches: the five e's lie in three rows,
    // and the answer and the label both say 3.
    EXPECT_EQ(cap::replace_in(*session, 0, "e", "E"), 3u);
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"HEllo thErE", "How arE you", "FinE thanks"}));
    // Same word count: every word keeps its own times.
    const auto after = cap::track_view(*session, 0).words.words;
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
        EXPECT_EQ(after[k].start, before[k].start);
        EXPECT_EQ(after[k].end, before[k].end);
    }
    undone_as_one("Replaced 3");
    EXPECT_EQ(cap::replace_in(*session, 0, "absent", "x"), 0u);
    // Two words become three here, so the new words can't each take the time of an old one, as
    // they could when the number of words stayed the same.
    EXPECT_EQ(cap::replace_in(*session, 0, "are you", "is it going"), 1u);
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"Hello there", "How is it going", "Fine thanks"}));
    // A caption replaced by nothing would go: it is left alone, the others still change.
    EXPECT_EQ(cap::replace_in(*session, 0, "Fine thanks", ""), 0u);
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"Hello there", "How is it going", "Fine thanks"}));
    // Replacing ignores case as finding does, so the capital H of "Hello" and "How" goes as well.
    // Each row keeps some text, and so none is held back as the last one was.
    EXPECT_EQ(cap::replace_in(*session, 0, "h", ""), 3u);
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"ello tere", "ow is it going", "Fine tanks"}));
}

// A row edit pages again only the rows around the edited words; the rows it hands on must be those of paging the
// whole track, on a track whose captions run into each other (held pages pushing the next one later, pages bridged
// over short pauses), start with a dash or carry a colour, at its first and last rows too.
TEST(RowEditsOnALongTrack, RowsPagedAroundAnEditAreThoseOfTheWholeTrack) {
    auto session = session_of();
    std::vector<files::Cue> cues;
    double t = 0.5;
    for (int k = 0; k < 40; ++k) {
        const double length = 0.2 + 0.15 * (k % 7);
        std::string text = k % 5 == 0 ? "\u2014 well" : "so";
        for (int w = 0; w < k % 6; ++w) {
            text += " word" + std::to_string(w);
        }
        cues.push_back({t, t + length, text});
        t += length + (k % 4 == 0 ? 0.0 : 0.05 * (k % 4));
    }
    ASSERT_TRUE(cap::import_cues(*session, 0, cues));
    // The count is taken when the edit runs and not when the table is made, because the cases
    // before it change the number of rows.
    const auto last = [](const Session& s) { return cap::track_view(s, 0).rows.size() - 1; };
    const struct Case {
        const char* what;
        std::function<bool(Session&)> edit;
    } cases[] = {
        {"a colour first", [](Session& s) { return cap::recolour_row(s, 0, 7, "#ff0000"); }},
        {"longer words", [](Session& s) { return cap::edit_row_text(s, 0, 7, "now these are many more words here"); }},
        {"fewer words", [](Session& s) { return cap::edit_row_text(s, 0, 12, "one"); }},
        {"a dash first", [](Session& s) { return cap::edit_row_text(s, 0, 13, "\u2014 and then"); }},
        {"the first row", [](Session& s) { return cap::edit_row_text(s, 0, 0, "at the very start"); }},
        {"the last row", [last](Session& s) { return cap::edit_row_text(s, 0, last(s), "the end of it all"); }},
        {"deleted", [](Session& s) { return cap::edit_row_text(s, 0, 20, ""); }},
        {"the first row deleted", [](Session& s) { return cap::edit_row_text(s, 0, 0, ""); }},
        {"retimed longer", [](Session& s) { return cap::retime_row(s, 0, 9, 0, 1000); }},
        {"retimed shorter",
         [](Session& s) { return cap::retime_row(s, 0, 15, 0, 1000) && cap::retime_row(s, 0, 16, 0, 1000); }},
        {"the last row retimed",
         [](Session& s) {
             // The last row has no neighbour after it and the project no fixed end, so nothing
             // here stands in the way of a time as late as 999 s. The start moves on by just 0.05
             // s, which keeps it behind the row before.
             const auto view = cap::track_view(s, 0);
             const auto& row = view.rows.back();
             return cap::retime_row(s, 0, view.rows.size() - 1, view.words.words[row.first].start + 0.05, 999);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.edit(*session));
        // The first view is the one the edit paged from the rows near it, the second comes from
        // paging the whole track. The cases follow on from one another without an undo, so a
        // mistake in one can show again in the later ones.
        const auto handed = cap::shown_view(*session, 0);
        const cap::TrackView read = cap::track_view(*session, 0);
        EXPECT_EQ(handed->words, read.words);
        EXPECT_EQ(handed->rows, read.rows);
    }
}

// The snapshots after an edit share the kept caption settings (copied once, on a job started in the first quiet
// frame) while the options hold what the edit installed; a write to the options outside an edit is what the next
// snapshot and edit see.
TEST(CaptionSnapshots, ShareTheInstalledSettingsUntilTheOptionsChange) {
    auto session = session_of();
    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    ASSERT_TRUE(cap::edit_row_text(*session, 0, 1, "How is it"));
    // The frame that shows the edit, then a quiet one that starts the copy.
    session->tidy();
    session->tidy();
    const auto first = session->snapshot();
    const auto second = session->snapshot();
    ASSERT_TRUE(first.captions && second.captions);
    // Sharing means that both snapshots hold the same settings in memory and not two equal copies.
    // The check after it is of the contents, since a shared copy that was out of date would pass
    // this one.
    EXPECT_TRUE(first.captions->shares(*second.captions));
    EXPECT_TRUE(
        json::equal(**first.captions, *kavro_core::caption_tracks::main_settings(session->doc.project.options)));

    const json::Value written = json::Object{{"template", "bold-pop"}, {"on", false}};
    // This write goes around session->edit, so it makes no step and hands on no view. The next
    // snapshot has to notice that the options no longer hold what the last edit installed, and
    // must not give out the kept copy.
    session->doc.project.options.extra["captions"] = written;
    const auto third = session->snapshot();
    ASSERT_TRUE(third.captions);
    EXPECT_TRUE(json::equal(**third.captions, written));
    EXPECT_TRUE(cap::set_shown(*session, 0, true));
    // The step just undone began from the settings written by hand, so undo returns to those and
    // not to the captions of the last edit.
    EXPECT_EQ(session->undo(), "Captions shown");
    EXPECT_TRUE(json::equal(*kavro_core::caption_tracks::main_settings(session->doc.project.options), written));
    // The write by hand made no step, and so the next one to undo is the row edit. It puts back
    // the three rows it started from, though the settings in between had no words at all.
    EXPECT_EQ(session->undo(), "Edited caption 2");
    EXPECT_EQ(row_texts(*session), (std::vector<std::string>{"Hello there", "How are you", "Fine thanks"}));
}

// A row edit of a long track shares with the step before it the heard words and the runs of edited words it leaves;
// the project is written as from the whole settings, and undo and redo give back each side as it was.
TEST(CaptionSnapshots, ARowEditCopiesNoListItLeaves) {
    auto session = session_of();
    std::vector<files::Cue> cues;
    for (int k = 0; k < 300; ++k) {
        // Each caption has three words and lasts 2.4 of its 3 s, so none touches the next. The 900
        // words have to fill more than one run, because the checks below expect the edit of row
        // 150, in the middle, to leave the first and the last run alone.
        cues.push_back({k * 3.0, k * 3.0 + 2.4, fmt::format("word {} here", k)});
    }
    ASSERT_TRUE(cap::import_cues(*session, 0, cues));
    // The settings are written out as text afresh at each call. The two strings kept below stay as
    // they are whatever becomes of the lists in memory, which makes them a sure measure for the
    // undo and the redo.
    const auto text = [&] {
        return json::to_text(*kavro_core::caption_tracks::main_settings(session->doc.project.options));
    };
    const auto before = session->snapshot();
    const std::string before_text = text();
    ASSERT_TRUE(cap::edit_row_text(*session, 0, 150, "a new row of words"));
    const auto after = session->snapshot();
    const std::string after_text = text();
    ASSERT_TRUE(before.captions && after.captions);
    ASSERT_TRUE(before.captions->heard() && before.captions->edits() && after.captions->edits());
    // The heard words and the runs are compared by pointer: the new state must hold the same
    // objects as the old one, not equal copies. It follows that a shared run may not be altered in
    // place, or the state before the edit would change with it and undo would give back the wrong
    // words.
    EXPECT_EQ(after.captions->heard(), before.captions->heard());
    EXPECT_EQ(after.captions->edits()->runs().front(), before.captions->edits()->runs().front());
    EXPECT_EQ(after.captions->edits()->runs().back(), before.captions->edits()->runs().back());
    // The new row's first word is stored as "a" with its start, "s", right after it. The other
    // words in the track are "word", numbers and "here", none ending in a, so a match can only
    // come from this edit.
    EXPECT_NE(after_text.find("a\",\"s\""), std::string::npos);

    // A second set of options gets the same captions as plain JSON, parsed from the text. Both
    // must be written alike, so that a saved project doesn't show how its captions were held in
    // memory.
    kavro_core::model::Options whole = session->doc.project.options;
    whole.extra["captions"] = json::parse(after_text).value();
    EXPECT_EQ(json::to_text(json::Value(kavro_core::model::write_options(session->doc.project.options))),
              json::to_text(json::Value(kavro_core::model::write_options(whole))));

    EXPECT_EQ(session->undo(), "Edited caption 151");
    EXPECT_EQ(text(), before_text);
    // Redo has to give back the edited words to the last character, times included, and not words
    // laid out anew.
    EXPECT_TRUE(session->redo());
    EXPECT_EQ(text(), after_text);
}

TEST(CaptionLanguages, EditsReachOnlyAStoredLanguage) {
    auto session = session_of();
    // No languages stored: the second track takes nothing and no step is made.
    EXPECT_FALSE(cap::import_cues(*session, 1, THREE));
    EXPECT_EQ(undo_steps(*session), 0u);
}

TEST(CaptionLanguages, AddImportHideShowAndRemoveUpToThree) {
    auto session = session_of();
    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    const auto added = lang::add_language(*session, "es", lang::Start::Empty);
    ASSERT_TRUE(added);
    // Tracks are numbered with the main captions at 0 and the languages from 1 in the order they
    // were added. Imports, exports and the row edits all take this number.
    EXPECT_EQ(*added, 1u);
    EXPECT_EQ(session->editing.history.undo_steps().back().label, "Added Spanish captions");
    EXPECT_TRUE(cap::track_view(*session, 1).on) << "a new language is shown";
    EXPECT_TRUE(cap::track_view(*session, 1).rows.empty());
    ASSERT_TRUE(cap::import_cues(*session, 1, std::vector<files::Cue>{{1, 2, "Hola"}}));
    EXPECT_EQ(row_texts(*session, 1), (std::vector<std::string>{"Hola"}));
    EXPECT_EQ(row_texts(*session, 0), (std::vector<std::string>{"Hello there", "How are you", "Fine thanks"}));
    const auto out = cap::export_text(*session, 1, "srt");
    ASSERT_TRUE(out);
    // The language's code stands between the name and the extension, so exports of two tracks of
    // one project don't get the same file name.
    EXPECT_EQ(out->name, "Trip  day 1.es.srt");

    ASSERT_TRUE(cap::set_shown(*session, 1, false));
    EXPECT_EQ(session->editing.history.undo_steps().back().label, "Captions hidden");
    EXPECT_FALSE(cap::track_view(*session, 1).on);
    EXPECT_TRUE(cap::track_view(*session, 0).on);
    EXPECT_FALSE(cap::set_shown(*session, 1, false)) << "hidden already";
    ASSERT_TRUE(cap::set_shown(*session, 1, true));
    EXPECT_TRUE(cap::track_view(*session, 1).on);

    // A language can be there once, and asking for it again is refused with its name in the
    // sentence.
    const auto twice = lang::add_language(*session, "es", lang::Start::Empty);
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error(), "Spanish captions are here already.");
    // Together with Spanish these make three languages. The 4 in the sentence below counts the
    // main captions too, so the fourth language is the one refused.
    ASSERT_TRUE(lang::add_language(*session, "fr", lang::Start::Empty));
    ASSERT_TRUE(lang::add_language(*session, "de", lang::Start::Empty));
    const auto fourth = lang::add_language(*session, "it", lang::Start::Empty);
    ASSERT_FALSE(fourth);
    EXPECT_EQ(fourth.error(), "A video keeps at most 4 caption languages.");
    EXPECT_EQ(lang::languages_of(*session), (std::vector<std::string>{"es", "fr", "de"}));
    // Three are taken off the table and not four: captions read from a file leave the main track
    // without a language of its own here, and so it takes none out of the list.
    EXPECT_TRUE(lang::free_languages(*session).size() == lang::table().size() - 3);

    // Removing track 1 moves the later ones down: French goes from 2 to 1 and German from 3 to 2.
    // A track number kept from before a removal may then mean another language or none, as the
    // refused 3 shows, and the two removals of track 1 below take French and then German.
    ASSERT_TRUE(lang::remove_language(*session, 1));
    EXPECT_EQ(session->editing.history.undo_steps().back().label, "Removed Spanish captions");
    EXPECT_EQ(lang::languages_of(*session), (std::vector<std::string>{"fr", "de"}));
    EXPECT_FALSE(lang::remove_language(*session, 0)) << "the main captions are not a language";
    EXPECT_FALSE(lang::remove_language(*session, 3));
    ASSERT_TRUE(lang::remove_language(*session, 1));
    ASSERT_TRUE(lang::remove_language(*session, 1));
    EXPECT_FALSE(session->doc.project.options.extra.contains("captionLanguages")) << "the last one takes the key";
    EXPECT_EQ(session->undo(), "Removed German captions");
    EXPECT_EQ(lang::languages_of(*session), (std::vector<std::string>{"de"}));
}

TEST(CaptionLanguages, ANewLanguageCopiesTheMainCaptionsTimingOrSaysWhyItCannot) {
    auto session = session_of();
    // A copy needs captions to copy. On an empty project this is refused with advice on what to
    // do, and the language is not added empty instead.
    const auto none = lang::add_language(*session, "es", lang::Start::CopyMain);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(),
              "The main captions have no words to copy \u2014 switch them on first, or start the "
              "language another way.");
    EXPECT_EQ(undo_steps(*session), 0u);

    ASSERT_TRUE(cap::import_cues(*session, 0, THREE));
    // The colour and the place are set away from where they were, so that the checks below can
    // tell them apart: the copy takes the colour as it is, while its height is worked out anew, 85
    // - 16 = 69.
    auto look = cap::settings_of(*session, 0);
    look.text_color = "#ffcc00";
    look.y = 85;
    ASSERT_TRUE(cap::change_settings(*session, 0, look, "Look"));
    // Counted just before the language is added, so that the words, the look and the place of the
    // copy are shown to come in as one step.
    const auto steps = undo_steps(*session);
    const auto added = lang::add_language(*session, "es", lang::Start::CopyMain);
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(undo_steps(*session), steps + 1);
    const auto copy = cap::track_view(*session, *added);
    EXPECT_TRUE(copy.on);
    EXPECT_EQ(row_texts(*session, *added), row_texts(*session, 0)) << "each caption's words, to type over";
    // The starts are compared for exact equality, since the copy takes the main captions' times as
    // they are.
    for (std::size_t k = 0; k < copy.rows.size(); ++k) {
        EXPECT_EQ(copy.rows[k].start, cap::track_view(*session, 0).rows[k].start);
    }
    const auto settings = cap::settings_of(*session, *added);
    EXPECT_EQ(settings.text_color, "#ffcc00") << "the main captions' look";
    EXPECT_EQ(settings.y, 69) << "above the main captions, one caption's height up";
    // Editing the copy leaves the main captions alone.
    ASSERT_TRUE(cap::edit_row_text(*session, *added, 0, "Hola"));
    EXPECT_EQ(row_texts(*session, 0).front(), "Hello there");

    // Turned off, the main captions have nothing to copy.
    ASSERT_TRUE(cap::set_shown(*session, 0, false));
    // The main track still has its words, but it is hidden, and that alone is enough for a
    // refusal. The list of languages checked below must come out of it unchanged.
    const auto off = lang::add_language(*session, "fr", lang::Start::CopyMain);
    ASSERT_FALSE(off);
    EXPECT_EQ(lang::languages_of(*session), (std::vector<std::string>{"es"}));
}

TEST(CaptionLanguages, ANewLanguageGoesAboveTheMainCaptionsWhenThereIsRoomElseBelow) {
    // The new place lies 16 times the size away, with an unset size counting as 1. From 85 it goes
    // up to 69, from 50 at half size up to 42, and from 90 at double size up to 58. From 15 and
    // from 12 at double size, going up would give -1 and -20, so it goes down instead, to 31 and
    // 44.
    const struct Case {
        double y;
        std::optional<double> size;
        double expected;
    } cases[] = {{85, std::nullopt, 69}, {15, std::nullopt, 31}, {50, 0.5, 42}, {90, 2, 58}, {12, 2, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        auto session = session_of();
        auto look = cap::settings_of(*session, 0);
        look.on = true;
        look.y = c.y;
        look.size = c.size;
        ASSERT_TRUE(cap::change_settings(*session, 0, look, "Look"));
        // The place is asked for without adding a language. In these cases it comes from the main
        // captions' settings alone.
        EXPECT_DOUBLE_EQ(lang::place_for_new(*session), c.expected);
    }
}

TEST(CaptionLanguages, RenamingTrimsCutsAndGivesBackTheLanguagesOwnName) {
    auto session = session_of();
    ASSERT_TRUE(lang::add_language(*session, "fr", lang::Start::Empty));
    const std::string sixty(60, 'x');
    const struct Case {
        // The cases run in this order on one language, and each starts from the name the last one
        // left. That is why blanks change nothing the first time, when no name is stored, and do
        // so the second time, when they remove "Belgium".
        const char* what;
        std::string text;
        bool changes;
        std::string chip;
    } cases[] = {
        {"a name, trimmed", "  Canada  ", true, "Canada"},
        {"the same name again", "Canada", false, "Canada"},
        {"sixty letters keep forty", sixty, true, std::string(40, 'x')},
        {"control characters dropped", "Qu\x01\u00e9bec\n", true, "Qu\u00e9bec"},
        {"the English name removes the name", "French", true, "French"},
        {"no name to remove", "   ", false, "French"},
        {"a name again", "Belgium", true, "Belgium"},
        {"blanks remove it", " \t ", true, "French"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto steps = undo_steps(*session);
        // What is returned, the number of steps and the name on the chip have to agree. A rename
        // that leaves the name as it was returns false and adds no step, so undo never stops at a
        // step that changed nothing.
        EXPECT_EQ(lang::rename_language(*session, 1, c.text), c.changes);
        EXPECT_EQ(undo_steps(*session), steps + (c.changes ? 1 : 0));
        if (c.changes) {
            EXPECT_EQ(session->editing.history.undo_steps().back().label, "Renamed a caption language");
        }
        EXPECT_EQ(lang::chips(*session).at(1).name, c.chip);
    }
    // Track 0 is refused because it is the main captions, and track 2 because just one language is
    // there. Neither may fall back on the one that exists.
    EXPECT_FALSE(lang::rename_language(*session, 0, "Main")) << "the main captions have no name of their own";
    EXPECT_FALSE(lang::rename_language(*session, 2, "Nowhere"));
    ASSERT_TRUE(lang::rename_language(*session, 1, "Belgium"));
    ASSERT_TRUE(lang::remove_language(*session, 1));
    // The label uses the name the user gave, not the language's English one.
    EXPECT_EQ(session->editing.history.undo_steps().back().label, "Removed Belgium captions");
}

TEST(CaptionLanguages, ChipsNameEveryTrackAndTheMainCaptionsHeardLanguageIsNotFree) {
    auto session = session_of();
    auto chips = lang::chips(*session);
    ASSERT_EQ(chips.size(), 1u);
    // A chip holds the name to show, the language's code, the track's number and whether the track
    // is shown. With no captions at all there is still one for the main track, called "Main", with
    // no code and not shown.
    EXPECT_EQ(chips[0], (lang::Chip{"Main", "", 0, false}));
    // An empty code and "main" both lead to track 0. A code that no track has gives nothing rather
    // than 0, so that a caller doesn't edit the main captions by mistake.
    EXPECT_EQ(lang::track_of(*session, ""), 0u);
    EXPECT_EQ(lang::track_of(*session, "main"), 0u);
    EXPECT_EQ(lang::track_of(*session, "es"), std::nullopt);

    // Main captions heard in English.
    json::Object main{
        {"on", true}, {"template", "bold-pop"}, {"heard", json::Object{{"lang", "en"}, {"words", json::Array{}}}}};
    // The settings go in as an ordinary edit. They name English as the language heard and have an
    // empty list of words; the language alone is enough to put its name on the chip and to take
    // English out of the free ones.
    ASSERT_TRUE(session->edit({.label = "Heard"}, [main](kavro_editor::editor::Snapshot s) {
        s.captions = main;
        return s;
    }));
    ASSERT_TRUE(lang::add_language(*session, "ur", lang::Start::Empty));
    ASSERT_TRUE(lang::rename_language(*session, 1, "Urdu (Lahore)"));
    chips = lang::chips(*session);
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_EQ(chips[0], (lang::Chip{"English", "en", 0, true}));
    // A renamed language keeps its code. Looking it up by "ur" therefore still finds it, whatever
    // its chip says.
    EXPECT_EQ(chips[1], (lang::Chip{"Urdu (Lahore)", "ur", 1, true}));
    EXPECT_EQ(lang::track_of(*session, "ur"), 1u);
    const auto free = lang::free_languages(*session);
    ASSERT_EQ(free.size(), lang::table().size() - 2);
    EXPECT_EQ(free.front().language.code, "hi") << "English and Urdu are taken";
    // The index is the place in the whole table and not in the list of free languages: Hindi is
    // first here and yet has 2, since English and Urdu hold 0 and 1. Using the position in this
    // list to look in the table would find the wrong language.
    EXPECT_EQ(free.front().table_index, 2u);
    // The language heard in the main captions counts as present, though it was never added, and is
    // refused in the same words as one that was.
    const auto english = lang::add_language(*session, "en", lang::Start::Empty);
    ASSERT_FALSE(english);
    EXPECT_EQ(english.error(), "English captions are here already.");
}

}  // namespace
}  // namespace captions_test

namespace captions_test {
namespace {

// Every sentence that names the caption formats Kavro reads names each of them: before, MCC was read but named
// nowhere.
TEST(CaptionImport, EverySentenceNamingTheReadFormatsNamesEachOfThem) {
    // The start mode is picked by its position. The second one has to stay the mode whose hint
    // names the file formats, or this test looks at the wrong sentence.
    const std::string_view sentences[] = {cap::NO_CAPTIONS_READ, cap::IMPORT_HINT, lang::start_modes()[1].hint};
    for (const std::string_view sentence : sentences) {
        SCOPED_TRACE(sentence);
        // The names are looked for with their exact capitals, so "webvtt" would not pass for
        // "WebVTT". A format added to the reader has to be added to this list and to the three
        // sentences; the list does not grow by itself.
        for (const char* format : {"SRT", "WebVTT", "SCC", "MCC", "STL", "TTML", "LRC", "ASS"}) {
            EXPECT_NE(sentence.find(format), std::string_view::npos) << format;
        }
    }
}

}  // namespace
}  // namespace captions_test
