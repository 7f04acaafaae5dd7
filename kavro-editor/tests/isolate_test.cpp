// The voice isolation job's work with stand-ins for the separation network: a mono source made into two stereo
// files, and every way it ends early with its sentence.
#include "kavro_editor/editor/isolate.h"
#include "kavro_test/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "kavro_export/sound_cache.h"
#include "kavro_media/audio.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace isolate_test {
namespace {

namespace fs = std::filesystem;
namespace iso = kavro_editor::editor::isolate;

fs::path model(std::string_view name) {
    return fs::path(kavro_test::paths::SPEECH_MODELS) / (std::string(name) + ".onnx");
}

// Sums in double so that long sounds lose little precision, and divides by at least 1 so that an
// empty channel gives 0 instead of a division by zero.
double rms(const std::vector<float>& v) {
    double sum = 0;
    for (const float x : v) sum += double(x) * x;
    return std::sqrt(sum / std::max<double>(1, double(v.size())));
}

// dir must be declared before project, which is built from it. The project folder itself is not
// created here, so the job starts without one. TearDown removes dir with everything the tests put
// in it.
class IsolateFiles : public ::testing::Test {
  protected:
    fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-isolate-files");
    fs::path project = dir / "project";
    void TearDown() override { fs::remove_all(dir); }

    // Makes three seconds of a 300 Hz tone with one channel at 22050 Hz, so the job has to cope
    // with both a missing second channel and a rate that differs from the 44100 Hz used by read.
    iso::IsolateSource mono() {
        const fs::path file = support::ffmpeg(dir, "mono.wav",
                                              {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050:duration=3",
                                               "-af", "volume=0.5", "-c:a", "pcm_s16le"});
        return {file, std::nullopt, {}};
    }
    // Decodes at 44100 Hz whatever the file's own rate, so sample counts of source and results can
    // be compared. A failed decode and a file without sound both come back as nullopt.
    std::optional<kavro_media::audio::Sound> read(const fs::path& file) {
        auto s = kavro_media::audio::decode_sound_track(file, std::nullopt, 44100, std::nullopt);
        if (!s || !*s) return std::nullopt;
        return **s;
    }
};

}  // namespace

TEST_F(IsolateFiles, AMonoSourceBecomesTwoStereoFilesOfItsLength) {
    const auto source = mono();
    // Collects each progress report, so the comparison below checks their number as well as the
    // final share.
    std::vector<double> shares;
    const std::atomic<bool> stop{false};
    const auto done =
        iso::isolate_files(model("isolate_scale"), project, source, stop, [&](double f) { shares.push_back(f); });
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(shares, std::vector<double>{1.0}) << "three seconds are one window";
    ASSERT_TRUE(iso::made(project, source));
    const auto input = read(source.path);
    // The last argument picks the file: true for the voice, false for the rest.
    const auto voice = read(kavro_export::sound::isolated_path(project, source.path, std::nullopt, true));
    const auto rest = read(kavro_export::sound::isolated_path(project, source.path, std::nullopt, false));
    ASSERT_TRUE(input && voice && rest);
    ASSERT_EQ(voice->channels.size(), 2u);
    ASSERT_EQ(rest->channels.size(), 2u);
    EXPECT_EQ(voice->channels[0].size(), input->channels[0].size());
    const double in = rms(input->channels[0]);
    // The levels below are divided by this one, so a silent or nearly silent source must fail here
    // first.
    ASSERT_GT(in, 0.02);
    // The same sound went in on both sides: a quarter and a half of it come out as the voice, three quarters and a
    // half as the rest.
    EXPECT_NEAR(rms(voice->channels[0]) / in, 0.25, 0.002);
    EXPECT_NEAR(rms(voice->channels[1]) / in, 0.5, 0.002);
    // Voice and rest add up to the source on each side: 0.25 + 0.75 and 0.5 + 0.5. The left and
    // right shares differ, so swapped or merged sides would show.
    EXPECT_NEAR(rms(rest->channels[0]) / in, 0.75, 0.002);
    EXPECT_NEAR(rms(rest->channels[1]) / in, 0.5, 0.002);
}

TEST_F(IsolateFiles, EachEarlyEndSaysItsSentenceAndWritesNothing) {
    const auto source = mono();
    { std::ofstream(dir / "notes.wav") << "not a sound"; }
    const iso::IsolateSource unreadable{dir / "notes.wav", std::nullopt, {}};
    // 960 seconds are 16 minutes, one over the limit. One channel of 8 bits at 8000 Hz keeps the
    // file under 8 MB.
    const fs::path long_file = support::ffmpeg(
        dir, "long.wav", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "960", "-c:a", "pcm_u8"});
    const iso::IsolateSource sixteen_minutes{long_file, std::nullopt, {}};
    struct Case {
        const char* what;
        fs::path network;
        iso::IsolateSource source;
        bool stopped;
        std::string sentence;
    };
    // Each case changes one thing against a run that would succeed: the network, the source or the
    // stop flag. Being stopped is still a failed result, but with an empty sentence, so a caller
    // can tell it from an error worth showing.
    const Case cases[] = {
        {"no model", dir / "none.onnx", source, false, "The voice isolation model isn't on this computer yet."},
        {"unreadable", model("isolate_scale"), unreadable, false, "This sound couldn't be read."},
        {"too long", model("isolate_scale"), sixteen_minutes, false,
         "Isolate voice works on sounds up to 15 minutes. Trim the clip into shorter parts and try again."},
        {"wrong shape", model("isolate_one_stem"), source, false,
         "The voice couldn't be isolated: stems of 687960 values"},
        {"stopped", model("isolate_scale"), source, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is set before the job starts, so this covers a stop that is already there, not
        // one raised halfway.
        const std::atomic<bool> stop{c.stopped};
        // The progress callback is left empty here, which the job has to accept.
        const auto done = iso::isolate_files(c.network, project, c.source, stop, {});
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.sentence);
        // All cases share one project, so a file left behind for the same source would also show
        // up in a later case.
        EXPECT_FALSE(iso::made(project, c.source));
    }
    // A cache that cannot be made: the disk sentence.
    fs::create_directories(project);
    { std::ofstream(project / "cache") << "in the way"; }
    const std::atomic<bool> stop{false};
    const auto full = iso::isolate_files(model("isolate_scale"), project, source, stop, {});
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "The isolated sound couldn't be saved \u2014 check the free space.");
}

}  // namespace isolate_test
