// The speech model's windows over a recording, their stitching into one log-probability matrix, the resampler and
// the timing of a script's words against a stand-in model whose answers follow a known path.
#include <gtest/gtest.h>
#include <kavro_voice/align.h>
#include <kavro_voice/emissions.h>

#include <cmath>
#include <functional>

namespace {

namespace em = kavro_voice::emissions;
using Logits = tl::expected<std::pair<std::vector<float>, std::size_t>, kavro_voice::VoiceError>;

// A model that answers each window through `answer` (window index, sample count).
class StandInModel final : public em::RunModel {
  public:
    explicit StandInModel(std::function<Logits(std::size_t, std::size_t)> answer) : answer_(std::move(answer)) {}
    // The call is recorded before it is answered, so `windows.size() - 1` is the zero-based index
    // of this window. The samples are ignored; only their count reaches `answer_`.
    Logits run(std::span<const float> window) override {
        windows.push_back(window.size());
        return answer_(windows.size() - 1, window.size());
    }
    // Sample counts in call order. Tests read it for the lengths cut from a recording and, when it
    // is empty, as proof that the model was not called.
    std::vector<std::size_t> windows;

  private:
    std::function<Logits(std::size_t, std::size_t)> answer_;
};

// Logits of `frames` rows, each high on the column `column(frame)`.
Logits peaks(std::size_t frames, const std::function<std::size_t(std::size_t)>& column) {
    // These are raw logits, not probabilities: after a softmax the winner outweighs another column
    // by e^12, about 163,000 times. `column` must return less than `VOCABULARY`, or the write
    // lands in a later row or past the end.
    std::vector<float> out(frames * em::VOCABULARY, 0.0F);
    for (std::size_t f = 0; f < frames; ++f) out[f * em::VOCABULARY + column(f)] = 12.0F;
    return std::pair{std::move(out), frames};
}

// The row must exist, since nothing checks it. On a tie the lowest column wins, because
// `std::max_element` returns the first maximum.
std::size_t argmax(const std::vector<float>& m, std::size_t row) {
    const auto* r = &m[row * em::VOCABULARY];
    return static_cast<std::size_t>(std::max_element(r, r + em::VOCABULARY) - r);
}

}  // namespace

TEST(SpeechEmissions, FramesAndWindowsFollowTheModelsGrid) {
    // The first frame needs 400 samples and each further one 320 more, so the count is (n - 400) /
    // 320 + 1, rounded down: 719 still gives 1, 720 gives 2 and 240,320 gives 749 + 1.
    const std::vector<std::pair<std::size_t, std::size_t>> frames = {{0, 0},   {399, 0}, {400, 1},
                                                                     {719, 1}, {720, 2}, {240'320, 750}};
    for (const auto& [n, f] : frames) EXPECT_EQ(em::frame_count(n), f) << n;
    // Starts advance by 208,000 until the last, which is n - 240,000 rounded down to a multiple of
    // 320 to stay on the frame grid: 760,100 becomes 760,000. The rounding can repeat a start:
    // 240,001 leaves 1, hence 0 again, and 448,001 gives 208,000 twice.
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> windows = {
        {100, {0}},
        {240'000, {0}},
        {240'001, {0, 0}},
        {240'319, {0, 0}},
        {448'001, {0, 208'000, 208'000}},
        {1'000'100, {0, 208'000, 416'000, 624'000, 760'000}},
    };
    for (const auto& [n, starts] : windows) EXPECT_EQ(em::plan_windows(n), starts) << n;
}

TEST(SpeechEmissions, WindowsAreStitchedIntoOneMatrixOfLogProbabilities) {
    // Each window marks its frames with its own index as the winning column.
    StandInModel model([](std::size_t u, std::size_t n) { return peaks(em::frame_count(n), [u](auto) { return u; }); });
    std::vector<float> samples(448'001);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::sin(static_cast<float>(i) * 0.01F);
    const auto m = em::emissions_of(samples, model);
    ASSERT_TRUE(m.has_value()) << m.error();
    EXPECT_EQ(m->second, em::frame_count(448'001));
    // The first window takes 240,320 samples, enough for 750 frames. From 208,000 only 448,001 -
    // 208,000 = 240,001 are left for either later window.
    EXPECT_EQ(model.windows, (std::vector<std::size_t>{240'320, 240'001, 240'001}));
    // The first window gives frames 0–699; the middle one none; the last one the rest.
    EXPECT_EQ(argmax(m->first, 0), 0u);
    // The later windows start at frame 208,000 / 320 = 650, so frames 650 to 749 are answered by
    // the first window too. The cut lies 50 frames into that overlap, at 700, and is the same for
    // both later windows, which leaves the middle one an empty range.
    EXPECT_EQ(argmax(m->first, 699), 0u);
    EXPECT_EQ(argmax(m->first, 700), 2u);
    EXPECT_EQ(argmax(m->first, m->second - 1), 2u);
    for (const std::size_t row : {std::size_t{0}, std::size_t{700}, m->second - 1}) {
        double p = 0;
        for (std::size_t c = 0; c < em::VOCABULARY; ++c) p += std::exp(m->first[row * em::VOCABULARY + c]);
        EXPECT_NEAR(p, 1.0, 1e-5) << row;
    }
}

TEST(SpeechEmissions, ShortAudioAndWrongAnswersGiveNoMatrix) {
    StandInModel never([](std::size_t, std::size_t) -> Logits { return tl::make_unexpected(std::string("boom")); });
    // One sample short of a frame is no error: the result has 0 frames, and the model, which would
    // fail, isn't asked.
    const auto none = em::emissions_of(std::vector<float>(399), never);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->second, 0u);
    EXPECT_TRUE(never.windows.empty());
    EXPECT_EQ(em::emissions_of(std::vector<float>(400), never).error(), "boom");

    StandInModel short_answer(
        [](std::size_t, std::size_t n) { return peaks(em::frame_count(n) - 1, [](auto) { return 0; }); });
    // The first window of this recording holds 240,320 samples, so 750 frames are due and one is
    // missing.
    EXPECT_EQ(em::emissions_of(std::vector<float>(300'000), short_answer).error(),
              "The model answered 749 frames for a window of 750.");
    // The frame count is right here, so only the number of floats gives the narrow rows away:
    // 1,000 samples make 2 frames, and 2 * 31 = 62 values are too few.
    StandInModel narrow([](std::size_t, std::size_t n) -> Logits {
        return std::pair{std::vector<float>(em::frame_count(n) * 31), em::frame_count(n)};
    });
    EXPECT_FALSE(em::emissions_of(std::vector<float>(1000), narrow).has_value());

    // A window of constant samples reaches the model as zeros.
    std::vector<float> seen;
    class Keep final : public em::RunModel {
      public:
        explicit Keep(std::vector<float>& seen) : seen_(seen) {}
        Logits run(std::span<const float> w) override {
            // The span only borrows the samples, so they are copied into a vector that outlives
            // the call.
            seen_.assign(w.begin(), w.end());
            return peaks(em::frame_count(w.size()), [](auto) { return 0; });
        }

      private:
        std::vector<float>& seen_;
    } keep(seen);
    ASSERT_TRUE(em::emissions_of(std::vector<float>(800, 0.3F), keep).has_value());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](float x) { return x == 0.0F; }));
}

TEST(SpeechEmissions, ResamplingKeepsLengthAndLevel) {
    const std::vector<float> flat(44'100, 0.5F);
    const auto down = em::resample_to_16k(flat, 44'100);
    ASSERT_EQ(down.size(), 16'000u);
    // Levels are compared in the middle of the output, away from the ends of the recording.
    EXPECT_NEAR(down[8000], 0.5F, 1e-4);
    const auto up = em::resample_to_16k(std::vector<float>(100, -0.25F), 8000);
    ASSERT_EQ(up.size(), 200u);
    EXPECT_NEAR(up[100], -0.25F, 1e-4);
    const std::vector<float> same = {0.1F, -0.2F, 0.3F};
    EXPECT_EQ(em::resample_to_16k(same, 16'000), same);
    // A 440 Hz tone keeps its frequency: its zero crossings stay 16000 / 880 samples apart.
    std::vector<float> tone(48'000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(i) / 48'000));
    const auto t16 = em::resample_to_16k(tone, 48'000);
    std::size_t crossings = 0;
    // A crossing is a change of sign between neighbours. Counting skips 1,000 samples at either
    // end and expects 14,000 / 18.18 = 770, give or take 2.
    for (std::size_t i = 1000; i < 15'000; ++i) crossings += (t16[i - 1] < 0) != (t16[i] < 0);
    EXPECT_NEAR(static_cast<double>(crossings), 14'000.0 / (16'000.0 / 880.0), 2.0);
}

TEST(ChunkTiming, WordsAreTimedFromTheModelsPath) {
    // "AT TEA": A T | T E A. Frames 10–19 say A, 20–29 T, 30–34 the separator, 35–44 T, 45–54 E, 55–64 A.
    const auto path = [](std::size_t f) -> std::size_t {
        if (f >= 10 && f < 20) return 7;
        if (f >= 20 && f < 30) return 6;
        if (f >= 30 && f < 35) return 4;
        if (f >= 35 && f < 45) return 6;
        if (f >= 45 && f < 55) return 5;
        if (f >= 55 && f < 65) return 7;
        return 0;
    };
    StandInModel model([&](std::size_t, std::size_t n) { return peaks(em::frame_count(n), path); });
    const std::vector<float> audio(32'000, 0.1F);  // 2 s at 16 kHz: 99 frames
    // The audio fits one window, so the frame index that `path` sees is also the frame of the
    // whole chunk.
    const auto r = kavro_voice::align::align_chunk(audio, 16'000, "at tea", model, false);
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_TRUE(r->timed) << r->reason;
    ASSERT_EQ(r->times.size(), 2u);
    ASSERT_TRUE(r->times[0] && r->times[1]);
    // A frame lasts 320 / 16,000 = 0.02 s. Words start at their first letter's first frame, 10 *
    // 0.02 and 35 * 0.02. The expected ends lie 0.04 s after the last letter's frames: 30 * 0.02 +
    // 0.04 = 0.64 and 65 * 0.02 + 0.04 = 1.34.
    EXPECT_NEAR(r->times[0]->first, 0.2, 1e-9);
    EXPECT_NEAR(r->times[0]->second, 0.64, 1e-9);
    EXPECT_NEAR(r->times[1]->first, 0.7, 1e-9);
    EXPECT_NEAR(r->times[1]->second, 1.34, 1e-9);
    EXPECT_EQ(r->settled, 2u);

    // The same voice at 44.1 kHz is resampled first and timed alike.
    StandInModel again([&](std::size_t, std::size_t n) { return peaks(em::frame_count(n), path); });
    const auto r44 = kavro_voice::align::align_chunk(std::vector<float>(88'200, 0.1F), 44'100, "at tea", again, false);
    ASSERT_TRUE(r44.has_value() && r44->timed);
    EXPECT_NEAR(r44->times[1]->first, 0.7, 1e-9);
}

TEST(ChunkTiming, UntimedChunksSayWhy) {
    auto blanks = [](std::size_t, std::size_t n) { return peaks(em::frame_count(n), [](auto) { return 0; }); };
    auto wrong = [](std::size_t, std::size_t n) { return peaks(em::frame_count(n), [](auto) { return 31; }); };
    struct Case {
        std::string name;
        std::size_t samples;
        std::uint32_t rate;
        std::string script;
        std::function<Logits(std::size_t, std::size_t)> answer;
        std::string reason;
        bool model_called;
    };
    // An untimed chunk is a value with a reason, not an error. In the first three cases the model
    // is not called, so their `answer` plays no part; 800 samples, for example, make 2 frames for
    // 20 letters. Only a mismatch needs the model's output.
    const std::vector<Case> cases = {
        {"nothing to spell", 16'000, 16'000, "\u2014 \u6771\u4EAC", blanks, "no-letters", false},
        // A million samples at 1 Hz are 11 days of sound: refused before any work.
        {"too long", 1'000'000, 1, "at tea", blanks, "too-long", false},
        {"fewer frames than letters", 800, 16'000, "a long sentence of words", blanks, "too-short", false},
        {"the voice says something else", 32'000, 16'000, "at tea", wrong, "mismatch", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInModel model(c.answer);
        const auto r =
            kavro_voice::align::align_chunk(std::vector<float>(c.samples, 0.1F), c.rate, c.script, model, false);
        ASSERT_TRUE(r.has_value()) << r.error();
        EXPECT_FALSE(r->timed);
        EXPECT_EQ(r->reason, c.reason);
        EXPECT_EQ(!model.windows.empty(), c.model_called);
    }
    // A failure of the model itself takes the error path instead of becoming a reason.
    StandInModel broken([](std::size_t, std::size_t) -> Logits { return tl::make_unexpected(std::string("no run")); });
    EXPECT_EQ(kavro_voice::align::align_chunk(std::vector<float>(32'000), 16'000, "at", broken, false).error(),
              "no run");
}
