// EBU STL: the GSI and TTI blocks written byte for byte, and the reader's handling of blocks and text fields.
#include <gtest/gtest.h>

#include <string>

#include "cues.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/stl.h"

namespace vellumrig_captions {
namespace {

using test::MS;
using test::S;

using test::cue;

using test::doc_of;

// A GSI block of spaces with the given fields written at their offsets.
std::string gsi_with(std::initializer_list<std::pair<std::size_t, std::string_view>> fields) {
    // Each field overwrites as many spaces as it has bytes, so the block stays 1024 bytes as long
    // as offset plus length stays within it. Fields are applied in list order, so a later one wins
    // where two overlap.
    std::string g(1024, ' ');
    for (const auto& [at, v] : fields) g.replace(at, v.size(), v);
    return g;
}

// A TTI block: SN, EBN, TCI, TCO and the text field (the rest 0x8F).
std::string tti(std::uint16_t sn, std::uint8_t ebn, std::array<std::uint8_t, 4> in, std::array<std::uint8_t, 4> out,
                std::string_view text, std::uint8_t vp = 22, std::uint8_t cf = 0) {
    // Filling with 0x8F first means whatever the text does not cover is already padding. The text
    // has room for 112 bytes, from offset 16 to the end. A longer one would make the string grow
    // past 128 and shift every block after it.
    std::string b(128, '\x8F');
    b[0] = 0;
    // The subtitle number is stored low byte first, so 1 becomes 01 00.
    b[1] = static_cast<char>(sn & 0xFF);
    b[2] = static_cast<char>(sn >> 8);
    b[3] = static_cast<char>(ebn);
    b[4] = 0;
    // Each time code is four raw bytes: hours, minutes, seconds, frames. The start takes offsets 5
    // to 8 and the end 9 to 12.
    for (int k = 0; k < 4; ++k) {
        b[5 + k] = static_cast<char>(in[k]);
        b[9 + k] = static_cast<char>(out[k]);
    }
    b[13] = static_cast<char>(vp);
    b[14] = 2;
    b[15] = static_cast<char>(cf);
    b.replace(16, text.size(), text);
    return b;
}

TEST(StlWrite, OneCueByteForByte) {
    // The 34 digits at 238 run fields together. They begin with the block count and the subtitle
    // count, five digits each, and their last eight, at 264, repeat the first cue's start as
    // 00:00:01:00.
    const std::string want = gsi_with({{0, "850STL25.0100009VellumRig"},
                                       {224, "00010100010100"},
                                       {238, "0000100001001402310000000000000100"},
                                       {272, "11"}}) +
                             tti(0, 0xFF, {0, 0, 1, 0}, {0, 0, 2, 0},
                                 "caf\xC2"
                                 "e");
    // The accented letter becomes two bytes, the accent 0xC2 before its base letter. The literal
    // in the expected block is split there because "\xC2e" would be read as one longer hex escape.
    const Document d = doc_of({cue(S, 2 * S, "caf\u00E9")});
    EXPECT_EQ(stl::write(d, WriteOptions{}), want);
    // STL has no code here for 24 frames a second, so the writer falls back to 25 and yields the
    // same bytes as the default options. The call also goes through the general write function,
    // which must reach the same writer.
    EXPECT_EQ(write(d, Format::EbuStl, WriteOptions{.frame_rate = FrameRate{24, 1}, .drop_frame = true}), want);
}

TEST(StlWrite, RatesTagsFieldsAndFallbacks) {
    // 29.97: 1.0 s is frame 30 (00:00:01:00); 1.01 s rounds to the same frame, so the end is one frame later.
    const auto ntsc = stl::write(doc_of({cue(S, S + 10 * MS, "<I>Two</i>\nlines \u20AC")}),
                                 WriteOptions{.frame_rate = FrameRate{30'000, 1'001}, .drop_frame = true});
    // The fixed offsets used below are only meaningful if there is exactly one header and one
    // block, so a wrong size ends the test here.
    ASSERT_EQ(ntsc.size(), 1024U + 128U);
    EXPECT_EQ(ntsc.substr(3, 8), "STL30.01");
    EXPECT_EQ(ntsc.substr(264, 8), "00000100");
    // The length is passed explicitly because the expected bytes contain zeros, at which a plain
    // literal would end. The eight bytes read 00:00:01:00 and 00:00:01:01.
    EXPECT_EQ(ntsc.substr(1024 + 5, 8), std::string("\0\0\1\0\0\0\1\1", 8));
    EXPECT_EQ(static_cast<int>(ntsc[1024 + 13]), 20);  // two lines: 24 − 4
    // Tags match in either letter case and become single bytes, 0x80 and 0x81 around the italics.
    // The line break is 0x8A, and the euro sign, which has no encoding, is written as a question
    // mark.
    EXPECT_EQ(ntsc.substr(1024 + 16, 16), "\x80Two\x81\x8Alines ?\x8F\x8F\x8F");

    // 150 bytes of text take two blocks, EBN 0 then 0xFF; a diacritic at the cut moves to the second.
    const std::string text = std::string(111, 'a') + "\u00E9" + std::string(37, 'b');
    // The second cue starts and ends at the same time, so it is skipped and uses up no subtitle
    // number. The third has no text but does last a second, so it still gets a block.
    const auto two = stl::write(doc_of({cue(0, S, text), cue(S, S, "skipped"), cue(S, 2 * S, "")}), {});
    ASSERT_EQ(two.size(), 1024U + 3 * 128U);
    // Three blocks but two subtitles: the long cue counts twice in the first number and once in
    // the second.
    EXPECT_EQ(two.substr(238, 10), "0000300002");
    EXPECT_EQ(static_cast<unsigned char>(two[1024 + 3]), 0U);
    EXPECT_EQ(static_cast<unsigned char>(two[1024 + 128 + 3]), 0xFFU);
    // The 111 letters fill text positions 0 to 110. The accent byte alone would still fit at 111,
    // but its base letter would not, so that position stays padding.
    EXPECT_EQ(two.substr(1024 + 16 + 110, 2), std::string("a\x8F"));
    EXPECT_EQ(two.substr(1024 + 128 + 16, 3),
              "\xC2"
              "eb");
    EXPECT_EQ(two.substr(1024 + 256 + 1, 2), std::string("\1\0", 2));  // the empty cue is subtitle 1
    EXPECT_EQ(static_cast<unsigned char>(two[1024 + 256 + 16]), 0x8FU);
}

TEST(StlRead, SignatureTrailingBytesAndProgrammeStart) {
    const std::string g25 = gsi_with({{3, "STL25.01"}});
    // A header with no blocks is a valid, empty document, even with its other fields left blank.
    EXPECT_EQ(parse(g25, Format::EbuStl), Document{});
    // 76 bytes are too few for a 128-byte block. They cost a warning, not the whole document.
    const auto trailing = parse(g25 + std::string(76, 'x'), Format::EbuStl);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->warnings, std::vector<std::string>{"trailing bytes after the last TTI block"});
    const auto not_stl = parse(gsi_with({{3, "STL24.01"}}), Format::EbuStl);
    ASSERT_FALSE(not_stl);
    EXPECT_EQ(not_stl.error().format_name, "EBU STL");
    EXPECT_FALSE(parse(g25.substr(0, 1023), Format::EbuStl));

    // Times are counted from the programme start, here 10:00:00:00. An end of 10:00:02:12 becomes
    // 2 s plus 12/25 s, or 2.48 s. The cue an hour earlier is not dropped: both its times are held
    // at zero, and it keeps its place after the first cue.
    const auto late =
        parse(gsi_with({{3, "STL25.01"}, {256, "10000000"}}) + tti(0, 0xFF, {10, 0, 1, 0}, {10, 0, 2, 12}, "Hi") +
                  tti(1, 0xFF, {9, 0, 0, 0}, {9, 0, 1, 0}, "before the programme"),
              Format::EbuStl);
    ASSERT_TRUE(late);
    ASSERT_EQ(late->cues.size(), 2U);
    EXPECT_EQ(late->cues[0].start, S);
    EXPECT_EQ(late->cues[0].end, 2 * S + 480 * MS);
    EXPECT_EQ(late->cues[1].start, 0);
    EXPECT_EQ(late->cues[1].end, 0);
}

// A time code is read whole at the file's rate: a frame past the rate is never carried into the next second, and
// the hour every later hour is written as is no hour to trust. Either is a time that can't be read, counted as
// such, never as a subtitle that ends before it begins.
TEST(StlRead, TimeCodesAreReadWholeOrCountedAsUnreadable) {
    using Four = std::array<std::uint8_t, 4>;
    // An empty cue means the block must be left out. The first number of the expected count is for
    // unreadable times, the second for reversed ones. Frame 24 at 25 frames a second is 0.96 s,
    // the last value allowed.
    const struct Case {
        const char* what;
        const char* dfc;
        Four in, out;
        std::optional<std::pair<Tick, Tick>> cue;
        LeftOut left_out;
    } cases[] = {
        {"hour 255 in", "STL25.01", {255, 0, 0, 0}, {0, 0, 2, 0}, std::nullopt, {1, 0, ""}},
        {"hour 255 out", "STL25.01", {0, 0, 1, 0}, {255, 0, 0, 0}, std::nullopt, {1, 0, ""}},
        {"frame 99 in", "STL25.01", {0, 0, 3, 99}, {0, 0, 4, 0}, std::nullopt, {1, 0, ""}},
        {"frame 99 out", "STL25.01", {0, 0, 3, 0}, {0, 0, 4, 99}, std::nullopt, {1, 0, ""}},
        {"frame 25 at 25", "STL25.01", {0, 0, 3, 25}, {0, 0, 4, 0}, std::nullopt, {1, 0, ""}},
        {"frame 30 at 29.97", "STL30.01", {0, 0, 3, 30}, {0, 0, 4, 0}, std::nullopt, {1, 0, ""}},
        {"the last frame at 25",
         "STL25.01",
         {0, 0, 3, 24},
         {0, 0, 4, 24},
         std::pair{3 * S + 960 * MS, 4 * S + 960 * MS},
         {}},
        {"the last frame at 29.97",
         "STL30.01",
         {0, 0, 0, 29},
         {0, 0, 1, 0},
         std::pair{FrameRate{30'000, 1001}.tick_of(29), FrameRate{30'000, 1001}.tick_of(30)},
         {}},
        {"hour 254", "STL25.01", {254, 0, 0, 0}, {254, 0, 1, 0}, std::pair{254 * 3600 * S, (254 * 3600 + 1) * S}, {}},
        {"in after out is still reversed", "STL25.01", {0, 0, 5, 0}, {0, 0, 3, 0}, std::nullopt, {0, 1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(gsi_with({{3, c.dfc}}) + tti(0, 0xFF, c.in, c.out, "Hi"), Format::EbuStl);
        // A bad time costs its own block only; the parse as a whole must still succeed.
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->left_out, c.left_out);
        ASSERT_EQ(doc->cues.size(), c.cue ? 1U : 0U);
        // With no cue expected the list is empty, so the checks below would index past its end.
        if (!c.cue) continue;
        EXPECT_EQ(doc->cues[0].start, c.cue->first);
        EXPECT_EQ(doc->cues[0].end, c.cue->second);
    }
}

TEST(StlRead, ExtensionBlocksTextFieldsAndSkippedBlocks) {
    // Blocks numbered 7 are joined until the one marked 0xFF, and the user data block and the
    // comment block between them add nothing. The doubled line break gives one newline. The accent
    // before q and the byte 0xC9 before a are dropped and their letters kept, 0x1F vanishes and
    // 0xD5 is the music note.
    const std::string file = gsi_with({{3, "STL25.01"}}) +
                             tti(7, 0, {0, 0, 1, 0}, {0, 0, 3, 0}, "\x80Hi\x8A\x8Athere") +
                             tti(7, 0xFE, {0, 0, 0, 0}, {0, 0, 0, 0}, "user data") +
                             tti(7, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, "comment", 22, 1) +
                             tti(7, 0xFF, {0, 0, 9, 0}, {0, 0, 9, 5},
                                 " caf\xC2"
                                 "e \xC2q\xC9"
                                 "a\x1F\xD5\x81") +
                             tti(7, 0xFF, {0, 0, 5, 0}, {0, 0, 4, 0}, "reversed: dropped") +
                             tti(8, 0xFF, {0, 0, 6, 0}, {0, 0, 7, 0}, "\x82open\xC2");
    const auto doc = parse(file, Format::EbuStl);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->cues.size(), 2U);
    EXPECT_EQ(doc->cues[0].start, S);
    EXPECT_EQ(doc->cues[0].end, 3 * S);  // the extension block's own times are not used
    EXPECT_EQ(doc->cues[0].text, "<i>Hi\nthere caf\u00E9 qa\u266A</i>");
    // The underline is never switched off in the block, so the reader closes the tag itself. The
    // accent byte at the very end has no letter to join and is dropped.
    EXPECT_EQ(doc->cues[1].text, "<u>open</u>");
    // Skipping user data, comments and reversed times is routine and raises no warning.
    EXPECT_TRUE(doc->warnings.empty());
}

TEST(StlRoundTrip, DiacriticsAndSingleBytesComeBack) {
    const std::string text =
        "\u0141\u00F3d\u017A \u0160koda \u00C5ngstr\u00F6m \u0123 \u00BD\u00A9\u00DF\n<i>$#\u00A4</i>";
    for (const char32_t c : std::u32string(U"\u0141\u017A\u0160\u00C5\u00F6\u0123\u00BD\u00A9\u00DF\u00A4"))
        EXPECT_TRUE(stl::encode_6937(c)) << static_cast<std::uint32_t>(c);
    // The dollar and the currency sign both occur in the text, so they need different bytes or one
    // would come back as the other.
    EXPECT_EQ(stl::encode_6937(U'$'), "$");
    EXPECT_EQ(stl::encode_6937(U'\u20AC'), std::nullopt);
    // Whole seconds fall on whole frames at the default rate of 25, so the times return exactly
    // with no rounding to allow for.
    const auto back = parse(stl::write(doc_of({cue(2 * S, 4 * S, text)}), {}), Format::EbuStl);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->cues.size(), 1U);
    EXPECT_EQ(back->cues[0].text, text);
    EXPECT_EQ(back->cues[0].start, 2 * S);
    EXPECT_EQ(back->cues[0].end, 4 * S);
}

}  // namespace
}  // namespace vellumrig_captions
