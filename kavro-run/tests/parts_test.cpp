/*
 * Checks how a script line is divided into parts that each get a picture brief. Raw JSON is first
 * cleaned into AiPart values, which then become briefs and overlays. The resolution tests combine
 * such parts with bracket marks and with rules that find numbers and list items, and the guard
 * test rewrites briefs that would search for something too abstract. The script, ai_of and resolve
 * helpers feed the resolution test, and resolve also verifies on each call that the parts cover
 * the script's words without gap or overlap.
 */
#include <gtest/gtest.h>
#include <kavro_run/keywords.h>
#include <kavro_run/marks.h>
#include <kavro_run/parts.h>

#include <boost/json.hpp>

namespace {

namespace parts = kavro_run::parts;
using kavro_run::keywords::PhraseKeyword;
using kavro_run::phrases::ScriptPhrase;
using parts::AiPart;
using parts::LinePart;

std::vector<AiPart> read_parts(const char* json, std::uint64_t line = 0) {
    const auto v = boost::json::parse(json);
    // The span looks into v, which is gone once this function returns, so the parts handed back
    // must own their strings.
    return parts::ai_parts_from_json(std::span<const boost::json::value>(v.as_array().data(), v.as_array().size()),
                                     line);
}

TEST(AiParts, ReadAndCleaned) {
    const auto got = read_parts(R"([
        {"words": "   "}, {"kind": "thing"}, 7,
        {"words": " the cave ", "kind": "Place ", "prefer": "Clip", "look": "Imagined", "camera": " cctv",
         "sound": "loud dinosaur roar in caves", "queries": [" cave ", "", 3, "dark cave"], "show": " a cave "},
        {"words": "x", "kind": "scene", "prefer": "clip", "look": "real", "camera": "CCTV", "big": 4}
    ])",
                                3);
    // Of five entries two survive: blank words, missing words and a value that isn't an object are
    // each skipped without affecting the rest.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].words, "the cave");
    EXPECT_EQ(got[0].kind, "place");
    // The imagined part asked for a clip and gets "any", while the real part below keeps "clip".
    EXPECT_EQ(got[0].prefer, "any");
    EXPECT_EQ(got[0].look, "imagined");
    // The camera name is matched without regard to case or outer spaces and stored in its listed
    // spelling. It stays on the imagined part, whereas the real part loses the same camera.
    EXPECT_EQ(got[0].camera, "CCTV");
    // The sound is cut to four words, which drops "caves".
    EXPECT_EQ(got[0].sound, "loud dinosaur roar in");
    // Blank and non-string entries are left out and the others trimmed, with their order kept.
    EXPECT_EQ(got[0].queries, (std::vector<std::string>{"cave", "dark cave"}));
    EXPECT_EQ(got[0].show, "a cave");
    EXPECT_EQ(got[0].phrase_index, 3u);
    // The unknown kind "scene" is read as "idea", and a "big" that is a number instead of a string
    // counts as empty.
    EXPECT_EQ(got[1].kind, "idea");
    EXPECT_EQ(got[1].prefer, "clip");
    EXPECT_EQ(got[1].camera, "");
    EXPECT_EQ(got[1].big, "");
}

TEST(AiParts, BriefsAndNumbers) {
    const std::vector<std::string> variants = {"Red Wine", "red wine"};
    auto b = parts::make_brief(variants, {}, "", "", "any", {});
    // The two variants differ only in case and count as one, and the remaining slots repeat it. A
    // brief has three queries at all times, so with no variants they are three empty strings.
    EXPECT_EQ(b.queries, (std::array<std::string, 3>{"Red Wine", "Red Wine", "Red Wine"}));
    b = parts::make_brief({}, {}, "", "", "any", {});
    EXPECT_EQ(b.queries, (std::array<std::string, 3>{"", "", ""}));
    b = parts::make_brief(variants, {}, "x", "", "any", parts::Look{"imagined", "", " roar "});
    // An imagined look without a camera gets this default. The real look further down names a
    // camera, and its JSON contains none.
    EXPECT_EQ(b.camera, "documentary photo");
    EXPECT_EQ(b.sound, "roar");
    b = parts::make_brief(variants, {}, "one two three four five six seven eight nine ten eleven twelve thirteen", "",
                          "photo", parts::Look{"real", "CCTV", std::nullopt});
    // Thirteen words go in and twelve come out.
    EXPECT_EQ(b.show, "one two three four five six seven eight nine ten eleven twelve");
    // Camera and sound are absent from the JSON when they don't apply, but "avoid" is written even
    // when empty.
    EXPECT_EQ(boost::json::serialize(parts::brief_json(b)),
              R"({"queries":["Red Wine","Red Wine","Red Wine"],"show":"one two three four five six seven eight )"
              R"(nine ten eleven twelve","avoid":"","prefer":"photo"})");

    const std::vector<std::string> words = {"four", "hundred", "400", "miles", "forty", "percent"};
    AiPart number;
    number.kind = "number";
    number.big = "400";
    number.label = "a b c d e f g";
    // The two numbers select words 0 and 1, "four hundred". The figure "400" isn't written there,
    // so the part loses its number kind and its overlay.
    auto p = parts::from_ai(number, 0, 2, words, nullptr, "ai");
    EXPECT_EQ(p.kind, "thing");
    EXPECT_FALSE(p.overlay);
    p = parts::from_ai(number, 2, 4, words, nullptr, "ai");
    EXPECT_EQ(p.kind, "number");
    // Words 2 and 3 are "400 miles" and do contain the figure. The overlay is kept, with its label
    // cut from seven words to five.
    EXPECT_EQ(p.overlay, (kavro_run::items::Overlay{"400", "a b c d e"}));
    number.big = "40%";
    p = parts::from_ai(number, 4, 6, words, nullptr, "ai");
    // "40%" has the same meaning as "forty percent", but the figure has to appear in the words
    // themselves, so this is refused too.
    EXPECT_EQ(p.kind, "thing");
    number.kind = "idea";
    p = parts::from_ai(number, 2, 4, words, nullptr, "mark");
    EXPECT_EQ(p.kind, "number");
    // For a mark, the marked words decide: they contain a figure, so the part becomes a number
    // although the AI called it an idea. The overlay takes the words and ignores the "40%" still
    // stored in big.
    EXPECT_EQ(p.overlay->big, "400 miles");

    EXPECT_TRUE(parts::symbolic("a Symbol of hope"));
    EXPECT_TRUE(parts::symbolic("conceptual art"));
    // Matches whole words in any case, so a longer word that merely begins with "symbol" doesn't
    // count.
    EXPECT_FALSE(parts::symbolic("symbolism"));
    EXPECT_EQ(parts::quoted("short"), "\u201Cshort\u201D");
    // The limit is 60 characters including the ellipsis: 61 letters are cut to 59 plus the
    // ellipsis.
    EXPECT_EQ(parts::quoted(std::string(61, 'a')), "\u201C" + std::string(59, 'a') + "\u2026\u201D");
    // Duplicates are found without regard to case, and the first spelling is the one kept.
    EXPECT_EQ(parts::unique(std::vector<std::string>{"A", "a", "b"}), (std::vector<std::string>{"A", "b"}));
}

struct Script {
    std::vector<ScriptPhrase> lines;
    std::vector<std::string> words;
    kavro_run::marks::ScriptMarks marks;
};

Script script(const std::string& text) {
    Script s;
    // The marks must be parsed first. Lines and words are then both taken from the bracket-free
    // text, so the word numbers in the mark ranges fit them; splitting the raw text would leave
    // brackets in the words.
    s.marks = kavro_run::marks::parse_script_marks(text);
    s.lines = kavro_run::phrases::split_script_into_phrases(s.marks.text);
    s.words = kavro_run::phrases::word_texts(s.marks.text);
    return s;
}

// The three fields of a part that the resolution tests compare. The stream operator lets a failed
// comparison print readable parts.
struct Got {
    std::string text;
    std::string kind;
    std::string source;
    bool operator==(const Got&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const Got& g) {
        return o << g.text << " (" << g.kind << ", " << g.source << ")";
    }
};

std::vector<Got> resolve(const Script& s, const std::vector<AiPart>& ai, std::vector<std::string>* notes = nullptr) {
    std::vector<std::uint64_t> parted;
    // Collects each line index once, in order of first appearance, as the list of lines the AI has
    // divided.
    for (const AiPart& p : ai)
        if (std::find(parted.begin(), parted.end(), p.phrase_index) == parted.end()) parted.push_back(p.phrase_index);
    const std::vector<PhraseKeyword> keywords = {{0, "wine", "red wine", "wine", std::nullopt}};
    const auto r = parts::resolve_line_parts(s.lines, s.words, s.marks.ranges, s.marks.broken, ai, parted, keywords);
    // Replaces the caller's notes instead of adding to them, so one vector can serve several
    // calls.
    if (notes) *notes = r.notes;
    std::vector<Got> out;
    std::uint64_t next = 0;
    for (const LinePart& p : r.parts) {
        // With the check after the loop, this proves that each word belongs to exactly one part. A
        // part starting early or late fails here, and a missing tail fails there.
        EXPECT_EQ(p.word_start, next) << p.text;  // the parts tile the script
        next = p.word_end;
        out.push_back({p.text, p.kind, p.source});
    }
    EXPECT_EQ(next, s.words.size());
    return out;
}

std::vector<AiPart> ai_of(std::vector<std::string> words) {
    std::vector<AiPart> out;
    for (std::string& w : words) {
        AiPart p;
        p.words = std::move(w);
        p.kind = "thing";
        p.prefer = "any";
        p.look = "real";
        // Reads p.words and not w, whose text has already been moved away.
        p.queries = {"q " + p.words};
        out.push_back(std::move(p));
    }
    return out;
}

TEST(LinePartResolution, AiTilesMarksItemsAndFillers) {
    const std::string orac = "With an ORAC score exceeding blueberries, pomegranate, and red wine.";
    // The AI's words have no commas or full stop, so matching them to the line must overlook
    // punctuation.
    const auto ai = ai_of({"With an ORAC score exceeding", "blueberries", "pomegranate", "and red wine"});
    EXPECT_EQ(resolve(script(orac), ai), (std::vector<Got>{{"With an ORAC score exceeding", "thing", "ai"},
                                                           {"blueberries", "thing", "ai"},
                                                           {"pomegranate", "thing", "ai"},
                                                           {"and red wine", "thing", "ai"}}));
    // A lone dash between parts belongs to the part before it.
    EXPECT_EQ(resolve(script("Red wine \u2014 white wine."), ai_of({"Red wine", "white wine"})),
              (std::vector<Got>{{"Red wine", "thing", "ai"}, {"white wine", "thing", "ai"}}));

    std::vector<std::string> notes;
    const auto wrong = resolve(
        script(orac), ai_of({"With an ORAC score exceeding", "blueberries", "pomegranates", "and red wine"}), &notes);
    EXPECT_EQ(
        notes,
        (std::vector<std::string>{"Line 1: the AI's parts don't match its words, so the line is cut by the rule."}));
    // The line falls back to its rule-found list items and fillers.
    EXPECT_EQ(wrong, (std::vector<Got>{{"With an ORAC score exceeding", "idea", "rule"},
                                       {"blueberries", "thing", "rule"},
                                       {"pomegranate", "thing", "rule"},
                                       {"and red wine", "thing", "rule"}}));
    // These nine parts repeat the line word for word and still draw a note, so matching the words
    // is not sufficient. The call also runs the coverage checks in resolve.
    resolve(script("a b c d e f g h i."), ai_of({"a", "b", "c", "d", "e", "f", "g", "h", "i"}), &notes);
    EXPECT_EQ(notes.size(), 1u);

    // A mark that equals a tile takes the AI part with source "mark"; a second mark that matches none makes every
    // part of the line from marks and fillers.
    EXPECT_EQ(resolve(script("With an ORAC score exceeding [blueberries], pomegranate, and red wine."), ai),
              (std::vector<Got>{{"With an ORAC score exceeding", "thing", "ai"},
                                {"blueberries", "thing", "mark"},
                                {"pomegranate", "thing", "ai"},
                                {"and red wine", "thing", "ai"}}));
    // "red wine" is only a piece of the AI's "and red wine", so it equals no tile. The AI's parts
    // are then given up for the line, and even its first words come back as a filler from the
    // rule.
    EXPECT_EQ(resolve(script("With an ORAC score exceeding [blueberries], pomegranate, and [red wine]."), ai),
              (std::vector<Got>{{"With an ORAC score exceeding", "idea", "rule"},
                                {"blueberries", "thing", "mark"},
                                {"pomegranate, and", "idea", "rule"},
                                {"red wine", "thing", "mark"}}));

    // Joiners between rule parts go into the next part; other words become fillers.
    EXPECT_EQ(resolve(script("It lasts 3 days and then 5 days more."), {}),
              (std::vector<Got>{{"It lasts", "idea", "rule"},
                                {"3 days", "number", "rule"},
                                {"and then 5 days", "number", "rule"},
                                {"more", "idea", "rule"}}));
    // A joiner at the very start has no part before it and still goes into the next one.
    EXPECT_EQ(resolve(script("and 3 days"), {}), (std::vector<Got>{{"and 3 days", "number", "rule"}}));
}

TEST(LinePartGuard, AbstractSearchesMetaWordsAndSymbols) {
    // The three searches are what the guard hands out in turn to parts whose own queries are too
    // abstract.
    const kavro_run::topic::VideoTopic topic{
        "Ancient Rome", std::nullopt, {"Roman Forum", "Colosseum", "Via Appia"}, "ai"};
    auto part = [](std::string text, std::string kind, std::array<std::string, 3> queries, std::string show,
                   std::string source = "ai") {
        LinePart p;
        p.phrase_index = 2;
        p.kind = std::move(kind);
        p.text = std::move(text);
        p.brief.queries = std::move(queries);
        p.brief.show = std::move(show);
        p.brief.prefer = "any";
        p.source = std::move(source);
        return p;
    };
    // Four identical abstract parts use up the three topic searches and show what the fourth gets.
    // After them come a line about the video itself, a symbolic "show", an abstract part that
    // comes from a mark, and an ordinary part.
    std::vector<LinePart> in = {
        part("hope grows", "idea", {"abstract concept", "symbolic background", "abstract"}, "hope"),
        part("hope grows", "idea", {"abstract concept", "symbolic background", "abstract"}, "hope"),
        part("hope grows", "idea", {"abstract concept", "symbolic background", "abstract"}, "hope"),
        part("hope grows", "idea", {"abstract concept", "symbolic background", "abstract"}, "hope"),
        part("Don't forget to subscribe", "thing", {"subscribe button", "bell", "like"}, "button"),
        part("the old bridge", "thing", {"old stone bridge", "bridge river", "bridge"}, "a symbol of hope"),
        part("hope", "idea", {"abstract concept", "abstract", "abstract"}, "hope", "mark"),
        part("the old bridge", "thing", {"old stone bridge", "bridge river", "bridge"}, "an old stone bridge"),
    };
    const auto r = parts::guard_line_parts(in, topic);
    ASSERT_EQ(r.parts.size(), in.size());
    // A topic search goes into the first slot and the line's own words move in behind it, so the
    // pictures stay on the subject and still relate to the text.
    EXPECT_EQ(r.parts[0].brief.queries[0], "Roman Forum");
    EXPECT_EQ(r.parts[1].brief.queries[0], "Colosseum");
    EXPECT_EQ(r.parts[2].brief.queries[0], "Via Appia");
    EXPECT_EQ(r.parts[3].brief.queries[0], "Roman Forum");  // the turn wraps
    EXPECT_EQ(r.parts[0].brief.queries[1], "hope grow");    // the text's key words
    EXPECT_EQ(r.parts[4].kind, "topic");
    EXPECT_EQ(r.parts[4].brief.show, "a real scene about Ancient Rome");
    // The symbolic "show" is replaced by the part's first query, which already names something
    // that can be filmed.
    EXPECT_EQ(r.parts[5].brief.show, "old stone bridge");
    // The abstract words are the same kind that were replaced above, but the source is "mark", so
    // the part must come back unchanged in every compared field.
    EXPECT_EQ(r.parts[6], in[6]);
    EXPECT_EQ(r.parts[7], in[7]);
    // One note per changed part: four searches, one topic and one symbol. The last two parts are
    // untouched and add none.
    ASSERT_EQ(r.notes.size(), 6u);
    EXPECT_EQ(r.notes[0],
              "Line 3: \u201Chope grows\u201D searches \u201CRoman Forum\u201D (was \u201Cabstract concept\u201D).");
    EXPECT_EQ(r.notes[4], "Line 3: \u201CDon't forget to subscribe\u201D is about the video, so it shows the topic.");
    EXPECT_EQ(r.notes[5], "Line 3: \u201Cthe old bridge\u201D shows a real shot, not a symbol.");
}

}  // namespace
