// SCC: CEA-608 characters, row wrapping, the code schedule written byte for byte, and the decoder reading it back.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cues.h"
#include "vellumrig_captions/cea608.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/scc.h"

namespace vellumrig_captions {
namespace {

using test::S;
constexpr Tick FRAME = 8'475'667'200;

using test::cue;

using test::doc_of;

TEST(Cea608, EncodesEachSetAndDropsTheRest) {
    using namespace cea608;
    const std::pair<char32_t, std::optional<Encoded>> cases[] = {
        {U'A', Standard{0x41}},
        {U'\u00E9', Standard{0x5C}},  // é takes the backslash's byte
        {U'\u2588', Standard{0x7F}},
        {U'\u2019', Standard{0x27}},  // right quote → apostrophe
        {U'\t', Standard{0x20}},
        {U'\u2013', Standard{0x2D}},
        {U'\u266A', Special{0x11, 0x37}},
        {U'\u00A0', Special{0x11, 0x39}},
        {U'\u00DC', Extended{'U', 0x12, 0x24}},
        {U'*', Extended{'.', 0x12, 0x28}},  // the asterisk's byte is á
        {U'\\', Extended{'-', 0x13, 0x2B}},
        {U'{', Extended{'[', 0x13, 0x29}},
        {U'\u00F8', Extended{'o', 0x13, 0x3B}},
        {U'\u2518', Extended{']', 0x13, 0x3F}},
        {U'\u00AB', Extended{'"', 0x12, 0x3E}},
        {U'\U0001F600', std::nullopt},
        {U'\u4E2D', std::nullopt},
    };
    for (const auto& [c, want] : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c));
        EXPECT_EQ(encode_char(c), want);
    }
    // Every character the tables read encodes back to the same code.
    for (std::uint8_t b = 0x20; b <= 0x7F; ++b) EXPECT_EQ(encode_char(standard_char(b)), Encoded{Standard{b}});
    for (std::uint8_t b = 0x30; b <= 0x3F; ++b) EXPECT_EQ(encode_char(special_char(b)), (Encoded{Special{0x11, b}}));
    for (const std::uint8_t first : {0x12, 0x13})
        for (std::uint8_t b = 0x20; b <= 0x3F; ++b) {
            const char32_t c = extended_char(first, b);
            if (c == U'\'') continue;  // the plain apostrophe is also a standard byte, which wins
            const auto e = encode_char(c);
            ASSERT_TRUE(e && std::holds_alternative<Extended>(*e)) << static_cast<std::uint32_t>(c);
            EXPECT_EQ(std::get<Extended>(*e).first, first);
            EXPECT_EQ(std::get<Extended>(*e).second, b);
        }
}

TEST(SccWrapRows, GreedyCutAndCapped) {
    EXPECT_EQ(scc::wrap_rows("one two\n\n  three\u00A0four"), (std::vector<std::u32string>{U"one two", U"three four"}));
    const std::string long_word(40, 'x');
    EXPECT_EQ(scc::wrap_rows("ab " + long_word),
              (std::vector<std::u32string>{U"ab", std::u32string(32, U'x'), std::u32string(8, U'x')}));
    EXPECT_EQ(scc::wrap_rows("aaaaaaaaaaaaaaa bbbbbbbbbbbbbbbb c"),  // 15 + 1 + 16 = 32 fits, "c" does not
              (std::vector<std::u32string>{U"aaaaaaaaaaaaaaa bbbbbbbbbbbbbbbb", U"c"}));
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "row" + std::to_string(i) + "\n";
    const auto rows = scc::wrap_rows(twenty);
    ASSERT_EQ(rows.size(), 15U);
    EXPECT_EQ(rows.back(), U"row14");
}

// The words of a text, split at white space.
std::vector<std::string> detail_words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "word1 word2 ... wordN".
std::string numbered_words(std::size_t n) {
    std::string out;
    for (std::size_t k = 1; k <= n; ++k) out += fmt::format("{}word{}", k == 1 ? "" : " ", k);
    return out;
}

// A cue too long for one caption goes as several, in order, each word once, sharing its time; what line 21 can't
// send in the cue's time is left out and counted. The same captions go into MCC's both services.
TEST(SccWrite, ACueTooLongForOneCaptionGoesAsSeveral) {
    const struct Case {
        const char* what;
        std::vector<Cue> cues;
        std::size_t unheld_cues;
        std::size_t unheld_words;
    } cases[] = {
        {"300 words over a minute",
         {cue(S, 9 * S, "before"), cue(10 * S, 70 * S, numbered_words(300)), cue(70 * S, 72 * S, "after")},
         0,
         0},
        // Line 21 takes about 49 s to send these 300 words: each caption gets time for the codes of the next.
        {"300 words in 52 seconds",
         {cue(S, 9 * S, "before"), cue(10 * S, 62 * S, numbered_words(300)), cue(62 * S, 64 * S, "after")},
         0,
         0},
        {"15 rows whole: one caption", {cue(10 * S, 40 * S, numbered_words(70))}, 0, 0},
        {"300 words in four seconds", {cue(10 * S, 14 * S, numbered_words(300)), cue(14 * S, 16 * S, "after")}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Document doc = doc_of(c.cues);
        const scc::Held held = scc::held(doc);
        EXPECT_EQ(held.unheld_cues, c.unheld_cues);
        std::vector<std::string> written;
        for (const Cue& cue : c.cues)
            for (auto& w : detail_words(cue.text)) written.push_back(std::move(w));
        for (const Format format : {Format::Scc, Format::Mcc}) {
            SCOPED_TRACE(format_name(format));
            const auto out = write(doc, format, WriteOptions{.frame_rate = std::nullopt, .drop_frame = true});
            ASSERT_TRUE(out);
            const auto back = parse(*out, format);
            ASSERT_TRUE(back);
            std::vector<std::string> read;
            Tick end = 0;
            for (const Cue& cue : back->cues) {
                EXPECT_GE(cue.start, end) << "in order, one at a time";
                end = cue.end;
                for (auto& w : detail_words(cue.text)) read.push_back(std::move(w));
            }
            if (c.unheld_cues == 0) {
                EXPECT_EQ(read, written);
                EXPECT_EQ(held.unheld_words, 0u);
            } else {
                // What is read is the cue's first words and the captions after it, whole; the rest is counted.
                EXPECT_EQ(read.size() + held.unheld_words, written.size());
                EXPECT_EQ(read.back(), "after");
                EXPECT_GT(held.unheld_words, 0u);
            }
        }
        // Every caption sent shows within its own time.
        for (const Cue& sent : held.doc.cues) EXPECT_LE(scc::wrap_rows(sent.text).size(), 15u);
    }
    // The long cue's first caption shows at its start, not when fifteen rows of codes are out.
    const auto out =
        write(doc_of(cases[0].cues), Format::Scc, WriteOptions{.frame_rate = std::nullopt, .drop_frame = true});
    const auto back = parse(*out, Format::Scc);
    ASSERT_TRUE(back);
    ASSERT_GE(back->cues.size(), 3u);
    EXPECT_NEAR(static_cast<double>(back->cues[1].start), static_cast<double>(10 * S), static_cast<double>(FRAME));
    EXPECT_NEAR(static_cast<double>(back->cues.back().end), static_cast<double>(72 * S),
                2.0 * static_cast<double>(FRAME));
}

TEST(SccWrite, OneCueByteForByte) {
    const std::string want =
        "Scenarist_SCC V1.0\n\n"
        "00:00:00;19\t9420 9420 94ae 94ae 9476 9476 97a1 97a1 c845 4c4c 4f80 942f 942f\n\n"
        "00:00:03;00\t942c 942c\n\n";
    const Document d = doc_of({cue(S, 3 * S, "<i>HELLO</i>")});
    EXPECT_EQ(scc::write(d, vellumrig_time::Drop::Yes), want);
    EXPECT_EQ(write(d, Format::Scc, WriteOptions{.frame_rate = std::nullopt, .drop_frame = true}), want);
    EXPECT_EQ(scc::write(doc_of({cue(2 * S, 2 * S, "x"), cue(S, 0, "y")}), vellumrig_time::Drop::Yes),
              "Scenarist_SCC V1.0\n\n");
}

TEST(SccWrite, TwoCuesShareTheFramesTheyNeed) {
    const Document d = doc_of({cue(0, 2 * S, "Hi there"), cue(2 * S, 4 * S, "Second line\nof text")});
    const scc::Schedule s = scc::schedule(d);
    // Cue 1 cannot start before frame 0: its ten codes take 0–9 and its End Of Caption 10 and 11.
    EXPECT_EQ(s.at(0), (scc::Pair{0x14, 0x20}));
    EXPECT_EQ(s.at(10), (scc::Pair{0x14, 0x2F}));
    EXPECT_EQ(s.at(11), (scc::Pair{0x14, 0x2F}));
    EXPECT_FALSE(s.contains(12));
    // Cue 2 fills 40–59, shows at 60 and replaces cue 1 there without an erase before it.
    EXPECT_FALSE(s.contains(39));
    EXPECT_EQ(s.at(40), (scc::Pair{0x14, 0x20}));
    EXPECT_EQ(s.at(44), (scc::Pair{0x14, 0x54}));  // row 14, indent 4, then tab offset 2
    EXPECT_EQ(s.at(46), (scc::Pair{0x17, 0x22}));
    EXPECT_EQ(s.at(60), (scc::Pair{0x14, 0x2F}));
    EXPECT_EQ(s.at(120), (scc::Pair{0x14, 0x2C}));
    EXPECT_EQ(s.at(121), (scc::Pair{0x14, 0x2C}));
    EXPECT_EQ(s.size(), 12U + 22U + 2U);
    // Drop-frame off: a colon and 30 labels a second.
    EXPECT_NE(scc::write(d, vellumrig_time::Drop::No).find("00:00:01:10\t9420"), std::string::npos);
}

TEST(SccWrite, SameStartFrameShowsAfterTheFirstCuesCodes) {
    const Document d = doc_of({cue(S, 5 * S, "A"), cue(S, 2 * S, "B")});
    const scc::Schedule s = scc::schedule(d);
    // "A": 4 + 2 + 2 + 1 codes at 21–29, EOC 30, 31. "B" goes after them, shows at its own EOC, no erase between.
    EXPECT_EQ(s.at(30), (scc::Pair{0x14, 0x2F}));
    EXPECT_EQ(s.at(32), (scc::Pair{0x14, 0x20}));
    EXPECT_EQ(s.at(41), (scc::Pair{0x14, 0x2F}));
    for (const auto& [frame, code] : s)
        if (frame < 60) {
            EXPECT_NE(code, (scc::Pair{0x14, 0x2C})) << frame;
        }
}

TEST(SccWrite, SpecialExtendedAndDroppedCharacters) {
    const scc::Schedule s = scc::schedule(doc_of({cue(10 * S, 11 * S, "\u00E9\u266A\u00DC\U0001F600")}));
    std::vector<scc::Pair> codes;
    for (const auto& [frame, code] : s) codes.push_back(code);
    // Three characters count for centring (free 29: indent 12, tab 2); the emoji is dropped.
    const std::vector<scc::Pair> row = {{0x14, 0x76}, {0x14, 0x76}, {0x17, 0x22}, {0x17, 0x22}, {0x5C, 0x00},
                                        {0x11, 0x37}, {0x11, 0x37}, {'U', 0x00},  {0x12, 0x24}, {0x12, 0x24}};
    ASSERT_GE(codes.size(), 4 + row.size());
    EXPECT_EQ(std::vector<scc::Pair>(codes.begin() + 4, codes.begin() + 4 + static_cast<long>(row.size())), row);
}

TEST(SccRead, TheWorkedFile) {
    const auto doc = parse(
        "Scenarist_SCC V1.0\n\n"
        "00:00:00:00\t9420 9420 94ae 94ae 9452 9452 97a1 97a1 c845 4c4c 4f80 942f 942f\n\n"
        "00:00:02:00\t942c 942c\n",
        Format::Scc);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->cues.size(), 1U);
    EXPECT_EQ(doc->cues[0].text, "HELLO");
    EXPECT_EQ(doc->cues[0].start, 93'232'339'200);
    EXPECT_EQ(doc->cues[0].end, 508'540'032'000);
}

// A cue says whether it was written on while shown: roll-up and paint-on cues hold what the display showed before
// and add to it; a pop-on caption is shown whole, whatever the one before held.
TEST(SccRead, CuesWrittenOnWhileShownSayTheyBuildOnTheOneBefore) {
    const struct Case {
        const char* what;
        const char* scc;
        std::vector<std::string> texts;  // the cues' texts, or empty to look only at `builds`
        bool builds;
        std::vector<std::string> mending = {};  // the texts of the cues that mend the one before
    } cases[] = {
        {"pop-on captions sharing a row",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9420 9420 94ae 94ae 9440 9440 4649 52d3 5420 4c49 ce45 94e0 94e0 d3c8 "
         "c152 45c4 204c 49ce 4580 942f 942f\n\n00:00:03;00\t9420 9420 94ae 94ae 9440 9440 d3c8 c152 45c4 204c 49ce "
         "4580 94e0 94e0 ce45 5720 4c49 ce45 942f 942f\n\n00:00:05;00\t942c 942c\n",
         {"FIRST LINE\nSHARED LINE", "SHARED LINE\nNEW LINE"},
         false},
        {"painted on into the top, bottom and middle rows",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9429 9429 9140 9140 544f d080 94e0 94e0 c24f 5454 4fcd 16e0 16e0 cd49 "
         "c4c4 4c45\n\n00:00:04;00\t942c 942c\n",
         {},
         true},
        {"rolled up",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 3e3e 20c8 49ae 94ad 94ad 9470 9470 c84f "
         "5720\n\n00:00:04;00\t942c 942c\n",
         {},
         true},
        // An extended character replaces its stand-in, a backspace takes back a letter: the row is mended.
        {"rolled up, an accented capital over its stand-in",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 43c1 4645 92a1 92a1 204f d045 ce80\n",
         {"CA", "CAFE", "CAF\u00C9", "CAF\u00C9 O", "CAF\u00C9 OPE", "CAF\u00C9 OPEN"},
         true,
         {"CAF\u00C9"}},
        {"rolled up, a letter taken back",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9425 9425 94ad 94ad 9470 9470 c74f 4fc4 20ce 49c7 c858 94a1 94a1 "
         "5480\n",
         {"GO", "GOOD", "GOOD N", "GOOD NIG", "GOOD NIGHX", "GOOD NIGH", "GOOD NIGHT"},
         true,
         {"GOOD NIGH"}},
        {"pop-on, an accented capital over its stand-in off screen",
         "Scenarist_SCC V1.0\n\n00:00:01;00\t9420 9420 94ae 94ae 9470 9470 43c1 4645 92a1 92a1 942f 942f\n",
         {"CAF\u00C9"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(c.scc, Format::Scc);
        ASSERT_TRUE(doc);
        ASSERT_FALSE(doc->cues.empty());
        std::vector<std::string> texts;
        std::vector<std::string> mending;
        for (const Cue& cue : doc->cues) {
            texts.push_back(cue.text);
            EXPECT_EQ(cue.builds, c.builds) << cue.text;
            if (cue.mends) mending.push_back(cue.text);
        }
        if (!c.texts.empty()) {
            EXPECT_EQ(texts, c.texts);
        }
        EXPECT_EQ(mending, c.mending);
    }
    EXPECT_EQ(parse(cases[1].scc, Format::Scc)->cues.back().text, "TOP\nMIDDLE\nBOTTOM");
}

TEST(SccRead, HeaderTimecodesAndBadWords) {
    EXPECT_EQ(parse("\n Scenarist_SCC V1.0\n", Format::Scc), Document{});
    const auto not_scc = parse("Scenarist SCC V1.0\n", Format::Scc);
    ASSERT_FALSE(not_scc);
    EXPECT_EQ(not_scc.error().kind, CaptionError::Kind::NotFormat);
    EXPECT_EQ(not_scc.error().format_name, "Scenarist SCC");

    // A line that gives no timecode is passed over with a warning; one that would show no text is not counted.
    const auto bad = parse("Scenarist_SCC V1.0\n\n00:00:00:00\t9420\nnonsense 9420\n", Format::Scc);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->warnings, std::vector<std::string>{"line 4: bad timecode \"nonsense\"; skipped"});
    EXPECT_EQ(bad->left_out, LeftOut{});
    EXPECT_EQ(scc::parse_timecode("-00:00:02;19"), std::nullopt) << "a sign is no time";

    EXPECT_EQ(scc::parse_timecode("00:00:01:00"), 30);
    EXPECT_EQ(scc::parse_timecode("00:01:00;02"), 1800);
    EXPECT_EQ(scc::parse_timecode("01:00:00;00"), 107'892);
    EXPECT_EQ(scc::parse_timecode("1:2:3"), std::nullopt);
    EXPECT_EQ(scc::parse_timecode("0000:00:00:00"), std::nullopt);
    // A minute or second past 59 is no timecode, never one carried into the next hour or minute.
    EXPECT_EQ(scc::parse_timecode("00:61:00:00"), std::nullopt);
    EXPECT_EQ(scc::parse_timecode("00:00:60;00"), std::nullopt);

    // A bad word uses up its frame; the caption stays 30 frames past the word after the last.
    const auto doc = parse("Scenarist_SCC V1.0\n\n\n\n00:00:00:00\t9429 xyz c1c1 +00c2\n", Format::Scc);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->warnings, std::vector<std::string>{"line 5: bad code word \"xyz\""});
    ASSERT_EQ(doc->cues.size(), 2U);  // paint-on: the text grows frame by frame
    EXPECT_EQ(doc->cues[0].text, "AA");
    EXPECT_EQ(doc->cues[0].start, 2 * FRAME);
    EXPECT_EQ(doc->cues[1].text, "AAB");
    EXPECT_EQ(doc->cues[1].start, 3 * FRAME);
    EXPECT_EQ(doc->cues[1].end, (4 + 30) * FRAME);
}

// A timecode is read whole: a frame past 29 or a minute past 59 is no time, and a caption that a later line's
// earlier timecode takes off before it came on has none either. Each is counted as a time that can't be read, with
// the timecode as written; a line that only erases is passed over with a warning and loses no caption.
TEST(SccRead, TimecodesAreReadWholeOrTheirCaptionsCounted) {
    const auto scc = [](std::string_view shown, std::string_view erased) {
        return fmt::format(
            "Scenarist_SCC V1.0\n\n{}\t9420 9420 94ae 94ae 9476 9476 9723 9723 c849 942f 942f\n\n"
            "{}\t942c 942c\n",
            shown, erased);
    };
    // The End Of Caption is the tenth word after the timecode; the line's last word is the eleventh.
    const auto frame = [](std::string_view tc) { return *scc::parse_timecode(tc); };
    const auto hi = [&](std::string_view shown, std::int64_t end) {
        return std::vector<Cue>{cue((frame(shown) + 9) * FRAME, end * FRAME, "HI")};
    };
    const struct Case {
        const char* what;
        std::string text;
        std::vector<Cue> cues;
        LeftOut left_out;
        std::vector<std::string> warnings;
    } cases[] = {
        {"frame 99",
         scc("00:00:00;99", "00:00:02;00"),
         {},
         {1, 0, "00:00:00;99"},
         {"line 3: bad timecode \"00:00:00;99\"; skipped"}},
        {"frame 30",
         scc("00:00:00:30", "00:00:02:00"),
         {},
         {1, 0, "00:00:00:30"},
         {"line 3: bad timecode \"00:00:00:30\"; skipped"}},
        {"minute 61",
         scc("00:61:00;21", "00:61:02;00"),
         {},
         {1, 0, "00:61:00;21"},
         {"line 3: bad timecode \"00:61:00;21\"; skipped", "line 5: bad timecode \"00:61:02;00\"; skipped"}},
        {"a minus sign",
         scc("-1:00:00;21", "00:00:02;00"),
         {},
         {1, 0, "-1:00:00;21"},
         {"line 3: bad timecode \"-1:00:00;21\"; skipped"}},
        {"hour 99 taken off at 2 s",
         scc("99:00:00;21", "00:00:02;00"),
         {},
         {1, 0, "99:00:00;21"},
         {"line 5: timecode \"00:00:02;00\" is before the caption shown at \"99:00:00;21\""}},
        {"frame 99 taken off at 2 s, the frames carried",
         scc("00:00:01:99", "00:00:02:00"),
         {},
         {1, 0, "00:00:01:99"},
         {"line 3: bad timecode \"00:00:01:99\"; skipped"}},
        {"hour 99 throughout", scc("99:00:00;21", "99:00:02;00"), hi("99:00:00;21", frame("99:00:02;00")), {}, {}},
        {"frame 29", scc("00:00:00;29", "00:00:02;00"), hi("00:00:00;29", 60), {}, {}},
        {"an erase at frame 99 loses the end of the caption it takes down",
         scc("00:00:00;21", "00:00:02;99"),
         hi("00:00:00;21", 21 + 11 + 30),
         {1, 0, "00:00:02;99"},
         {"line 5: bad timecode \"00:00:02;99\"; skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(c.text, Format::Scc);
        ASSERT_TRUE(doc) << doc.error().sentence;
        EXPECT_EQ(doc->cues, c.cues);
        EXPECT_EQ(doc->left_out, c.left_out);
        EXPECT_EQ(doc->warnings, c.warnings);
    }
}

TEST(SccDecoder, DoublingChannelsRollUpAndExtended) {
    using scc::Decoder;
    {  // 9420 9420 9420 acts on the first and third; a character pair in between breaks the doubling.
        Decoder d;
        d.pair(0, 0x94, 0x29);  // RDC: paint-on
        d.pair(1, 0x94, 0x20);  // RCL
        d.pair(2, 0x94, 0x29);  // RDC again (not a repeat: RCL came between)
        d.pair(3, 0xC1, 0x80);
        EXPECT_TRUE(d.open_cue());  // paint-on shows at once
    }
    {  // Channel 2 switches character data off until a channel-1 control word.
        Decoder d;
        d.pair(0, 0x94, 0x29);
        d.pair(1, 0x1C, 0x20);
        d.pair(2, 0xC1, 0xC1);
        EXPECT_FALSE(d.open_cue());
        d.pair(3, 0x94, 0x2C);
        d.pair(4, 0xC1, 0x80);
        ASSERT_TRUE(d.open_cue());
        EXPECT_EQ(d.open_cue()->second, "A");
    }
    {  // Roll-up: the first line moves up at the carriage return.
        Decoder d;
        d.pair(0, 0x94, 0x25);
        d.pair(1, 0x94, 0x25);
        d.pair(2, 0xC1, 0xC2);  // AB
        d.pair(3, 0x94, 0xAD);  // CR
        d.pair(4, 0x43, 0x80);  // C
        ASSERT_TRUE(d.open_cue());
        EXPECT_EQ(d.open_cue()->second, "AB\nC");
        ASSERT_EQ(d.finished().size(), 1U);
        EXPECT_EQ(d.finished()[0].text, "AB");
    }
    {  // An extended character replaces the standard one sent before it.
        Decoder d;
        d.pair(0, 0x94, 0x29);
        d.pair(1, 0x75, 0x80);  // u
        d.pair(2, 0x92, 0x25);  // ü
        ASSERT_TRUE(d.open_cue());
        EXPECT_EQ(d.open_cue()->second, "\u00FC");
    }
}

// A pop-on caption flipped on screen is one of its own, also when its words repeat the caption it replaces: each
// keeps its words and its time, as other readers count them.
TEST(SccRoundTrip, RepeatingCaptionsEachReadBack) {
    const struct Case {
        const char* what;
        Document doc;
    } cases[] = {
        {"back to back", doc_of({cue(S, 2 * S, "Again"), cue(2 * S, 3 * S, "Again"), cue(3 * S, 4 * S, "Once"),
                                 cue(4 * S, 5 * S, "Once")})},
        {"with a gap", doc_of({cue(S, 2 * S, "Again"), cue(3 * S, 4 * S, "Again"), cue(5 * S, 6 * S, "Again"),
                               cue(7 * S, 8 * S, "Done")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto back = parse(scc::write(c.doc, vellumrig_time::Drop::Yes), Format::Scc);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->cues.size(), c.doc.cues.size());
        for (std::size_t k = 0; k < c.doc.cues.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(back->cues[k].text, c.doc.cues[k].text);
            EXPECT_NEAR(static_cast<double>(back->cues[k].start), static_cast<double>(c.doc.cues[k].start),
                        static_cast<double>(FRAME));
        }
    }
}

TEST(SccRoundTrip, WrittenFilesReadBackAtFrameTimes) {
    const Document d = doc_of({cue(S, 3 * S, "Caf\u00E9 <b>ol\u00E9</b> \u266A"),
                               cue(4 * S, 6 * S, "A rather long caption that has to wrap onto a second row"),
                               cue(6 * S, 7 * S, "\u00DCber \u00AB1\u00BB {x}")});
    const auto back = parse(scc::write(d, vellumrig_time::Drop::Yes), Format::Scc);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->cues.size(), 3U);
    EXPECT_EQ(back->cues[0].text, "Caf\u00E9 ol\u00E9 \u266A");
    EXPECT_EQ(back->cues[0].start, 30 * FRAME);
    EXPECT_EQ(back->cues[0].end, 90 * FRAME);
    EXPECT_EQ(back->cues[1].text, "A rather long caption that has\nto wrap onto a second row");
    EXPECT_EQ(back->cues[1].start, 120 * FRAME);
    EXPECT_EQ(back->cues[1].end, 180 * FRAME);
    EXPECT_EQ(back->cues[2].text, "\u00DCber \u00AB1\u00BB &#123;x}") << "a brace is text, not an override";
    EXPECT_EQ(back->cues[2].end, 210 * FRAME);
}

}  // namespace
}  // namespace vellumrig_captions
