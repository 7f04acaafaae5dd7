// Byte-exact output of the SubRip, WebVTT, TTML and DFXP writers against hand-worked files.
#include <gtest/gtest.h>

#include <string>

#include "cues.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/srt.h"
#include "vellumrig_captions/ttml.h"
#include "vellumrig_captions/vtt.h"

namespace vellumrig_captions {
namespace {

using test::S;

using test::cue;

// The times sit on the rounding edge. A millisecond is 254,016,000 ticks, so 127,008,000 is
// exactly half and goes up, while 127,007,999 is one tick short and becomes zero. A start before
// zero is written as zero, and hours grow past two digits instead of wrapping. A CRLF inside a cue
// comes out as one line feed.
TEST(SrtWrite, NumbersEveryCueRoundsHalfUpAndLeavesOutBlankLines) {
    Document doc;
    doc.cues.push_back(cue(S + 127'008'000, 2 * S, "Hello\n  \n<i>world</i>"));  // 1.0005 s rounds up
    doc.cues.push_back(cue(-3 * S, 101 * 3600 * S, ""));                         // empty text still counts
    doc.cues.push_back(cue(127'007'999, 254'015'999, "a\r\nb"));
    // The expected third block carries neither of these: the SubRip writer leaves out settings and
    // speaker.
    doc.cues.back().settings = "X1:10";
    doc.cues.back().speaker = "Host";
    EXPECT_EQ(srt::write(doc),
              "1\n00:00:01,001 --> 00:00:02,000\nHello\n<i>world</i>\n\n"
              "2\n00:00:00,000 --> 101:00:00,000\n\n"
              "3\n00:00:00,000 --> 00:00:00,001\na\nb\n\n");
    EXPECT_EQ(srt::write(Document{}), "");
}

// The characters each format has no form for, each named once; bare text written as a cue's text reads back the
// same through the plain text, its brackets and ampersands never taken for markup.
TEST(UnheldChars, NameWhatEachFormatCannotHoldOnce) {
    // The expected strings list characters in order of first appearance: U+05E9 occurs twice here
    // and is named once. The line feed, the tab and U+00E9 are reported for no format in the
    // table.
    const std::string text = "caf\u00E9 \u05E9\u05E9 \u4F60\n\U0001F600\t\u2014 ok";
    const struct Case {
        Format format;
        std::string unheld;
    } cases[] = {
        {Format::WebVtt, ""},
        {Format::Ttml, ""},
        {Format::Srt, ""},
        {Format::Scc, "\u05E9\u4F60\U0001F600"},
        // Line 21 has the em dash; the CEA-708 service of MCC and ISO/IEC 6937 do not.
        {Format::Mcc, "\u05E9\u4F60\U0001F600\u2014"},
        {Format::EbuStl, "\u05E9\u4F60\U0001F600\u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_name(c.format));
        EXPECT_EQ(unheld_chars(c.format, text), c.unheld);
    }
    // The literal is split because a hex escape takes in every hex digit that follows, so an
    // adjoining b would become part of \xFE. The two stray bytes share one U+FFFD in the result.
    EXPECT_EQ(unheld_chars(Format::Scc,
                           "a\xFF\xFE"
                           "b"),
              "\uFFFD")
        << "bytes that are no UTF-8, named once";
    for (const std::string bare : {"<stuff> & more", "a &amp; b", "\u05E9 <i>x</i>"}) {
        SCOPED_TRACE(bare);
        // The second string must come back with its &amp; still spelled out; had cue_text left the
        // ampersand alone, plain_text would have decoded it to a bare one.
        EXPECT_EQ(plain::plain_text(plain::cue_text(bare)), bare);
    }
}

// Tags must go before references are decoded: &lt;stuff&gt; ends as <stuff>, which a later tag
// pass would have removed. Decoding is a single pass, so &amp;lt; stops at &lt; and does not go on
// to a bracket. An override block needs both the backslash after its brace and a closing brace;
// without either it stays as text.
TEST(PlainText, DropsMarkupAndDecodesReferencesOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {"<i>Hello</i> there", "Hello there"},
        {"a < b", "a < b"},
        {"{\\an8}Top", "Top"},
        {"{\\an8 never closed", "{\\an8 never closed"},
        {"{a}", "{a}"},
        {"&amp;lt;", "&lt;"},
        {"&#233; &#x263A; &#X263a;", "\u00E9 \u263A \u263A"},
        {"&lt;stuff&gt; &amp;#169;", "<stuff> &#169;"},
        // No character: NUL, a control, a surrogate half, past U+10FFFF, too many digits, no digits, no end.
        {"&#0; &#7; &#x9F; &#xD800; &#x110000; &#00000065; &#; &#x; &#169",
         "&#0; &#7; &#x9F; &#xD800; &#x110000; &#00000065; &#; &#x; &#169"},
        {"Tom &amp Jerry", "Tom &amp Jerry"},
        {"a\r\nb&nbsp;c&quot;&apos;", "a\nb\u00A0c\"'"},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(plain::plain_text(in), want);
    }
}

// Long runs of brackets and references, each of which once searched the rest of the text for its closer.
TEST(PlainText, LongRunsOfBracketsCloseWhereTheFirstCloserIs) {
    const std::string opens(100'000, '<');
    std::string escapes;
    for (int i = 0; i < 50'000; ++i) escapes += "{\\";
    std::string references;
    for (int i = 0; i < 50'000; ++i) references += "&#x41";
    // An opener runs to the first closer after it, whatever lies between. That is why 100,000
    // brackets followed by <b>c leave just c: the first bracket's tag ends at the only closer. In
    // the second case each reference is 5 bytes and only the last one meets the semicolon, so
    // those 5 bytes turn into A. With a closing brace between two runs of escapes, the first run
    // goes as one block and the second, which has no closer, stays.
    const std::pair<std::string, std::string> cases[] = {
        {references, references},
        {references + ";", references.substr(0, references.size() - 5) + "A"},
        {opens, opens},
        {opens + "<b>c", "c"},
        {"<i>x</i>" + opens, "x" + opens},
        {escapes, escapes},
        {escapes + "}" + escapes, escapes},
        {opens + "{\\an8}" + escapes + ">", ""},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in.substr(0, 12));
        const std::string got = plain::plain_text(in);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes; EXPECT_EQ would print
        // strings of up to 250,000 bytes.
        EXPECT_TRUE(got == want) << got.size() << " bytes, " << want.size() << " wanted";
    }
}

// Text that is nothing but tags was written to be read: what formats it goes, the rest stays as written.
TEST(PlainText, WrittenTextKeepsTagsThatFormatNothing) {
    const std::string opens(100'000, '<');
    // The whole tag name decides, in upper or lower case: <i.x> is a tag with a class and goes,
    // while <bold>, <vo> and <fonts> merely begin like known tags and stay. A closing tag goes
    // even with no opener. <00:01.000> is a timestamp, <12:00 noon> is not. What is kept still has
    // its references decoded, its line ends made into line feeds and its outer blanks trimmed. In
    // the last case only the final <b> goes, so here a bracket does not swallow the openers after
    // it.
    const std::pair<std::string, std::string> cases[] = {
        {"<LAUGHING & WHOOPS!>", "<LAUGHING & WHOOPS!>"},
        {"<stuff>", "<stuff>"},
        {"<i><stuff></i>", "<stuff>"},
        {" <B><Music &amp; more></B>\r\n<sigh> ", "<Music & more>\n<sigh>"},
        {"<font color=\"red\"><FONT size=2>{\\an8}</font></FONT>", ""},
        {"<c.loud.x><v Bob><lang en><ruby><rt></rt></ruby></lang></v></c>", ""},
        {"<00:01.000><1:02:03.500></i>", ""},
        {"<u> </u> <s></s>", ""},
        {"<bold><vo><fonts><i.x>", "<bold><vo><fonts>"},
        {"<12:00 noon>", "<12:00 noon>"},
        {opens + "<b>", opens},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in.substr(0, 40));
        // Checks the premise of each case first: plain_text leaves nothing but spaces and line
        // feeds, so the result of written_text comes from its own rule.
        EXPECT_EQ(plain::plain_text(in).find_first_not_of(" \n"), std::string::npos) << "all markup to a reader";
        const std::string got = plain::written_text(in);
        EXPECT_TRUE(got == want) << got.substr(0, 60);
    }
}

// Several inputs would break the block structure if copied as they are. A blank line ends a WebVTT
// cue, so the one inside the first text is removed, and the arrow in that text has its bracket
// escaped. A block of nothing but blanks is skipped, and ids, settings and block ends are trimmed.
TEST(VttWrite, KeepsIdsSettingsSpeakersAndBlocks) {
    Document doc;
    doc.blocks = {"NOTE made by hand  \n", "   "};
    Cue first = cue(62 * S + S / 2, 63 * S, "Hi --> there\n\nbye");
    first.id = " intro ";
    first.settings = " align:start ";
    first.speaker = "Host";
    Cue second = cue(0, 254'016'000, "plain");
    second.id = "a-->b";  // would read as a timing line
    second.speaker = "";
    // The second cue starts earlier than the first, yet the expected output keeps this order: the
    // writer does not sort.
    doc.cues = {first, second};
    EXPECT_EQ(vtt::write(doc),
              "WEBVTT\n\nNOTE made by hand\n\n"
              "intro\n00:01:02.500 --> 00:01:03.000 align:start\n<v Host>Hi --&gt; there\nbye\n\n"
              "00:00:00.000 --> 00:00:00.001\nplain\n\n");
    // The signature line is written even with no cues, since a WebVTT file must begin with it.
    EXPECT_EQ(vtt::write(Document{}), "WEBVTT\n\n");
}

// Stops inside the open tt tag, so that each test can append the profile, timing and language
// attributes it expects before closing it.
const std::string TT_START =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" "
    "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\" xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\"";
// Begins after the head tag has been opened, which leaves room for agent elements in front of it,
// and ends inside the div, where the paragraphs go. END closes what is still open.
const std::string HEAD_REST =
    "    <styling>\n"
    "      <style xml:id=\"s1\" tts:color=\"white\" tts:fontFamily=\"proportionalSansSerif\" tts:fontSize=\"100%\" "
    "tts:textAlign=\"center\"/>\n"
    "    </styling>\n"
    "    <layout>\n"
    "      <region xml:id=\"r1\" tts:origin=\"10% 10%\" tts:extent=\"80% 80%\" tts:displayAlign=\"after\"/>\n"
    "    </layout>\n"
    "  </head>\n"
    "  <body region=\"r1\" style=\"s1\">\n"
    "    <div>\n";
const std::string END = "    </div>\n  </body>\n</tt>\n";

TEST(TtmlWrite, EmptyDocumentIsTheFixedFrame) {
    EXPECT_EQ(ttml::write(Document{}, ttml::Flavour::Ttml, std::nullopt, ""),
              TT_START +
                  " ttp:profile=\"http://www.w3.org/ns/ttml/profile/imsc1/text\" ttp:timeBase=\"media\" "
                  "xml:lang=\"en\">\n  <head>\n" +
                  HEAD_REST + END);
}

// One agent is written per distinct speaker, in order of first appearance, and the third cue
// reuses the first one's id. Times are chosen one by one: 2 s is 59.94 frames at this rate and
// stays a clock time, while the same cue's end is exactly 90 frames and becomes 90f.
TEST(TtmlWrite, FramesAgentsIdsAndNestedSpans) {
    const Tick frame = 8'475'667'200;  // one frame at 29.97
    Document doc;
    Cue a = cue(0, frame, "<I>it</i><b>x</B>");
    a.id = "agent1";  // pushes the first agent's id aside
    a.speaker = "Host";
    Cue b = cue(S, 2 * S, "a\nb & <c");
    // A name cannot begin with a digit, so this id is replaced by c2, from the cue's position.
    b.id = "1st";
    // An XML parser turns a bare carriage return into a line feed, so it has to be written as a
    // character reference to survive.
    b.speaker = "Guest\r<&>";
    // The tags overlap, which XML does not allow. At </i> the inner bold span is closed as well
    // and then opened again around c; the </u> with no opener is dropped.
    Cue c = cue(2 * S, 90 * frame, "<i>a<b>b</i>c</b></u>");
    c.speaker = "Host";
    doc.cues = {a, b, c};
    const std::string want =
        TT_START +
        " ttp:profile=\"http://www.w3.org/ns/ttml/profile/imsc1/text\" ttp:timeBase=\"media\" ttp:frameRate=\"30\" "
        "ttp:frameRateMultiplier=\"1000 1001\" xml:lang=\"fr\">\n"
        "  <head>\n"
        "    <ttm:agent xml:id=\"agent1_\" type=\"other\"><ttm:name type=\"full\" "
        "xml:space=\"preserve\">Host</ttm:name></ttm:agent>\n"
        "    <ttm:agent xml:id=\"agent2\" type=\"other\"><ttm:name type=\"full\" "
        "xml:space=\"preserve\">Guest&#13;&lt;&amp;&gt;</ttm:name></ttm:agent>\n" +
        HEAD_REST +
        "      <p xml:id=\"agent1\" begin=\"0f\" end=\"1f\" ttm:role=\"x-speaker\" ttm:agent=\"agent1_\">"
        "<span tts:fontStyle=\"italic\">it</span><span tts:fontWeight=\"bold\">x</span></p>\n"
        "      <p xml:id=\"c2\" begin=\"00:00:01.000\" end=\"00:00:02.000\" ttm:role=\"x-speaker\" "
        "ttm:agent=\"agent2\">a<br/>b &amp; &lt;c</p>\n"
        "      <p xml:id=\"c3\" begin=\"00:00:02.000\" end=\"90f\" ttm:role=\"x-speaker\" ttm:agent=\"agent1_\">"
        "<span tts:fontStyle=\"italic\">a<span tts:fontWeight=\"bold\">b</span></span>"
        "<span tts:fontWeight=\"bold\">c</span></p>\n" +
        END;
    EXPECT_EQ(ttml::write(doc, ttml::Flavour::Ttml, FrameRate{30'000, 1001}, "fr"), want);
}

// A frame rate is passed in, yet no frame attributes are expected and the end is a clock time:
// 8,475,667,200 ticks are 33.37 ms, written as .033. The font tag and the self-closed b leave no
// span.
TEST(TtmlWrite, DfxpUsesClockTimesAndItsOwnProfile) {
    Document doc;
    doc.cues = {cue(0, 8'475'667'200, "<b/>x<font color=\"red\">y</font>")};
    const std::string want =
        TT_START +
        " ttp:profile=\"http://www.w3.org/ns/ttml/profile/dfxp-presentation\" ttp:timeBase=\"media\" "
        "xml:lang=\"en\">\n  <head>\n" +
        HEAD_REST + "      <p xml:id=\"c1\" begin=\"00:00:00.000\" end=\"00:00:00.033\">xy</p>\n" + END;
    EXPECT_EQ(*write(doc, Format::Dfxp, WriteOptions{FrameRate{30'000, 1001}, true}), want);
}

TEST(TtmlWrite, FrameRateAttributes) {
    // The rate is split into its nominal whole number and a multiplier that corrects it. For 25/2
    // the nominal is 13, and 13 times 25/26 is 12.5 again. At 25/1 no multiplier is written, which
    // the trailing xml:lang in the string proves. The invalid 0/1 is treated as 24000/1001.
    const std::pair<FrameRate, std::string> cases[] = {
        {{25, 1}, " ttp:frameRate=\"25\" xml:lang"},
        {{25, 2}, " ttp:frameRate=\"13\" ttp:frameRateMultiplier=\"25 26\" xml:lang"},
        {{24'000, 1001}, " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\" xml:lang"},
        {{0, 1}, " ttp:frameRate=\"24\" ttp:frameRateMultiplier=\"1000 1001\" xml:lang"},
    };
    for (const auto& [rate, want] : cases) {
        SCOPED_TRACE(want);
        EXPECT_NE(ttml::write(Document{}, ttml::Flavour::Ttml, rate, "en").find(want), std::string::npos);
    }
}

TEST(TtmlTimeExpr, FrameExactTicksCountFramesOthersAreClockTimes) {
    struct Case {
        Tick t;
        std::optional<FrameRate> rate;
        std::string want;
    };
    // A frame at 25 is 10,160,640,000 ticks, so one second is exactly 25f, while a single
    // millisecond is no whole number of frames and falls back to clock time. Without a rate the
    // result is a clock time, rounded half up, with negative ticks shown as zero.
    const Case cases[] = {
        {127'008'000, std::nullopt, "00:00:00.001"},
        {127'007'999, std::nullopt, "00:00:00.000"},
        {-5, std::nullopt, "00:00:00.000"},
        {100 * 3600 * S, std::nullopt, "100:00:00.000"},
        {S, FrameRate{25, 1}, "25f"},
        {254'016'000, FrameRate{25, 1}, "00:00:00.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(ttml::time_expr(c.t, c.rate), c.want);
    }
}

TEST(TtmlCueId, OwnIdsOnlyWhenTheyAreNames) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"intro-1", "intro-1"}, {"_x.y", "_x.y"},     {"été2", "été2"}, {"1st", "c3"}, {"", "c3"},
        {"a b", "c3"},          {std::nullopt, "c3"},
    };
    for (const auto& [id, want] : cases) {
        SCOPED_TRACE(want);
        Cue c;
        c.id = id;
        // The second argument counts from zero and the substitute id from one, so index 2 gives
        // c3. Letters outside ASCII are accepted in a name; a space or a leading digit is not.
        EXPECT_EQ(ttml::cue_id(c, 2), want);
    }
}

}  // namespace
}  // namespace vellumrig_captions
