// The timecoded formats (SCC, MCC) read past a line that gives no timecode: its caption is counted as one whose time
// can't be read, and the file's other captions stay. A file with nothing that reads as captions is still refused.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cues.h"
#include "vellumrig_captions/mcc.h"
#include "vellumrig_captions/model.h"
#include "vellumrig_captions/scc.h"

namespace vellumrig_captions {
namespace {

// One SCC line that pops on the caption "A{n}" at `tc`: load, the two characters, End Of Caption.
std::string scc_line(std::string_view tc, int n) {
    return fmt::format("{}\t9420 9420 94ae 94ae 9452 9452 41{:02x} 942f 942f\n", tc, 0x30 + n);
}

// An SCC file of four captions, A1 to A4, one a second, with `bad` (a whole line) between the second and the third.
std::string scc_file(std::string_view bad) {
    return "Scenarist_SCC V1.0\n\n" + scc_line("00:00:01:00", 1) + "\n" + scc_line("00:00:02:00", 2) + "\n" +
           std::string(bad) + "\n" + scc_line("00:00:03:00", 3) + "\n" + scc_line("00:00:04:00", 4) + "\n" +
           "00:00:05:00\t942c 942c\n";
}

// The payload of an ancillary packet holding a caption distribution packet whose one ccdata section carries
// `pairs` as CEA-608 field-1 data.
std::string mcc_payload(const std::vector<std::pair<int, int>>& pairs) {
    std::vector<int> cdp{0x96, 0x69, 0x00, 0x4F, 0x43, 0x00, 0x00, 0x72, 0xE0 | static_cast<int>(pairs.size())};
    for (const auto& [a, b] : pairs) cdp.insert(cdp.end(), {0xFC, a, b});
    cdp.insert(cdp.end(), {0x74, 0x00, 0x00, 0x00});
    cdp[2] = static_cast<int>(cdp.size());
    std::string out = fmt::format("T{:02X}", cdp.size());
    for (const int byte : cdp) out += fmt::format("{:02X}", byte);
    return out;
}

// One MCC data line that pops on "A{n}" at `tc`: load, erase the buffer, a row, the two characters, End Of Caption.
std::string mcc_line(std::string_view tc, int n) {
    return fmt::format("{}\t{}\n", tc,
                       mcc_payload({{0x14, 0x20}, {0x14, 0x2E}, {0x14, 0x52}, {0x41, 0x30 + n}, {0x14, 0x2F}}));
}

// An MCC file of four captions, A1 to A4, with `bad` between the second and the third.
std::string mcc_file(std::string_view bad) {
    return "File Format=MacCaption_MCC V1.0\n\nTime Code Rate=30\n\n" + mcc_line("00:00:01:00", 1) +
           mcc_line("00:00:02:00", 2) + std::string(bad) + "\n" + mcc_line("00:00:03:00", 3) +
           mcc_line("00:00:04:00", 4) + "00:00:05:00\t" + mcc_payload({{0x14, 0x2C}}) + "\n";
}

TEST(BadTimecodeLines, AreCountedAndTheFilesOtherCaptionsStay) {
    const std::vector<std::string> all_four{"A1", "A2", "A3", "A4"};
    const struct Case {
        const char* what;
        Format format;
        std::string text;
        std::vector<std::string> cues;  // their texts
        LeftOut left_out;
    } cases[] = {
        {"an SCC hour of four digits",
         Format::Scc,
         scc_file(scc_line("0000:00:02:15", 9)),
         all_four,
         {1, 0, "0000:00:02:15"}},
        {"an SCC hour of eleven digits",
         Format::Scc,
         scc_file(scc_line("00000000000:00:02:15", 9)),
         all_four,
         {1, 0, "00000000000:00:02:15"}},
        {"an SCC hour of twelve digits",
         Format::Scc,
         scc_file(scc_line("000000000000:00:02:15", 9)),
         all_four,
         {1, 0, "000000000000:00:02:15"}},
        {"a line of text in SCC", Format::Scc, scc_file("Hello there, this is no timecode"), all_four, {1, 0, "Hello"}},
        {"a lone word in SCC", Format::Scc, scc_file("caption"), all_four, {1, 0, "caption"}},
        {"a negative SCC timecode",
         Format::Scc,
         scc_file(scc_line("-00:00:02;19", 9)),
         all_four,
         {1, 0, "-00:00:02;19"}},
        {"a signed SCC minute", Format::Scc, scc_file(scc_line("00:+0:02:19", 9)), all_four, {1, 0, "00:+0:02:19"}},
        // A line that only erases loses the end of the caption it takes down, which stays up until the next one.
        {"an SCC erase with a broken timecode",
         Format::Scc,
         scc_file("xx:00:02:20\t942c 942c"),
         all_four,
         {1, 0, "xx:00:02:20"}},
        {"a line of text in MCC", Format::Mcc, mcc_file("Hello there, this is no timecode"), all_four, {1, 0, "Hello"}},
        {"three numbers in MCC", Format::Mcc, mcc_file(mcc_line("00:02:15", 9)), all_four, {1, 0, "00:02:15"}},
        {"an MCC timecode of letters",
         Format::Mcc,
         mcc_file(mcc_line("aa:bb:cc:dd", 9)),
         all_four,
         {1, 0, "aa:bb:cc:dd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(c.text, c.format);
        if (!doc) {
            ADD_FAILURE() << "refused: " << doc.error().sentence;
            continue;
        }
        std::vector<std::string> texts;
        for (const Cue& cue : doc->cues) texts.push_back(cue.text);
        EXPECT_EQ(texts, c.cues);
        EXPECT_EQ(doc->left_out, c.left_out);
        EXPECT_EQ(doc->warnings.size(), 1U) << "the line passed over is said";
    }
}

// Every data line's frame made 99, a frame no clock shows.
std::string with_frames_99(const std::string& text) {
    static const std::regex TIMECODE(R"(^(\d\d:\d\d:\d\d[:;.,])\d\d)", std::regex::multiline);
    return std::regex_replace(text, TIMECODE, "$0199");
}

// The same five captions written as SCC and as MCC (where each is sent a word a frame): the captions a file loses
// to unreadable times are counted as captions, the same in both formats.
TEST(BadTimecodeLines, AreCountedInCaptionsAlikeInSccAndMcc) {
    using test::S;
    std::vector<Cue> five;
    for (int k = 0; k < 5; ++k)
        five.push_back(test::cue((2 * k + 1) * S, (2 * k + 2) * S, fmt::format("CAPTION {}", k)));
    const Document doc = test::doc_of(five);
    const std::string scc = scc::write(doc, vellumrig_time::Drop::No);
    const std::string mcc = mcc::write_with(doc, vellumrig_time::Drop::No, mcc::Cea608::On, mcc::Cea708::Off);
    const struct Case {
        const char* what;
        Format format;
        std::string text;
    } cases[] = {{"SCC", Format::Scc, with_frames_99(scc)}, {"MCC", Format::Mcc, with_frames_99(mcc)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, c.format == Format::Scc ? scc : mcc) << "the frames were made unreadable";
        const auto read = parse(c.text, c.format);
        ASSERT_TRUE(read) << read.error().sentence;
        EXPECT_TRUE(read->cues.empty());
        EXPECT_EQ(read->left_out.bad_time, 5U);
        EXPECT_EQ(read->left_out.partial, 0U);
    }
}

// A caption sent a word a frame, two of whose frames can't be read, still comes on at its time, without those words:
// it is told as a caption read in part, not as frames left out.
TEST(BadTimecodeLines, ACaptionMissingSomeOfItsFramesIsReadInPart) {
    using test::S;
    const Document doc = test::doc_of({test::cue(2 * S, 4 * S, "HELLO THERE FRIEND")});
    const std::string mcc = mcc::write_with(doc, vellumrig_time::Drop::No, mcc::Cea608::On, mcc::Cea708::Off);
    const auto clean = parse(mcc, Format::Mcc);
    ASSERT_TRUE(clean);
    ASSERT_EQ(clean->cues.size(), 1U);
    ASSERT_EQ(clean->cues[0].text, "HELLO THERE FRIEND");
    // The frames that carry the characters: the third and fourth data lines with text of their own.
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < mcc.size()) {
        const std::size_t end = mcc.find('\n', from);
        lines.push_back(mcc.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? mcc.size() : end + 1;
    }
    std::size_t data_lines = 0;
    for (std::string& line : lines) {
        if (line.size() < 11 || line[2] != ':' || line.find('=') != std::string::npos) continue;
        ++data_lines;
        if (data_lines == 8 || data_lines == 9) line.replace(9, 2, "99");
    }
    std::string broken;
    for (const std::string& line : lines) broken += line + "\n";
    const auto read = parse(broken, Format::Mcc);
    ASSERT_TRUE(read) << read.error().sentence;
    ASSERT_EQ(read->cues.size(), 1U);
    EXPECT_NE(read->cues[0].text, "HELLO THERE FRIEND");
    EXPECT_EQ(read->cues[0].start, clean->cues[0].start);
    EXPECT_EQ(read->left_out.bad_time, 0U);
    EXPECT_EQ(read->left_out.partial, 1U);
}

TEST(BadTimecodeLines, AFileWithNothingCaptionLikeIsStillRefused) {
    const struct Case {
        const char* what;
        Format format;
        std::string text;
        CaptionError error;
    } cases[] = {
        {"SCC text only",
         Format::Scc,
         "Scenarist_SCC V1.0\n\nHello there\nand more text\n",
         {CaptionError::Kind::Invalid, "Scenarist SCC", 3, "bad timecode \"Hello\""}},
        {"SCC words that only erase, under no timecode",
         Format::Scc,
         "Scenarist_SCC V1.0\n\nnonsense 942c\n",
         {CaptionError::Kind::Invalid, "Scenarist SCC", 3, "bad timecode \"nonsense\""}},
        {"MCC text only",
         Format::Mcc,
         "File Format=MacCaption_MCC V1.0\n\nTime Code Rate=30\n\nHello there\n",
         {CaptionError::Kind::Invalid, "MacCaption MCC", 5, "bad timecode \"Hello\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = parse(c.text, c.format);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error(), c.error);
    }
}

}  // namespace
}  // namespace vellumrig_captions
