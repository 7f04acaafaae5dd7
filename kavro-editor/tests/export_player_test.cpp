// The player of a finished export over files made by ffmpeg: its clock (play, pause, seek, the end) on a clock the
// test moves, the sound it starts and stops, the files it cannot play, and the file's sound fed to an output.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_audio.h"
#include "kavro_editor/editor/export_player.h"
#include "kavro_media/audio.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using kavro_editor::editor::export_player::FileSound;
using kavro_editor::editor::export_player::ResultPlayer;
using kavro_editor::editor::export_player::Sound;
using Clock = ResultPlayer::Clock;

namespace {

using support::ffmpeg;

// What the player asked of its sound, in order: "start 0.5", "stop".
struct Heard {
    std::vector<std::string> said;
};

class HeardSound final : public Sound {
  public:
    explicit HeardSound(std::shared_ptr<Heard> heard) : heard_(std::move(heard)) {}
    void start(double from) override { heard_->said.push_back(fmt::format("start {}", from)); }
    void stop() override { heard_->said.emplace_back("stop"); }

  private:
    std::shared_ptr<Heard> heard_;
};

class ResultPlaying : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = kavro_os::folders::fresh_temp_dir("kavro-export-player");
        video = ffmpeg(dir, "v.mp4",
                       {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=2", "-f", "lavfi", "-i",
                        "sine=f=440:r=48000:d=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-shortest"});
        sound = ffmpeg(dir, "s.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1.5"});
    }
    void TearDown() override { fs::remove_all(dir); }

    // A player of `file` on the test's clock, its sound recorded instead of played.
    ResultPlayer open(const fs::path& file, bool pictures) {
        auto p = ResultPlayer::open(file, {pictures, 640, 640});
        for (int i = 0; i < 2500 && !p.ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(p.ready()) << "the player's thread opened " << file.filename();
        p.set_clock([this] { return now; });
        p.set_sound(std::make_unique<HeardSound>(heard));
        return p;
    }

    fs::path dir;
    fs::path video;
    fs::path sound;
    Clock::time_point now = Clock::now();
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

}  // namespace

TEST_F(ResultPlaying, PlayPauseSeekAndTheEnd) {
    auto p = open(video, true);
    ASSERT_FALSE(p.broken());
    EXPECT_NEAR(p.duration(), 2.0, 0.1);

    p.seek(0.5);
    EXPECT_FALSE(p.playing()) << "seeking while paused stays paused";
    EXPECT_DOUBLE_EQ(p.time(), 0.5);
    p.play();
    now += std::chrono::milliseconds(250);
    EXPECT_NEAR(p.time(), 0.75, 1e-9);
    p.seek(1.25);
    EXPECT_TRUE(p.playing()) << "seeking while playing plays on from the new time";
    now += std::chrono::seconds(5);
    EXPECT_DOUBLE_EQ(p.time(), p.duration()) << "the end is noticed";
    EXPECT_FALSE(p.playing());
    EXPECT_EQ(heard->said, (std::vector<std::string>{"stop", "start 0.5", "stop", "start 1.25", "stop"}))
        << "a seek while playing starts the sound again from there; the end stops it";
    p.play();
    EXPECT_DOUBLE_EQ(p.time(), 0) << "play at the end starts from 0";
    p.pause();

    p.seek(99);
    EXPECT_DOUBLE_EQ(p.time(), p.duration());
    p.seek(-3);
    EXPECT_DOUBLE_EQ(p.time(), 0);
}

TEST_F(ResultPlaying, SoundOnlyAndFilesThatCannotBePlayed) {
    auto s = open(sound, false);
    EXPECT_FALSE(s.broken());
    EXPECT_NEAR(s.duration(), 1.5, 0.05);

    EXPECT_TRUE(open(sound, true).broken()) << "pictures wanted from a file without any";
    std::ofstream(dir / "empty.mp4") << "";
    auto empty = open(dir / "empty.mp4", false);
    EXPECT_TRUE(empty.broken());
    empty.play();
    EXPECT_FALSE(empty.playing()) << "a broken player stays paused";
}

namespace {

// An output that hands its render function to the test instead of a device.
struct CapturedOutput final : kavro_os::audio::Output {
    struct Stream final : kavro_os::audio::Stream {
        [[nodiscard]] kavro_os::audio::Format format() const override { return {48000, 2}; }
        [[nodiscard]] std::string device() const override { return {}; }
        [[nodiscard]] bool lost() const override { return false; }
    };
    std::vector<std::string> output_names() override { return {}; }
    tl::expected<std::unique_ptr<kavro_os::audio::Stream>, kavro_os::PlatformError> open(
        const std::optional<std::string>&, kavro_os::audio::Render r) override {
        render = std::move(r);
        ++opened;
        return std::make_unique<Stream>();
    }
    std::atomic<int> opened{0};
    kavro_os::audio::Render render;
};

bool wait_opened(const FileSound& s) {
    for (int i = 0; i < 2000 && !s.opened(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return s.opened();
}

bool wait_decoded(const FileSound& s, double t) {
    for (int i = 0; i < 2000 && !s.decoded(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return s.decoded(t);
}

}  // namespace

// The file's sound reaches the output from the started time, silence while stopped or where the decoder has not
// been yet, and one stream serves every start.
TEST_F(ResultPlaying, FileSoundPlaysTheFileFromTheStartedTime) {
    const fs::path tone = ffmpeg(dir, "tone.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=9", "-ac", "2"});
    auto output = std::make_shared<CapturedOutput>();
    const auto frozen = Clock::now();
    FileSound s(tone, output, [frozen] { return frozen; });
    std::vector<float> out(2 * 1024, 1.0f);
    EXPECT_EQ(output->opened, 0) << "nothing opens before the first start";

    s.start(5.0);
    ASSERT_TRUE(wait_opened(s));
    ASSERT_EQ(output->opened, 1);
    ASSERT_TRUE(wait_decoded(s, 5.0));
    output->render(out, 2);
    const auto want =
        kavro_media::audio::decode_sound_track(tone, std::make_pair(5.0, 5.0 + 1024.0 / 48000), 48000, std::nullopt);
    ASSERT_TRUE(want && *want);
    const auto& left = (*want)->channels.front();
    ASSERT_EQ(left.size(), 1024u);
    float loudest = 0;
    for (std::size_t i = 0; i < 1024; ++i) {
        ASSERT_NEAR(out[2 * i], left[i], 1e-4) << "sample " << i;
        loudest = std::max(loudest, std::abs(out[2 * i]));
    }
    EXPECT_GT(loudest, 0.05f) << "the tone is heard, not silence";

    s.stop();
    output->render(out, 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << "stopped is silent";

    s.start(0.25);
    EXPECT_EQ(output->opened, 1) << "the stream is kept";
    ASSERT_TRUE(wait_decoded(s, 0.25));
    output->render(out, 2);
    const auto at = static_cast<std::size_t>(0.25 * 48000);
    const auto whole = kavro_media::audio::decode_sound_track(tone, std::nullopt, 48000, std::nullopt);
    ASSERT_TRUE(whole && *whole);
    EXPECT_NEAR(out[2 * 100], (*whole)->channels.front()[at + 100], 1e-4);
}

// The device is opened on the sound's thread: a start returns while the open takes its time, and the sound joins
// where the picture has got to by the time the device is ready.
TEST_F(ResultPlaying, FileSoundOpensTheDeviceOffTheCallingThreadAndJoinsThePicture) {
    const fs::path tone = ffmpeg(dir, "tone.wav", {"-f", "lavfi", "-i", "sine=f=330:r=48000:d=6", "-ac", "2"});
    auto output = std::make_shared<fake_audio::Output>();
    std::promise<void> device_ready;
    output->hold = device_ready.get_future().share();
    auto now = Clock::now();
    FileSound s(tone, output, [&now] { return now; });

    s.start(2.0);  // would never return if it opened the held device itself
    for (int i = 0; i < 2000 && output->held.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(output->held.load(), 1) << "the open runs on the sound's thread";
    EXPECT_FALSE(s.opened());
    now += std::chrono::milliseconds(1500);  // the picture plays on by its clock meanwhile
    device_ready.set_value();
    ASSERT_TRUE(wait_opened(s));
    ASSERT_TRUE(wait_decoded(s, 3.5));
    const auto heard = output->pull(512);
    const auto want =
        kavro_media::audio::decode_sound_track(tone, std::make_pair(3.5, 3.5 + 512.0 / 48000), 48000, std::nullopt);
    ASSERT_TRUE(want && *want);
    for (std::size_t i = 0; i < 512; i += 37) {
        ASSERT_NEAR(heard[2 * i], (*want)->channels.front()[i], 1e-4) << "sample " << i << " after 3.5 s";
    }
    s.start(1.0);
    ASSERT_TRUE(wait_decoded(s, 1.0));
    const auto again = output->pull(64);
    const auto at_one =
        kavro_media::audio::decode_sound_track(tone, std::make_pair(1.0, 1.0 + 64.0 / 48000), 48000, std::nullopt);
    ASSERT_TRUE(at_one && *at_one);
    EXPECT_NEAR(again[2 * 40], (*at_one)->channels.front()[40], 1e-4) << "an open stream seeks to the start exactly";
    EXPECT_EQ(output->opens, 1);
}

// Dropping a sound whose decoder is still busy waits for it and leaves no thread behind (the sanitizer builds
// see a thread that outlives it); a file without sound plays silence.
TEST_F(ResultPlaying, FileSoundDroppedWhileDecodingAndFilesWithoutSound) {
    const fs::path tone = ffmpeg(dir, "long.wav", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=60"});
    for (int i = 0; i < 3; ++i) {
        auto output = std::make_shared<CapturedOutput>();
        auto s = std::make_unique<FileSound>(tone, output);
        s->start(i * 10.0);
        s.reset();
    }
    const fs::path mute = ffmpeg(dir, "mute.mp4",
                                 {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=10:duration=1", "-c:v", "libx264",
                                  "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    auto output = std::make_shared<CapturedOutput>();
    FileSound s(mute, output);
    s.start(0);
    ASSERT_TRUE(wait_opened(s));
    std::vector<float> out(256, 1.0f);
    output->render(out, 2);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}
