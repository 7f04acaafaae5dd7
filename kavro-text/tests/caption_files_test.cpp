// The application's caption files: the cues of an exported span and the bytes written for each extension.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_text/captions/files.h"

namespace kavro_text::captions::files {
namespace {

// A cue is cut to the range, moved so that the range begins at zero and rounded to milliseconds,
// and it goes when no length is left after that. The cues below meet these steps one by one
// against the range 3 to 10.
TEST(CuesInRange, ClampsShiftsRoundsAndDropsEmptySpans) {
    const std::vector<Cue> cues = {
        {1, 5, "inside and before"},
        {0.5, 3, "ends at the range start"},
        {4.0004, 4.0006, ""},  // kept: an empty text does not drop a cue here
        {9, 12, "runs past the end"},
        {11, 12, "after"},
        {3.0001, 3.0004, "shorter than a millisecond once rounded"},
    };
    // {1, 5} is cut to {3, 5} and moves to {0, 2}; {9, 12} is cut to {9, 10} and moves to {6, 7}.
    // {4.0004, 4.0006} moves to {1.0004, 1.0006}, whose ends round apart to 1.000 and 1.001, so it
    // stays. {3.0001, 3.0004} moves to {0.0001, 0.0004}, both of which round to 0, so it goes. The
    // cue ending at 3 has nothing inside the range.
    const std::vector<Cue> want = {{0, 2, "inside and before"}, {1.0, 1.001, ""}, {6, 7, "runs past the end"}};
    EXPECT_EQ(cues_in_range(cues, 3, 10), want);
    // A range past the last cue gives an empty list rather than an error.
    EXPECT_TRUE(cues_in_range(cues, 20, 30).empty());
}

// A cue is skipped when its text is all white space or when it has no length. Line breaks and runs
// of spaces inside a text become one space, because a blank line inside a cue would end it for a
// reader.
TEST(ToSrt, KeepsCuesWithTextAndLengthOneLineEach) {
    const std::vector<Cue> cues = {
        {-1, 1.5, "one \n  two"}, {2, 3, "  \n "},     {3723.0045, 3723.5, "<i>x</i>"},
        {360000, 360001, "late"}, {5, 5, "no length"},
    };
    // The numbers count the cues written, not the cues given: the third cue of the input is number
    // 2 here. A start of -1 is written as zero. 3723.0045 s is 1 h 2 min 3.0045 s and rounds to
    // 01:02:03,005. 360000 s is 100 hours, so the hour field widens to three digits instead of
    // wrapping. A blank line parts the cues, but the last one ends with a single line feed.
    EXPECT_EQ(to_srt(cues),
              "1\n00:00:00,000 --> 00:00:01,500\none two\n\n"
              "2\n01:02:03,005 --> 01:02:03,500\n<\u2060i>x<\u2060/i>\n\n"
              "3\n100:00:00,000 --> 100:00:01,000\nlate\n");
    EXPECT_EQ(to_srt({}), "");
}

// What our SubRip export writes, every reader keeps as text, and our own reader reads back cue for cue as it was:
// brackets that would read as a tag carry a word joiner; a "{" that a "}" closes goes after a backslash, which
// players that draw with libass show as the brace (they take "{...}" for an override block), with a word joiner
// before a backslash after it; nothing else changes.
TEST(ToSrt, EveryCueReadsBackAsItWasWritten) {
    // Each row pairs a typed text with the exact bytes expected for it. Besides brackets and
    // braces, an arrow gets a joiner before its ">", and a clock with seconds and a fraction gets
    // one after its first colon, while "10:30" stays as it is. A joiner already standing in such a
    // place gets one more beside it, so that a reader taking one away restores the typed text:
    // "<", joiner, "b>" is written with two joiners and reads back with one.
    const struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"<LAUGHING & WHOOPS!>", "<\u2060LAUGHING & WHOOPS!>"},
        {"<stuff> & more", "<\u2060stuff> & more"},
        {"<i>x</i>", "<\u2060i>x<\u2060/i>"},
        {"{\\an8}top", "\\{\u2060\\an8}top"},
        {"{\\an8} is not an override here", "\\{\u2060\\an8} is not an override here"},
        {"{{template}} and {single}", "\\{\u2060\\{template}} and \\{single}"},
        {"price {not an override} ok", "price \\{not an override} ok"},
        {"open { brace", "open { brace"},
        {"{\\an8 unclosed", "{\u2060\\an8 unclosed"},
        {"back\\{slash} and \\} too", "back\\\\{slash} and \\\\} too"},
        {"a stray } brace", "a stray } brace"},
        {"5 < 6 and 7 > 3", "5 < 6 and 7 > 3"},
        {"a < b > c", "a <\u2060 b > c"},
        {"<3 you>", "<\u20603 you>"},
        {"marks held already: <\u2060b> {\u2060x} --\u2060>",
         "marks held already: <\u2060\u2060b> \\{\u2060\u2060x} --\u2060\u2060>"},
        {"a <", "a <"},
        {"{plain} braces", "\\{plain} braces"},
        {"00:00:01,000 --> 00:00:02,000", "00:\u206000:01,000 --\u2060> 00:\u206000:02,000"},
        {"at 10:30 and 1:2:3,4 then 00:\u206001:02.5", "at 10:30 and 1:\u20602:3,4 then 00:\u2060\u206001:02.5"},
        {"\u05E9\u05DC\u05D5\u05DD <\u05E9>", "\u05E9\u05DC\u05D5\u05DD <\u2060\u05E9>"},
    };
    std::vector<Cue> cues;
    // Cue k runs from k to k + 0.5. The starts rise, so a reader that sorts by start keeps the
    // order of the table, and halves are exact both in milliseconds and as doubles, so the cues
    // can be compared with plain equality below.
    for (const Case& c : cases) cues.push_back({double(cues.size()), cues.size() + 0.5, c.text});
    const std::string srt = to_srt(cues);
    const auto read = parse_srt(srt);
    ASSERT_TRUE(read);
    // The loop indexes both lists with the same k, so a differing count has to stop the test here.
    ASSERT_EQ(read->cues.size(), cues.size());
    for (std::size_t k = 0; k < cues.size(); ++k) {
        SCOPED_TRACE(cases[k].text);
        EXPECT_EQ(srt_text(cases[k].text), cases[k].written);
        // The line above tests the escaping by itself; this one tests that to_srt puts the same
        // bytes into the file.
        EXPECT_NE(srt.find(cases[k].written), std::string::npos);
        EXPECT_EQ(read->cues[k], cues[k]);
    }
    // Carriage returns break a line for a reader as line feeds do: a cue is still written on one line.
    const auto returns = parse_srt(to_srt(std::vector<Cue>{{1, 2, "a\r\rb"}, {3, 4, "c\rd"}}));
    ASSERT_TRUE(returns);
    // Written as they stand, the two returns in "a\r\rb" would make a blank line and cut the cue
    // off after "a". Collapsed to a space, they leave the whole text in one cue.
    EXPECT_EQ(returns->cues, (std::vector<Cue>{{1, 2, "a b"}, {3, 4, "c d"}}));
}

// Plain text holds no times, so they are not looked at: the cue {5, 1}, which ends before it
// begins, is written, and the lines keep the order of the input rather than that of the starts. A
// cue of white space alone adds no line, not even an empty one.
TEST(ToTxt, OneCollapsedLinePerCueWhateverTheTimes) {
    const std::vector<Cue> cues = {{5, 1, "a"}, {1, 2, " \t "}, {2, 3, " b \n  c "}};
    EXPECT_EQ(to_txt(cues), "a\nb c\n");
    EXPECT_EQ(to_txt(std::vector<Cue>{{0, 1, " "}}), "");
}

// The extension is looked up as given, without folding its case, unlike the file name given to
// read_caption_bytes, where "A.VTT" is read as WebVTT. The second cue is white space alone and
// must be missing from what each of these writers gives.
TEST(WriteCaptionFile, ExtensionChoosesTheWriter) {
    const std::vector<Cue> cues = {{1, 2, " a \n b "}, {2, 3, "   "}};
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\na b\n";
    struct Case {
        std::string ext;
        std::string want;
    };
    const Case cases[] = {
        {"srt", srt},     {"sub", srt},  // unknown extensions fall back on SubRip
        {"VTT", srt},                    // the table is matched exactly
        {"txt", "a b\n"}, {"vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\na b\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(write_caption_file(cues, c.ext, 25), c.want);
    }
    // The TTML output counts time in frames at the rate passed in: at 25 frames a second, 1 s is
    // 25f and 2 s is 50f. The blank cue takes no id, so "c2" must not occur.
    const auto xml = write_caption_file(cues, "xml", 25);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("ttp:profile=\"http://www.w3.org/ns/ttml/profile/imsc1/text\""), std::string::npos);
    EXPECT_NE(xml->find("<p xml:id=\"c1\" begin=\"25f\" end=\"50f\">a b</p>"), std::string::npos);
    EXPECT_EQ(xml->find("c2"), std::string::npos);
}

// What was typed reads back word for word from every format that can hold its characters, brackets, braces and
// clocks included, and a brace goes into WebVTT as itself rather than as a reference few readers take.
TEST(WriteCaptionFile, TypedWordsReadBackFromEveryFormat) {
    // The texts are chosen to look like markup: an override block, a timing line, a tag and
    // doubled brackets. The last two cues touch at 10 s and say the same thing; they must come
    // back as two cues, not be merged into one.
    const std::vector<Cue> typed = {{1, 2, "{\\an8}top words"}, {3, 4, "00:00:01,000 --> 00:00:02,000"},
                                    {5, 6, "<stuff> & more"},   {7, 8, "<<double>>"},
                                    {9, 10, "say it again"},    {10, 11, "say it again"}};
    for (const char* ext : {"srt", "vtt", "ttml"}) {
        SCOPED_TRACE(ext);
        const auto bytes = write_caption_file(typed, ext, 30);
        ASSERT_TRUE(bytes);
        // The made-up name "x.srt", "x.vtt" or "x.ttml" picks the reader that belongs to the
        // writer just used.
        const auto back = read_caption_bytes(*bytes, fmt::format("x.{}", ext));
        ASSERT_TRUE(back);
        ASSERT_EQ(back->cues.size(), typed.size());
        for (std::size_t k = 0; k < typed.size(); ++k) EXPECT_EQ(back->cues[k].text, typed[k].text);
        // "&#123;" is the numeric reference for "{". None of the three formats may contain it.
        EXPECT_EQ(bytes->find("&#123;"), std::string::npos);
    }
    const auto vtt = write_caption_file(typed, "vtt", 30);
    // The line feeds on both sides make this match the whole cue line, so an added mark or
    // backslash at either end would fail it.
    EXPECT_NE(vtt->find("\n{\\an8}top words\n"), std::string::npos);
}

// 29.97 is written as the whole rate 30 with the multiplier 1000/1001, since 30 × 1000 / 1001 is
// about 29.97. Rates of zero or less fall back on 30 without a multiplier, which the wanted text
// shows by having xml:lang follow frameRate directly.
TEST(WriteCaptionFile, FrameRateReachesTheLibraryWriters) {
    const std::vector<Cue> cues = {{1, 2, "x"}};
    const std::pair<double, std::string> cases[] = {
        {29.97, "ttp:frameRate=\"30\" ttp:frameRateMultiplier=\"1000 1001\""},
        {0, "ttp:frameRate=\"30\" xml:lang"},
        {-5, "ttp:frameRate=\"30\" xml:lang"},
    };
    for (const auto& [fps, want] : cases) {
        SCOPED_TRACE(fps);
        const auto ttml = write_caption_file(cues, "ttml", fps);
        ASSERT_TRUE(ttml);
        EXPECT_NE(ttml->find(want), std::string::npos);
    }
    // DFXP gets clock times with milliseconds, so the rate passed in leaves no attribute behind.
    const auto dfxp = write_caption_file(cues, "dfxp", 29.97);
    ASSERT_TRUE(dfxp);
    EXPECT_EQ(dfxp->find("frameRate"), std::string::npos);
    EXPECT_NE(dfxp->find("begin=\"00:00:01.000\""), std::string::npos);
}

}  // namespace
}  // namespace kavro_text::captions::files

namespace kavro_text::captions::files {
namespace {

// The preprocessor splits macro arguments at commas inside braces but not inside parentheses.
// Passing the list through a call lets it be written straight into EXPECT_EQ.
std::vector<Cue> cues_of(std::initializer_list<Cue> list) { return list; }

// The input mixes what the reader puts up with: a byte order mark, both kinds of line end, a line
// of one space as the end of a block, an arrow without spaces, settings after the times and
// numbers out of order. A fraction is read as a decimal, so ",25" is 0.25 s and not 25 ms. Cues
// come back sorted by start, so "first" leads although it is second in the file.
TEST(ParseSrt, LenientBlocksTimesAndMarkup) {
    const auto cues = parse_srt(
        "\xEF\xBB\xBF"
        "1\r\n00:00:02,25 --> 00:00:03,000\r\n<i>two</i> {\\an8}lines\r\nhere\r\n \r\n"
        "0\n00:00:01,5-->00:00:02,000 X1:1\nfirst\n\nstray block\n\n00:00:05,000 --> 00:00:05,000\nno length\n\n"
        "01:02.000 --> 01:03.000\nno hours: skipped\n");
    ASSERT_TRUE(cues);
    EXPECT_EQ(cues->cues, cues_of({{1.5, 2, "first"}, {2.25, 3, "two lines here"}}));
    // The braces fill the number of bad times, the number of reversed cues and the first bad
    // timing as written. The hour-less line counts as a bad time, while "stray block", which has
    // no timing at all, is not counted.
    LeftOut left_out{1, 0, "01:02.000 --> 01:03.000"};
    left_out.zero_length = 1;  // "no length": it ends where it begins
    EXPECT_EQ(cues->left_out, left_out);
    // Without a single timing line the result is empty, which is different from a result that
    // holds no cues.
    EXPECT_FALSE(parse_srt("no timing here\n"));
}

// A lyric line has a start but no end, so the end comes from the next time in the file, at most 8
// s later, or is 5 s after the start for the last line. "one" at 1 s would run to 30 s and is
// stopped at 9 s. A time without words ends the line before it and makes no cue. A line with two
// times gives two cues.
TEST(ParseLrc, OffsetsEndsAndWordTags) {
    // A positive offset, in milliseconds, makes lines earlier: 10 s with +500 starts at 9.5 s.
    // With 1000, a line at 0.2 s would start at -0.8 s; it is held at 0, and its 5 s count from
    // there.
    const struct {
        std::string text;
        std::vector<Cue> want;
    } cases[] = {
        {"[offset:+500]\n[00:10.00]ten", {{9.5, 14.5, "ten"}}},
        {"[offset: 1000]\n[00:00.20]early", {{0, 5, "early"}}},
        {"[ar:someone]\n[00:01.00]a\n[00:03.00]\n[00:20.00]b", {{1, 3, "a"}, {20, 25, "b"}}},
        {"[00:01.00]one\n[00:30.00]two", {{1, 9, "one"}, {30, 35, "two"}}},
        {"[00:02.5][00:01.05]<00:01.10>both <00:01.50>tags", {{1.05, 2.5, "both tags"}, {2.5, 7.5, "both tags"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto cues = parse_lrc(c.text);
        ASSERT_TRUE(cues);
        ASSERT_EQ(cues->cues.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            // The times come out of sums and differences of decimal fractions, which need not
            // match the literals to the last bit, so a tiny tolerance is allowed.
            EXPECT_NEAR(cues->cues[i].start, c.want[i].start, 1e-9);
            EXPECT_NEAR(cues->cues[i].end, c.want[i].end, 1e-9);
            EXPECT_EQ(cues->cues[i].text, c.want[i].text);
        }
    }
    // A time without words and a title tag make no cue, and the result is then empty.
    EXPECT_FALSE(parse_lrc("[00:01.00]\n[ti:title]\n"));
}

// Dialogue lines count only inside the events section, whose name is matched without regard to
// case, and only after its Format line. That line sets the order of the columns: End comes first
// here, so the cue runs from 3.25 to 4.5. Text is the last column and keeps its own commas, as in
// "Hello, you", and "\N" becomes a space.
TEST(ParseAss, EventsFormatCommasAndOverrides) {
    const auto cues = parse_ass(
        "[Script Info]\nTitle: x\n\n[V4+ Styles]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,in styles\n\n"
        "[EVENTS]\nDialogue: 0,0:00:00.00,0:00:09.00,before the format line\n"
        "Format: End , START, Text\n"
        "Dialogue: 0:00:04.5,0:00:03.25,  {\\i1}Hello{\\i0}, you\\Nthere\n"
        "Comment: 0:00:05.00,0:00:01.00,a comment\n"
        "Dialogue: bad time,0:00:01.00,x\n"
        "Dialogue: 0:00:01.00,0:00:00.50,first\n");
    ASSERT_TRUE(cues);
    EXPECT_EQ(cues->cues, cues_of({{0.5, 1, "first"}, {3.25, 4.5, "Hello, you there"}}));
    // For this format the bad time is kept as the field alone, not the whole line. The Comment
    // line runs backwards but is not an event to show, so it is not counted as reversed.
    EXPECT_EQ(cues->left_out, (LeftOut{1, 0, "bad time"}));
}

// A drawing ("{\p1}" up to "{\p0}", or to the line's end) is a shape a player draws, never words: it is left out
// and counted, and a line of nothing else is left out.
TEST(ParseAss, DrawingsAreLeftOutAndCounted) {
    // Text is the fifth column, so the commas inside "\pos(10,10)" belong to the text and must not
    // split it.
    const std::string head = "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Text\n";
    // unshown counts lines that lost a drawing but still have words; unshown_only counts lines
    // that had nothing else. Two drawings in one line count once. "\pos" and "\pbo" begin like
    // "\p" but start no drawing, and a "{" that is not closed leaves the rest as words.
    const struct Case {
        const char* text;
        std::vector<std::string> cues;
        std::size_t unshown;
        std::size_t unshown_only;
    } cases[] = {
        {"{\\p1}m 0 0 l 100 0 100 100 0 100{\\p0}", {}, 0, 1},
        {"Look {\\p2}m 0 0 l 10 0 10 10{\\p0}here", {"Look here"}, 1, 0},
        {"{\\an8\\p1\\pos(10,10)}m 0 0 l 5 5", {}, 0, 1},
        {"{\\pos(10,10)}not a drawing {\\pbo5}still words", {"not a drawing still words"}, 0, 0},
        {"{\\p1}m 0 0 l 1 1{\\p0}{\\p1} {\\p0}after", {"after"}, 1, 0},
        {"open {\\p1 brace", {"open {\\p1 brace"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The second line holds plain words. It shows that a drawing left open stops at the end of
        // its own line, and it gives the file a cue even when the first line yields none.
        const auto read = parse_ass(head + "Dialogue: 0,0:00:06.00,0:00:07.00,Default," + c.text + "\n" +
                                    "Dialogue: 0,0:00:08.00,0:00:09.00,Default,kept\n");
        ASSERT_TRUE(read);
        std::vector<std::string> texts;
        for (const Cue& cue : read->cues) texts.push_back(cue.text);
        std::vector<std::string> want = c.cues;
        want.emplace_back("kept");
        EXPECT_EQ(texts, want);
        EXPECT_EQ(read->left_out.unshown, c.unshown);
        EXPECT_EQ(read->left_out.unshown_only, c.unshown_only);
        // A line of nothing but a drawing is counted once, as unshown_only, and not a second time
        // as a cue without words.
        EXPECT_EQ(read->left_out.no_words, 0u);
    }
}

// A known extension picks the reader, whatever its case. Without a name, or with one such as
// "notes.txt", the content decides. The same WebVTT bytes therefore give one cue as "a.srt" and
// two as "A.VTT". A known extension does not make garbage readable: "x.vtt" without a caption
// gives no result.
TEST(ReadCaptionBytes, ExtensionFirstThenContent) {
    const std::string vtt =
        "WEBVTT\n\n00:00:01.000 --> 00:00:02.000 align:start\n<v Host>Hi <b>there</b>\n\n"
        "00:03.000 --> 00:04.000\nno hours\n";
    // format is empty where no result is expected. In the SCC row one frame lasts 1001/30000 s and
    // one word takes one frame: eleven words stand before the first 942f, so the cue starts at 11
    // frames, 0.367 s, and 00:00:02:00 is 60 frames, 2.002 s. TTML and DFXP are told apart by the
    // namespace of the root element, also when the name ends in "xml".
    struct Case {
        std::string bytes;
        std::optional<std::string_view> name;
        std::optional<std::string> format;
        std::vector<Cue> cues;
    } cases[] = {
        // SubRip reading of WebVTT text: the hour-less cue does not match and the header block is skipped.
        {vtt, "a.srt", "srt", {{1, 2, "Hi there"}}},
        {vtt, "A.VTT", "vtt", {{1, 2, "Hi there"}, {3, 4, "no hours"}}},
        {vtt, std::nullopt, "vtt", {{1, 2, "Hi there"}, {3, 4, "no hours"}}},
        {"1\n00:00:01,000 --> 00:00:02,000\nsub\nrip\n", "notes.txt", "srt", {{1, 2, "sub rip"}}},
        {"garbage that is no caption file", "x.vtt", std::nullopt, {}},
        {"[Script Info]\n[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,ass\n",
         std::nullopt,
         "ass",
         {{1, 2, "ass"}}},
        {"[00:01.00]lyric", "song.lrc", "lrc", {{1, 6, "lyric"}}},
        {"Scenarist_SCC V1.0\n\n00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a1 97a1 c845 4c4c 4f80 942f 942f\n\n"
         "00:00:02:00\t942c 942c\n",
         "x.scc",
         "scc",
         {{0.367, 2.002, "HELLO"}}},
        {"<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><p begin=\"1s\" end=\"2s\">tt<br/>ml</p></body></tt>",
         "x.xml",
         "ttml",
         {{1, 2, "tt\nml"}}},
        {"<tt xmlns=\"http://www.w3.org/2006/10/ttaf1\"><body><p begin=\"00:00:03.5\" end=\"4s\">d</p></body></tt>",
         std::nullopt,
         "dfxp",
         {{3.5, 4, "d"}}},
        {"File Format=MacCaption_MCC V1.0\n\nTime Code Rate=30DF\n\n"
         "00:00:00;28\tT139669134F43000072E2FC9420FCC84974000000\n"
         "00:00:01;00\tT109669104F43000072E1FC942F74000000\n"
         "00:00:02;00\tT109669104F43000072E1FC942C74000000\n",
         "x.mcc",
         "mcc",
         {{1.001, 2.002, "HI"}}},
        {"", "empty.srt", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        // The first 30 bytes name the row in a failure. substr from position 0 is valid for the
        // empty file too.
        SCOPED_TRACE(c.bytes.substr(0, 30));
        const auto read = read_caption_bytes(c.bytes, c.name);
        // This has to stop the test on a mismatch, because the checks further down dereference
        // both optionals.
        ASSERT_EQ(read.has_value(), c.format.has_value());
        if (!read) continue;
        EXPECT_EQ(read->format, *c.format);
        EXPECT_EQ(read->cues, c.cues);
    }
}

// The characters a format can't hold are counted by caption and named by kind: a script's name, emoji, or the mark
// named in words (the interface font may have no picture of the mark itself); the formats that hold every character
// have nothing to say.
TEST(Unheld, CountsCaptionsAndNamesKindsOnce) {
    // The last cue has no length, so no writer would put it in a file, and its characters must not
    // be counted either.
    const std::vector<Cue> cues = {{1, 2, "\u05E9\u05DC \u2014 \u05E9"},
                                   {3, 4, "\u0416 \U0001F600"},
                                   {5, 6, "plain"},
                                   {6, 7, "\u4F60\uFF0C\u4F60"},
                                   {7, 7, "\u4F60 never written: no length"}};
    // The numbers are the captions affected and the different characters in them, followed by the
    // kinds in the order they first appear. For "stl" the three captions hold nine such
    // characters, but one Hebrew and one CJK letter come twice, which leaves seven. "scc" can hold
    // the em dash, so it has six.
    const struct Case {
        const char* ext;
        Unheld want;
    } cases[] = {
        {"stl", {3, 7, {"Hebrew", "em dash", "Cyrillic", "emoji", "CJK", "fullwidth comma"}}},
        {"scc", {3, 6, {"Hebrew", "Cyrillic", "emoji", "CJK", "fullwidth comma"}}},
        {"vtt", {}},
        {"srt", {}},
        {"txt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        EXPECT_EQ(unheld(cues, c.ext), c.want);
    }
}

// What a file holds as text comes in as text: brackets and ampersands written escaped, numeric references, and
// cues written one after another without the blank line between them.
TEST(ReadCaptionBytes, WhatAFileHoldsComesInAsWritten) {
    const std::string tt =
        "<tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div>"
        "<p begin=\"1s\" end=\"2s\">&lt;LAUGHING &amp; WHOOPS!&gt;</p>"
        "<p begin=\"3s\" end=\"4s\"><span tts:fontStyle=\"italic\" "
        "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\">a &lt;b&gt;</span></p></div></body></tt>";
    // Tags are told from words before references are turned into characters, so "&lt;b&gt;" ends
    // as the words "<b>" and is not removed as a tag. A reference with an unknown name, or without
    // its semicolon, stays as typed. In SubRip, a number right before a timing line belongs to the
    // next cue, but one right after a timing is text, as "42" shows. A timing line straight after
    // another one, or one without a number at the end of a block, is text as well.
    const struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::vector<Cue> cues;
    } cases[] = {
        {"TTML escaped text", tt, "x.ttml", {{1, 2, "<LAUGHING & WHOOPS!>"}, {3, 4, "a <b>"}}},
        {"DFXP escaped text",
         "<tt xmlns=\"http://www.w3.org/2006/10/ttaf1\"><body><p begin=\"1s\" end=\"2s\">&lt;stuff&gt;</p></body></tt>",
         "x.dfxp",
         {{1, 2, "<stuff>"}}},
        {"WebVTT references",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n&#169; 2024 &#x263A; &lt;b&gt; &amp; <i>it</i>\n",
         "x.vtt",
         {{1, 2, "\u00A9 2024 \u263A <b> & it"}}},
        {"WebVTT named references",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\ncaf&eacute; &hellip; &Uuml;ber &copy; &notaname; AT&T &amp\n",
         "x.vtt",
         {{1, 2, "caf\u00E9 \u2026 \u00DCber \u00A9 &notaname; AT&T &amp"}}},
        {"SubRip brackets that open no tag",
         "1\n00:00:01,000 --> 00:00:02,000\n5 < 6 and 7 > 3\n\n2\n00:00:03,000 --> 00:00:04,000\n<i>a</i> <.> <3 "
         "you>\n",
         "x.srt",
         {{1, 2, "5 < 6 and 7 > 3"}, {3, 4, "a <.> <3 you>"}}},
        {"Tags that format nothing are words",
         "1\n00:00:01,000 --> 00:00:02,000\n<stuff> & more\n\n2\n00:00:03,000 --> 00:00:04,000\n<<double>> <b>x</b>\n",
         "x.srt",
         {{1, 2, "<stuff> & more"}, {3, 4, "<<double>> x"}}},
        {"WebVTT tags that format nothing are words",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<stuff> &amp; more\n\n00:00:03.000 --> 00:00:04.000\n"
         "<<double>> <i>x</i>\n",
         "x.vtt",
         {{1, 2, "<stuff> & more"}, {3, 4, "<<double>> x"}}},
        {"WebVTT braces are words",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n{\\an8} is not an override\n",
         "x.vtt",
         {{1, 2, "{\\an8} is not an override"}}},
        {"TTML braces are words",
         "<?xml version=\"1.0\"?><tt xmlns=\"http://www.w3.org/ns/ttml\"><body><div><p begin=\"00:00:01.000\" "
         "end=\"00:00:02.000\">{\\an8} is not an override</p></div></body></tt>",
         "x.ttml",
         {{1, 2, "{\\an8} is not an override"}}},
        {"SCC brackets",
         "Scenarist_SCC V1.0\n\n00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a1 97a1 bcc8 493e 942f 942f\n\n"
         "00:00:02:00\t942c 942c\n",
         "x.scc",
         {{0.334, 2.002, "<HI>"}}},
        {"SubRip without blank lines",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\nTwo\nlines\n"
         "3\n00:00:05,000 --> 00:00:06,000\nThree\n",
         "x.srt",
         {{1, 2, "One"}, {3, 4, "Two lines"}, {5, 6, "Three"}}},
        {"SubRip without blank lines or numbers",
         "00:00:01,000 --> 00:00:02,000\nOne\n00:00:03,000 --> 00:00:04,000\n42\nTwo\n",
         "x.srt",
         {{1, 2, "One"}, {3, 4, "42 Two"}}},
        {"SubRip text that reads as a timing",
         "1\n00:00:01,000 --> 00:00:03,000\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:04,000 --> 00:00:06,000\n"
         "00:00:01,000 --> 00:00:02,000\nand more\n\n3\n00:00:07,000 --> 00:00:09,000\nsaid\n00:00:03,000 --> "
         "00:00:04,000\n\n4\n00:00:10,000 --> 00:00:12,000\n00:00:01,000 --> 00:00:02,000\n00:00:03,000 --> "
         "00:00:04,000\n",
         "x.srt",
         {{1, 3, "00:00:01,000 --> 00:00:02,000"},
          {4, 6, "00:00:01,000 --> 00:00:02,000 and more"},
          {7, 9, "said 00:00:03,000 --> 00:00:04,000"},
          {10, 12, "00:00:01,000 --> 00:00:02,000 00:00:03,000 --> 00:00:04,000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_caption_bytes(c.bytes, c.name);
        // A failed row is reported and passed over, so the rows after it still run.
        EXPECT_TRUE(read);
        if (!read) continue;
        EXPECT_EQ(read->cues, c.cues);
        // Everything in these files is kept, so a single counted loss is a failure even when the
        // cues match.
        EXPECT_EQ(read->left_out, LeftOut{});
    }
    // A timing line with a time no clock shows still ends the cue before it, and is counted.
    const auto bad =
        read_caption_bytes("1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:61,000 --> 00:00:62,000\nlost\n", "x.srt");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->cues, (std::vector<Cue>{{1, 2, "One"}}));
    EXPECT_EQ(bad->left_out, (LeftOut{1, 0, "00:00:61,000 --> 00:00:62,000"}));
    // A numbered timing last in a block still begins its own cue, one with no words, written without the blank
    // line before it.
    const auto empty =
        read_caption_bytes("1\n00:00:01,000 --> 00:00:02,000\nOne\n2\n00:00:03,000 --> 00:00:04,000\n", "x.srt");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->cues, (std::vector<Cue>{{1, 2, "One"}}));
    EXPECT_EQ(empty->left_out.no_words, 1U);
}

// Files shaped so that a reader that scans again from every cue, tag, field or time costs the square of their
// size (the first two took minutes, the others seconds): each is read whole and right.
TEST(ReadCaptionBytes, HostileLargeFilesAreReadRight) {
    constexpr int COUNT = 20'000;
    std::string srt;
    std::vector<Cue> numbered;
    for (int i = 0; i < COUNT; ++i) {
        // Cues start 300 ms apart and last 250 ms. The last one starts at 19999 × 300 = 5,999,700
        // ms, which the clock writes as 01:39:59,700.
        const int ms = 300 * i;
        const auto clock = [](int t) {
            return fmt::format("{:02}:{:02}:{:02},{:03}", t / 3'600'000, t / 60'000 % 60, t / 1000 % 60, t % 1000);
        };
        srt += fmt::format("{}\n{} --> {}\n<i>line</i> {}\n\n", i + 1, clock(ms), clock(ms + 250), i);
        numbered.push_back(Cue{ms / 1000.0, (ms + 250) / 1000.0, fmt::format("line {}", i)});
    }
    std::string tagged = "1\n00:00:01,000 --> 00:00:02,000\n";
    std::string untagged;
    // The tags are opened but not closed. Taking them out must leave the 100,000 pieces of "abcd"
    // joined without gaps.
    for (int i = 0; i < 100'000; ++i) tagged += "<i>abcd", untagged += "abcd";
    std::string lrc;
    // No later time follows any of these lines, so each gets the 5 s of a last line and runs from
    // 1 to 6, instead of ending at once where its neighbour starts.
    for (int i = 0; i < COUNT; ++i) lrc += "[00:01.00]same time\n";
    // The Start, End and Text columns come after thousands of others; every short Dialogue line lacks them.
    std::string ass = "[Events]\nFormat: ";
    for (int i = 0; i < COUNT; ++i) ass += "Layer, ";
    ass += "Start, End, Text\n";
    for (int i = 0; i < COUNT; ++i) ass += "Dialogue: 0\n";
    // The 20,000 commas step over as many empty Layer fields, which puts the start time exactly in
    // the Start column.
    ass += "Dialogue: " + std::string(COUNT, ',') + "0:00:03.00,0:00:04.00,the one cue\n";
    // None of these brackets and braces closes, so all of them are words and the text must come
    // back unchanged.
    std::string never_closed = std::string(100'000, '<') + " ";
    for (int i = 0; i < 50'000; ++i) never_closed += "{\\";
    const std::string unclosed = "WEBVTT\n\n00:01.000 --> 00:02.000\n" + never_closed + "\n";

    struct Case {
        std::string name;
        // The rows refer to the large strings above instead of copying them, so those strings have
        // to live as long as the table.
        const std::string& bytes;
        std::optional<std::string_view> file;
        std::string format;
        std::vector<Cue> cues;
    } cases[] = {
        {"numbered SubRip cues", srt, "a.srt", "srt", numbered},
        {"numbered SubRip cues with no name", srt, std::nullopt, "srt", numbered},
        {"one cue of 100,000 tags", tagged, "a.srt", "srt", {{1, 2, untagged}}},
        {"lyrics all at one time", lrc, "a.lrc", "lrc", std::vector<Cue>(COUNT, Cue{1, 6, "same time"})},
        {"subtitles with a wide Format line", ass, "a.ass", "ass", {{3, 4, "the one cue"}}},
        {"brackets that never close", unclosed, "a.vtt", "vtt", {{1, 2, never_closed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_caption_bytes(c.bytes, c.file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->format, c.format);
        // Comparing inside EXPECT_TRUE and printing the two counts keeps a failure short;
        // EXPECT_EQ would print the lists themselves.
        EXPECT_TRUE(read->cues == c.cues) << read->cues.size() << " cues read, " << c.cues.size() << " wanted";
    }
}

}  // namespace
}  // namespace kavro_text::captions::files

namespace vellumrig_captions {
// GoogleTest finds PrintTo by argument-dependent lookup, which is why it stands in this namespace
// and not with the tests. It prints three of the fields; values that differ only in another count,
// such as no_words, look alike in a failure message.
void PrintTo(const LeftOut& l, std::ostream* os) {
    *os << "{" << l.bad_time << " bad, " << l.reversed << " reversed, \"" << l.first_bad_time << "\"}";
}
}  // namespace vellumrig_captions

namespace kavro_text::captions::files {
void PrintTo(const Cue& c, std::ostream* os) { *os << "{" << c.start << ", " << c.end << ", \"" << c.text << "\"}"; }

namespace {

// An EBU STL file of two cues whose second subtitle's time codes in and out say `minutes`.
std::string stl_with_second_minute(unsigned char minutes) {
    // An EBU STL file is a header of 1024 bytes followed by blocks of 128 bytes, one for each of
    // these short subtitles. The second block starts at 1152; its time code in begins at byte 5
    // and its time code out at byte 9, with hours first and minutes next, so bytes 1158 and 1162
    // are changed.
    std::string bytes = *write_caption_file(std::vector<Cue>{{1, 2, "kept"}, {3, 4, "carried"}}, "stl", 25);
    bytes[1024 + 128 + 5 + 1] = static_cast<char>(minutes);
    bytes[1024 + 128 + 9 + 1] = static_cast<char>(minutes);
    return bytes;
}

// A time is read as far as a clock goes, past 99 hours too; a minute or second past 59 is no time: the cue is left
// out and counted with the time as written, never carried into the next hour.
TEST(ReadCaptionBytes, TimesAreReadAsFarAsAClockGoesAndTheRestCounted) {
    const std::string scc = *write_caption_file(std::vector<Cue>{{1, 2, "HI"}}, "scc", 30);
    const std::string mcc = *write_caption_file(std::vector<Cue>{{1, 2, "HI"}}, "mcc", 30);
    const auto at_minute_61 = [](std::string bytes) {
        // The new text is as long as the old and no longer matches, so searching again from the
        // same place moves on and the loop ends. The string is taken by value, which leaves the
        // caller's file as it was.
        for (std::size_t at = bytes.find("00:00:0"); at != std::string::npos; at = bytes.find("00:00:0", at))
            bytes.replace(at, 5, "00:61");
        return bytes;
    };
    // The hour may go up to 9999, and 100:00:01 is 360001 s. In lyrics the minutes have no such
    // limit at 59: [75:00.00] is 4500 s. Second 60 is refused even though it could mean the next
    // minute. An STL time is stored as bytes rather than text, so its bad time is counted with an
    // empty string. Minute 59 in the same file gives 59 × 60 + 3 = 3543 s.
    const struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::optional<std::vector<Cue>> cues;
        LeftOut left_out;
    } cases[] = {
        {"SubRip past 99 hours",
         "1\n100:00:01,000 --> 100:00:02,500\nlate\n",
         "a.srt",
         std::vector<Cue>{{360001, 360002.5, "late"}},
         {}},
        {"SubRip as our own writer writes past 99 hours",
         to_srt(std::vector<Cue>{{360000, 360001, "late"}}),
         nullptr,
         std::vector<Cue>{{360000, 360001, "late"}},
         {}},
        {"SubRip minute 61",
         "1\n00:00:01,000 --> 00:00:02,000\nkept\n\n2\n00:61:00,000 --> 00:61:01,000\ncarried\n",
         "a.srt",
         std::vector<Cue>{{1, 2, "kept"}},
         {1, 0, "00:61:00,000 --> 00:61:01,000"}},
        {"SubRip second 60 in the end",
         "1\n00:00:01,000 --> 00:00:60,000\ncarried\n\n2\n00:01:00,000 --> 00:01:01,000\nkept\n\n"
         "3\n00:00:09,000 --> 00:00:08,000\nbackwards\n",
         "a.srt",
         std::vector<Cue>{{60, 61, "kept"}},
         {1, 1, "00:00:01,000 --> 00:00:60,000"}},
        {"SubRip past 9999 hours",
         "1\n10000:00:01,000 --> 10000:00:02,000\nfar\n\n2\n0:00:01,000 --> 0:00:02,000\nok\n",
         "a.srt",
         std::vector<Cue>{{1, 2, "ok"}},
         {1, 0, "10000:00:01,000 --> 10000:00:02,000"}},
        {"WebVTT past 99 hours and minute 61",
         "WEBVTT\n\n100:00:01.000 --> 100:00:02.000\nlate\n\n00:61:00.000 --> 00:61:01.000\ncarried\n",
         "a.vtt",
         std::vector<Cue>{{360001, 360002, "late"}},
         {1, 0, "00:61:00.000 --> 00:61:01.000"}},
        {"ASS past 99 hours and minute 61",
         "[Events]\nFormat: Start, End, Text\nDialogue: 0:00:01.00,0:00:02.00,kept\n"
         "Dialogue: 0:61:00.00,0:61:01.00,carried\nDialogue: 100:00:01.00,100:00:02.00,late\n",
         "a.ass",
         std::vector<Cue>{{1, 2, "kept"}, {360001, 360002, "late"}},
         {1, 0, "0:61:00.00"}},
        {"LRC minutes past 59 but not seconds",
         "[00:01.00]kept\n[00:61.00]carried\n[75:00.00]long song\n",
         "a.lrc",
         std::vector<Cue>{{1, 9, "kept"}, {4500, 4505, "long song"}},
         {1, 0, "[00:61.00]"}},
        {"SCC minute 61 is no time code: its caption is counted",
         at_minute_61(scc),
         "a.scc",
         std::vector<Cue>{},
         {1, 0, "00:61:00;21"}},
        {"MCC minute 61 is no time code: its caption is counted",
         at_minute_61(mcc),
         "a.mcc",
         std::vector<Cue>{},
         {1, 0, "00:61:00;29"}},
        {"EBU STL minute 61", stl_with_second_minute(61), "a.stl", std::vector<Cue>{{1, 2, "kept"}}, {1, 0, ""}},
        {"EBU STL minute 59",
         stl_with_second_minute(59),
         "a.stl",
         std::vector<Cue>{{1, 2, "kept"}, {3543, 3544, "carried"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null name stands for no name. It has to become nullopt here, because a string_view
        // must not be built from a null pointer.
        const auto read = read_caption_bytes(c.bytes, c.name ? std::optional<std::string_view>(c.name) : std::nullopt);
        EXPECT_EQ(read.has_value(), c.cues.has_value());
        if (!read || !c.cues) continue;
        EXPECT_EQ(read->cues, *c.cues);
        EXPECT_EQ(read->left_out, c.left_out);
    }
}

// A timing line is read whole: each clock from where white space ends to where it begins again, every field by the
// one clock reader. A clock run into a sign or more digits, or a fraction too long, is no time: the cue is left out
// and counted with its line as written, and a file of nothing else still says so, with no cue.
TEST(ReadCaptionBytes, TimingLinesAreReadWholeOrTheirCuesCounted) {
    // A cue that reads well comes before the bad one, so a row shows that the bad timing costs its
    // own cue and not its neighbour. The blank line at the end keeps the two apart.
    const std::string good = "00:00:01,000 --> 00:00:02,000\nok\n\n";
    // Parentheses are needed: braces would make a string of two characters instead of forty nines.
    const std::string forty(40, '9');
    // Nine fraction digits are still a time and round to milliseconds, so 1.123456789 becomes
    // 1.123, while forty are refused. Settings are allowed after white space, but an "x" touching
    // the clock spoils it. With two bad lines the count is 2 and the first line is the one kept.
    // 9999 hours are 35,996,400 s and still read.
    const struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        std::vector<Cue> cues;
        LeftOut left_out;
    } cases[] = {
        {"SubRip hours run into more digits",
         good + "10000000001:00:00,000 --> 1:00:02,000\nfar\n",
         "a.srt",
         {{1, 2, "ok"}},
         {1, 0, "10000000001:00:00,000 --> 1:00:02,000"}},
        {"SubRip start after a minus sign",
         good + "-00:00:05,000 --> 00:00:06,000\nnegative\n",
         "a.srt",
         {{1, 2, "ok"}},
         {1, 0, "-00:00:05,000 --> 00:00:06,000"}},
        {"SubRip end with 40 fraction digits",
         good + "00:00:05,000 --> 00:00:06," + forty + "\nlong end\n",
         "a.srt",
         {{1, 2, "ok"}},
         {1, 0, "00:00:05,000 --> 00:00:06," + forty}},
        {"SubRip start with 40 fraction digits",
         good + "00:00:05," + forty + " --> 00:00:06,000\nlong start\n",
         "a.srt",
         {{1, 2, "ok"}},
         {1, 0, "00:00:05," + forty + " --> 00:00:06,000"}},
        {"SubRip end run into text",
         good + "00:00:05,000 --> 00:00:06,000x\nrun on\n",
         "a.srt",
         {{1, 2, "ok"}},
         {1, 0, "00:00:05,000 --> 00:00:06,000x"}},
        {"SubRip of nothing but bad times has no cue and says so",
         "1\n-00:00:05,000 --> 00:00:06,000\nnegative\n\n2\n10000000001:00:00,000 --> 1:00:02,000\nfar\n",
         "a.srt",
         {},
         {2, 0, "-00:00:05,000 --> 00:00:06,000"}},
        {"SubRip of nothing but reversed cues has no cue and says so",
         "1\n00:00:05,000 --> 00:00:01,000\nbackwards\n",
         "a.srt",
         {},
         {0, 1, ""}},
        {"SubRip without a name, nothing but bad times",
         "-00:00:05,000 --> 00:00:06,000\nnegative\n",
         nullptr,
         {},
         {1, 0, "-00:00:05,000 --> 00:00:06,000"}},
        {"SubRip past 99 hours and 9999 hours still read",
         "100:00:01,000 --> 100:00:02,500\nlate\n\n9999:00:00,000 --> 9999:00:01,000\nlast\n",
         "a.srt",
         {{360001, 360002.5, "late"}, {35996400, 35996401, "last"}},
         {}},
        {"SubRip with nine fraction digits, a number before the clock and settings after",
         "1 00:00:01,123456789 --> 00:00:02,5 X1:10 X2:20\nfine\n",
         "a.srt",
         {{1.123, 2.5, "fine"}},
         {}},
        {"WebVTT hours run into more digits and a minus sign",
         "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nok\n\n10000000001:00:00.000 --> 1:00:02.000\nfar\n\n"
         "-00:00:05.000 --> 00:00:06.000\nnegative\n",
         "a.vtt",
         {{1, 2, "ok"}},
         {2, 0, "10000000001:00:00.000 --> 1:00:02.000"}},
        {"WebVTT end with 40 fraction digits",
         "WEBVTT\n\n00:00:05.000 --> 00:00:06." + forty + "\nlong end\n",
         "a.vtt",
         {},
         {1, 0, "00:00:05.000 --> 00:00:06." + forty}},
        {"WebVTT past 99 hours still read",
         "WEBVTT\n\n100:00:01.000 --> 100:00:02.000\nlate\n",
         "a.vtt",
         {{360001, 360002, "late"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_caption_bytes(c.bytes, c.name ? std::optional<std::string_view>(c.name) : std::nullopt);
        // Even a file whose cues were all left out must give a result, since that is what carries
        // the counts.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->cues, c.cues);
        EXPECT_EQ(read->left_out, c.left_out);
    }
    // A file with neither a cue nor one left out is still nothing.
    EXPECT_FALSE(read_caption_bytes("no timing here\n", std::string_view("a.srt")));
    // A WebVTT header alone has neither a cue nor a loss to report, so it gives no result either.
    EXPECT_FALSE(read_caption_bytes("WEBVTT\n\n", std::string_view("a.vtt")));
}

}  // namespace
}  // namespace kavro_text::captions::files
