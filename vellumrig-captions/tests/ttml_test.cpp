// TTML and DFXP reading: timing parameters, time expressions, parallel timing, text and styles, agents, errors.
#include <gtest/gtest.h>

#include <string>

#include "cues.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/ttml.h"

namespace vellumrig_captions::ttml {
namespace {

using test::S;

// The start tag is left without its closing bracket so that doc_of can add a test's own attributes
// before closing it.
const std::string TT_OPEN =
    R"(<tt xmlns="http://www.w3.org/ns/ttml" xmlns:tts="http://www.w3.org/ns/ttml#styling" )"
    R"(xmlns:ttp="http://www.w3.org/ns/ttml#parameter" xmlns:ttm="http://www.w3.org/ns/ttml#metadata")";

// A document with the given attributes on tt and the given body content.
std::string doc_of(const std::string& tt_attributes, const std::string& body, const std::string& head = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + TT_OPEN + " " + tt_attributes + ">\n<head>" + head +
           "</head>\n" + body + "\n</tt>\n";
}

// A failed parse is recorded and an empty document returned, so the caller goes on. A fatal
// assertion can't be used here, as it needs a function that returns nothing.
Document read(const std::string& text) {
    auto doc = parse(text);
    EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().sentence);
    return doc ? *doc : Document{};
}

// The line number 1 serves error messages only, and none is expected from these calls.
TimingParams params_of(std::vector<Attribute> attributes) {
    auto p = timing(attributes, 1);
    EXPECT_TRUE(p.has_value());
    return p ? *p : TimingParams{};
}

TEST(TtmlTiming, ParametersAndTheirRefusals) {
    // Without attributes the rate is 30 frames a second, but the tick rate is 1 a second. Ticks
    // follow the frame rate only once one is given.
    const TimingParams plain = params_of({});
    EXPECT_EQ(plain.effective_rate, (FrameRate{30, 1}));
    EXPECT_EQ(plain.tick_num, 1);
    EXPECT_EQ(plain.tick_den, 1);

    // 30 × 1000/1001 gives 30000/1001, and the tick rate follows that exact fraction. The whole
    // rate stays 30, since the frames part of a clock time is counted in whole labels.
    const TimingParams ntsc = params_of({{"frameRate", "p", "30"}, {"frameRateMultiplier", "p", "1000 1001"}});
    EXPECT_EQ(ntsc.effective_rate, (FrameRate{30'000, 1001}));
    EXPECT_EQ(ntsc.tick_num, 30'000);
    EXPECT_EQ(ntsc.tick_den, 1001);
    EXPECT_EQ(ntsc.whole_frame_rate, 30);

    // Spaces around a number are ignored. With no tick rate given, it is frames times sub-frames,
    // 25 × 2 = 50.
    const TimingParams sub = params_of({{"frameRate", "", " 25 "}, {"subFrameRate", "", "2"}});
    EXPECT_EQ(sub.tick_num, 50);
    EXPECT_EQ(sub.tick_den, 1);
    // An explicit tick rate wins over the one derived from the frame rate.
    EXPECT_EQ(params_of({{"tickRate", "", "10000000"}, {"frameRate", "", "25"}}).tick_num, 10'000'000);
    // The first of two matching attributes counts, whatever its namespace.
    EXPECT_EQ(params_of({{"frameRate", "x", "24"}, {"frameRate", "y", "bad"}}).whole_frame_rate, 24);

    // The two huge frame rates fit 64 bits by themselves, but doubling them does not. The overflow
    // must be refused rather than wrap, and the error names the attribute that brought the factor
    // in, not the frame rate.
    const std::pair<std::vector<Attribute>, const char*> refused[] = {
        {{{"frameRate", "", "0"}}, "frameRate"},
        {{{"frameRate", "", "-25"}}, "frameRate"},
        {{{"frameRateMultiplier", "", "1000"}}, "frameRateMultiplier"},
        {{{"frameRateMultiplier", "", "1 2 3"}}, "frameRateMultiplier"},
        {{{"frameRate", "", "9223372036854775807"}, {"frameRateMultiplier", "", "2 1"}}, "frameRateMultiplier"},
        {{{"frameRate", "", "9223372036854775807"}, {"subFrameRate", "", "2"}}, "subFrameRate"},
        {{{"subFrameRate", "", "x"}}, "subFrameRate"},
        {{{"tickRate", "", "   "}}, "tickRate"},
    };
    for (const auto& [attributes, name] : refused) {
        SCOPED_TRACE(name);
        // The line passed in has to reappear in the error, as it is what points the user to the
        // element.
        const auto p = timing(attributes, 7);
        ASSERT_FALSE(p.has_value());
        EXPECT_EQ(p.error(), (CaptionError{CaptionError::Kind::Invalid, "TTML", 7,
                                           std::string("invalid TTML timing parameter ") + name}));
    }
}

TEST(TtmlTiming, TimeExpressions) {
    // One set for each way of counting: plain defaults, frames of 1/25 s split in four, the
    // fractional 29.97 rate, an explicit tick rate, and 50 ticks a second derived from 25 × 2.
    const TimingParams d = params_of({});
    const TimingParams pal = params_of({{"frameRate", "", "25"}, {"subFrameRate", "", "4"}});
    const TimingParams ntsc = params_of({{"frameRate", "", "30"}, {"frameRateMultiplier", "", "1000 1001"}});
    const TimingParams ticks = params_of({{"tickRate", "", "10000000"}});
    const TimingParams half = params_of({{"frameRate", "", "25"}, {"subFrameRate", "", "2"}});
    // A second is 254,016,000,000 ticks, so one frame at 25 is 10,160,640,000 and one at 29.97 is
    // 8,475,667,200, both whole numbers.
    const Tick one_and_a_half = 381'024'000'000;
    // In the 25-frame cases ".2" after the frames is a count of sub-frames, not a decimal: frame 1
    // plus two quarters is 1.5 frames, or 15,240,960,000. A sub-frame of 4 is out of range there.
    // Units are lower case only, a clock time needs all three parts, and a number that is too long
    // or overflows gives no time at all.
    struct Case {
        const char* value;
        // This is a reference, so the parameter sets above must outlive the table.
        const TimingParams& params;
        std::optional<Tick> want;
    } cases[] = {
        {"00:00:01.5", d, one_and_a_half},
        {" 1.5s ", d, one_and_a_half},
        {"1500ms", d, one_and_a_half},
        {"0.025m", d, one_and_a_half},
        {"45f", d, one_and_a_half},
        {".5s", d, S / 2},
        {"s", d, 0},
        {"1t", d, S},
        {"01:02:03:10", pal, 3723 * S + 10 * 10'160'640'000},
        {"00:00:00:01.2", pal, 15'240'960'000},
        {"00:00:00:01.", pal, 10'160'640'000},
        {"1f", ntsc, 8'475'667'200},
        {"10000000t", ticks, S},
        {"1t", half, 5'080'320'000},
        {"00:00:05:30", d, std::nullopt},  // frames must be below 30
        {"00:00:00:01.4", pal, std::nullopt},
        {"01:30", d, std::nullopt},
        {"00:60:00", d, std::nullopt},
        {"00:00:60", d, std::nullopt},
        {"1.5S", d, std::nullopt},
        {"10s word", d, std::nullopt},
        {"1.5", d, std::nullopt},
        {"-1s", d, std::nullopt},
        {"1.0000000000001s", d, std::nullopt},  // thirteen fraction digits
        {"1234567890123456s", d, std::nullopt},
        {"999999999999999h", d, std::nullopt},  // past 64 bits
        {"", d, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parse_time(c.value, c.params), c.want);
    }
    // The last digit is worth about a quarter of a tick, so cutting leaves exactly one second.
    EXPECT_EQ(parse_time("1.000000000001s", d), S);  // twelve fraction digits read, the part cut toward zero
}

// Offsets count from the parent's begin: 1 s inside a parent starting at 10 s is 11 s. The end is
// the earliest of the element's own end, its begin plus duration, and the parent's end, so begin 1
// s, end 5 s, duration 2 s gives 3 s.
TEST(TtmlTiming, TimesInAParallelContainer) {
    const TimingParams p = params_of({});
    // A begin that isn't written stays empty rather than taking the parent's. An end may come out
    // before the begin, as with 4 s in a parent ending at 3 s; it is returned as is, and the
    // caller has to deal with it. An unreadable end falls back to the parent's and sets the flag.
    struct Case {
        std::vector<Attribute> attributes;
        TimeWindow parent;
        ElementTimes want;
    } cases[] = {
        {{{"begin", "", "1s"}, {"end", "", "2s"}}, {10 * S, std::nullopt}, {11 * S, 12 * S, false}},
        {{{"dur", "", "5s"}}, {0, 3 * S}, {std::nullopt, 3 * S, false}},
        {{{"begin", "", "4s"}}, {0, 3 * S}, {4 * S, 3 * S, false}},
        {{{"begin", "", "1s"}, {"end", "", "5s"}, {"dur", "", "2s"}}, {0, std::nullopt}, {S, 3 * S, false}},
        {{{"end", "", "abc"}}, {0, 7 * S}, {std::nullopt, 7 * S, true, "abc"}},
        {{}, {2 * S, std::nullopt}, {std::nullopt, std::nullopt, false}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> warnings;
        EXPECT_EQ(times(c.attributes, c.parent, p, warnings), c.want);
        // Each unreadable time gives one warning, and readable ones give none.
        EXPECT_EQ(warnings.size(), c.want.bad ? 1u : 0u);
    }
    std::vector<std::string> warnings;
    // The warning quotes the value as written, leading space included, so it can be found in the
    // source.
    const std::vector<Attribute> bad{{"end", "", " abc"}};
    (void)times(bad, {}, p, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"bad time expression \" abc\""});
}

TEST(TtmlParse, ParagraphsInDivsInTheBodysWindow) {
    // The body lasts from 0 to 10 s and limits everything in it. The second div ends at 3 s, which
    // shortens its first paragraph and removes the one starting at 4 s. A bad end on a div falls
    // back to the body's, but on a paragraph it drops the cue. In the untimed paragraph the timed
    // spans become cues of their own, and the words outside them are lost.
    const Document doc = read(doc_of("", R"(<body dur="10s">
      <div begin="10s"><p begin="1s" end="2s">in a div</p></div>
      <div end="3s"><p dur="5s">cut by the div</p><p begin="4s">after the div</p></div>
      <div end="xyz"><p begin="0.5s" end="1s">div end from the body</p></div>
      <p end="abc">bad end</p>
      <p>untimed<span begin="1s" end="2s">one</span> lost <span dur="1s" begin="3s">two</span></p>
      <p>whole body</p>
    </body>)"));
    // Cues come out by start and then by end, not in document order, which is why "whole body" is
    // second although it was written last.
    const std::vector<std::tuple<Tick, Tick, std::string>> want = {
        {0, 3 * S, "cut by the div"}, {0, 10 * S, "whole body"}, {S / 2, S, "div end from the body"}, {S, 2 * S, "one"},
        {3 * S, 4 * S, "two"},
    };
    // Stopping on a wrong count keeps the loop from reading past the five expected entries.
    ASSERT_EQ(doc.cues.size(), 5u);
    for (std::size_t i = 0; i < doc.cues.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.cues[i].start, std::get<0>(want[i]));
        EXPECT_EQ(doc.cues[i].end, std::get<1>(want[i]));
        EXPECT_EQ(doc.cues[i].text, std::get<2>(want[i]));
    }
    // The div at 10 s lies past the body's end: its paragraph is cut to nothing.
    EXPECT_EQ(doc.warnings, (std::vector<std::string>{"bad time expression \"xyz\"", "bad time expression \"abc\""}));
}

TEST(TtmlParse, ParagraphBeyondItsDivAndDivOffsets) {
    // Begin times add up through the levels, 10 s and 1 s making 11 s. The paragraph's end is also
    // measured from the div's begin, not from its own.
    const Document doc = read(doc_of("", R"(<body><div begin="10s"><p begin="1s" end="2s">Hi</p></div></body>)"));
    ASSERT_EQ(doc.cues.size(), 1u);
    EXPECT_EQ(doc.cues[0].start, 11 * S);
    EXPECT_EQ(doc.cues[0].end, 12 * S);
}

TEST(TtmlParse, WhiteSpaceLineBreaksAndTags) {
    // A style is looked up by its id, and one element may name several.
    const std::string styles =
        R"(<styling><style xml:id="b" tts:fontWeight="bold"/><style xml:id="u" tts:textDecoration="underline"/>)"
        R"(<style xml:id="ib" tts:fontStyle="italic"/></styling>)";
    // Runs of white space shrink to one space, and the ends of the text are trimmed. The italic
    // paragraph keeps its leading space because it sits inside the tag. An inner "normal" does not
    // switch off italics set by the parent, yet "noUnderline" does cancel a style named on the
    // same element. The unknown style "nope" is ignored, and nested tags come with italic outside
    // bold and bold outside underline.
    const std::pair<const char*, const char*> cases[] = {
        {"<p end=\"1s\">\n      Hello\n      world  </p>", "Hello world"},
        {"<p end=\"1s\">a<br/>  b</p>", "a\nb"},
        {"<p end=\"1s\" tts:fontStyle=\"italic\">  Hello</p>", "<i> Hello</i>"},
        {"<p end=\"1s\">  Hello</p>", "Hello"},
        {"<p end=\"1s\" tts:fontStyle=\"italic\">a <span tts:fontStyle=\"normal\">b</span></p>", "<i>a b</i>"},
        {"<p end=\"1s\" style=\"b u nope\">x</p>", "<b><u>x</u></b>"},
        {"<p end=\"1s\" tts:textDecoration=\"lineThrough underline\">x</p>", "<u>x</u>"},
        {"<p end=\"1s\" style=\"u\" tts:textDecoration=\"noUnderline\">x</p>", "x"},
        {"<p end=\"1s\">one <span style=\"ib\" tts:fontWeight=\"bold\">two</span> three</p>",
         "one <i><b>two</b></i> three"},
        // The text's own brackets and ampersands stay references, never to be taken for tags; metadata is never
        // shown.
        {"<p end=\"1s\">a<metadata>b</metadata><![CDATA[ <c> ]]>&amp;&#233;</p>", "a &lt;c&gt; &amp;\u00E9"},
        {"<p end=\"1s\">&lt;LAUGHING &amp; WHOOPS!&gt;</p>", "&lt;LAUGHING &amp; WHOOPS!&gt;"},
        {"<p end=\"1s\"> line <br/> two </p>", "line\ntwo"},
        {"<p end=\"1s\" tts:fontWeight=\"bold\">  <br/> </p>", ""},
    };
    for (const auto& [p, want] : cases) {
        SCOPED_TRACE(p);
        const Document doc = read(doc_of("", std::string("<body>") + p + "</body>", styles));
        // An empty expectation means no cue at all, not a cue with empty text.
        if (std::string_view(want).empty()) {
            EXPECT_TRUE(doc.cues.empty());
            continue;
        }
        ASSERT_EQ(doc.cues.size(), 1u);
        EXPECT_EQ(doc.cues[0].text, want);
    }
}

// Metadata is no caption's words: in the TTML namespace or as any element of the metadata namespace, it is left
// out of the text and counted, and a paragraph of nothing else is left out.
TEST(TtmlParse, MetadataIsLeftOutAndCounted) {
    // The first count is for metadata removed where words remain, the second for paragraphs left
    // out because metadata was all they held. Nested metadata counts once, as the first case
    // shows. The last case also expects 1, though both spans hold a metadata element, the second
    // with just a space in it.
    const struct Case {
        const char* body;
        std::vector<std::string> texts;
        std::size_t unshown;
        std::size_t unshown_only;
    } cases[] = {
        {R"(<p begin="00:00:20.000" end="00:00:21.000"><metadata><ttm:desc>not shown</ttm:desc></metadata>)"
         R"(Words after metadata</p>)",
         {"Words after metadata"},
         1,
         0},
        {R"(<p begin="1s" end="2s">Hello <ttm:title>a title</ttm:title>there</p>)", {"Hello there"}, 1, 0},
        {R"(<p begin="1s" end="2s"><metadata><ttm:desc>only this</ttm:desc></metadata></p>)"
         R"(<p begin="2s" end="3s">kept</p>)",
         {"kept"},
         0,
         1},
        {R"(<p><span begin="0s" end="1s">one<metadata>x</metadata></span>)"
         R"(<span begin="1s" end="2s"><metadata> </metadata>two</span></p>)",
         {"one", "two"},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Document doc = read(doc_of("", std::string("<body><div>") + c.body + "</div></body>"));
        std::vector<std::string> texts;
        for (const Cue& cue : doc.cues) texts.push_back(cue.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(doc.left_out.unshown, c.unshown);
        EXPECT_EQ(doc.left_out.unshown_only, c.unshown_only);
        // A paragraph holding metadata alone must not be counted a second time as one without
        // words.
        EXPECT_EQ(doc.left_out.no_words, 0u);
    }
}

TEST(TtmlParse, SpeakersFromAgentsAndIds) {
    // An agent is found directly in the head or inside its metadata. For the first, the name of
    // type "full" must win although the alias comes earlier; the second has one name and no type.
    const std::string head = R"(<metadata><ttm:agent xml:id="a1" type="person">)"
                             R"(<ttm:name type="alias">Al</ttm:name><ttm:name type="full">Alice Liddell</ttm:name>)"
                             R"(</ttm:agent></metadata><ttm:agent xml:id="b"><ttm:name>Bob</ttm:name></ttm:agent>)"
                             R"(<ttm:agent xml:id="nameless"/>)";
    const Document doc = read(doc_of("", R"(<body>
      <p xml:id="c1" begin="0s" end="1s" ttm:agent="a1 ghost">one</p>
      <p begin="1s" end="2s" ttm:agent="_the_narrator">two</p>
      <p begin="2s" end="3s" ttm:agent="b">three</p>
      <p ttm:agent="b"><span begin="3s" end="4s">four</span><span begin="4s" end="5s" ttm:agent="a1">five</span></p>
    </body>)",
                                     head));
    ASSERT_EQ(doc.cues.size(), 5u);
    // An agent attribute may list several ids, joined with a comma. The id "ghost" is declared
    // nowhere, so it stands in as the name itself.
    EXPECT_EQ(doc.cues[0].speaker, "Alice Liddell, ghost");
    EXPECT_EQ(doc.cues[0].id, "c1");
    // An undeclared id is made readable: underscores turn into spaces and the leading one is
    // dropped.
    EXPECT_EQ(doc.cues[1].speaker, "the narrator");
    EXPECT_EQ(doc.cues[1].id, std::nullopt);
    EXPECT_EQ(doc.cues[2].speaker, "Bob");
    // A span without an agent takes its paragraph's, while one with its own replaces it rather
    // than adding to it.
    EXPECT_EQ(doc.cues[3].speaker, "Bob");
    EXPECT_EQ(doc.cues[4].speaker, "Alice Liddell");
}

TEST(TtmlParse, DfxpOf2006ReadsAlike) {
    // The older namespaces must be recognised for styles and metadata as well as for the elements.
    // The agent here carries a plain id attribute instead of xml:id.
    const std::string dfxp = R"(<?xml version="1.0"?>
<tt xmlns="http://www.w3.org/2006/04/ttaf1" xmlns:tts="http://www.w3.org/2006/04/ttaf1#styling"
    xmlns:ttm="http://www.w3.org/2006/04/ttaf1#metadata">
  <head><ttm:agent id="host"><ttm:name>Host</ttm:name></ttm:agent></head>
  <body><div><p begin="00:00:01.00" end="00:00:02.00" ttm:agent="host" tts:fontWeight="bold">Hi</p></div></body>
</tt>)";
    // The full name is needed because a bare parse would find this namespace's own function, which
    // takes no format.
    const auto doc = vellumrig_captions::parse(dfxp, Format::Dfxp);
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->cues.size(), 1u);
    EXPECT_EQ(doc->cues[0].text, "<b>Hi</b>");
    EXPECT_EQ(doc->cues[0].speaker, "Host");
    EXPECT_EQ(doc->cues[0].start, S);
}

TEST(TtmlParse, OrderSequentialContainersAndNoNamespace) {
    // The elements have no namespace and are still read. Spaces around "seq" are ignored, and its
    // children are timed from the same origin, so each begin counts from zero rather than from the
    // end of the one before.
    const Document doc = read(R"(<tt><body timeContainer=" seq "><div>
      <p begin="2s" end="3s">late</p><p begin="1s" end="4s">first</p><p begin="1s" end="2s">early end</p>
      <p begin="1s" end="2s">same times</p></div></body></tt>)");
    ASSERT_EQ(doc.cues.size(), 4u);
    // These two have equal times, so they keep their document order. The cue with the later end
    // follows them although it was written before both.
    EXPECT_EQ(doc.cues[0].text, "early end");
    EXPECT_EQ(doc.cues[1].text, "same times");
    EXPECT_EQ(doc.cues[2].text, "first");
    EXPECT_EQ(doc.cues[3].text, "late");
    EXPECT_EQ(doc.warnings,
              std::vector<std::string>{
                  "timeContainer=\"seq\" is not supported; its children are timed as in a par container"});
    // A root without a body is an empty document, not an error.
    EXPECT_EQ(read("<tt><head/></tt>"), Document{});
}

TEST(TtmlParse, Refusals) {
    const CaptionError not_ttml{CaptionError::Kind::NotFormat, "TTML", 0, {}};
    for (const char* text : {
             "<TT><body/></TT>",
             "<ttml><body/></ttml>",
             "<tt><body><p>unclosed</body></tt>",
             "not xml at all",
             "",
             // A document type declaration is refused, so no entity of the file's making is ever expanded.
             "<!DOCTYPE tt [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><tt><body><p end=\"1s\">&x;</p></body></tt>",
         }) {
        SCOPED_TRACE(text);
        const auto doc = parse(text);
        ASSERT_FALSE(doc.has_value());
        EXPECT_EQ(doc.error(), not_ttml);
    }
    const auto bad_rate = parse(
        "<?xml version=\"1.0\"?>\n\n<tt xmlns=\"http://www.w3.org/ns/ttml\"\n"
        "    xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" ttp:frameRate=\"0\">"
        "<body><p end=\"1s\">x</p></body></tt>");
    ASSERT_FALSE(bad_rate.has_value());
    EXPECT_EQ(bad_rate.error(),
              (CaptionError{CaptionError::Kind::Invalid, "TTML", 3, "invalid TTML timing parameter frameRate"}));
}

TEST(TtmlParse, WhatTheWriterWritesReadsBack) {
    // The two cues cover a speaker that is set and one that is missing, a line break, inline tags
    // and escaped characters. Losing any of them makes the comparison below fail.
    Document doc;
    doc.cues.push_back({S, 2 * S, "<i>Hello</i>\nthere", "", "Ann", "intro"});
    // 90 frames at 29.97 are 3.003 s: a frame count in TTML, a whole millisecond in DFXP.
    const Tick frame_90 = FrameRate{30'000, 1001}.tick_of(90);
    doc.cues.push_back({2 * S, frame_90, "a <b>bold</b> <u>move</u> &amp; more &lt;stuff&gt;", "", std::nullopt, "c2"});
    // Both flavours must return the very same document, which works because 3.003 s is exact
    // either way.
    for (const auto flavour : {Flavour::Ttml, Flavour::Dfxp}) {
        const std::string text = write(doc, flavour, FrameRate{30'000, 1001}, "en");
        SCOPED_TRACE(text);
        // Whole documents are compared, so an unexpected warning or left-out count fails this as
        // surely as a wrong cue.
        EXPECT_EQ(read(text), doc);
    }
}

TEST(TtmlParse, DeepNestingDoesNotExhaustTheStack) {
    std::string spans;
    // A parser or tree walk that called itself once per level could run out of stack at 200,000
    // levels, so depth has to be handled without recursion.
    for (int i = 0; i < 200'000; ++i) spans += "<span>";
    spans += "deep";
    for (int i = 0; i < 200'000; ++i) spans += "</span>";
    const Document doc = read("<tt><body><p end=\"1s\">" + spans + "</p></body></tt>");
    // The bare spans have no times or styles, so the nesting leaves one cue with no tags in its
    // text.
    ASSERT_EQ(doc.cues.size(), 1u);
    EXPECT_EQ(doc.cues[0].text, "deep");
}

}  // namespace
}  // namespace vellumrig_captions::ttml
