/*
 * Checks the reading and writing of caption words: entries with long keys (text, start, end),
 * stored words with short keys (t, s, e and optional flags and colours), and the heard and edits
 * lists inside a track's settings. Reading is strict about the text and both times and lenient
 * about the rest. Writing is checked through the resulting JSON text, because key order and
 * unknown keys have to survive. The read words hold views, so the tests keep the parsed value
 * alive while they look at them.
 */
#include "kavro_core/caption_words.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kavro_core;

namespace {

// Copies a view into a string so that it can be compared with the expected optional; an absent
// value stays absent and does not become an empty text.
std::optional<std::string> words_owned(std::optional<std::string_view> s) {
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

}  // namespace

TEST(CaptionWords, TimedEntriesNeedTextAndBothTimes) {
    struct Case {
        const char* entry;
        bool read;
        double start, end;
        bool cut;
    };
    // The start must be a number: "1" as text refuses the whole entry. A cut of 1 does not refuse
    // it but reads as false, unlike the flags of stored words, where 1 counts as set.
    const Case cases[] = {
        {R"({"text":"hi","start":1,"end":2.5,"more":0})", true, 1, 2.5, false},
        {R"({"text":"hi","start":1,"end":2,"cut":true})", true, 1, 2, true},
        {R"({"text":"hi","start":1,"end":2,"cut":1})", true, 1, 2, false},
        {R"({"text":"hi","start":"1","end":2})", false, 0, 0, false},
        {R"({"text":7,"start":1,"end":2})", false, 0, 0, false},
        {R"({"start":1,"end":2})", false, 0, 0, false},
        {R"(["hi",1,2])", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const json::Value entry = kavro_test::parsed(c.entry);
        const auto w = caption_words::timed_entry_of(entry);
        // Stops the test on a mismatch, so the fields below are read from a word that was
        // expected, and refused entries skip them.
        ASSERT_EQ(w.has_value(), c.read);
        if (!w) continue;
        EXPECT_EQ(w->text, "hi");
        EXPECT_EQ(w->start, c.start);
        EXPECT_EQ(w->end, c.end);
        EXPECT_EQ(w->cut, c.cut);
    }
}

TEST(CaptionWords, StoredWordsKeepTheirFlagsAndColours) {
    struct Case {
        const char* entry;
        bool read;
        bool page, left_out, has_look;
        std::optional<std::string> color, highlight;
    };
    // has_look tells whether a colour key is there, not whether it is usable: "c":3 and "h":null
    // both set it while the colour itself reads as absent. A 1.0 sets a flag just as 1 does.
    const Case cases[] = {
        {R"({"t":"a","s":0,"e":1})", true, false, false, false, std::nullopt, std::nullopt},
        {R"({"t":"a","s":0,"e":1,"p":1,"x":1.0,"c":"#ff0000","h":"#00ff00"})", true, true, true, true, "#ff0000",
         "#00ff00"},
        // The number 1 sets a flag, and so does true, as files of earlier versions hold it; nothing else does.
        {R"({"t":"a","s":0,"e":1,"p":true,"x":"yes","c":3})", true, true, false, true, std::nullopt, std::nullopt},
        {R"({"t":"a","s":0,"e":1,"p":2,"x":true})", true, false, true, false, std::nullopt, std::nullopt},
        {R"({"t":"a","s":0,"e":1,"p":0,"x":false})", true, false, false, false, std::nullopt, std::nullopt},
        {R"({"t":"a","s":0,"e":1,"h":null})", true, false, false, true, std::nullopt, std::nullopt},
        {R"({"t":"a","s":0})", false, false, false, false, std::nullopt, std::nullopt},
        {R"({"t":["a"],"s":0,"e":1})", false, false, false, false, std::nullopt, std::nullopt},
        {"7", false, false, false, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const json::Value entry = kavro_test::parsed(c.entry);
        const auto w = caption_words::stored_word_of(entry);
        ASSERT_EQ(w.has_value(), c.read);
        if (!w) continue;
        EXPECT_EQ(w->text, "a");
        EXPECT_EQ(w->page, c.page);
        EXPECT_EQ(w->left_out, c.left_out);
        EXPECT_EQ(w->has_look, c.has_look);
        EXPECT_EQ(words_owned(w->color), c.color);
        EXPECT_EQ(words_owned(w->highlight), c.highlight);
    }
}

TEST(CaptionWords, TrackSettingsListsAndSwitch) {
    struct Case {
        const char* settings;
        bool heard;                            // a heard list is present, of any type
        bool edits;                            // "edits" is an object
        std::optional<std::string> signature;  // its "for"
        bool on;
    };
    // Captions are on when on is true and template is a text that is not empty, so 1, "" and 7
    // each switch them off. A heard list needs an object with words in it; words may have the
    // wrong type, but an empty object or an array gives no list. A "for" that is not a text leaves
    // the edits readable without a signature.
    const Case cases[] = {
        {R"({"on":true,"template":"plain","heard":{"words":[]},"edits":{"for":"1:x","words":[]}})", true, true, "1:x",
         true},
        {R"({"on":true,"template":"","heard":{"words":"no"},"edits":{"for":3}})", true, true, std::nullopt, false},
        {R"({"on":1,"template":"plain","heard":[],"edits":[]})", false, false, std::nullopt, false},
        {R"({"on":true,"template":7,"heard":{}})", false, false, std::nullopt, false},
        {R"({"on":false,"template":"plain"})", false, false, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const json::Value v = kavro_test::parsed(c.settings);
        // A reference into v, which is kept as a value because the switch is asked with a pointer
        // to the whole value.
        const json::Object& o = v.get_object();
        EXPECT_EQ(caption_words::heard_list(o) != nullptr, c.heard);
        const auto edits = caption_words::edits_of(o);
        ASSERT_EQ(edits.has_value(), c.edits);
        if (edits) {
            EXPECT_EQ(words_owned(edits->signature), c.signature);
        }
        EXPECT_EQ(caption_words::captions_on(&v), c.on);
    }
    // A track without settings counts as switched off, so callers may pass a null pointer.
    EXPECT_FALSE(caption_words::captions_on(nullptr));
}

TEST(CaptionWords, WrittenEntriesReadBackAndKeepTheirOrder) {
    caption_words::StoredWord w;
    w.text = "hello";
    w.start = 1.25;
    w.end = 1.5;
    w.left_out = true;
    w.page = true;
    w.color = "#FFD400";
    const json::Object o = caption_words::entry_of(w);
    // Flags are written as the number 1 and x comes before p, whatever order the fields were set
    // in. The highlight is unset and gets no key.
    EXPECT_EQ(kavro_test::keys_of(o), "t,s,e,x,p,c");
    EXPECT_EQ(json::to_text(o), R"({"t":"hello","s":1.25,"e":1.5,"x":1,"p":1,"c":"#FFD400"})");
    const json::Value stored(o);  // the read word points into it
    const auto back = caption_words::stored_word_of(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "hello");
    EXPECT_EQ(back->start, 1.25);
    EXPECT_EQ(back->end, 1.5);
    EXPECT_TRUE(back->left_out && back->page && back->has_look);
    EXPECT_EQ(words_owned(back->color), "#FFD400");
    EXPECT_FALSE(back->highlight);
    caption_words::StoredWord plain;
    plain.text = "a";
    plain.end = 1;
    // Unset flags and colours are left out instead of being written as 0 or null, so a plain word
    // costs three keys.
    EXPECT_EQ(kavro_test::keys_of(caption_words::entry_of(plain)), "t,s,e");
}

TEST(CaptionWords, StartingAPageTakesOnlyTheColoursTheEntryLacks) {
    json::Object entry = kavro_test::object(R"({"t":"b","s":1,"e":2,"h":"#000000"})");
    // The entry becomes the start of a page with p set to 1. It takes the missing c from the other
    // word and keeps its own h, text and times.
    caption_words::start_page(entry, kavro_test::object(R"({"t":"a","s":0,"e":1,"p":1,"c":"#FF0000","h":"#FFFFFF"})"));
    // New times replace the values in place: s and e stay behind t, while p and c, added a step
    // earlier, stand at the end.
    caption_words::set_entry_times(entry, 0.5, 1.5);
    EXPECT_EQ(json::to_text(entry), R"({"t":"b","s":0.5,"e":1.5,"h":"#000000","p":1,"c":"#FF0000"})");
}

TEST(CaptionWords, ListsArePutIntoTheSettingsKeepingWhatElseTheyHold) {
    struct Case {
        const char* settings;
        const char* written;
    };
    // Missing or mistyped heard and edits are created anew, with an empty lang and the given
    // signature. Existing objects keep their other keys and their key order: more stays between
    // words and for, lang stays "fr", and "old" gives way to "sig".
    const Case cases[] = {
        {R"({"on":true})", R"({"on":true,"heard":{"lang":"","words":[]},"edits":{"for":"sig","words":[]}})"},
        {R"({"heard":{"lang":"fr","words":[1]},"edits":{"words":[2],"more":1,"for":"old"}})",
         R"({"heard":{"lang":"fr","words":[]},"edits":{"words":[],"more":1,"for":"sig"}})"},
        {R"({"heard":3,"edits":"x"})", R"({"heard":{"lang":"","words":[]},"edits":{"for":"sig","words":[]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        json::Object o = kavro_test::object(c.settings);
        caption_words::set_heard_list(o, json::Array{});
        caption_words::set_edits(o, "sig", json::Array{});
        EXPECT_EQ(json::to_text(o), c.written);
    }
}

TEST(CaptionWords, TheHeardLanguageIsItsTextOrEmpty) {
    struct Case {
        const char* settings;
        std::string_view language;
    };
    // The language is looked up inside heard, so a lang beside it has no effect, and a number or a
    // heard that is no object gives the empty text.
    const Case cases[] = {
        {R"({"heard":{"lang":"fr","words":[]}})", "fr"},
        {R"({"heard":{"lang":""}})", ""},
        {R"({"heard":{"lang":3}})", ""},
        {R"({"heard":"fr"})", ""},
        {R"({"lang":"fr"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const json::Object settings = kavro_test::object(c.settings);
        EXPECT_EQ(caption_words::heard_language(settings), c.language);
    }
}

TEST(CaptionWords, SettingsWithoutWordsKeepEverythingButTheWordLists) {
    struct Case {
        const char* settings;
        const char* kept;
    };
    // The two keys go as a whole, whatever they hold: the language inside heard goes with the
    // words, and so do a 7 and a null.
    const Case cases[] = {
        {R"({"on":true,"template":"plain","heard":{"lang":"en","words":[{"t":"a","s":0,"e":1}]},"y":20,)"
         R"("edits":{"for":"x","words":[]},"anim":{"in":"pop"}})",
         R"({"on":true,"template":"plain","y":20,"anim":{"in":"pop"}})"},
        {R"({"on":false,"template":"bold"})", R"({"on":false,"template":"bold"})"},
        {R"({"heard":7,"edits":null})", R"({})"},
        {R"({})", R"({})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        const json::Object out = caption_words::without_words(kavro_test::object(c.settings));
        EXPECT_EQ(out, kavro_test::object(c.kept));
        EXPECT_EQ(kavro_test::keys_of(out), kavro_test::keys_of(kavro_test::object(c.kept))) << "in the stored order";
    }
}
