// Word times of the owner's own recording over a scripted word-timing model: one window for a short recording,
// windows of a minute for a long one, and the estimated words with their reason when timing cannot go on.
#include <gtest/gtest.h>
#include <kavro_voice/generate.h>

#include <atomic>
#include <memory>

namespace {

namespace gen = kavro_voice::generate;

// Places each word of a window one second apart from its start; in an open window it settles `settle` words and
// names `resume` as the next start.
struct ScriptedAligner final : gen::Aligner {
    std::size_t settle = 1000;
    std::optional<double> resume;
    struct Call {
        std::string text;
        std::size_t samples = 0;
        bool open_end = false;
    };
    std::vector<Call> calls;
    tl::expected<gen::Aligned, gen::NotAligned> align(std::string_view text, std::span<const float> samples,
                                                      std::uint32_t, bool open_end) override {
        calls.push_back({std::string(text), samples.size(), open_end});
        gen::Aligned a;
        a.open_end = open_end;
        std::size_t words = 0;
        bool in_word = false;
        for (const char c : text) {
            const bool letter = c != ' ';
            if (letter && !in_word) ++words;
            in_word = letter;
        }
        for (std::size_t i = 0; i < words; ++i) a.times.emplace_back(std::pair{double(i), double(i) + 0.5});
        a.settled = std::min(settle, words);
        a.resume_at = resume;
        return a;
    }
};

constexpr std::uint32_t RATE = 100;  // a small rate keeps the recordings short in memory

std::vector<float> seconds(double s) { return std::vector<float>(static_cast<std::size_t>(s * RATE), 0.1f); }

TEST(UploadedVoice, AShortRecordingIsOneWindowAndEveryWordIsPlaced) {
    ScriptedAligner model;
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    const auto v = gen::time_uploaded_voice("Whales sing at dawn", seconds(30), RATE, &model, cancel);
    ASSERT_TRUE(v) << v.error();
    ASSERT_EQ(model.calls.size(), 1u);
    EXPECT_FALSE(model.calls[0].open_end);
    EXPECT_EQ(model.calls[0].text, "Whales sing at dawn");
    EXPECT_EQ(model.calls[0].samples, 30u * RATE);
    ASSERT_EQ(v->words.size(), 4u);
    EXPECT_DOUBLE_EQ(v->words[2].start, 2.0);
    EXPECT_DOUBLE_EQ(v->words[2].end, 2.5);
    EXPECT_EQ(v->chunks.at(0).timing, "aligned");
    EXPECT_EQ(v->chunks.at(0).source, "upload");
    EXPECT_EQ(v->timing_note, std::nullopt);
    EXPECT_DOUBLE_EQ(v->aligned_until, 30.0);
    EXPECT_DOUBLE_EQ(v->seconds, 30.0);
}

TEST(UploadedVoice, ALongRecordingGoesOnFromWhereTheModelSaysThenEndsInOneLastWindow) {
    ScriptedAligner model;
    model.settle = 2;
    model.resume = 10.0;
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    const auto v = gen::time_uploaded_voice("one two three four", seconds(150), RATE, &model, cancel);
    ASSERT_TRUE(v) << v.error();
    // 150 s: a window of 60 s from 0, then from 9.8 s (140.2 s left: open again), then from 19.6 s ...
    ASSERT_GE(model.calls.size(), 2u);
    EXPECT_TRUE(model.calls[0].open_end);
    EXPECT_EQ(model.calls[0].samples, 60u * RATE);
    EXPECT_EQ(model.calls[1].text, "three four");
    // The last two words were settled by the second window, with more than 90 s still to go: no match.
    EXPECT_EQ(v->timing_note, "the voice doesn't match the script closely enough");
    EXPECT_EQ(v->chunks.at(0).timing, "estimated");
    EXPECT_NEAR(v->words[2].start, 9.8, 1e-9);
    EXPECT_NEAR(v->aligned_until, 9.8 + 1.5, 1e-9);
}

TEST(UploadedVoice, WhenTimingCannotGoOnTheWordsAreEstimatedAndSayWhy) {
    const auto cancel = std::make_shared<std::atomic<bool>>(false);
    struct Case {
        const char* name;
        std::string script;
        double length;
        bool model;
        std::size_t settle;
        std::optional<double> resume;
        const char* note;
    };
    const Case cases[] = {
        {"no model", "Whales sing", 10, false, 1000, std::nullopt, "the word-timing model is only in the desktop app"},
        {"nothing to time", "\u6771\u4eac \u5927\u962a", 10, true, 1000, std::nullopt,
         "the script has no Latin letters to time"},
        {"recording too short", "Whales sing", 0.1, true, 1000, std::nullopt,
         "the recording ends before the script does"},
        {"no progress", "Whales sing at dawn", 200, true, 0, 0.5, "the voice doesn't match the script closely enough"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAligner model;
        model.settle = c.settle;
        model.resume = c.resume;
        const auto v = gen::time_uploaded_voice(c.script, seconds(c.length), RATE, c.model ? &model : nullptr, cancel);
        ASSERT_TRUE(v) << v.error();
        EXPECT_EQ(v->timing_note, c.note);
        EXPECT_EQ(v->chunks.at(0).timing, "estimated");
        EXPECT_EQ(v->chunks.at(0).mapping, "proportional");
        EXPECT_DOUBLE_EQ(v->aligned_until, 0.0);
        EXPECT_FALSE(v->words.empty());
        if (std::string_view(c.name) == "nothing to time") {
            EXPECT_TRUE(model.calls.empty());
        }
    }
    ScriptedAligner model;
    EXPECT_EQ(gen::time_uploaded_voice("  ", seconds(1), RATE, &model, cancel).error(), "The script is empty.");
    cancel->store(true);
    EXPECT_EQ(gen::time_uploaded_voice("Whales", seconds(1), RATE, &model, cancel).error(),
              "Voiceover generation was cancelled.");
}

}  // namespace
