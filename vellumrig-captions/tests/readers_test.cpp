// Text decoding, clocks, format detection and the SubRip and WebVTT readers.
#include <gtest/gtest.h>

#include <string>

#include "cues.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/srt.h"
#include "vellumrig_captions/vtt.h"

namespace vellumrig_captions {
namespace {

using test::MS;
using test::S;

// Checks the path from raw bytes to a Document. Bytes are decoded to UTF-8 with bare newlines,
// clocks become ticks, the format is picked from content and extension, and the SubRip and WebVTT
// readers turn text into cues, blocks and warnings. Most tests run a table of inputs through one
// function; the reader tests pass text straight to srt::parse or vtt::parse, and the last goes
// through parse, which decodes first. Two tests also write a parsed document back and compare the
// bytes.
TEST(DecodeText, MarksCodePagesAndLineEnds) {
    // The UTF-16 rows give their length because a plain C string would end at the first zero byte.
    // Literals are split after a hex escape where the next letter is itself a hex digit: "\xFFb"
    // would be read as one escape. The rows also fix when Windows-1252 applies: only without a
    // mark, so FF after a UTF-8 mark becomes U+FFFD and not that code page's letter.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\xFF\xFE\x41\x00\x42", 5), "A"},                     // odd last byte ignored
        {std::string("\xFE\xFF\x00\x41\xD8\x00\x00\x42", 8), "A\uFFFDB"},  // unpaired surrogate
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "A",
         "A"},  // the second mark is a U+FEFF
        {"\xEF\xBB\xBF"
         "a\xFF"
         "b",
         "a\uFFFDb"},  // UTF-8 after a mark is repaired
        {"a\r\nb\rc", "a\nb\nc"},
        {"\x93", "\u201C"},
        {"\x81", "\u0081"},
        {"caf\xE9 \x80", "caf\u00E9 \u20AC"},  // not UTF-8: every byte by Windows-1252
        {"d\u00E9j\u00E0", "d\u00E9j\u00E0"},  // valid UTF-8 stays
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(decode_text(bytes), text);
    }
}

TEST(ParseClock, AcceptsTheTimingLineFormsAndRefusesTheRest) {
    // Two fields are minutes and seconds, three add hours, so "75:00" fails on its minutes while
    // 9999 hours pass. A fraction may follow a comma or a dot and have zero to nine digits; ten
    // are refused. Spaces may surround the clock but not stand inside it. The first row is 1 *
    // 3600 + 2 * 60 + 3 = 3723 s.
    const std::pair<const char*, std::optional<Tick>> cases[] = {
        {"01:02:03,004", 3723 * S + 4 * MS},
        {"  1:02.5 ", 62 * S + 500 * MS},
        {"00:01,5", S + 500 * MS},
        {"00:00:01.500000000", S + 500 * MS},
        {"00:00:01.", S},
        {"9999:59:59", (9999LL * 3600 + 59 * 60 + 59) * S},
        {"00:00:00.000000001", 254},  // cut toward zero
        {"1:60", std::nullopt},
        {"75:00", std::nullopt},
        {"10000:00:00", std::nullopt},
        {"00:00:01.1234567890", std::nullopt},
        {"-00:00:01", std::nullopt},
        {"1", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"00: 01:02", std::nullopt},
        {"00:01:0x", std::nullopt},
        {"1234567890:00", std::nullopt},
    };
    for (const auto& [text, tick] : cases) {
        SCOPED_TRACE(text);
        // Comparing the optionals keeps a refused clock apart from one that reads as tick 0.
        EXPECT_EQ(parse_clock(text), tick);
    }
}

TEST(Detect, ContentFirstThenExtension) {
    // An EBU STL file opens with a 1024-byte block that holds its format code from byte 3. One
    // byte less, as in the second row below, is no longer taken for STL.
    std::string stl(1024, ' ');
    stl.replace(3, 8, "STL30.01");
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\nHi\n";
    std::string late_timing;
    for (int i = 0; i < 40; ++i) late_timing += "x\n";
    late_timing += "00:00:01,000 --> 00:00:02,000\n";
    const std::string tt = "<?xml version=\"1.0\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\"><body/></tt>";
    // A signature beats the extension: Scenarist text named "srt" is still SCC. For TTML the
    // extension, in either case and with or without its dot, chooses between Ttml and Dfxp. Text
    // with only a timing line is SubRip unless the extension says "vtt"; "scc" gives nothing, as
    // the SCC header is absent. The extension alone decides only when there are no bytes.
    struct Case {
        std::string bytes;
        std::optional<std::string_view> ext;
        std::optional<Format> want;
    } cases[] = {
        {stl, "srt", Format::EbuStl},
        {stl.substr(0, 1023), std::nullopt, std::nullopt},
        {"\xEF\xBB\xBF  WEBVTT", std::nullopt, Format::WebVtt},
        {"Scenarist_SCC V1.0\n", "srt", Format::Scc},
        {"File Format=MacCaption_MCC V1.0", std::nullopt, Format::Mcc},
        {tt, ".DFXP", Format::Dfxp},
        {tt, "xml", Format::Ttml},
        {"<tt xmlns=\"http://www.w3.org/2006/10/ttaf1\">", std::nullopt, Format::Dfxp},
        {"<html>\n00:00:01,000 --> 00:00:02,000\n", std::nullopt, Format::Srt},
        {"", "srt", Format::Srt},
        {"", std::nullopt, std::nullopt},
        {srt, "vtt", Format::WebVtt},
        {srt, "scc", std::nullopt},
        {srt, "txt", Format::Srt},
        {"just words\n", "vtt", std::nullopt},
        {late_timing, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Cut to 40 bytes so that a failing STL row doesn't print its whole block.
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(detect(c.bytes, c.ext), c.want);
    }
}

TEST(SrtParse, LenientLayoutWarningsAndErrors) {
    const auto doc = srt::parse(
        "Title before anything\n"
        "1\n"
        "00:00:01,000-->00:00:02.5\n"
        "Hello   \n"
        "  there\n"
        "00:01,000 --> 00:03,000 X1:10 Y1:20\n"  // a second cue with no blank line and no number
        "42\n"                                   // a number that stays text
        "after\n"
        "\n"
        "7\n"
        "00:00:05,000 --> 00:00:05,000\n"
        "same\n"
        "\n"
        "stray\n"
        "00:00:06,000 --> 00:00:07,000\n"
        "last\n"
        "8\n"
        "00:00:08,000 --> 00:00:04,000\n");
    ASSERT_TRUE(doc) << doc.error().format_name;
    // Five timing lines less the two skipped, at 5 s and 8 s, leave three cues. The indexing below
    // relies on this count.
    ASSERT_EQ(doc->cues.size(), 3U);
    EXPECT_EQ(doc->cues[0].start, S);
    EXPECT_EQ(doc->cues[0].end, 2 * S + 500 * MS);
    // Spaces at a line's end go, those at its start stay.
    EXPECT_EQ(doc->cues[0].text, "Hello\n  there");
    // Both cues start at 1 s: overlapping cues are kept as they are.
    EXPECT_EQ(doc->cues[1].start, S);
    EXPECT_EQ(doc->cues[1].text, "42\nafter");
    EXPECT_EQ(doc->cues[1].settings, "");  // SubRip keeps no settings
    // The "8" after "last" stands right above a timing line, so it is that cue's number; "42" has
    // text below it and stays text.
    EXPECT_EQ(doc->cues[2].text, "last");
    // Warnings come in file order. A cue whose end equals its start is skipped like one that ends
    // earlier, and its text "same" goes with it unreported. The title above the first cue draws no
    // warning, unlike "stray" between cues.
    EXPECT_EQ(doc->warnings, (std::vector<std::string>{
                                 "cue at 00:00:05,000 has end before start; skipped",
                                 "line 14: ignored stray text \"stray\"",
                                 "cue at 00:00:08,000 has end before start; skipped",
                             }));

    // Blank input is an empty document, but words without any timing line are an error.
    EXPECT_EQ(srt::parse(" \n\t\n"), Document{});
    const auto prose = srt::parse("Just some prose.\n");
    ASSERT_FALSE(prose);
    EXPECT_EQ(prose.error().kind, CaptionError::Kind::NotFormat);
    EXPECT_EQ(prose.error().format_name, "SubRip");
}

TEST(SrtParse, WhatTheWriterWritesReadsBack) {
    const auto doc = srt::parse("1\n00:00:01,001 --> 00:00:02,000\nHello\n<i>world</i>\n\n");
    ASSERT_TRUE(doc);
    // The odd millisecond in 1,001 would show a rounding slip on the way to ticks and back.
    EXPECT_EQ(srt::write(*doc), "1\n00:00:01,001 --> 00:00:02,000\nHello\n<i>world</i>\n\n");
}

TEST(VttParse, HeaderBlocksIdentifiersSettingsAndVoices) {
    const std::string text =
        "WEBVTT - a title\n"
        "Kind: captions\n"
        "\n"
        "STYLE\n"
        "::cue { color: red }\n"
        "\n"
        "NOTE written by hand\n"
        "\n"
        "intro\n"
        "00:01.000 --> 00:00:02,500 align:start line:0\n"
        "<v.loud Host>Hello there  \n"
        "\n"
        "STYLE\n"
        "::cue { color: blue }\n"
        "\n"
        "lonely\n"
        "\n"
        "00:00:05.000 --> 00:00:06.000\n"
        "<v A>one</v> <v B>two</v>\n"
        "\n"
        "00:00:09.000 --> 00:00:08.000\n"
        "x\n"
        "\n"
        "NOTE after cues\n";
    const auto doc = vtt::parse(text);
    ASSERT_TRUE(doc);
    // STYLE is kept only before the first cue, NOTE anywhere. In the later STYLE block the first
    // line is taken as an identifier, so "::cue { color: blue }" stands where a timing line should
    // and is warned about.
    EXPECT_EQ(doc->blocks,
              (std::vector<std::string>{"STYLE\n::cue { color: red }", "NOTE written by hand", "NOTE after cues"}));
    ASSERT_EQ(doc->cues.size(), 2U);
    const Cue& a = doc->cues[0];
    EXPECT_EQ(a.id, "intro");
    EXPECT_EQ(a.start, S);
    EXPECT_EQ(a.end, 2 * S + 500 * MS);
    EXPECT_EQ(a.settings, "align:start line:0");
    // The class "loud" is dropped and the tag leaves the text; with two voices, as in `b`, no
    // speaker is set and the tags stay.
    EXPECT_EQ(a.speaker, "Host");
    EXPECT_EQ(a.text, "Hello there");
    const Cue& b = doc->cues[1];
    EXPECT_EQ(b.speaker, std::nullopt);
    EXPECT_EQ(b.text, "<v A>one</v> <v B>two</v>");
    EXPECT_EQ(doc->warnings, (std::vector<std::string>{
                                 "bad timing line \"::cue { color: blue }\"",
                                 "ignored block \"lonely\"",
                                 "cue at 00:00:09.000 has end before start; skipped",
                             }));
}

// A line holding "-->" ends the cue it is in and begins the next block: a timing line there starts a cue of its
// own, in the header too; one that is no timing line is left out with what follows it, and counted.
TEST(VttParse, ALineHoldingAnArrowEndsTheCue) {
    struct Want {
        Tick start;
        Tick end;
        std::string text;
    };
    const struct Case {
        const char* what;
        const char* vtt;
        std::vector<Want> cues;
        // Counts timing lines that can't be read. In the last case "you --> me" closes "Hello" and
        // opens a bad block that runs to the blank line, so "still the bad block" is lost with it
        // and the count is 1.
        std::size_t bad_time = 0;
    } cases[] = {
        {"a timing line right under a cue's text",
         "WEBVTT\n\n00:00:08.000 --> 00:00:09.000\nbefore the arrow line\n00:00:10.000 --> 00:00:11.000\nafter it\n",
         {{8 * S, 9 * S, "before the arrow line"}, {10 * S, 11 * S, "after it"}}},
        {"a timing line right under a cue's timing line",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n00:00:03.000 --> 00:00:04.000\nwords\n",
         {{S, 2 * S, ""}, {3 * S, 4 * S, "words"}}},
        {"an identifier, then two cues with no blank line between",
         "WEBVTT\n\nfirst\n00:00:01.000 --> 00:00:02.000\none\n00:00:02.000 --> 00:00:03.000\ntwo\n",
         {{S, 2 * S, "one"}, {2 * S, 3 * S, "two"}}},
        {"a timing line in the header",
         "WEBVTT - a title\nKind: captions\n00:00:00.000 --> 00:00:01.000\nin the header\n",
         {{0, S, "in the header"}}},
        {"an arrow in a cue's words",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\nyou --> me\nstill the bad block\n\n"
         "00:00:03.000 --> 00:00:04.000\nnext\n",
         {{S, 2 * S, "Hello"}, {3 * S, 4 * S, "next"}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = vtt::parse(c.vtt);
        ASSERT_TRUE(doc);
        // Must stop here on a mismatch, since the loop indexes both lists by the expected size.
        ASSERT_EQ(doc->cues.size(), c.cues.size());
        for (std::size_t k = 0; k < c.cues.size(); ++k) {
            EXPECT_EQ(doc->cues[k].start, c.cues[k].start);
            EXPECT_EQ(doc->cues[k].end, c.cues[k].end);
            EXPECT_EQ(doc->cues[k].text, c.cues[k].text);
        }
        EXPECT_EQ(doc->left_out.bad_time, c.bad_time);
    }
}

TEST(VttParse, WithoutHeaderAndRoundTrip) {
    const auto bare = vtt::parse("1\n00:00:01,000 --> 00:00:02,000\nHi\n");
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->cues.size(), 1U);
    // Without a header the number line is still an identifier, where SubRip would drop it.
    EXPECT_EQ(bare->cues[0].id, "1");
    EXPECT_FALSE(vtt::parse("no cues here\n"));
    EXPECT_EQ(vtt::parse(""), Document{});
    const auto empty = vtt::parse("WEBVTT\n\nnothing\n");  // a header makes it a document even without cues
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->cues.empty());

    // Holds what is easily lost on the way: a NOTE, an identifier, settings, a voice taken out as
    // the speaker, and an escaped arrow. Written bare, that arrow would end the cue at the next
    // read.
    const std::string written =
        "WEBVTT\n\nNOTE kept\n\nintro\n00:00:01.000 --> 00:00:02.000 align:start\n<v Host>Hello\n--&gt; on\n\n";
    const auto doc = vtt::parse(written);
    ASSERT_TRUE(doc);
    EXPECT_EQ(vtt::write(*doc), written);
}

TEST(SplitVoice, OneVoiceSpanOnly) {
    // A speaker is split off only if one voice span covers the whole payload; its closing tag may
    // be absent. Text after the close, or a second voice, leaves the payload untouched. A tag
    // without a name is still removed, but gives no speaker. In the second row the name is trimmed
    // while the space after "Hi" inside the span stays.
    struct Case {
        const char* payload;
        std::optional<std::string> speaker;
        const char* text;
    } cases[] = {
        {"<v Host>Hi", "Host", "Hi"},
        {"  <v.loud  Jo Ann >Hi </v> ", "Jo Ann", "Hi "},
        {"<v.loud>Hi", std::nullopt, "Hi"},
        {"<v Host>Hi</v> more", std::nullopt, "<v Host>Hi</v> more"},
        {"<v Host", std::nullopt, "<v Host"},
        {"<vHost>Hi", std::nullopt, "<vHost>Hi"},
        {"<v A>x<v B>y", std::nullopt, "<v A>x<v B>y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto [speaker, text] = vtt::split_voice(c.payload);
        EXPECT_EQ(speaker, c.speaker);
        EXPECT_EQ(text, c.text);
    }
}

TEST(Parse, DecodesBeforeReading) {
    const std::string utf16 = [] {
        std::string s = "\xFF\xFE";
        // A zero byte after each ASCII character makes little-endian UTF-16, matching the FF FE
        // mark. The braces build a two-character string, so the zero is appended too.
        for (const char c : std::string("00:01 --> 00:02\r\nhi\r\n")) s += std::string{c, '\0'};
        return s;
    }();
    const auto read = parse(utf16, Format::Srt);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->cues.size(), 1U);
    // No carriage return is left, because decoding turned the line ends into plain newlines before
    // the reader split them.
    EXPECT_EQ(read->cues[0].text, "hi");
    EXPECT_EQ(read->cues[0].end, 2 * S);
}

}  // namespace
}  // namespace vellumrig_captions
