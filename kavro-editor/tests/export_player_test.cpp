// The player of a finished export over files made by ffmpeg: its clock (play, pause, seek, the end) on a clock the
// test moves, the sound playback it starts, and the files it cannot play.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "kavro_editor/editor/export_player.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"

namespace fs = std::filesystem;
using kavro_editor::editor::export_player::ResultPlayer;
using Clock = ResultPlayer::Clock;

namespace {

fs::path ffmpeg(const fs::path& dir, std::string_view name, std::vector<std::string> args) {
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back((dir / name).string());
    const auto done = kavro_os::process::run_output(cmd, 1 << 16);
    EXPECT_TRUE(done && done->exit_code == 0) << "ffmpeg could not make " << name;
    return dir / name;
}

struct Played {
    std::mutex lock;
    std::vector<double> starts;  ///< where each playback started
    std::vector<std::shared_ptr<std::atomic<bool>>> stops;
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
        p.set_clock([this] { return now; });
        p.set_sound([played = played](const fs::path&, std::shared_ptr<std::atomic<bool>> stop, double from) {
            const std::lock_guard lock(played->lock);
            played->starts.push_back(from);
            played->stops.push_back(std::move(stop));
        });
        return p;
    }
    void wait_for_playbacks(std::size_t n) {
        for (int i = 0; i < 500; ++i) {
            {
                const std::lock_guard lock(played->lock);
                if (played->starts.size() >= n) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    fs::path dir;
    fs::path video;
    fs::path sound;
    Clock::time_point now = Clock::now();
    std::shared_ptr<Played> played = std::make_shared<Played>();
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
    wait_for_playbacks(2);
    std::shared_ptr<std::atomic<bool>> current;
    {
        // The playback threads may report in either order.
        const std::lock_guard lock(played->lock);
        ASSERT_EQ(played->starts.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            if (played->starts[i] == 1.25) {
                current = played->stops[i];
            } else {
                EXPECT_EQ(played->starts[i], 0.5);
                EXPECT_TRUE(played->stops[i]->load()) << "the earlier playback was stopped";
            }
        }
    }
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->load());
    now += std::chrono::seconds(5);
    EXPECT_DOUBLE_EQ(p.time(), p.duration()) << "the end is noticed";
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(current->load()) << "the end stops the sound";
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
