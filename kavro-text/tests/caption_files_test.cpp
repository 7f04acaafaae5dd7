// The application's caption files: the cues of an exported span and the bytes written for each extension.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavro_text/captions/files.h"

namespace kavro_text::captions::files {
namespace {

TEST(CuesInRange, ClampsShiftsRoundsAndDropsEmptySpans) {
    const std::vector<Cue> cues = {
        {1, 5, "inside and before"},
        {0.5, 3, "ends at the range start"},
        {4.0004, 4.0006, ""},  // kept: an empty text does not drop a cue here
        {9, 12, "runs past the end"},
        {11, 12, "after"},
        {3.0001, 3.0004, "shorter than a millisecond once rounded"},
    };
    const std::vector<Cue> want = {{0, 2, "inside and before"}, {1.0, 1.001, ""}, {6, 7, "runs past the end"}};
    EXPECT_EQ(cues_in_range(cues, 3, 10), want);
    EXPECT_TRUE(cues_in_range(cues, 20, 30).empty());
}

TEST(ToSrt, KeepsCuesWithTextAndLengthOneLineEach) {
    const std::vector<Cue> cues = {
        {-1, 1.5, "one \n  two"}, {2, 3, "  \n "},     {3723.0045, 3723.5, "<i>x</i>"},
        {360000, 360001, "late"}, {5, 5, "no length"},
    };
    EXPECT_EQ(to_srt(cues),
              "1\n00:00:00,000 --> 00:00:01,500\none two\n\n"
              "2\n01:02:03,005 --> 01:02:03,500\n<i>x</i>\n\n"
              "3\n100:00:00,000 --> 100:00:01,000\nlate\n");
    EXPECT_EQ(to_srt({}), "");
}

TEST(ToTxt, OneCollapsedLinePerCueWhateverTheTimes) {
    const std::vector<Cue> cues = {{5, 1, "a"}, {1, 2, " \t "}, {2, 3, " b \n  c "}};
    EXPECT_EQ(to_txt(cues), "a\nb c\n");
    EXPECT_EQ(to_txt(std::vector<Cue>{{0, 1, " "}}), "");
}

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
    const auto xml = write_caption_file(cues, "xml", 25);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("ttp:profile=\"http://www.w3.org/ns/ttml/profile/imsc1/text\""), std::string::npos);
    EXPECT_NE(xml->find("<p xml:id=\"c1\" begin=\"25f\" end=\"50f\">a b</p>"), std::string::npos);
    EXPECT_EQ(xml->find("c2"), std::string::npos);
}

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
    const auto dfxp = write_caption_file(cues, "dfxp", 29.97);
    ASSERT_TRUE(dfxp);
    EXPECT_EQ(dfxp->find("frameRate"), std::string::npos);
    EXPECT_NE(dfxp->find("begin=\"00:00:01.000\""), std::string::npos);
}

}  // namespace
}  // namespace kavro_text::captions::files
