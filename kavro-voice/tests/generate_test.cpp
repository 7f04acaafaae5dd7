// A whole voiceover from chunks voiced by a stand-in service: order, joining, failures, cancelling, the WAV file.
#include <gtest/gtest.h>
#include <kavro_voice/generate.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

namespace gen = kavro_voice::generate;
using kavro_voice::chunks::VoiceoverChunk;

std::vector<VoiceoverChunk> chunks_of(const std::vector<std::string>& texts) {
    std::vector<VoiceoverChunk> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        VoiceoverChunk c;
        c.text = texts[i];
        // The index is the chunk's place in the script, and tests use it to choose an answer for
        // each chunk.
        c.index = i;
        out.push_back(std::move(c));
    }
    return out;
}

// Speech that spells the chunk exactly, one character per 0.1 s, its "audio" the text (decoded to 4,410 samples a
// character).
gen::Spoken spell(const VoiceoverChunk& c) {
    kavro_voice::elevenlabs::Speech s;
    // The text stands in for the audio, so `decode` can derive the sound's length from it and the
    // tests can work out durations by counting characters.
    s.audio = c.text;
    s.source = "alignment";
    for (std::size_t i = 0; i < c.text.size(); ++i) {
        // This builds a string of one byte, so the text must be ASCII for the characters to spell
        // it. The three lists grow together and share an index.
        s.alignment.characters.emplace_back(1, c.text[i]);
        s.alignment.starts.push_back(static_cast<double>(i) / 10);
        s.alignment.ends.push_back(static_cast<double>(i) / 10 + 0.1);
    }
    return s;
}

tl::expected<std::vector<float>, kavro_voice::VoiceError> decode(const std::string& audio) {
    // A chunk whose text begins with "bad" is voiced without trouble and fails only here, which
    // lets a test place a failure after synthesis.
    if (audio.starts_with("bad")) return tl::make_unexpected(std::string("That isn't sound."));
    // 4,410 samples at 44,100 Hz are 0.1 s per byte, matching the times in `spell`. A dash takes
    // three bytes in UTF-8 and so lasts 0.3 s.
    return std::vector<float>(audio.size() * 4410, 0.25F);
}

}  // namespace

TEST(VoiceoverGeneration, JoinsChunksInScriptOrderWithWordsOnOneClock) {
    const auto chunks = chunks_of({"ab cd", "efg", "h i"});
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    // Calls to `synth` may overlap on several threads, so both counters are atomic.
    std::atomic<int> at_once{0}, most{0};
    auto synth = [&](const VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        const int now = ++at_once;
        int seen = most.load();
        // This raises `most` to `now` without a lock. A failed exchange reloads `seen`, so the
        // loop ends once this thread has stored its value or another has stored one at least as
        // high.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        --at_once;
        return spell(c);
    };
    const auto v = gen::generate_voiceover(chunks, synth, decode, nullptr, std::make_shared<std::atomic<bool>>(false),
                                           [&](std::size_t done, std::size_t n) { progress.emplace_back(done, n); });
    ASSERT_TRUE(v.has_value()) << v.error();
    // This is an upper bound only: scheduling may never let two calls overlap.
    EXPECT_LE(most.load(), 2);
    EXPECT_EQ(v->sample_rate, 44100u);
    EXPECT_EQ(v->samples.size(), (5u + 3u + 3u) * 4410u);
    EXPECT_NEAR(v->seconds, 1.1, 1e-9);
    // Progress is reported once before any chunk is done and then once for each chunk, counting up
    // by one whatever order they finish in.
    const std::vector<std::pair<std::size_t, std::size_t>> steps = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(progress, steps);
    ASSERT_EQ(v->words.size(), 5u);
    // Word times are the chunk's own times plus the length of the audio before it: "efg" starts at
    // 0.5 after five characters, and "i" at 0.8 + 0.2 = 1.0.
    const std::vector<std::tuple<std::string, double, double>> want = {
        {"ab", 0, 0.2}, {"cd", 0.3, 0.5}, {"efg", 0.5, 0.8}, {"h", 0.8, 0.9}, {"i", 1.0, 1.1}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v->words[i].text, std::get<0>(want[i]));
        EXPECT_NEAR(v->words[i].start, std::get<1>(want[i]), 1e-9);
        EXPECT_NEAR(v->words[i].end, std::get<2>(want[i]), 1e-9);
    }
    EXPECT_EQ(v->timings, (std::vector<std::string>{"voice", "voice", "voice"}));
    // The characters spell the chunk's text exactly, so their times are used as they stand.
    EXPECT_EQ(v->chunks[1].mapping, "direct");
    EXPECT_NEAR(v->chunks[1].seconds, 0.3, 1e-9);
    EXPECT_FALSE(v->timing_note.has_value());
}

TEST(VoiceoverGeneration, WordsStayInsideTheirChunkAndProportionalIsEstimated) {
    // The service's times run past the chunk's audio and do not spell the text.
    auto synth = [](const VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        // Besides not matching the text, the times overlap (the second character ends at 2, before
        // the first at 4) and reach 20 s in a chunk of 0.7 s.
        kavro_voice::elevenlabs::Speech s{
            c.text, {{"x", " ", "y", " ", "z"}, {0, 1, 5, 6, 9}, {4, 2, 8, 7, 20}}, "normalized_alignment"};
        return s;
    };
    const auto v = gen::generate_voiceover(chunks_of({"one two", "three"}), synth, decode, nullptr, nullptr, {});
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(v->timings, (std::vector<std::string>{"estimated", "estimated"}));
    // The source still names the service's list, although the words count as estimated.
    EXPECT_EQ(v->chunks[0].source, "normalized_alignment");
    const double first_end = 7 * 0.1, all_end = 12 * 0.1;
    for (std::size_t i = 0; i < v->words.size(); ++i) {
        SCOPED_TRACE(i);
        // Words 0 and 1 belong to "one two", which ends at 0.7 s, and word 2 to "three", which
        // ends at 1.2 s.
        const double lo = i < 2 ? 0 : first_end, hi = i < 2 ? first_end : all_end;
        EXPECT_GE(v->words[i].start, lo - 1e-9);
        EXPECT_LE(v->words[i].end, hi + 1e-9);
        if (i > 0) {
            // There is no tolerance here: a word may touch the one before it but not overlap it,
            // even across the chunk boundary.
            EXPECT_GE(v->words[i].start, v->words[i - 1].end);
        }
    }
}

TEST(VoiceoverGeneration, TheFirstFailureInScriptOrderIsTheAnswer) {
    struct Case {
        std::vector<std::string> texts;
        std::string sentence;
    };
    // Chunks may finish out of order, so the failure reported must not depend on timing. In the
    // last case the second chunk fails only in decoding, while the third fails already in
    // synthesis, yet the second one's sentence is the answer.
    const std::vector<Case> cases = {
        {{}, "The script is empty."},
        {{"fine", "fail: second", "fail: third"}, "second"},
        {{"fine", "bad audio", "fail: third"}, "That isn't sound."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        auto synth = [](const VoiceoverChunk& ch) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
            // The prefix is six characters long; what follows it becomes the error sentence.
            if (ch.text.starts_with("fail: ")) return tl::make_unexpected(ch.text.substr(6));
            return spell(ch);
        };
        const auto v = gen::generate_voiceover(chunks_of(c.texts), synth, decode, nullptr, nullptr, {});
        ASSERT_FALSE(v.has_value());
        EXPECT_EQ(v.error(), c.sentence);
    }
}

TEST(VoiceoverGeneration, CancelEndsTheRunAfterItsWorkersFinish) {
    // The service answers only once let go; the run is cancelled while it waits.
    std::mutex m;
    // `m` guards `let_go`. The releasing thread sets it under the lock, so a worker can't miss the
    // notification between testing the flag and going to sleep.
    std::condition_variable cv;
    bool let_go = false;
    std::atomic<int> started{0}, finished{0};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto synth = [&](const VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        ++started;
        // The flag is set from inside a call, so the run is cancelled while at least this chunk is
        // still waiting for its answer.
        cancel->store(true);
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return let_go; });
        ++finished;
        return spell(c);
    };
    // The release needs its own thread, because the test's thread is held inside
    // `generate_voiceover` until the workers return. It waits for a first call, so cancelling
    // always meets work in progress.
    std::jthread release([&] {
        while (started.load() == 0) std::this_thread::yield();
        std::lock_guard lock(m);
        let_go = true;
        cv.notify_all();
    });
    const auto v = gen::generate_voiceover(chunks_of({"a", "b", "c", "d", "e", "f", "g", "h"}), synth, decode, nullptr,
                                           cancel, {});
    ASSERT_FALSE(v.has_value());
    EXPECT_EQ(v.error(), "Voiceover generation was cancelled.");
    // Equal counts on return show that no call was left running. That matters because `synth`
    // refers to locals of this test, which a late worker would use after their end.
    EXPECT_EQ(started.load(), finished.load());
    // Not every chunk was voiced: the run stopped at the first chunk after the flag.
    EXPECT_LT(started.load(), 8);
}

TEST(VoiceoverGeneration, WavHoldsSixteenBitMonoSamples) {
    const std::vector<float> samples = {0.0F, 1.0F, -1.0F, 2.0F, -0.5F, std::nanf("")};
    const std::string wav = gen::encode_wav(samples, 44100);
    // The header takes 44 bytes, and six samples of two bytes follow.
    ASSERT_EQ(wav.size(), 44u + 12u);
    // Numbers are stored low byte first. Going through `unsigned char` keeps a byte of 0x80 or
    // more from being sign-extended and spilling ones into the higher bytes.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
    };
    // Sample k starts at byte 44 + 2k. The two bytes are joined unsigned and only then read as a
    // signed value.
    auto i16 = [&](std::size_t k) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(wav[44 + 2 * k])) |
                                         static_cast<std::uint16_t>(static_cast<unsigned char>(wav[45 + 2 * k])) << 8);
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes: 56 - 8 = 48.
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u32(24), 44100u);
    // The byte rate is 44,100 samples of one channel times 2 bytes.
    EXPECT_EQ(u32(28), 88200u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32(40), 12u);
    // -0.5 becomes -16384 and -1 becomes -32768, a scale of 32,768. Full scale upwards would be
    // 32768, one more than 16 bits hold, so 1.0 stops at 32767, as does the out-of-range 2.0. NaN
    // becomes silence.
    const std::vector<std::int16_t> want = {0, 32767, -32768, 32767, -16384, 0};
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(i16(k), want[k]) << k;
}

namespace {

// Speech whose characters never spell the text, so every chunk's words are estimated.
tl::expected<gen::Spoken, kavro_voice::VoiceError> mumble(const VoiceoverChunk& c) {
    // The audio is still the chunk's text, so `decode` gives it a length even though the timing is
    // useless.
    return kavro_voice::elevenlabs::Speech{c.text, {{"x"}, {0}, {0.1}}, "alignment"};
}

class StandInAligner final : public gen::Aligner {
  public:
    explicit StandInAligner(std::function<tl::expected<gen::Aligned, gen::NotAligned>(std::string_view)> answer)
        : answer_(std::move(answer)) {}
    tl::expected<gen::Aligned, gen::NotAligned> align(std::string_view text, std::span<const float>, std::uint32_t,
                                                      bool) override {
        // The text is copied, since the view need not outlive the call. The list shows which
        // chunks were asked about and in what order.
        asked.emplace_back(text);
        return answer_(text);
    }
    std::vector<std::string> asked;

  private:
    std::function<tl::expected<gen::Aligned, gen::NotAligned>(std::string_view)> answer_;
};

}  // namespace

TEST(VoiceoverGeneration, TheModelTimesEstimatedChunksAndItsFailuresBecomeTheNote) {
    const auto chunks = chunks_of({"go now", "\u2014 \u2014", "fine then"});
    {
        // The model times every chunk it is asked about; the dashes-only chunk is never asked.
        StandInAligner model([](std::string_view) {
            // The times count from the start of the chunk, with one slot for each of its two
            // words.
            return gen::Aligned{false, 2, std::nullopt, {{{0.1, 0.2}}, {{0.3, 0.4}}}};
        });
        const auto v = gen::generate_voiceover(chunks, mumble, decode, &model, nullptr, {});
        ASSERT_TRUE(v.has_value()) << v.error();
        EXPECT_EQ(model.asked, (std::vector<std::string>{"go now", "fine then"}));
        EXPECT_EQ(v->timings, (std::vector<std::string>{"aligned", "estimated", "aligned"}));
        EXPECT_EQ(v->chunks[0].mapping, "aligned");
        EXPECT_NEAR(v->words[0].start, 0.1, 1e-9);
        EXPECT_NEAR(v->words[1].end, 0.4, 1e-9);
        // The two earlier chunks last 0.6 s and 0.7 s, the dashes counting three bytes each. Both
        // dashes are words of their own, so "fine" is word 4 and starts at 1.3 + 0.1.
        const double third = v->chunks[0].seconds + v->chunks[1].seconds;
        EXPECT_NEAR(v->words[4].start, third + 0.1, 1e-9);
        EXPECT_FALSE(v->timing_note.has_value());
    }
    struct Case {
        std::string name;
        tl::expected<gen::Aligned, gen::NotAligned> answer;
        std::string note;
        std::size_t asked;  // the model is not asked again after a failure of the model itself
    };
    // The voiceover succeeds in all these cases with estimated times; only the note tells of the
    // failure. `keep_going` decides whether the next chunk is tried. One time for two words counts
    // as a failure of the model, whereas two empty slots only mean that this chunk got no times.
    const std::vector<Case> cases = {
        {"a piece that could not be timed", tl::make_unexpected(gen::NotAligned{"the audio is too short", true}),
         "the audio is too short", 2},
        {"the model itself failed", tl::make_unexpected(gen::NotAligned{"the model broke", false}), "the model broke",
         1},
        {"an answer of the wrong length", gen::Aligned{false, 1, std::nullopt, {{{0, 1}}}},
         "the word-timing model gave an unexpected answer", 1},
        {"no word timed", gen::Aligned{false, 2, std::nullopt, {{}, {}}}, "the script has no Latin letters to time", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInAligner model([&](std::string_view) { return c.answer; });
        const auto v = gen::generate_voiceover(chunks, mumble, decode, &model, nullptr, {});
        ASSERT_TRUE(v.has_value()) << v.error();
        EXPECT_EQ(v->timing_note, c.note);
        EXPECT_EQ(model.asked.size(), c.asked);
        EXPECT_EQ(v->timings, (std::vector<std::string>{"estimated", "estimated", "estimated"}));
    }
}

TEST(VoiceoverGeneration, Ai33ChunksAreTimedByTheirTranscriptAndTheModelOnlyWhereEstimated) {
    namespace tr = kavro_voice::transcript;
    // "go now" is 6 characters: 0.6 s of audio. The first chunk's transcript hears both words; the second's
    // misses "then"; the third has none.
    const auto chunks = chunks_of({"go now", "fine then", "ok"});
    auto speak = [](const VoiceoverChunk& c) -> tl::expected<gen::Spoken, kavro_voice::VoiceError> {
        kavro_voice::ai33::Ai33Speech s;
        s.audio = c.text;
        s.task_id = "t";
        // The third chunk keeps an empty transcript, so its words can only be spread over its
        // length.
        if (c.index == 0)
            s.transcript = std::vector<tr::TranscriptWord>{{"go", "word", 0, 0.2}, {"now", "word", 0.3, 0.6}};
        if (c.index == 1) s.transcript = std::vector<tr::TranscriptWord>{{"fine", "word", 0, 0.4}};
        return s;
    };
    {
        const auto v = gen::generate_voiceover(chunks, speak, decode, nullptr, nullptr, {});
        ASSERT_TRUE(v.has_value()) << v.error();
        EXPECT_EQ(v->timings, (std::vector<std::string>{"transcript", "estimated", "estimated"}));
        EXPECT_EQ(v->chunks[0].source, "transcript");
        // The mapping says where the chunk's times came from, but one word without a match is
        // enough to make its timing "estimated".
        EXPECT_EQ(v->chunks[1].mapping, "transcript");
        EXPECT_EQ(v->chunks[2].mapping, "proportional");
        ASSERT_EQ(v->words.size(), 5u);
        EXPECT_NEAR(v->words[1].start, 0.3, 1e-9);
        EXPECT_NEAR(v->words[2].start, 0.6, 1e-9);
        // The chunk runs from 0.6 to 1.5 s, nine characters. "fine" ends 0.4 s into it, at 1.0,
        // and the rest goes to "then".
        EXPECT_NEAR(v->words[3].start, 1.0, 1e-9);  // "then" fills the rest of its chunk
        EXPECT_NEAR(v->words[3].end, 1.5, 1e-9);
    }
    {
        // The model is asked about the two chunks with estimated words only.
        StandInAligner model([](std::string_view text) {
            // The answer must hold as many slots as the chunk has words, or it would be turned
            // down as unexpected.
            tr::Slots times(text == "ok" ? 1 : 2, std::pair{0.05, 0.1});
            return gen::Aligned{false, times.size(), std::nullopt, times};
        });
        const auto v = gen::generate_voiceover(chunks, speak, decode, &model, nullptr, {});
        ASSERT_TRUE(v.has_value()) << v.error();
        EXPECT_EQ(model.asked, (std::vector<std::string>{"fine then", "ok"}));
        // The aligner's answer replaces a partial transcript as a whole, so the second chunk
        // becomes "aligned" and no longer "estimated".
        EXPECT_EQ(v->timings, (std::vector<std::string>{"transcript", "aligned", "aligned"}));
    }
}

TEST(VoiceoverGeneration, ModelResultsBecomeTheAlignersAnswer) {
    struct Case {
        tl::expected<kavro_voice::align::AlignResult, kavro_voice::VoiceError> result;
        std::string sentence;
        bool keep_going;
    };
    kavro_voice::align::AlignResult untimed;
    // `untimed` is returned by value, so a later call that changes the reason leaves the cases
    // already built alone.
    auto with = [&](std::string reason) {
        untimed.reason = std::move(reason);
        return untimed;
    };
    // Only an error from the model stops further asking; a reason concerns one chunk, so the next
    // may still be timed. An empty or unknown reason falls back to the general sentence.
    const std::vector<Case> cases = {
        {tl::make_unexpected(std::string("no session")), "the word-timing model couldn't run (no session)", false},
        {with(""), "the chunk could not be timed", true},
        {with("no-letters"), "the script has no Latin letters to time", true},
        {with("too-short"), "the audio is too short for the script", true},
        {with("mismatch"), "the voice doesn't match the script closely enough", true},
        {with("too-long"), "the voice part is too long to time", true},
        {with("odd"), "the chunk could not be timed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        const auto a = gen::aligned_of(c.result);
        ASSERT_FALSE(a.has_value());
        EXPECT_EQ(a.error().sentence, c.sentence);
        EXPECT_EQ(a.error().keep_going, c.keep_going);
    }
    kavro_voice::align::AlignResult timed;
    timed.timed = true;
    timed.settled = 1;
    // One word without a time doesn't make the chunk fail: the empty slot is handed on, so the
    // slots still line up with the words.
    timed.times = {std::pair{0.5, 1.0}, std::nullopt};
    const auto a = gen::aligned_of(timed);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->settled, 1u);
    EXPECT_EQ(a->times, timed.times);
}
