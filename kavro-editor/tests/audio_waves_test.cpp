// The Audio tab rows' waveform strips: bars as tall as the sound under them, from the sound file or from the
// library's own picture, and nothing for what cannot be read.
#include "kavro_editor/editor/audio/waves.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kavro_os/folders.h"
#include "support/drive.h"

namespace audio_waves_test {
namespace {

namespace fs = std::filesystem;
namespace waves = kavro_editor::editor::audio::waves;

// The height of the bar in column `x`, and whether it is centred.
std::pair<std::uint32_t, bool> bar(const kavro_editor::editor::tile_shelf::Picture& p, std::uint32_t x) {
    std::uint32_t first = p.height, n = 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (p.rgba[(std::size_t{y} * p.width + x) * 4 + 3] != 0) {
            first = std::min(first, y);
            ++n;
        }
    }
    return {n, n == 0 || first == (p.height - n) / 2};
}

}  // namespace

TEST(AudioWaves, BarsFollowTheLoudestSampleOfTheirColumn) {
    kavro_media::peaks::Peaks peaks;
    // Eight buckets over four columns: full, half (its louder bucket counts), silent, a trace.
    peaks.mins = {-1.0f, -0.2f, -0.1f, -0.5f, 0, 0, 0, -0.001f};
    peaks.maxs = {0.5f, 0.3f, 0.1f, 0.2f, 0, 0, 0.001f, 0};
    const auto strip = waves::strip_of(peaks, 4, 24);
    ASSERT_EQ(strip.width, 4U);
    ASSERT_EQ(strip.rgba.size(), 4U * 24 * 4);
    const std::pair<std::uint32_t, bool> want[] = {{24, true}, {12, true}, {0, true}, {1, true}};
    for (std::uint32_t x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(bar(strip, x), want[x]);
    }
    // Fewer buckets than columns (a short sound): each column shows the bucket it lies in, none is left out.
    kavro_media::peaks::Peaks few;
    few.mins = {-1.0f, -0.5f};
    few.maxs = {1.0f, 0.5f};
    const auto wide = waves::strip_of(few, 4, 24);
    const std::uint32_t few_want[] = {24, 24, 12, 12};
    for (std::uint32_t x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(bar(wide, x).first, few_want[x]);
    }
    EXPECT_TRUE(waves::strip_of({}, 4, 24).rgba.empty());
    kavro_media::peaks::Peaks silent;
    silent.mins = {0, 0};
    silent.maxs = {0, 0};
    const auto quiet = waves::strip_of(silent, 4, 24);
    EXPECT_EQ(bar(quiet, 0).first, 0U) << "silence draws no bars";
}

TEST(AudioWaves, StripsComeFromTheSoundOrTheLibrarysPicture) {
    const fs::path dir = kavro_os::folders::fresh_temp_dir("kavro-audio-waves");
    // One second of tone, then one of silence.
    const fs::path tone = support::ffmpeg(dir, "tone.wav",
                                          {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                                           "-af", "apad=pad_dur=1", "-c:a", "pcm_s16le"});
    const auto drawn = waves::strip({tone, waves::WaveOf::From::Sound});
    ASSERT_EQ(drawn.width, waves::STRIP_W);
    ASSERT_EQ(drawn.height, waves::STRIP_H);
    EXPECT_EQ(bar(drawn, 40).first, waves::STRIP_H) << "the tone fills its half";
    EXPECT_EQ(bar(drawn, waves::STRIP_W - 40).first, 0U) << "the silence draws nothing";

    const fs::path picture =
        support::ffmpeg(dir, "strip.png", {"-f", "lavfi", "-i", "color=c=white:size=200x20", "-frames:v", "1"});
    const auto shown = waves::strip({picture, waves::WaveOf::From::Picture});
    EXPECT_EQ(shown.width, 200U);
    EXPECT_EQ(shown.height, 20U);

    { std::ofstream(dir / "junk.wav") << "not a sound"; }
    EXPECT_TRUE(waves::strip({dir / "junk.wav", waves::WaveOf::From::Sound}).rgba.empty());
    EXPECT_TRUE(waves::strip({dir / "gone.png", waves::WaveOf::From::Picture}).rgba.empty());
    fs::remove_all(dir);
}

}  // namespace audio_waves_test
