/*
 * Checks how playback copies of a project's own clips are named, when they are made, and when the
 * player reads them in place of the source. Small clips are encoded with ffmpeg inside the test's
 * own project folder, so the decision to copy rests on real codecs, sizes and key frames. One test
 * calls make_one directly with its settings; the registry tests call read_path, which takes none,
 * so they publish theirs first. The registry makes its copies in the background, which is why
 * those tests poll state_of up to a deadline.
 */
#include "kavro_editor/editor/copies.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kavro_media/proxy.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"

namespace {

namespace fs = std::filesystem;
namespace copies = kavro_editor::editor::copies;
using kavro_core::preferences::EditSettings;

// Publishes `settings` for the test and the defaults again after it.
struct SettingsInForce {
    explicit SettingsInForce(const EditSettings& s) { kavro_core::preferences::publish_edit_settings(s); }
    // The defaults come back, not the settings in force before. A nested scope therefore ends with
    // defaults too, which suits the tests here because their outer scope holds defaults as well.
    ~SettingsInForce() { kavro_core::preferences::publish_edit_settings(EditSettings{}); }
};

// The parent folder is created first because a fresh project has no media folder, and ffmpeg does
// not make one. The codec arguments stand between input and output, so they apply to the output.
void make_clip(const fs::path& out, const std::string& source, std::vector<std::string> codec) {
    fs::create_directories(out.parent_path());
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin",
                                  "-y",     "-f",           "lavfi",     "-i",    source};
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(out.string());
    const auto made = kavro_os::process::run_output(kavro_test::ffmpeg::reproducible(std::move(args)), 1 << 16);
    ASSERT_TRUE(made && made->exit_code == 0) << out;
}

const std::vector<std::string> H264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};

class CopiesTest : public ::testing::Test {
  protected:
    // A folder of its own for each test keeps copies made by one test from being found as ready by
    // another.
    void SetUp() override { project = kavro_os::folders::fresh_temp_dir("kavro-copies"); }
    void TearDown() override { fs::remove_all(project); }
    fs::path project;
};

TEST_F(CopiesTest, OwnClipsAndTheirCopyNames) {
    const fs::path p = "/p";
    struct Case {
        fs::path path;
        bool own;
    };
    // Folders are compared as whole names: /p/mediax starts with the same letters as /p/media but
    // lies outside it. The stock folder is inside media and is still left out.
    const std::array<Case, 5> cases{{{"/p/media/a.mp4", true},
                                     {"/p/media/sub/a.mp4", true},
                                     {"/p/media/stock/a.mp4", false},
                                     {"/p/mediax/a.mp4", false},
                                     {"/elsewhere/a.mp4", false}}};
    for (const Case& c : cases) EXPECT_EQ(copies::is_own_clip(p, c.path), c.own) << c.path;

    // The space becomes an underscore and the source's extension stays in the name, so a .MOV and
    // an .mp4 of the same name get different copies.
    EXPECT_EQ(copies::copy_path(p, "/p/media/Beach day.MOV"), fs::path("/p/cache/proxy-Beach_day.MOV.mp4"));
    EXPECT_EQ(copies::partial_path("/p/cache/proxy-Beach_day.MOV.mp4"),
              fs::path("/p/cache/proxy-Beach_day.MOV.part.mp4"));
    const std::string long_name(200, 'x');
    // The name is cut to 120 characters; "proxy-" adds 6 and ".mp4" adds 4, which makes 130.
    EXPECT_EQ(copies::copy_path(p, "/p/media/" + long_name).filename().string().size(), 120u + 10);
    // Two clips of one name in two folders never share a copy.
    EXPECT_NE(copies::copy_path(p, "/p/media/a/clip.mp4"), copies::copy_path(p, "/p/media/b/clip.mp4"));
    // A clip directly in media carries no folder mark, one in a subfolder does, so the two names
    // differ.
    EXPECT_NE(copies::copy_path(p, "/p/media/a/clip.mp4"), copies::copy_path(p, "/p/media/clip.mp4"));
    // The folder's mark (32-bit FNV-1a of "media/a") names copies already on disk: it never changes.
    EXPECT_EQ(copies::copy_path(p, "/p/media/a/clip.mp4"), fs::path("/p/cache/proxy-clip.mp4-9138503f.mp4"));
}

TEST_F(CopiesTest, WhichClipsGetWhichCopy) {
    const fs::path big = project / "media" / "big.mp4";
    // Two frames are enough here (0.4 s at 5 a second), since the size is what calls for a copy.
    make_clip(big, "color=c=blue:s=3840x2160:r=5:d=0.4", H264);
    const fs::path every_second = project / "media" / "dense.mp4";
    // A key frame at least every 5 frames at 5 frames a second means gaps of no more than 1 s.
    make_clip(every_second, "testsrc=s=64x48:r=5:d=5", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "5"});
    const fs::path sparse = project / "media" / "sparse.mp4";
    // The 50 frames never reach the limit of 1000 and scene cuts add no key frames, so just the
    // forced ones at 0, 4 and 8 s remain.
    make_clip(
        sparse, "testsrc=s=64x48:r=5:d=10",
        {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1000", "-sc_threshold", "0", "-force_key_frames", "0,4,8"});
    const fs::path hevc = project / "media" / "phone.mp4";
    make_clip(hevc, "testsrc=s=64x48:r=5:d=1",
              {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none"});

    // Relies on both switches being on by default; the two variants below each turn one off.
    EditSettings both;
    both.proxy_size = 540;
    EditSettings proxies_only = both;
    proxies_only.smooth_copies = false;
    EditSettings smooth_only = both;
    smooth_only.proxies = false;
    struct Case {
        const char* what;
        fs::path source;
        EditSettings settings;
        bool copied;
        std::uint32_t width, height;
    };
    // Two reasons lead to a copy, each under its own switch: a large picture under proxies, and a
    // codec other than H.264 or distant key frames under smooth copies. 2160 lines scaled to 540
    // turn a width of 3840 into 960. A 64x48 clip copied for smoothness keeps its size and is not
    // enlarged to 540.
    const std::array<Case, 7> cases{{
        {"4K with proxies", big, both, true, 960, 540},
        {"4K without proxies, smooth copies on", big, smooth_only, false, 0, 0},
        {"H.264 with a key frame a second", every_second, both, false, 0, 0},
        {"H.264 with key frames 4 s apart", sparse, both, true, 64, 48},
        {"the same without smooth copies", sparse, proxies_only, false, 0, 0},
        {"HEVC", hevc, both, true, 64, 48},
        {"HEVC without smooth copies", hevc, proxies_only, false, 0, 0},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path copy = copies::copy_path(project, c.source);
        // Some sources appear twice with different settings. Without this the copy from the
        // earlier case would still be there when the later one expects none.
        fs::remove(copy);
        std::atomic<bool> stop{false};
        // There are three outcomes: no value on failure, NotNeeded when the source will do, and
        // Ready when the copy is in place.
        const auto state = copies::make_one(c.source, copy, c.settings, stop, {});
        ASSERT_TRUE(state);
        if (!c.copied) {
            EXPECT_TRUE(std::holds_alternative<copies::NotNeeded>(*state));
            EXPECT_FALSE(fs::exists(copy));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<copies::Ready>(*state));
        // The facts are read from the copy itself, so an HEVC source has to come out as H.264 on
        // disk.
        const auto facts = kavro_media::proxy::play_facts(copy);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->codec, "h264");
        EXPECT_EQ(facts->width, c.width);
        EXPECT_EQ(facts->height, c.height);
        EXPECT_FALSE(fs::exists(copies::partial_path(copy)));
    }
    // A file that is no clip gets no state and no copy.
    const fs::path text = project / "media" / "notes.mp4";
    { std::ofstream(text) << "not a clip"; }
    std::atomic<bool> stop{false};
    EXPECT_FALSE(copies::make_one(text, copies::copy_path(project, text), both, stop, {}));
}

TEST_F(CopiesTest, ThePlayerReadsTheCopyOnceItsFileExists) {
    const fs::path sparse = project / "media" / "sparse.mp4";
    // The whole clip is 50 frames, so with this limit and no scene cuts it has a single key frame
    // and needs a copy under the default settings.
    make_clip(sparse, "testsrc=s=64x48:r=5:d=10",
              {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1000", "-sc_threshold", "0"});
    const fs::path stock = project / "media" / "stock" / "s.mp4";
    make_clip(stock, "testsrc=s=64x48:r=5:d=10", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1000"});
    // The settings, like the counter below, are declared before the registry and so outlive it.
    // The counter must, because the callback holds a reference to it, and it is atomic because the
    // callback may run on another thread.
    const SettingsInForce on{EditSettings{}};
    std::atomic<int> wakes{0};
    copies::Copies registry([&] { ++wakes; });
    EXPECT_EQ(registry.read_path(sparse), sparse) << "no project yet";
    registry.set_project(project);
    // Taken before the first request that can start a copy, so that the later comparison catches
    // the change.
    const std::uint64_t before = registry.generation();
    // Asking for the path is also what starts the copy: nothing else requests it before the wait
    // below.
    EXPECT_EQ(registry.read_path(sparse), sparse) << "the clip's own file until the copy is made";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A clip with no state yet counts as NotNeeded here, which keeps the loop waiting. The
    // deadline ends the loop if the copy never gets ready, and the ASSERT after it then reports
    // that.
    while (!std::holds_alternative<copies::Ready>(registry.state_of(sparse).value_or(copies::NotNeeded{})) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::holds_alternative<copies::Ready>(registry.state_of(sparse).value_or(copies::NotNeeded{})));
    EXPECT_GT(registry.generation(), before) << "the drawers open their readers again";
    EXPECT_GT(wakes.load(), 0);
    const fs::path copy = copies::copy_path(project, sparse);
    EXPECT_EQ(registry.read_path(sparse), copy);
    EXPECT_EQ(registry.read_path(stock), stock) << "stock media never gets a copy";
    // There is no state at all, not even NotNeeded.
    EXPECT_FALSE(registry.state_of(stock));
    {
        // The copy is ready by now and is still passed over, so read_path follows the settings in
        // force at each call. The scope ends before the next registry is made, which needs the
        // defaults again.
        EditSettings off;
        off.proxies = false;
        off.smooth_copies = false;
        const SettingsInForce both_off{off};
        EXPECT_EQ(registry.read_path(sparse), sparse) << "both switches off: the clip's own file";
    }

    // A copy left by an earlier run is taken as it is in a fresh registry.
    const auto written = fs::last_write_time(copy);
    copies::Copies again;
    again.set_project(project);
    // The first call already gives the copy, with no wait, because the file is there.
    EXPECT_EQ(again.read_path(sparse), copy);
    EXPECT_TRUE(std::holds_alternative<copies::Ready>(again.state_of(sparse).value_or(copies::NotNeeded{})));
    EXPECT_EQ(fs::last_write_time(copy), written) << "not made again";
}

TEST_F(CopiesTest, AnotherProjectStopsTheCopyAtWorkWithoutFailingIt) {
    const fs::path slow = project / "media" / "slow.mp4";
    // 1800 frames give the copy enough work for the 5 ms polling below to meet it while it is
    // being made.
    make_clip(slow, "testsrc=s=320x240:r=30:d=60", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "1000"});
    const SettingsInForce on{EditSettings{}};
    copies::Copies registry;
    registry.set_project(project);
    (void)registry.read_path(slow);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::holds_alternative<copies::Making>(registry.state_of(slow).value_or(copies::NotNeeded{})) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto state = registry.state_of(slow);
    ASSERT_TRUE(state && std::holds_alternative<copies::Making>(*state));
    const fs::path other = kavro_os::folders::fresh_temp_dir("kavro-copies-other");
    // Changing the project drops the known states and tells the running copy to stop.
    registry.set_project(other);
    EXPECT_FALSE(registry.state_of(slow)) << "a fresh registry for the other project";
    // The stopped copy leaves neither the copy nor its partial file.
    const fs::path copy = copies::copy_path(project, slow);
    // The stop takes effect in the background, so the partial file can outlast set_project for a
    // moment. The checks after the loop fail if it is still there after 10 s.
    const auto stopped_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(copies::partial_path(copy)) && std::chrono::steady_clock::now() < stopped_by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::exists(copies::partial_path(copy)));
    EXPECT_FALSE(fs::exists(copy));
    // The fixture removes just its own project folder, so this one is removed by hand.
    fs::remove_all(other);
}

}  // namespace
