// A caption track's words with their flags: cues spread over words, new cues merged into a word list, and the word
// edits written into a track's settings and read back, and which voiceover words have exact times.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <limits>

#include "kavro_core/model.h"
#include "kavro_text/captions/track_words.h"

namespace caption_track_words_test {
namespace {

namespace json = kavro_core::json;
namespace tw = kavro_text::captions::track_words;
using kavro_text::captions::TimedWord;
using kavro_text::captions::files::Cue;

constexpr double FOREVER = std::numeric_limits<double>::infinity();

std::vector<std::pair<double, double>> times(const tw::CaptionWords& w) {
    std::vector<std::pair<double, double>> out;
    for (const auto& word : w.words) out.emplace_back(word.start, word.end);
    return out;
}

TEST(SrtWords, SpreadsACueByLetterCountAndSkipsWhatOverlaps) {
    const struct Case {
        const char* name;
        std::vector<Cue> cues;
        std::vector<std::pair<double, double>> want;
        std::vector<bool> breaks;
    } cases[] = {
        {"weights", {{0, 3, "a bcd"}}, {{0, 0.75}, {0.75, 3}}, {true, false}},
        {"overlap starts late", {{0, 2, "one"}, {1, 3, "two"}}, {{0, 2}, {2, 3}}, {true, true}},
        {"inside is skipped", {{0, 5, "one"}, {1, 3, "two"}}, {{0, 5}}, {true}},
        {"line feeds split words", {{0, 2, "a\nb"}}, {{0, 1}, {1, 2}}, {true, false}},
        {"blank cue", {{0, 2, "  "}, {2, 3, "x"}}, {{2, 3}}, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto w = tw::srt_words(c.cues, FOREVER);
        EXPECT_EQ(times(w), c.want);
        EXPECT_EQ(w.breaks, c.breaks);
        EXPECT_EQ(w.exact, std::vector<bool>(c.want.size(), false));
    }
    EXPECT_EQ(times(tw::srt_words(std::vector<Cue>{{0, 4, "x"}}, 2)), (std::vector<std::pair<double, double>>{{0, 2}}));
}

// A cue the file marks as built on the one before.
Cue built(double start, double end, std::string text) { return Cue{start, end, std::move(text), true}; }

// Cues that hold all that is shown (painted on, rolled up) make each word once, timed from the cue that shows it
// first (text painted into a row above the last makes the caption again in the rows' order); cues with a gap between
// them, cues the file doesn't mark as built on the one before, or cues taken as they are keep their own words.
TEST(SpreadCues, CuesThatRepeatTheOneBeforeAddOnlyTheirNewWords) {
    const struct Case {
        const char* name;
        std::vector<Cue> cues;
        tw::Repeats repeats;
        std::vector<std::string> texts;
        std::vector<bool> breaks;
        std::vector<std::pair<double, double>> times;
        std::size_t folded;
    } cases[] = {
        {"growing a word at a time",
         {built(1, 2, "HI"), built(2, 3, "HI THERE"), built(3, 4, "HI THERE YOU")},
         tw::Repeats::OnceEach,
         {"HI", "THERE", "YOU"},
         {true, false, false},
         {{1, 2}, {2, 3}, {3, 4}},
         2},
        {"a word shown in part grows whole",
         {built(1, 2, "H"), built(2, 3, "HI."), built(3, 4, "HI. BOB")},
         tw::Repeats::OnceEach,
         {"HI.", "BOB"},
         {true, false},
         {{1, 3}, {3, 4}},
         2},
        {"a second row under the first",
         {built(1, 2, "ONE"), built(2, 3, "ONE\nTWO")},
         tw::Repeats::OnceEach,
         {"ONE", "TWO"},
         {true, false},
         {{1, 2}, {2, 3}},
         1},
        {"rows rolled up: the kept row is not made again, the new row begins a caption",
         {built(1, 2, "ONE\nTWO"), built(2, 3, "TWO"), built(3, 4, "TWO\nTHREE")},
         tw::Repeats::OnceEach,
         {"ONE", "TWO", "THREE"},
         {true, false, true},
         {{1, 1.5}, {1.5, 3}, {3, 4}},
         2},
        {"text painted into a middle row, a letter at a time",
         {built(1, 2, "TOP\nBOTTOM"), built(2, 3, "TOP\nM\nBOTTOM"), built(3, 4, "TOP\nMID\nBOTTOM"),
          built(4, 5, "TOP ROW\nMID\nBOTTOM")},
         tw::Repeats::OnceEach,
         {"TOP", "ROW", "MID", "BOTTOM"},
         {true, false, false, false},
         {{1, 1.8}, {1.8, 2.6}, {2.6, 3.4}, {3.4, 5}},
         3},
        {"a row gone that did not roll: a caption of its own",
         {built(1, 2, "ONE\nTWO"), built(2, 3, "THREE\nTWO")},
         tw::Repeats::OnceEach,
         {"ONE", "TWO", "THREE", "TWO"},
         {true, false, true, false},
         {{1, 1.5}, {1.5, 2}, {2, 2.5 + 0.5 / 4}, {2.5 + 0.5 / 4, 3}},
         0},
        {"a gap between the cues",
         {built(1, 2, "HI"), built(2.5, 3, "HI THERE")},
         tw::Repeats::OnceEach,
         {"HI", "HI", "THERE"},
         {true, true, false},
         {{1, 2}, {2.5, 2.5 + 1.0 / 7}, {2.5 + 1.0 / 7, 3}},
         0},
        {"cues that merely repeat words: each its own, though back to back",
         {{1, 2, "Hey!"}, {2, 3, "Hey!"}, {3, 4, "Hey! Ho!"}, {4, 5, "No."}, {5, 6, "No. No."}},
         tw::Repeats::OnceEach,
         {"Hey!", "Hey!", "Hey!", "Ho!", "No.", "No.", "No."},
         {true, true, true, false, true, true, false},
         {{1, 2}, {2, 3}, {3, 3 + 4.0 / 7}, {3 + 4.0 / 7, 4}, {4, 5}, {5, 5.5}, {5.5, 6}},
         0},
        {"a pop-on caption that opens with the last row of the one before",
         {{1, 3, "FIRST LINE\nSHARED LINE"}, {3, 5, "SHARED LINE\nNEW LINE"}},
         tw::Repeats::OnceEach,
         {"FIRST", "LINE", "SHARED", "LINE", "SHARED", "LINE", "NEW", "LINE"},
         {true, false, false, false, true, false, false, false},
         {{1, 1 + 10.0 / 19},
          {1 + 10.0 / 19, 1 + 18.0 / 19},
          {1 + 18.0 / 19, 1 + 30.0 / 19},
          {1 + 30.0 / 19, 3},
          {3, 3 + 12.0 / 17},
          {3 + 12.0 / 17, 3 + 20.0 / 17},
          {3 + 20.0 / 17, 3 + 26.0 / 17},
          {3 + 26.0 / 17, 5}},
         0},
        {"repeats kept",
         {built(1, 2, "HI"), built(2, 3, "HI THERE")},
         tw::Repeats::Kept,
         {"HI", "HI", "THERE"},
         {true, true, false},
         {{1, 2}, {2, 2 + 2.0 / 7}, {2 + 2.0 / 7, 3}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spread = tw::spread_cues(c.cues, FOREVER, c.repeats);
        std::vector<std::string> texts;
        for (const auto& w : spread.words.words) texts.push_back(w.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(spread.words.breaks, c.breaks);
        const auto got = times(spread.words);
        ASSERT_EQ(got.size(), c.times.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].first, c.times[k].first, 1e-9);
            EXPECT_NEAR(got[k].second, c.times[k].second, 1e-9);
        }
        EXPECT_EQ(spread.moved, 0U);
        EXPECT_EQ(spread.inside, 0U);
        EXPECT_EQ(spread.folded, c.folded);
    }
    const auto overlapping =
        tw::spread_cues(std::vector<Cue>{{1, 5, "long one"}, {2, 3, "inside"}, {4, 6, "moved"}, {4.5, 7, "moved too"}},
                        FOREVER, tw::Repeats::OnceEach);
    EXPECT_EQ(overlapping.inside, 1U);
    EXPECT_EQ(overlapping.moved, 2U);
}

TEST(WithCues, ReplacesTheWordsUnderTheCuesAndStartsACaptionAfter) {
    tw::CaptionWords base;
    for (int k = 0; k < 4; ++k) base.push(TimedWord{"w" + std::to_string(k), double(k), double(k + 1)}, true, k == 0);
    base.looks[0] = tw::CaptionLook{"#112233", std::nullopt};
    const auto merged = tw::with_cues(base, std::vector<Cue>{{1.5, 2.5, "new"}});
    std::vector<std::string> texts;
    for (const auto& w : merged.words) texts.push_back(w.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"w0", "new", "w3"}));
    EXPECT_EQ(merged.breaks, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(merged.exact, (std::vector<bool>{true, false, true}));
    // The kept word was in the first caption, whose look it takes.
    ASSERT_TRUE(merged.looks[2]);
    EXPECT_EQ(merged.looks[2]->color, "#112233");
}

TEST(CaptionLooks, ALookReachesTheWordsAfterItUntilACaptionOrAnotherLookStarts) {
    using Look = std::optional<tw::CaptionLook>;
    using Looks = std::vector<Look>;
    const Look green = tw::CaptionLook{"#00C000", std::nullopt};
    const Look red = tw::CaptionLook{"#FF0000", std::nullopt};
    const Look highlight_only = tw::CaptionLook{std::nullopt, "#FFE600"};
    const struct Case {
        const char* name;
        std::vector<bool> breaks;
        Looks looks;
        Looks want;
    } cases[] = {
        {"no looks", {true, false, true}, {{}, {}, {}}, {}},
        {"a highlight alone is a look",
         {true, false, true},
         {highlight_only, {}, {}},
         {highlight_only, highlight_only, {}}},
        {"the first caption without breaks", {false, false, false}, {green, {}, {}}, {green, green, green}},
        {"up to the next caption", {true, false, true, false}, {green, {}, {}, {}}, {green, green, {}, {}}},
        {"only the second caption", {true, false, true, false}, {{}, {}, green, {}}, {{}, {}, green, green}},
        // A look inside a caption reaches on from its word: a page cut off there by fitting starts in it.
        {"a look inside a caption", {true, false, false}, {{}, green, {}}, {{}, green, green}},
        {"another look takes over", {true, false, false, true}, {green, {}, red, {}}, {green, green, red, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::CaptionWords words;
        for (std::size_t i = 0; i < c.breaks.size(); ++i)
            words.push(TimedWord{"w", static_cast<double>(i), static_cast<double>(i) + 0.5, false}, true, c.breaks[i],
                       c.looks[i]);
        EXPECT_EQ(tw::caption_looks(words), c.want);
    }
}

TEST(WithWords, EditsReadBackWholeAndSignedWithTheBase) {
    tw::CaptionWords words = tw::srt_words(std::vector<Cue>{{0, 1, "hi there"}, {2, 3, "bye"}}, FOREVER);
    words.looks[2] = tw::CaptionLook{"#ff0000", "#00ff00"};
    // No stored settings and no base: the default template, on, the words as the heard words too.
    const auto value = tw::with_words(nullptr, {}, words, true);
    ASSERT_TRUE(value);
    const json::Object& o = value->get_object();
    EXPECT_EQ(o.at("template"), json::Value("bold-pop"));
    EXPECT_EQ(o.at("on"), json::Value(true));
    EXPECT_EQ(o.at("heard").at("words").as_array().size(), 3u);
    const auto heard = kavro_text::captions::heard_words_of(o);
    EXPECT_EQ(tw::shown_words(&*value, heard), words);

    // Stored settings keep their other members; off stays off without `turn_on`.
    json::Value stored = json::Object{{"on", false}, {"template", "plain"}, {"size", 1.2}};
    const std::vector<TimedWord> base = {{"a", 0, 1}, {"b", 1, 2}};
    const auto kept = tw::with_words(&stored, base, words, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->at("size"), json::Value(1.2));
    EXPECT_EQ(kept->at("on"), json::Value(false));
    EXPECT_FALSE(kept->get_object().contains("heard"));
    EXPECT_EQ(tw::shown_words(&*kept, base), words);
    // Edits made on other words are not shown: the base is.
    const std::vector<TimedWord> other = {{"a", 0, 1}};
    EXPECT_EQ(tw::shown_words(&*kept, other).words, other);

    // Too many words are not kept whole: nothing.
    tw::CaptionWords many;
    for (int k = 0; k < 50001; ++k) many.push(TimedWord{"w", double(k), double(k) + 0.5}, false, true);
    EXPECT_FALSE(tw::with_words(nullptr, {}, many, true));
}

// Words written as the heard words too are signed without reading the written list back: the signature must be
// that of the words as the heard-words reader gives them back, or the edits would not show.
TEST(WithWords, WordsThatAreAlsoHeardAreSignedAsTheReaderGivesThemBack) {
    // 199 letters and an emoji: the emoji would be units 200 and 201, so the reader cuts the word before it.
    const std::string long_word = std::string(199, 'a') + "\xF0\x9F\x98\x80" + "tail";
    const struct Case {
        const char* name;
        std::vector<TimedWord> words;
    } cases[] = {
        {"plain", {{"one", 0, 1.25}, {"two", 1.25, 2.0005}}},
        {"a word longer than 200 units", {{long_word, 0, 1}, {"b", 1, 2}}},
        {"a start before the one before it", {{"a", 2, 3}, {"b", 1, 4}}},
        {"an end before its start", {{"a", 0, 1}, {"b", 3, 2}}},
        {"a blank word", {{"a", 0, 1}, {"  ", 1, 2}, {"c", 2, 3}}},
        {"letters outside the first plane", {{"\xF0\x9F\x98\x81", 0.0004, 0.0015}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw::CaptionWords words;
        for (const TimedWord& w : c.words) words.push(w, false, &w == c.words.data());
        const auto value = tw::with_words(nullptr, {}, words, true);
        ASSERT_TRUE(value);
        const json::Object& o = value->get_object();
        const auto heard = kavro_text::captions::heard_words_of(o);
        EXPECT_EQ(o.at("edits").at("for"), json::Value(kavro_text::captions::words_signature(heard)));
        // The edits show over the heard words, each word as written.
        EXPECT_EQ(tw::shown_words(&*value, heard).words.size(), c.words.size());
        // Held in runs, with the heard words made here or handed in: written as the tree is, and the signature kept
        // with the heard words is the one reading them back gives.
        const auto held = tw::with_words_held(nullptr, {}, words, true);
        const auto handed = tw::with_words_held_as_heard(nullptr, words, tw::heard_words(words), true);
        ASSERT_TRUE(held && handed);
        const kavro_core::caption_runs::Captions reread{held->whole()};
        for (const auto* form : {&*held, &*handed}) {
            EXPECT_EQ(json::to_text(form->get()), json::to_text(*value));
            EXPECT_EQ(kavro_text::captions::heard_signature_of(*form), kavro_text::captions::words_signature(heard));
            EXPECT_EQ(kavro_text::captions::heard_signature_of(*form),
                      kavro_text::captions::heard_signature_of(reread));
        }
    }
}

// Settings held in runs are written as the tree is, word for word and byte for byte; an edit of a few words keeps
// the heard words and the edits' runs it leaves, and a stored entry written otherwise than it would be is made anew.
TEST(WithWordsHeld, WritesWhatTheTreeWritesAndKeepsWhatItLeaves) {
    namespace runs = kavro_core::caption_runs;
    std::vector<Cue> cues;
    for (int k = 0; k < 400; ++k) cues.push_back(Cue{k * 3.0, k * 3.0 + 2.5, "one two three"});
    tw::CaptionWords words = tw::srt_words(cues, FOREVER);
    words.looks[6] = tw::CaptionLook{"#ff0000", std::nullopt};
    words.exact[7] = true;
    const auto text = [](const json::Value& v) { return json::to_text(v); };

    // Words stored where there were none become the heard words too.
    const auto tree = tw::with_words(nullptr, {}, words, true);
    const auto held = tw::with_words_held(nullptr, {}, words, true);
    ASSERT_TRUE(tree && held);
    EXPECT_EQ(text(held->get()), text(*tree));

    // A row in the middle edited: three words become four.
    const auto base = kavro_text::captions::heard_words_of(tree->get_object());
    tw::CaptionWords edited = words;
    const tw::CaptionWords fresh = tw::srt_words(std::vector<Cue>{{600, 602.5, "a b c d"}}, FOREVER);
    for (auto* list : {&edited.words}) list->erase(list->begin() + 600, list->begin() + 603);
    edited.words.insert(edited.words.begin() + 600, fresh.words.begin(), fresh.words.end());
    for (auto* list : {&edited.exact, &edited.breaks}) {
        list->erase(list->begin() + 600, list->begin() + 603);
        list->insert(list->begin() + 600, {false, false, false, false});
    }
    edited.breaks[600] = true;
    edited.looks.erase(edited.looks.begin() + 600, edited.looks.begin() + 603);
    edited.looks.insert(edited.looks.begin() + 600, 4, std::nullopt);
    const auto tree_edit = tw::with_words(&*tree, base, edited, false);
    const auto held_edit = tw::with_words_held(&*held, base, edited, false);
    ASSERT_TRUE(tree_edit && held_edit);
    EXPECT_EQ(text(held_edit->get()), text(*tree_edit));
    EXPECT_EQ(held_edit->heard(), held->heard()) << "the heard words are shared, not copied";
    ASSERT_TRUE(held_edit->edits() && held->edits());
    EXPECT_EQ(held_edit->edits()->runs().front(), held->edits()->runs().front());
    EXPECT_EQ(held_edit->edits()->runs().back(), held->edits()->runs().back());

    // Base words whose signature was hashed once, when the view of them was made, sign as the words themselves do;
    // none mean the words are the heard words too.
    const tw::BaseWords none{{}};
    const tw::BaseWords kept_base{base};
    const struct Signed {
        const char* what;
        std::optional<json::Value> tree_form;
        std::optional<runs::Captions> held_form;
        const json::Value& want;
    } signed_cases[] = {
        {"no base", tw::with_words(nullptr, none, words, true), tw::with_words_held(nullptr, none, words, true), *tree},
        {"a kept base", tw::with_words(&*tree, kept_base, edited, false),
         tw::with_words_held(&*held, kept_base, edited, false), *tree_edit},
    };
    for (const Signed& c : signed_cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.tree_form && c.held_form);
        EXPECT_EQ(text(*c.tree_form), text(c.want));
        EXPECT_EQ(text(c.held_form->get()), text(c.want));
        EXPECT_EQ(tw::shown_words(&c.want, kept_base), tw::shown_words(&c.want, base));
    }

    // Stored entries whose numbers are written as 0.0 rather than 0, and settings that do not read.
    std::string stored_text = text(*tree);
    const auto edits_at = stored_text.find("\"edits\"");
    stored_text.replace(stored_text.find("\"s\":0,", edits_at), 6, "\"s\":0.0,");
    const json::Value written_otherwise = *json::parse(stored_text);
    const json::Value unreadable = json::Object{{"on", "yes"}};
    for (const json::Value* stored : {&written_otherwise, &unreadable}) {
        SCOPED_TRACE(text(*stored).substr(0, 60));
        const runs::Captions kept{json::Value(*stored)};
        const auto from_tree = tw::with_words(stored, base, words, false);
        const auto from_runs = tw::with_words_held(&kept, base, words, false);
        ASSERT_TRUE(from_tree && from_runs);
        EXPECT_EQ(text(from_runs->get()), text(*from_tree));
    }
}

TEST(CutCaptionSpans, DropsWordsInTheCutAndMovesLaterOnesWithTheirEdits) {
    using Span = kavro_core::edits::span_cut::Span;
    // Words laid so each case of the span (10, 12) shows: a word within it, one whose middle is just past it, one
    // long after it, one whose middle is just inside it.
    tw::CaptionWords words;
    words.push(TimedWord{"before", 1, 2}, false, true);
    words.push(TimedWord{"into", 9.5, 10.8}, false, false);
    words.push(TimedWord{"inside", 10.5, 11.0}, false, true);
    words.push(TimedWord{"past", 11.9, 12.6}, false, false);
    words.push(TimedWord{"later", 20, 21}, false, true, tw::CaptionLook{"#ff0000", std::nullopt});
    const auto stored = tw::with_words(nullptr, {}, words, true);
    ASSERT_TRUE(stored);
    const std::vector<Span> spans = {{10, 12}};
    const json::Value cut = tw::cut_caption_spans(*stored, spans);

    const auto heard = kavro_text::captions::heard_words_of(cut.get_object());
    const std::vector<TimedWord> expected = {{"before", 1, 2}, {"past", 10.0, 10.6}, {"later", 18, 19}};
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(heard[k].text, expected[k].text);
        EXPECT_NEAR(heard[k].start, expected[k].start, 1e-9);
        EXPECT_NEAR(heard[k].end, expected[k].end, 1e-9);
    }
    // The edits were made on the heard words and still are: they show, with their flags and looks kept.
    const tw::CaptionWords shown = tw::shown_words(&cut, heard);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown.breaks[1]) << "the caption that began with a cut word begins with the next one";
    EXPECT_EQ(shown.words[2].text, "later");
    EXPECT_NEAR(shown.words[2].start, 18, 1e-9);
    EXPECT_EQ(shown.looks[2], (tw::CaptionLook{"#ff0000", std::nullopt}));
    EXPECT_TRUE(shown.breaks[2]);

    // Edits of other words and settings without heard words are left as they are; a list of languages is cut
    // entry by entry.
    json::Value stale = *stored;
    stale.get_object()["edits"].get_object()["for"] = "1:abc";
    EXPECT_EQ(tw::cut_caption_spans(stale, spans).at("edits"), stale.at("edits"));
    const json::Value no_heard = json::Object{{"on", true}, {"template", "plain"}, {"edits", stale.at("edits")}};
    EXPECT_EQ(tw::cut_caption_spans(no_heard, spans), no_heard);
    const json::Value languages = json::Array{json::Object{{"lang", "es"}, {"captions", *stored}}, json::Value(3)};
    const json::Value cut_languages = tw::cut_language_spans(languages, spans);
    EXPECT_EQ(cut_languages.at(0).at("captions"), cut);
    EXPECT_EQ(cut_languages.at(1), json::Value(3));
}

TEST(MovedCaptionWords, HeldSettingsMoveAsTheTreeDoesAndShareTheRunsAroundTheMovedWords) {
    namespace runs = kavro_core::caption_runs;
    // 1,200 words, one a second, in five runs; edits made on the heard words, and edits made on other words.
    std::vector<Cue> cues;
    for (int k = 0; k < 400; ++k) cues.push_back(Cue{k * 3.0, k * 3.0 + 2.5, "one two three"});
    const auto tree = tw::with_words(nullptr, {}, tw::srt_words(cues, FOREVER), true);
    ASSERT_TRUE(tree);
    json::Value stale = *tree;
    stale.get_object()["edits"].get_object()["for"] = "1:abc";
    const auto text = [](const json::Value& v) { return json::to_text(v); };
    using Moved = std::optional<std::pair<double, double>>;

    const struct Case {
        const char* what;
        const json::Value& stored;
        tw::WordTimes times;
        tw::MovingTimes within;
        bool moves;
        bool shares_last;  ///< the last run lies wholly after the words that moved
    } cases[] = {
        {"what lies from 900 s moves 5 s earlier",
         *tree,
         [](double s, double e) -> Moved {
             return s >= 900 ? Moved({s - 5, e - 5}) : Moved({s, e});
         },
         {900, FOREVER},
         true,
         false},
        {"the words over 450-480 s go and the later ones close up",
         *tree,
         [](double s, double e) -> Moved {
             if (s >= 450 && s < 480) return std::nullopt;
             return s >= 480 ? Moved({s - 30, e - 30}) : Moved({s, e});
         },
         {450, FOREVER},
         true,
         false},
        {"the words over 300-330 s move past others to 650 s",
         *tree,
         [](double s, double e) -> Moved {
             return s >= 300 && s < 330 ? Moved({s + 350, e + 350}) : Moved({s, e});
         },
         {300, 700},
         true,
         true},
        {"edits of other words stay as they are",
         stale,
         [](double s, double e) -> Moved {
             return s >= 900 ? Moved({s - 5, e - 5}) : Moved({s, e});
         },
         {900, FOREVER},
         true,
         false},
        {"nothing moves",
         *tree,
         [](double s, double e) -> Moved {
             return Moved({s, e});
         },
         {300, 700},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const runs::Captions held{json::Value(c.stored)};
        const auto from_tree = tw::moved_caption_words(c.stored, c.times, c.within);
        const std::optional<runs::Captions> from_runs = tw::moved_caption_words(held, c.times, c.within);
        ASSERT_EQ(from_tree.has_value(), c.moves);
        ASSERT_EQ(from_runs.has_value(), c.moves);
        if (!c.moves) continue;
        EXPECT_EQ(text(from_runs->get()), text(*from_tree));
        // A second move signs the heard words from where the first left their hash, as the whole list signs them.
        const auto again_tree = tw::moved_caption_words(*from_tree, c.times, c.within);
        const auto again_runs = tw::moved_caption_words(*from_runs, c.times, c.within);
        ASSERT_EQ(again_tree.has_value(), again_runs.has_value());
        if (again_tree) {
            EXPECT_EQ(text(again_runs->get()), text(*again_tree));
        }
        EXPECT_EQ(tw::shown_words(&from_runs->get(), kavro_text::captions::heard_words_of(from_tree->get_object())),
                  tw::shown_words(&*from_tree, kavro_text::captions::heard_words_of(from_tree->get_object())));
        const struct Lists {
            const runs::Words* now;
            const runs::Words* was;
            bool moved;
        } lists[] = {{from_runs->heard(), held.heard(), true}, {from_runs->edits(), held.edits(), &c.stored == &*tree}};
        for (const Lists& l : lists) {
            ASSERT_TRUE(l.now && l.was);
            EXPECT_EQ(l.now->runs().front(), l.was->runs().front()) << "the run before the moved words is shared";
            EXPECT_EQ(l.now->runs().back() == l.was->runs().back(), c.shares_last || !l.moved);
        }
    }
}

namespace exact_times {

namespace vt = kavro_core::voice_times;

// Three phrases of 1000 script characters each, two words apiece; the second ends a sentence.
json::Array three_phrases() {
    return json::parse(R"([
        {"charStart": 0, "charEnd": 1000, "text": "one two", "wordStart": 0, "wordEnd": 2},
        {"charStart": 1000, "charEnd": 2000, "text": "three four.", "wordStart": 2, "wordEnd": 4},
        {"charStart": 2000, "charEnd": 3000, "text": "five six", "wordStart": 4, "wordEnd": 6}])")
        .value()
        .as_array();
}

TEST(ExactWordTimes, RequestsRebuiltFromPhrasesMarkTheEstimatedOnes) {
    const json::Array phrases = three_phrases();
    const auto spans = vt::phrase_spans(phrases);
    using V = std::vector<bool>;
    const V all(6, true), none(6, false);
    struct Case {
        const char* voice;
        V want;
    };
    const std::array<Case, 10> cases{{
        {"null", all},                       // no voiceover description
        {R"({"voice": "x"})", all},          // no service, no "wordTimes"
        {R"({"service": "eleven"})", none},  // a service that recorded no "wordTimes"
        {R"({"service": "eleven", "wordTimes": []})", all},
        {R"({"service": "eleven", "wordTimes": ["aligned", "proportional"]})", all},
        // At 2400 characters the phrases make two requests, the first ending at the sentence end.
        {R"({"service": "eleven", "wordTimes": ["aligned", "estimated"]})", V{true, true, true, true, false, false}},
        {R"({"service": "eleven", "wordTimes": ["estimated", "aligned"]})", V{false, false, false, false, true, true}},
        // Three runs of 1000 against two requests: they do not match, no word is exact.
        {R"({"service": "eleven", "chunkChars": 1000, "wordTimes": ["aligned", "estimated"]})", none},
        {R"({"service": "eleven", "chunkChars": 1000, "wordTimes": ["aligned", "estimated", "aligned"]})",
         V{true, true, false, false, true, true}},
        {R"({"service": "upload", "wordTimes": ["aligned", "estimated"]})", none},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const json::Value voice = json::parse(c.voice).value();
        EXPECT_EQ(tw::exact_word_times(vt::voice_times_of(&voice), spans, 6), c.want);
    }
    // "chunkChars" of 0 or below counts as 2400.
    for (const char* chunk : {"0", "-5"}) {
        const json::Value voice =
            json::parse(
                fmt::format(R"({{"service": "e", "chunkChars": {}, "wordTimes": ["aligned", "estimated"]}})", chunk))
                .value();
        EXPECT_EQ(tw::exact_word_times(vt::voice_times_of(&voice), spans, 6),
                  (V{true, true, true, true, false, false}));
    }
}

TEST(ExactWordTimes, WordRangesAreHeldToTheWordsRead) {
    // A last phrase without "wordEnd" reaches the last word; one past the words read stops there.
    const json::Array phrases = json::parse(R"([
        {"charStart": 0, "charEnd": 10, "text": "a b.", "wordStart": 0, "wordEnd": 2},
        {"charStart": 3000, "charEnd": 3010, "text": "c d", "wordStart": 2}])")
                                    .value()
                                    .as_array();
    const json::Value voice = json::parse(R"({"service": "e", "wordTimes": ["aligned", "estimated"]})").value();
    EXPECT_EQ(tw::exact_word_times(vt::voice_times_of(&voice), vt::phrase_spans(phrases), 5),
              (std::vector<bool>{true, true, false, false, false}));
    const json::Array past = json::parse(R"([
        {"charStart": 0, "charEnd": 10, "text": "a", "wordStart": -3, "wordEnd": 99}])")
                                 .value()
                                 .as_array();
    const json::Value one = json::parse(R"({"service": "e", "wordTimes": ["estimated"]})").value();
    EXPECT_EQ(tw::exact_word_times(vt::voice_times_of(&one), vt::phrase_spans(past), 3),
              (std::vector<bool>{false, false, false}));
}

TEST(ExactWordTimes, TheMainTracksWordsCarryTheVoiceoversFlagsUntilEdited) {
    auto project = kavro_core::model::read_project(json::parse(R"({
        "schemaVersion": 5, "id": "p", "name": "P", "createdAt": "", "updatedAt": "", "script": "",
        "options": {"orientation": "landscape", "quality": "1080p", "mix": "videos", "voice": null,
                    "cutLengthMode": "free", "frameRate": 30},
        "phrases": [{"charStart": 0, "charEnd": 1000, "text": "one two.", "wordStart": 0, "wordEnd": 2},
                    {"charStart": 2000, "charEnd": 3000, "text": "three", "wordStart": 2, "wordEnd": 3}],
        "keywords": [], "candidatesByPhrase": [], "seed": 1, "items": [], "duration": 3,
        "words": [{"text": "one", "start": 0, "end": 0.5}, {"text": "two.", "start": 0.5, "end": 1},
                  {"text": "three", "start": 2, "end": 2.5}],
        "sources": {"voiceover": {"service": "eleven", "wordTimes": ["aligned", "estimated"]}}})")
                                                       .value());
    ASSERT_TRUE(project);
    EXPECT_EQ(tw::base_exact(*project, 0), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(tw::base_exact(*project, 1).empty()) << "a language track's heard words are exact";
    const auto base = tw::base_words(*project, 0);
    EXPECT_EQ(tw::shown_words(nullptr, base, tw::base_exact(*project, 0)).exact,
              (std::vector<bool>{true, true, false}));
}

}  // namespace exact_times

}  // namespace
}  // namespace caption_track_words_test
