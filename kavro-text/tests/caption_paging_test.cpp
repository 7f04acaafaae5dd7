// Caption paging and the caption cues of a project's caption tracks.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <string>
#include <vector>

#include "support/dejavu_book.h"

#include "kavro_text/captions/cues.h"
#include "kavro_text/captions/layout.h"
#include "kavro_text/captions/motion.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/settings.h"
#include "kavro_text/captions/track.h"
#include "kavro_text/live.h"

namespace kavro_text::captions::paging {
namespace {

// Builds evenly spaced input through the real caption_words, so tests of cutting see the weak,
// clause end and sentence end flags that paging uses. Each word fills 80 % of its step: with the
// default 0.5 s, word 0 runs from 0 to 0.4 and word 1 from 0.5 to 0.9. The 0.1 s silences are too
// short to act as pauses in the tests here.
std::vector<CaptionWord> plain_words(const std::vector<std::string>& texts, double step = 0.5) {
    std::vector<TimedWord> words;
    for (std::size_t i = 0; i < texts.size(); ++i)
        words.push_back({texts[i], static_cast<double>(i) * step, static_cast<double>(i) * step + step * 0.8});
    return caption_words(words);
}

// Ten timed words become six caption words: the dash and the comma fold into "well", the blank
// word (a space and a zero width no-break space) vanishes, and "gone" is dropped because its
// fourth field marks it as cut.
TEST(CaptionWords, FoldsPunctuationSkipsBlankAndCutWordsAndMarksEnds) {
    const std::vector<TimedWord> words = {
        {"\u2014", 0, 0.1}, {"well", 0.2, 0.5}, {",", 0.5, 0.6},    {" \uFEFF", 0.6, 0.7}, {"gone", 0.7, 0.8, true},
        {"ok", 1.0, 0.9},   {"the", 1.1, 1.2},  {"The,", 1.3, 1.4}, {"THE", 1.5, 1.6},     {"end.\u201D", 1.7, 1.8},
    };
    const auto out = caption_words(words);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].text, "\u2014 well ,");
    // Source ranges are half open and index the input list, so {0, 3} covers the dash, "well" and
    // the comma, but not the blank word at index 3.
    EXPECT_EQ(out[0].source, (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_DOUBLE_EQ(out[0].start, 0.2);  // the lead-in's time is not used
    EXPECT_DOUBLE_EQ(out[0].end, 0.6);
    EXPECT_TRUE(out[0].clause_end);
    EXPECT_FALSE(out[0].sentence_end);
    EXPECT_EQ(out[1].text, "ok");
    EXPECT_DOUBLE_EQ(out[1].end, 1.0);  // an end before the start is raised to it
    // The three spellings of "the" show that weakness ignores case, and that only the comma in the
    // second one takes it away.
    EXPECT_TRUE(out[2].weak);
    EXPECT_FALSE(out[3].weak);  // a clause end is never weak
    EXPECT_TRUE(out[4].weak);
    EXPECT_TRUE(out[5].sentence_end);
    // Without caption starts, punctuation that finds no word to join yields nothing. The "* *"
    // case of the next test differs: there a start flag makes the marks a caption of their own.
    EXPECT_TRUE(caption_words(std::vector<TimedWord>{{"!", 0, 1}, {"?", 1, 2}}).empty());
}

// Punctuation that opens a caption (a cue of a file, a page break) leads into the caption's own first word and
// shows from the caption's start; it never joins the last word of the caption before, whose end would then reach
// across the gap to it.
TEST(CaptionWords, PunctuationOpeningACaptionStaysInItsCaption) {
    // The starts run parallel to words, with true where a caption opens. In the dialogue case the
    // dash at index 1 opens a caption, so it leads into "Who" and sets the start to 5; the dash at
    // index 3 opens none, so it trails and moves the end to 5.6. The speaker mark case has its
    // captions out of time order, which shows that folding follows the order of the list and does
    // not sort by time.
    const struct Case {
        const char* name;
        std::vector<TimedWord> words;
        std::vector<bool> starts;
        std::vector<std::string> texts;
        std::vector<std::pair<double, double>> times;
        std::vector<std::pair<std::size_t, std::size_t>> sources;
    } cases[] = {
        {"a dialogue dash",
         {{"Hello.", 1, 2}, {"-", 5, 5.1}, {"Who", 5.1, 5.5}, {"-", 5.5, 5.6}, {"Me.", 5.6, 6}},
         {true, true, false, false, false},
         {"Hello.", "- Who -", "Me."},
         {{1, 2}, {5, 5.6}, {5.6, 6}},
         {{0, 1}, {1, 4}, {4, 5}}},
        {"a speaker mark and an ellipsis",
         {{"[door", 15, 15.5},
          {"slams]", 15.5, 16},
          {">>", 10, 10.2},
          {"NEXT", 10.2, 11},
          {"...", 20, 20.2},
          {"and", 20.2, 21}},
         {true, false, true, false, true, false},
         {"[door", "slams]", ">> NEXT", "... and"},
         {{15, 15.5}, {15.5, 16}, {10, 11}, {20, 21}},
         {{0, 1}, {1, 2}, {2, 4}, {4, 6}}},
        {"a caption of punctuation only is its own word",
         {{"Yes.", 1, 2}, {"*", 3, 3.5}, {"*", 3.5, 4}, {"No.", 6, 7}},
         {true, true, false, true},
         {"Yes.", "* *", "No."},
         {{1, 2}, {3, 4}, {6, 7}},
         {{0, 1}, {1, 3}, {3, 4}}},
        {"within a caption punctuation still joins the word before",
         {{"well", 1, 1.5}, {",", 1.5, 1.6}, {"ok", 1.6, 2}},
         {true, false, false},
         {"well ,", "ok"},
         {{1, 1.6}, {1.6, 2}},
         {{0, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty second argument is the list of exact flags, which this test leaves at its
        // default meaning; the caption starts come third.
        const auto out = caption_words(c.words, {}, c.starts);
        std::vector<std::string> texts;
        std::vector<std::pair<double, double>> times;
        std::vector<std::pair<std::size_t, std::size_t>> sources;
        for (const auto& w : out) {
            texts.push_back(w.text);
            times.emplace_back(w.start, w.end);
            sources.push_back(w.source);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(sources, c.sources);
    }
}

// A caption word is exact only when every source word folded into it is; a page only when all its words are.
TEST(CaptionWords, AreExactWhenEverySourceWordIsAndPagesWhenAllTheirWordsAre) {
    // These fold to three caption words: the opening quote with "Yes", "no" with its comma, and
    // "maybe". Five source flags therefore give three results, and one false flag on a mark is
    // enough to spoil the word that holds it. Flags missing at the end of a short list count as
    // exact, so in the last case "maybe" stays exact while "no" does not.
    const std::vector<TimedWord> words = {
        {"\u201C", 0, 0.1}, {"Yes", 0.1, 0.5}, {"no", 0.6, 0.9}, {",", 0.9, 1.0}, {"maybe", 1.2, 1.6}};
    const struct Case {
        const char* name;
        std::vector<bool> exact;
        std::vector<bool> want;
    } cases[] = {
        {"no flags: all exact", {}, {true, true, true}},
        {"a lead-in's flag", {false, true, true, true, true}, {false, true, true}},
        {"a trailing mark's flag", {true, true, true, false, true}, {true, false, true}},
        {"flags shorter than the words", {true, true, false}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = caption_words(words, c.exact);
        std::vector<bool> got;
        for (const auto& w : out) got.push_back(w.exact);
        EXPECT_EQ(got, c.want);
        // The first page holds caption words 0 and 1, the second only word 2, so the first checks
        // that flags are combined and the second that they do not leak between pages.
        const auto times = page_times(std::vector<WordGroup>{{0, 2}, {2, 3}}, out, plain_layout(), 10);
        EXPECT_EQ(times[0].exact, c.want[0] && c.want[1]);
        EXPECT_EQ(times[1].exact, c.want[2]);
    }
}

// The three rules differ in reach. stripAll clears both ends but spares signs that carry meaning,
// such as $, % and #, and may leave an empty string. stripTrailing clears marks at the end and a
// leading dash followed by white space, but leaves a closing bracket alone. keep trims only the
// outer white space.
TEST(Punctuated, StripsByTheTemplatesRule) {
    struct Case {
        const char* text;
        const char* rule;
        const char* want;
    };
    const Case cases[] = {
        {"\u2014 well ,", "stripAll", "well"},
        {"\u201CYes!\u201D", "stripAll", "Yes"},
        {"$5.", "stripAll", "$5"},
        {"50%)", "stripAll", "50%"},
        {"#tag,", "stripAll", "#tag"},
        {"(\u2764)", "stripAll", "\u2764"},  // an emoji is kept
        {"...", "stripAll", ""},
        {"well,", "stripTrailing", "well"},
        {"wait\u2026 ", "stripTrailing", "wait"},
        {"\u2014 so", "stripTrailing", "so"},
        {"-so", "stripTrailing", "-so"},  // a dash without white space after it stays
        {"(aside)", "stripTrailing", "(aside)"},
        {" well, ", "keep", "well,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.rule);
        EXPECT_EQ(punctuated(c.text, c.rule), c.want);
    }
}

// Punctuation beside an emoji does not matter, but one letter or digit does. The keycap sequence
// is built on the digit 7, so it counts as text although it is drawn like an emoji, and an empty
// string is not an emoji word.
TEST(IsEmojiWord, EmojiWithoutLettersOrDigits) {
    const struct Case {
        const char* text;
        bool emoji;
    } cases[] = {
        {"\U0001F600", true},     {"\U0001F600\U0001F389", true}, {"\u2764\uFE0F", true}, {"\u263A!", true},
        {"wow\U0001F600", false}, {"7\uFE0F\u20E3", false},       {"!", false},           {"", false},
        {"caf\u00e9", false},     {"\u0627\u0644\u0633", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(paging::is_emoji_word(c.text), c.emoji);
    }
}

TEST(LineWidth, WeighsScripts) {
    // Widths are in units of one Latin letter. The two Chinese characters weigh 11/3 each, the
    // five kana 1.71875 each and an emoji 2. The accented letter takes two bytes in UTF-8 but
    // counts once, so "café" is 4 and not 5.
    const std::pair<std::string, double> cases[] = {
        {"Hello", 5},      {"\u4F60\u597D", 22.0 / 3}, {"\u3053\u3093\u306B\u3061\u306F", 8.59375},
        {"\U0001F600", 2}, {"caf\u00E9", 4},           {"", 0},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(line_width(text), want);
    }
    // Each byte of a malformed sequence is one character, as the UTF-16 text holds it.
    const std::pair<std::string, double> malformed[] = {
        {"\xE2\x82xy", 4}, {"\xF0\x9F\x98x", 4}, {"\x80\xBFx", 3}, {"\xC3x", 2}, {"\xC0\xAFx", 3},
    };
    for (const auto& [text, want] : malformed) {
        // PrintToString escapes the stray bytes, so a failure message stays readable though the
        // text is not valid UTF-8.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_DOUBLE_EQ(line_width(text), want);
    }
}

// The limit first fixes the number of pages, then the words are spread over them. Ten words at
// four a page need three pages, dealt as 4, 3 and 3 rather than 4, 4 and 2.
TEST(CutBy, MaxWordsDealsEvenlyAndMovesTrailingWeakWords) {
    const std::vector<std::string> ten = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    const Splitter four{Splitter::Kind::MaxWords, 4};
    EXPECT_EQ(cut_by(plain_words(ten), 0, 10, four), (std::vector<WordGroup>{{0, 4}, {4, 7}, {7, 10}}));
    auto with_of = ten;
    // Index 3 is the last word of the first page. As "of" is weak it moves on to the second page,
    // which had three words and so still keeps to the limit of four.
    with_of[3] = "of";
    EXPECT_EQ(cut_by(plain_words(with_of), 0, 10, four), (std::vector<WordGroup>{{0, 3}, {3, 7}, {7, 10}}));
    // A second page already at the limit keeps the weak word where it was.
    const std::vector<std::string> eight = {"a0", "a1", "a2", "of", "b0", "b1", "b2", "b3"};
    EXPECT_EQ(cut_by(plain_words(eight), 0, 8, four), (std::vector<WordGroup>{{0, 4}, {4, 8}}));
    const std::vector<std::string> three = {"x", "y", "z"};
    // A limit below one still puts one word on a page, so cutting makes progress. Fractions are
    // rounded down: 2.9 acts as 2 and gives two pages, where 3 would give one.
    EXPECT_EQ(cut_by(plain_words(three), 0, 3, {Splitter::Kind::MaxWords, 0.5}).size(), 3u);
    EXPECT_EQ(cut_by(plain_words(three), 0, 3, {Splitter::Kind::MaxWords, 2.9}),
              (std::vector<WordGroup>{{0, 2}, {2, 3}}));
}

TEST(CutBy, PausesSentencesCharactersAndDurations) {
    // The silence before "two" is exactly 500 ms and cuts, so the limit is inclusive; the 250 ms
    // before "three" does not.
    const std::vector<TimedWord> gap = {{"one", 1.0, 1.5}, {"two", 2.0, 2.2}, {"three", 2.45, 2.6}};
    EXPECT_EQ(cut_by(caption_words(gap), 0, 3, {Splitter::Kind::Pause, 500}), (std::vector<WordGroup>{{0, 1}, {1, 3}}));
    // The sentence splitter ignores its limit here (0) and cuts after each sentence end. "Now"
    // ends none, so it shares the last page with "then.".
    const auto sentences = plain_words({"Stop.", "Go.", "Now", "then."});
    EXPECT_EQ(cut_by(sentences, 0, 4, {Splitter::Kind::Sentence, 0}), (std::vector<WordGroup>{{0, 1}, {1, 2}, {2, 4}}));
    // 5 + 1 + 3 + 1 + 4 = 14 characters fit in 14 but not in 10; the cut falls after the clause end.
    const auto chars = plain_words({"aaaa,", "bbb", "cccc"});
    EXPECT_EQ(cut_by(chars, 0, 3, {Splitter::Kind::MaxChars, 14}), (std::vector<WordGroup>{{0, 3}}));
    EXPECT_EQ(cut_by(chars, 0, 3, {Splitter::Kind::MaxChars, 10}), (std::vector<WordGroup>{{0, 1}, {1, 3}}));
    // Duration is measured from the start of the first word to the end of the last. Both words
    // together take exactly 4000 ms, which still fits a limit of 4000; at 3000 they are parted.
    const std::vector<TimedWord> long_two = {{"slow", 0, 2}, {"words", 2, 4}};
    EXPECT_EQ(cut_by(caption_words(long_two), 0, 2, {Splitter::Kind::MaxDuration, 4000}),
              (std::vector<WordGroup>{{0, 2}}));
    EXPECT_EQ(cut_by(caption_words(long_two), 0, 2, {Splitter::Kind::MaxDuration, 3000}),
              (std::vector<WordGroup>{{0, 1}, {1, 2}}));
}

TEST(PageGroups, UserBreaksWinOverSplitters) {
    // "A." ends a sentence, so the plain layout's splitters would cut after it. That cut is what
    // tells the two ways of paging apart below.
    const auto words = plain_words({"A.", "b", "c", "d", "e", "f", "g", "h"});
    std::vector<bool> breaks(8, false);
    // A break stands before its word, so the one at index 0 adds no empty page and the one at 5
    // starts the second page. With a break set by the user, the sentence end after "A." no longer
    // cuts.
    breaks[0] = breaks[5] = true;
    EXPECT_EQ(page_groups(words, plain_layout(), breaks), (std::vector<WordGroup>{{0, 5}, {5, 8}}));
    // A list with no break set counts as no user paging, and the splitters decide again.
    EXPECT_EQ(page_groups(words, plain_layout(), std::vector<bool>(8, false)),
              (std::vector<WordGroup>{{0, 1}, {1, 8}}));
    EXPECT_TRUE(page_groups({}, plain_layout(), std::nullopt).empty());
}

TEST(PageTimes, BridgesShortSilencesHoldsAfterLongOnesAndNeverOverlaps) {
    PageLayout layout = plain_layout();
    // Without a minimum length, the ends below come only from bridging and from the hold after the
    // last word.
    layout.min_page_ms = 0;
    const std::vector<TimedWord> bridged = {{"a", 1.0, 1.5}, {"b", 1.7, 2.0}};
    const auto w1 = caption_words(bridged);
    const std::vector<WordGroup> two = {{0, 1}, {1, 2}};
    auto t = page_times(two, w1, layout, 10);
    EXPECT_EQ(t[0], (PageTime{1.0, 1.7, false}));  // stays up until the next page
    EXPECT_DOUBLE_EQ(t[1].start, 1.7);
    // No page follows, so the page is held 150 ms past its last word at 2.0, well before the
    // track's end at 10.
    EXPECT_NEAR(t[1].end, 2.15, 1e-9);
    EXPECT_TRUE(t[1].gap_after);

    const std::vector<TimedWord> apart = {{"a", -1, 1.5}, {"b", 2.0, 2.5}};
    const auto w2 = caption_words(apart);
    // The second page would last until 2.65 by the hold and 2.8 by the 0.8 s minimum; the track's
    // end at 2.6 caps both.
    t = page_times(two, w2, plain_layout(), 2.6);
    EXPECT_DOUBLE_EQ(t[0].start, 0);    // nothing starts before 0
    EXPECT_NEAR(t[0].end, 1.65, 1e-9);  // held 150 ms after the last word
    EXPECT_TRUE(t[0].gap_after);
    EXPECT_DOUBLE_EQ(t[1].end, 2.6);  // the minimum length stops at the track's end
}

TEST(PageTimes, PagesOfCuesEndWithTheirCuesAndHeardPagesAreStillHeld) {
    // Two captions 0.2 s apart: with the default layout a heard page is bridged to the next, stretched to the
    // minimum length and held after its words; words spread over a cue (no exact time, a break at the cue's first
    // word) keep the cue's own end.
    const std::vector<TimedWord> timed = {{"one", 1.0, 1.3}, {"two", 1.5, 1.8}, {"three", 3.0, 3.4}};
    const std::vector<WordGroup> pages = {{0, 1}, {1, 2}, {2, 3}};
    const std::vector<bool> breaks = {true, true, true};
    struct Case {
        const char* what;
        std::vector<bool> exact;
        std::optional<std::vector<bool>> breaks;
        std::vector<double> ends;
    };
    // Heard pages work out as follows: the first is bridged from 1.3 to 1.5, the second stretched
    // to 1.5 + 0.8 = 2.3 and the third to 3.0 + 0.8 = 3.8. Only words that are both inexact and
    // broken by hand keep the ends 1.3, 1.8 and 3.4; the last two cases each drop one of those
    // conditions.
    const Case cases[] = {
        {"cues", {false, false, false}, breaks, {1.3, 1.8, 3.4}},
        {"heard words the user broke", {true, true, true}, breaks, {1.5, 2.3, 3.8}},
        {"estimated words without breaks", {false, false, false}, std::nullopt, {1.5, 2.3, 3.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CaptionWord> words = caption_words(timed);
        // caption_words got no flags and so marked the words exact; the case's flags are written
        // over that. No word folds here, so caption words and timed words share their indices.
        for (std::size_t i = 0; i < words.size(); ++i) words[i].exact = c.exact[i];
        const auto t = page_times(pages, words, plain_layout(), 10, c.breaks);
        ASSERT_EQ(t.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(t[i].end, c.ends[i], 1e-9) << "page " << i;
    }
}

}  // namespace
}  // namespace kavro_text::captions::paging

namespace kavro_text::captions {
namespace {

namespace json = kavro_core::json;

void expect_cues(const std::vector<files::Cue>& got, const std::vector<files::Cue>& want) {
    // A fatal failure leaves only this helper, not the calling test. It guards the indexing below
    // when the lists differ in length.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].start, want[i].start, 1e-9);
        EXPECT_NEAR(got[i].end, want[i].end, 1e-9);
        EXPECT_EQ(got[i].text, want[i].text);
    }
}

// Builds the stored form of a transcript from text, start and end in seconds. The edits in a later
// test use the same word objects, with an optional page break added.
json::Value heard(std::initializer_list<std::tuple<const char*, double, double>> words) {
    json::Array list;
    for (const auto& [t, s, e] : words) list.push_back(json::Object{{"t", t}, {"s", s}, {"e", e}});
    return json::Object{{"words", list}};
}

TEST(CaptionCuesOf, PagesTheHeardWordsOfAnOnTrack) {
    kavro_core::model::Project p;
    // The duration is the track's end, which caps the last page; 10 s leaves room, so the ends
    // below come from the hold alone.
    p.duration = 10;
    json::Object settings{{"on", true}, {"template", "bold-pop"}};
    settings["heard"] =
        heard({{"Hello", 0.5, 0.9}, {"there.", 1.0, 1.4}, {"How", 3.0, 3.2}, {"are", 3.3, 3.4}, {"you?", 3.5, 3.9}});
    p.options.extra["captions"] = settings;
    // Both pages end 150 ms after their last word: 1.4 + 0.15 = 1.55 and 3.9 + 0.15 = 4.05. The
    // 0.8 s minimum is already passed by then and changes nothing.
    const std::vector<files::Cue> want = {{0.5, 1.55, "Hello there."}, {3.0, 4.05, "How are you?"}};
    expect_cues(caption_cues_of(p, 0), want);

    settings["on"] = false;
    p.options.extra["captions"] = settings;
    // A track switched off gives no cues even though its heard words are still stored. Track 1
    // would be the first caption language, and this project has none.
    EXPECT_TRUE(caption_cues_of(p, 0).empty());
    EXPECT_TRUE(caption_cues_of(p, 1).empty());
}

TEST(CaptionCuesOf, EditsWithTheRightSignatureAndTheirPageBreaksAreUsed) {
    kavro_core::model::Project p;
    p.duration = 10;
    // Must match the heard words below in text and times, because the signature taken from it
    // decides whether the edits still apply.
    const std::vector<TimedWord> base = {{"one", 1, 1.2}, {"two", 1.3, 1.5}, {"three", 1.6, 1.8}};
    json::Object settings{{"on", true}, {"template", "plain"}};
    settings["heard"] = heard({{"one", 1, 1.2}, {"two", 1.3, 1.5}, {"three", 1.6, 1.8}});
    json::Array edited;
    edited.push_back(json::Object{{"t", "won"}, {"s", 1}, {"e", 1.2}});
    // The page break flag sits on the word that opens the new page, so "won" stands alone and "two
    // tree" follows.
    edited.push_back(json::Object{{"t", "two"}, {"s", 1.3}, {"e", 1.5}, {"p", 1}});
    edited.push_back(json::Object{{"t", "tree"}, {"s", 1.6}, {"e", 1.8}});
    settings["edits"] = json::Object{{"for", words_signature(base)}, {"words", edited}};
    json::Array languages;
    languages.push_back(json::Object{{"lang", "FR"}, {"captions", settings}});  // not a code: left out
    languages.push_back(json::Object{{"lang", "de"}, {"captions", settings}});
    p.options.extra["captionLanguages"] = languages;
    p.options.extra["captions"] = settings;
    // The first page is cut short by the next one; the second is stretched to the 0.8 s minimum.
    const std::vector<files::Cue> want = {{1, 1.3, "won"}, {1.3, 2.1, "two tree"}};
    expect_cues(caption_cues_of(p, 0), want);
    // Track 0 is the project's main captions and languages count from 1. The entry that is left
    // out takes no number, so "de" is track 1 although it is second in the stored list.
    EXPECT_EQ(language_count(p), 1u);
    EXPECT_EQ(language_code(p, 1), "de");
    expect_cues(caption_cues_of(p, 1), want);

    // Edits made on other words are ignored.
    settings["edits"].as_object()["for"] = "3:stale";
    p.options.extra["captions"] = settings;
    // With the edits go their page breaks too: the heard spelling returns on a single page, held
    // from its last word at 1.8 to 1.95.
    expect_cues(caption_cues_of(p, 0), {{1, 1.95, "one two three"}});
}

TEST(CaptionCuesOf, TheCuesArePagedByTheTemplateOfTheInstalledLibrary) {
    kavro_core::model::Project p;
    p.duration = 10;
    json::Object settings{{"on", true}, {"template", "two-words"}};
    settings["heard"] = heard({{"One", 1, 1.3}, {"two", 1.4, 1.7}, {"three", 1.8, 2.1}, {"four", 2.2, 2.5}});
    p.options.extra["captions"] = settings;
    // The installed world is shared by the whole process, so it is cleared first in case another
    // test left one behind.
    live::set_world(nullptr);
    // Clears the world again on every way out of the test, including the early return of a failed
    // ASSERT, so later tests do not page with this library.
    struct Unset {
        ~Unset() { live::set_world(nullptr); }
    } unset;
    // Before a library is installed the plain template pages the words: one cue.
    ASSERT_EQ(caption_cues_of(p, 0).size(), 1u);

    const boost::json::value two = boost::json::parse(
        R"({"template":{"id":"two-words","name":"Two words","text":{"fontFamily":"DejaVu Sans","fontWeight":400,)"
        R"("sizeVmin":6,"lineHeight":1.2,"fill":"#FFFFFF"},"layout":{"splitters":[{"type":"maxWords","limit":2}],)"
        R"("maxLines":1,"minPageMs":300,"maxPageMs":5000,"holdAfterMs":0,"bridgeGapsUnderMs":300,)"
        R"("punctuation":"keep"},"highlight":{"mode":"none"},"position":{"perAspect":{)"
        R"("16:9":{"yPct":80,"maxWidthPct":80},"9:16":{"yPct":80,"maxWidthPct":90}}}}})");
    // The library is built from the parsed template under the same id that the track's settings
    // name. That match is how the track finds its two word limit.
    live::TextWorld world;
    world.captions = std::make_shared<const templates::CaptionLibrary>(
        templates::CaptionLibrary::of({{"caption", "Two words", "builtin", &two, std::string_view("two-words")}}));
    live::set_world(std::make_shared<const live::TextWorld>(std::move(world)));
    // The page before the next one runs up to it (the gap is bridged); the last is held its minimum length.
    expect_cues(caption_cues_of(p, 0), {{1, 1.8, "One two"}, {1.8, 2.5, "three four"}});
}

TEST(TrackPaging, PagesTheWordsAsTheTracksWordAnimationShowsThem) {
    // Eight short words that the plain template shows as one page. A word animation that shows so many words at a
    // time pages them so, also the pages the user broke by hand; the rows of a track are those pages, and so are
    // the pages of its picture.
    const auto item = [](const char* id, const char* impl) {
        // Doubled braces are fmt's escape for literal ones; only the three single pairs take
        // arguments, and impl fills both the implementation and the name.
        return boost::json::parse(fmt::format(
            R"({{"definition":{{"id":"{}","type":"word","impl":"{}","name":"{}","duration":0.5,"params":{{}}}}}})", id,
            impl, impl));
    };
    const boost::json::value chunk = item("word-chunk", "chunkReveal"), roll = item("word-roll", "rollingCaptions"),
                             pop = item("word-pop", "wordPop");
    const auto library =
        templates::CaptionLibrary::of({{"animation", "Chunk", "user", &chunk, "anim:caption:word-chunk"},
                                       {"animation", "Roll", "user", &roll, "anim:caption:word-roll"},
                                       {"animation", "Pop", "user", &pop, "anim:caption:word-pop"}});
    std::vector<TimedWord> source;
    // Gaps of 50 ms and words without punctuation give the plain template no pause or sentence end
    // to cut at, so any page division below comes from the animation or the user.
    for (int i = 0; i < 8; ++i) source.push_back({fmt::format("w{}", i), i * 0.3, i * 0.3 + 0.25});
    using Pages = std::vector<std::pair<std::size_t, std::size_t>>;
    // A max_words of 0 means that the animation sets no grouping. The rows are half open ranges of
    // source words.
    struct Case {
        const char* what;
        std::optional<const char*> word;
        std::optional<std::vector<bool>> breaks;
        std::size_t max_words;
        Pages rows;
    };
    // The break stands before word 5, leaving runs of five and three words. Three at a time, the
    // run of five is dealt as 3 and 2 and the run of three stays whole, so grouping does not reach
    // across the break.
    const std::vector<bool> at5 = {false, false, false, false, false, true, false, false};
    const Case cases[] = {
        {"no animation: the template's page", std::nullopt, std::nullopt, 0, {{0, 8}}},
        {"a word animation that does not group", "word-pop", std::nullopt, 0, {{0, 8}}},
        {"three at a time, dealt out evenly", "word-chunk", std::nullopt, 3, {{0, 3}, {3, 6}, {6, 8}}},
        {"rolling lines of four", "word-roll", std::nullopt, 4, {{0, 4}, {4, 8}}},
        {"the user's break, then three at a time", "word-chunk", at5, 3, {{0, 3}, {3, 5}, {5, 8}}},
        {"the user's break alone", std::nullopt, at5, 0, {{0, 5}, {5, 8}}},
    };
    auto measure = layout::CanvasMeasure::over(test::dejavu_book());
    // The measure is dereferenced for each case, so the test stops here if the font book could not
    // provide one.
    ASSERT_TRUE(measure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_core::json::Object stored{{"on", true}, {"template", "plain"}};
        if (c.word) stored["anim"] = kavro_core::json::Object{{"word", *c.word}};
        const kavro_core::json::Value value = stored;
        // The first of two routes from the same stored settings: track_paging condenses them for
        // the rows of the track.
        const auto shown = track_paging(&value, library);
        EXPECT_EQ(shown.max_words, c.max_words);
        Pages rows;
        for (const auto& r : caption_pages(source, {}, c.breaks, std::nullopt, shown))
            rows.emplace_back(r.first, r.last);
        EXPECT_EQ(rows, c.rows);

        // The picture's pages hold the same words.
        const auto read = settings::read_settings(&value);
        ASSERT_TRUE(read);
        const auto look = settings::resolve_template(*read, library);
        const auto input = track::track_input(source, c.breaks, look, std::nullopt);
        // A copy, since input is const and the animation's grouping has to be added before layout
        // decides the pages.
        auto extras = input.extras;
        if (const auto m = motion::caption_motion(look, read->anim, library.animations()))
            track::page_as_shown(extras, *m);
        const auto laid = layout::layout_captions(input.words, input.look, *measure, extras, 960, 540);
        Pages pictured;
        // The page's source range refers to the timed words rather than the folded caption words,
        // which makes it comparable with the rows.
        for (const auto& p : laid.pages) pictured.push_back(*p.source);
        EXPECT_EQ(pictured, c.rows);
    }
}

}  // namespace
}  // namespace kavro_text::captions
