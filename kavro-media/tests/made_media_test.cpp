// The media the tests make with the ffmpeg tool is the same bytes whatever the cores of the machine that makes it:
// the tolerances of the drawing tests are measured on those very files.
#include "kavro_os/process.h"
#include "kavro_test/ffmpeg.h"
#include "support/media.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first core this process may run on, when it may run on more than one.
std::optional<int> one_of_several_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2) return std::nullopt;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) return cpu;
    }
    return std::nullopt;
}

// The bytes ffmpeg writes to `out` for `args`, its process held to `cores` (taskset's list) when there are some.
std::string made(const fs::path& out, const std::vector<std::string>& args, const std::string& cores) {
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back(out.string());
    cmd = kavro_test::ffmpeg::reproducible(std::move(cmd));
    if (!cores.empty()) cmd.insert(cmd.begin(), {"taskset", "-c", cores});
    const auto done = kavro_os::process::run_output(cmd, 1 << 16);
    EXPECT_TRUE(done && done->exit_code == 0) << (done ? done->out : std::string("ffmpeg did not start"));
    return media_test::read(out);
}

}  // namespace

TEST(MadeMedia, EveryEncoderAndContainerWritesTheSameBytesOnOneCoreAsOnAll) {
    const auto core = one_of_several_cores();
    if (!core) GTEST_SKIP() << "this process may use only one core";
    struct Case {
        const char* file;
        std::vector<std::string> args;
    };
    const std::string pattern = "testsrc2=s=320x240:r=30:d=1";
    const Case cases[] = {
        {"x264.mp4", {"-f", "lavfi", "-i", pattern, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
        {"x265.mp4",
         {"-f", "lavfi", "-i", pattern, "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none"}},
        {"vp9.webm",
         {"-f", "lavfi", "-i", pattern, "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:v", "libvpx-vp9",
          "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"}},
        {"song.ogg", {"-f", "lavfi", "-i", "sine=f=440:r=48000:d=1", "-c:a", "libvorbis"}},
        {"slices.mpg", {"-f", "lavfi", "-i", pattern, "-f", "vob"}},
        {"long.mkv", {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1", "-c:a", "flac"}},
    };
    const fs::path dir = media_test::scratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string on_one = made(dir / ("one-" + std::string(c.file)), c.args, std::to_string(*core));
        const std::string on_all = made(dir / ("all-" + std::string(c.file)), c.args, "");
        EXPECT_FALSE(on_one.empty());
        EXPECT_TRUE(on_one == on_all) << on_one.size() << " bytes on one core, " << on_all.size() << " on all";
    }
}

TEST(MadeMedia, TheCommandsOwnOutputSettingsAreKeptBesideTheFixedOnes) {
    using kavro_test::ffmpeg::reproducible;
    const std::vector<std::string> x265 =
        reproducible({"ffmpeg", "-fflags", "+genpts", "-i", "in.mov", "-c:v", "libx265", "-x265-params",
                      "log-level=none", "-fflags", "+flush_packets", "out.mp4"});
    EXPECT_EQ(x265, (std::vector<std::string>{"ffmpeg", "-fflags", "+genpts", "-i", "in.mov", "-c:v", "libx265",
                                              "-x265-params", "log-level=none:pools=1:frame-threads=1", "-fflags",
                                              "+flush_packets+bitexact", "-threads", "1", "out.mp4"}));
    // An input's own flags are the input's: the output gets flags of its own.
    const std::vector<std::string> plain = reproducible({"ffmpeg", "-fflags", "+genpts", "-i", "in.mov", "out.png"});
    EXPECT_EQ(plain, (std::vector<std::string>{"ffmpeg", "-fflags", "+genpts", "-i", "in.mov", "-fflags", "+bitexact",
                                               "-threads", "1", "out.png"}));
}
