/*
 * Writes small whisper model files to temporary folders and drives the recogniser, the model file
 * check and a few plain helpers against them. The fixture's tests share two model files built once
 * per suite, feed them generated tones through transcribe_on, and look at the words, the progress
 * numbers, the stop flag and the error texts. The tests of whole model files edit records or sizes
 * before writing, then hand the stream straight to the structure check; the quantised ones go on
 * to load the file too. The last tests need no model: they compare word timing, model choice,
 * thread counts and a missing-file message with fixed values.
 */
#include "kavro_speech/transcribe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>

#include "detail/model_file.h"
#include "kavro_os/temp_folder.h"
#include "whisper_model.h"

namespace kavro_speech {
namespace {

namespace fs = std::filesystem;

// A tone of `seconds` at the recognition rate, with a pause in its middle third.
std::vector<float> tone(double seconds) {
    const auto n = static_cast<std::size_t>(seconds * SPEECH_RATE);
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Both bounds are strict and the divisions are whole: with n = 9, samples 4 and 5 are
        // silent while 3 and 6 still sound.
        const bool pause = i > n / 3 && i < 2 * n / 3;
        // The phase comes from i and not from a running counter, so the tone after the pause
        // carries on as if it had never stopped.
        s[i] = pause ? 0.0F : 0.3F * static_cast<float>(std::sin(2 * std::numbers::pi * 220.0 * i / SPEECH_RATE));
    }
    return s;
}

// The model files are static because they are written once and only read by the tests; a test that
// needs altered bytes writes its own copy under another name.
class WeightlessModel : public ::testing::Test {
  protected:
    // Not static, so it is made anew and destroyed with the fixture object of every single test.
    testing::TwoCores two_cores_;
    static void SetUpTestSuite() {
        // The folder has to exist first, as both model paths are built from it.
        folder_ = std::make_unique<kavro_os::folders::TempFolder>("kavro-whisper");
        model_ = folder_->path() / "ggml-weightless.bin";
        testing::write_weightless_whisper(model_);
        quick_ = folder_->path() / "ggml-ends-at-once.bin";
        testing::write_weightless_whisper(quick_, testing::Decoding::EndsAtOnce);
    }
    // Destroys the folder object when the suite ends; left alone, a static would live until the
    // program exits.
    static void TearDownTestSuite() { folder_.reset(); }
    static inline std::unique_ptr<kavro_os::folders::TempFolder> folder_;
    static inline fs::path model_;  // hears made-up words
    static inline fs::path quick_;  // hears nothing, quickly
};

TEST_F(WeightlessModel, LoadsRunsToTheEndAndTimesWordsInsideTheClip) {
    const std::vector<float> samples = tone(4.0);
    std::vector<int> percents;
    const std::atomic<bool> stop{false};
    for (const std::optional<std::string_view> language : {std::optional<std::string_view>{}, {"en"}}) {
        SCOPED_TRACE(std::string(language.value_or("auto")));
        // The list is shared by both rounds. Without this, the second round's low percentages
        // would follow the first round's 100 and the sorted check would fail.
        percents.clear();
        const auto heard = transcribe_on(
            model_, samples, language, [&](int p) { percents.push_back(p); }, stop);
        ASSERT_TRUE(heard) << heard.error();
        // An ASSERT, because back() and front() below are undefined on an empty vector.
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);
        // Repeated values pass, since is_sorted only objects to a step down.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_GE(percents.front(), 0);
        // A requested language is what comes back; a detected one is a code of the recogniser's.
        if (language) {
            EXPECT_EQ(heard->language, "en");
        } else {
            EXPECT_FALSE(heard->language.empty());
        }
        double previous = 0;
        for (const Word& w : heard->words) {
            EXPECT_FALSE(w.text.empty());
            // Compared with the start of the word before, not its end, so words may overlap but
            // never go back in time.
            EXPECT_GE(w.start, previous);
            EXPECT_LE(w.start, w.end);
            // 4.0 is the length of the clip made by tone(4.0) above; the two must change together.
            EXPECT_LE(w.end, 4.0);
            previous = w.start;
        }
    }
}

TEST_F(WeightlessModel, AModelThatHearsNothingGivesNoWordsAndNoError) {
    const std::atomic<bool> stop{false};
    std::vector<int> percents;
    // The clip is longer than one window of the recogniser, so the final 100 must arrive even when
    // no window yields a word.
    const auto heard = transcribe_on(
        quick_, tone(40.0), "en", [&](int p) { percents.push_back(p); }, stop);
    ASSERT_TRUE(heard) << heard.error();
    EXPECT_EQ(heard->language, "en");
    EXPECT_TRUE(heard->words.empty());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
}

TEST_F(WeightlessModel, StopEndsTheRecognitionEarly) {
    const std::vector<float> samples = tone(40.0);  // two windows of the recogniser
    // Raised before the call, so even the quick model must answer with the error and not with an
    // empty list of words.
    std::atomic<bool> stop{true};
    const auto before = transcribe_on(quick_, samples, "en", {}, stop);
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error(), "stopped");
    // Set from another thread while it works: the call ends with the same text.
    stop = false;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
    });
    // Uses the model that hears words, because the recognition must outlast the 20 ms sleep. A
    // flag raised before the call gets going gives the same error.
    const auto during = transcribe_on(model_, samples, "en", {}, stop);
    // Joined before the checks: a failing ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the program.
    stopper.join();
    ASSERT_FALSE(during);
    EXPECT_EQ(during.error(), "stopped");
}

TEST_F(WeightlessModel, TooLittleSoundHearsNothing) {
    const std::atomic<bool> stop{false};
    // No samples at all, then a twentieth of a second. Both count as success, and the requested
    // language still comes back.
    for (const std::size_t n : {std::size_t{0}, std::size_t{SPEECH_RATE / 20}}) {
        const std::vector<float> samples(n, 0.1F);
        const auto heard = transcribe_on(quick_, samples, "de", {}, stop);
        ASSERT_TRUE(heard) << heard.error();
        EXPECT_EQ(heard->language, "de");
        EXPECT_TRUE(heard->words.empty());
    }
}

TEST_F(WeightlessModel, FilesThatAreNotModelsAndUnknownLanguagesAreRefusedInWords) {
    const fs::path dir = folder_->path();
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    };
    std::ifstream in(model_, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string wide = whole;
    // The field is a little-endian 32-bit number at bytes 12 to 15, so 0x7f in its second byte
    // alone adds 127 × 256 = 32512.
    wide[13] = '\x7f';  // n_audio_state far past any published model
    std::string floats = whole;
    // The file type is the last header number, at bytes 44 to 47, just before the 48-byte mark
    // used below.
    floats[44] = '\0';  // 32-bit floats throughout
    std::string many_dims = whole;
    // The first tensor record follows the header, the mel filters and the vocabulary.
    std::size_t first_tensor = 48 + 8 + 80 * 201 * 4 + 4;
    for (int i = 0; i < 50257; ++i) {
        // A token is a four-byte length and its text. Token 7 takes 4 + 2 + 1 = 7 bytes, token 220
        // takes 5 and token 532 takes 6. These lengths must match what the model writer puts out,
        // or the changed byte lands in the wrong place.
        first_tensor += 4 + (i == 220 ? 1 : i == 532 || i == 705 ? 2 : 2 + std::to_string(i).size());
    }
    many_dims[first_tensor] = '\x09';  // a tensor of nine dimensions
    struct Case {
        fs::path file;
        std::string_view says;
    };
    const std::array<Case, 7> cases{{
        {dir / "missing.bin", "couldn't be opened"},
        {write("text.bin", "WEBVTT\n\n00:00.000 --> 00:01.000\nhello\n"), "isn't a whisper speech model"},
        {write("empty.bin", ""), "isn't a whisper speech model"},
        {write("half.bin", whole.substr(0, whole.size() / 2)), "is damaged"},
        {write("wide.bin", wide), "of a kind this build can't use"},
        {write("floats.bin", floats), "of a kind this build can't use"},
        {write("dims.bin", many_dims), "is damaged"},
    }};
    const std::atomic<bool> stop{false};
    const std::vector<float> samples = tone(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const auto heard = transcribe_on(c.file, samples, std::nullopt, {}, stop);
        ASSERT_FALSE(heard);
        EXPECT_NE(heard.error().message.find(c.says), std::string::npos) << heard.error();
    }
    // The model itself is good here, so the refusal can only come from the language code.
    const auto klingon = transcribe_on(quick_, samples, "tlh", {}, stop);
    ASSERT_FALSE(klingon);
    EXPECT_EQ(klingon.error(), "the speech model doesn't know the language \"tlh\"");
}

// Files whose sizes and records the recogniser's loader would stop the program at (a row of quantised weights that
// ends inside a block, a file type it has no weights for), or would load with a tensor left unread or read past
// the spectrogram's bins: the structure check refuses each before the loader sees it.
TEST(SpeechModelFiles, FilesTheLoaderWouldStopAtOrLoadHalfAreRefused) {
    const kavro_os::folders::TempFolder folder("kavro-whisper-hostile");
    using testing::Record;
    // Only two-dimensional weights change type; biases and tensors of other dimensions stay as
    // written.
    const auto every_matrix = [](std::int32_t type) {
        return [type](std::vector<Record>& records) {
            for (Record& r : records) {
                if (r.ne.size() == 2 && r.name.ends_with("weight")) r.type = type;
            }
        };
    };
    // Name and change are captured by value because the returned edit runs after this call has
    // ended. A name that matches no record changes nothing, and the case then fails because the
    // file passes the check.
    const auto record = [](std::string_view name, std::function<void(Record&)> change) {
        return [name = std::string(name), change](std::vector<Record>& records) {
            for (Record& r : records) {
                if (r.name == name) change(r);
            }
        };
    };
    struct Case {
        std::string name;
        testing::Shape shape;
        std::string_view says;
    };
    const auto shape = [](std::int32_t ftype, std::int32_t state, std::function<void(std::vector<Record>&)> edit) {
        testing::Shape s;
        s.ftype = ftype;
        s.state = state;
        s.tokens = 0;
        s.edit = std::move(edit);
        return s;
    };
    // In the cases below, the first text answers sizes or file types that can't be used, the
    // second a file whose contents don't match its own header.
    constexpr std::string_view KIND = "of a kind this build can't use", DAMAGED = "is damaged";
    // The second argument of shape is the row width. ggml's blocks here hold 32 values, so widths
    // 1 and 16 end inside a block, while 64 fills two.
    std::vector<Case> cases = {
        // Quantised models whose rows are shorter than a block, their records written as 16-bit floats.
        {"q4_0 one wide", shape(2, 1, every_matrix(testing::F16)), KIND},
        {"q5_0 one wide", shape(8, 1, every_matrix(testing::F16)), KIND},
        {"q5_1 sixteen wide", shape(9, 16, every_matrix(testing::F16)), KIND},
        // File types the loader has no weight type for.
        {"file type 4", shape(4, 64, {}), KIND},
        {"file type 5", shape(5, 64, {}), KIND},
        {"file type 15", shape(15, 64, {}), KIND},
        // Records that are not the tensors the sizes call for.
        {"matrices of another type", shape(2, 64, every_matrix(testing::F16)), DAMAGED},
        {"a tensor missing",
         shape(1, 64,
               [](std::vector<Record>& r) {
                   std::erase_if(r, [](const Record& x) { return x.name == "decoder.ln.bias"; });
               }),
         DAMAGED},
        {"a tensor twice, another never",
         shape(1, 64, record("decoder.ln.bias", [](Record& r) { r.name = "decoder.ln.weight"; })), DAMAGED},
        {"a tensor of no model",
         shape(1, 64, record("decoder.ln.bias", [](Record& r) { r.name = "decoder.ln.extra"; })), DAMAGED},
        {"a matrix turned",
         shape(1, 64, record("encoder.blocks.0.mlp.0.weight", [](Record& r) { std::swap(r.ne[0], r.ne[1]); })),
         DAMAGED},
        {"a tensor with a fifth dimension",
         shape(1, 64,
               record("decoder.ln.bias",
                      [](Record& r) {
                          // Still 64 values in total, so only the number of dimensions is wrong.
                          r.ne = {64, 1, 1, 1, 1};
                      })),
         DAMAGED},
        {"the token table in floats",
         shape(1, 64, record("decoder.token_embedding.weight", [](Record& r) { r.type = testing::F32; })), DAMAGED},
    };
    testing::Shape bands = shape(1, 64, {});
    bands.filter_bands = 40;
    cases.push_back({"fewer filter bands than the encoder takes", bands, DAMAGED});
    testing::Shape bins = shape(1, 64, {});
    // One short of the 201 bins per band that an unedited file carries.
    bins.fft_bins = 200;
    cases.push_back({"filters of other bins", bins, DAMAGED});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / "model.bin";
        testing::write_whisper(file, c.shape);
        std::ifstream in(file, std::ios::binary);
        // Called directly and not through transcribe_on, so a file that slips past fails the
        // expectation here without reaching the loader.
        const auto checked = detail::check_model_stream(in);
        EXPECT_FALSE(checked);
        if (!checked) {
            EXPECT_NE(checked.error().message.find(c.says), std::string::npos) << checked.error();
        }
    }
}

// Quantised models of the published kinds, rows of whole blocks, pass the check and load.
TEST(SpeechModelFiles, QuantisedModelsLoad) {
    const testing::TwoCores two_cores;
    const kavro_os::folders::TempFolder folder("kavro-whisper-quantised");
    const std::atomic<bool> stop{false};
    const std::vector<float> short_sound(SPEECH_RATE / 20, 0.0F);  // too short to hear: only the loading runs
    // ggml keeps a quantisation version in the thousands: 1002 is type 2 with version 1, and 2009
    // is type 9 with version 2.
    for (const std::int32_t ftype : {2, 7, 8, 9, 1002, 2009}) {
        SCOPED_TRACE(ftype);
        testing::Shape shape;
        shape.ftype = ftype;
        const fs::path file = folder.path() / "model.bin";
        testing::write_whisper(file, shape);
        std::ifstream in(file, std::ios::binary);
        const auto checked = detail::check_model_stream(in);
        EXPECT_TRUE(checked) << checked.error();
        const auto heard = transcribe_on(file, short_sound, "en", {}, stop);
        EXPECT_TRUE(heard) << heard.error();
    }
}

TEST(SpeechWords, TrimmedInSpeakingOrderAndHeldInsideTheClip) {
    const double nan = std::nan("");
    const std::array<RawWord, 7> raw{{
        {" Hello", 0.5, 0.9},
        {"  ", 1.0, 1.2},        // blank: left out
        {"world.\n", 1.3, 1.1},  // ends before it starts
        {" again", 1.0, 1.5},    // starts before the word before it
        {" late", 3.5, 9.0},     // runs past the clip
        {" odd", nan, nan},      // no times
        {" early", -2.0, -1.0},  // before the clip
    }};
    // Starts are raised to the start before and ends to their own start: "again" moves from 1.0 to
    // 1.3 and keeps 1.5, while "early" collapses to 3.5 on both sides. Ends stop at the clip's
    // 4.0.
    const std::vector<Word> want = {
        {"Hello", 0.5, 0.9}, {"world.", 1.3, 1.3}, {"again", 1.3, 1.5},
        {"late", 3.5, 4.0},  {"odd", 3.5, 3.5},    {"early", 3.5, 3.5},
    };
    EXPECT_EQ(words_of(raw, 4.0), want);
    EXPECT_TRUE(words_of({}, 4.0).empty());
}

TEST(SpeechModels, QualitiesThreadsAndWhereTheFileGoes) {
    EXPECT_EQ(speech_model(0).file, "ggml-base-q5_1.bin");
    EXPECT_EQ(speech_model(1).file, "ggml-small-q5_1.bin");
    // A quality number as high as 7 still yields a model.
    EXPECT_EQ(speech_model(7).label, "Better");
    EXPECT_EQ(speech_model_file("/data", speech_model(0)), fs::path("/data/models/whisper/ggml-base-q5_1.bin"));
    // The wanted counts fit one less than the cores, held between 1 and 8: 4 gives 3 and 32 gives
    // 8. Zero cores must give 1, where an unsigned 0 − 1 would wrap round.
    const std::array<std::pair<std::optional<unsigned>, int>, 6> threads{{
        {std::nullopt, 1},
        {0u, 1},
        {1u, 1},
        {2u, 1},
        {4u, 3},
        {32u, 8},
    }};
    for (const auto& [cores, want] : threads) {
        // The 99 only labels the unknown core count in a failure message.
        EXPECT_EQ(speech_threads(cores), want) << cores.value_or(99);
    }
    const auto missing = kept_model("/nowhere/models/whisper/ggml-base-q5_1.bin");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "The speech model isn't on this computer: put ggml-base-q5_1.bin in /nowhere/models/whisper.");
}

}  // namespace
}  // namespace kavro_speech
