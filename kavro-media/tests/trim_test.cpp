// Clip trimming: the packets written are the source's own from the key frame before the window to its end, the
// window is clamped to the clip, and every failure leaves no file behind.
#include "kavro_media/trim.h"

#include "kavro_os/process.h"
#include "support/media.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kavro_media::trim;

namespace {

// 6 s at 30 fps with B-frames, a key frame every second, and sound.
fs::path six_seconds() {
    // -g and -keyint_min both at 30 with scene cuts off pin the key frames to 0, 1, 2, 3, 4 and 5
    // s; the expectations below count on that. The B-frames make decode order differ from display
    // order, so pts and dts can be told apart.
    return media_test::make("trim-six.mp4", {"-f",
                                             "lavfi",
                                             "-i",
                                             "testsrc2=s=160x120:r=30:d=6",
                                             "-f",
                                             "lavfi",
                                             "-i",
                                             "sine=f=440:r=48000:d=6",
                                             "-c:v",
                                             "libx264",
                                             "-preset",
                                             "fast",
                                             "-bf",
                                             "2",
                                             "-g",
                                             "30",
                                             "-keyint_min",
                                             "30",
                                             "-sc_threshold",
                                             "0",
                                             "-pix_fmt",
                                             "yuv420p",
                                             "-c:a",
                                             "aac",
                                             "-shortest"});
}

// Times are in seconds. `pts` is when a frame is shown, `dts` when it is decoded. The hash covers
// the packet's data alone, so it stays equal when a copy shifts the times.
struct Packet {
    double pts = 0, dts = 0;
    bool key = false;
    std::string hash;
};

// The video packets of a file as ffprobe reads them, in file order.
std::vector<Packet> packets_of(const fs::path& file) {
    // ffprobe prints one comma-separated line per packet; p=0 drops the leading section name, so
    // the fields start with the pts.
    const auto got = kavro_os::process::run_output(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_packets", "-show_data_hash", "MD5", "-show_entries",
         "packet=pts_time,dts_time,flags,data_hash", "-of", "csv=p=0", file.string()},
        16 << 20);
    // Without any result the list comes back empty, which the callers check for before they index
    // into it.
    EXPECT_TRUE(got && got->exit_code == 0);
    std::vector<Packet> out;
    if (!got) return out;
    std::istringstream lines(got->out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string one; std::getline(fields, one, ',');) f.push_back(one);
        // Skips blank or short lines, since all four fields are read next. Both times must be
        // numbers for std::stod; a key frame is known by the K in its flags, as in "K__".
        if (f.size() < 4) continue;
        out.push_back({std::stod(f[0]), std::stod(f[1]), f[2].find('K') != std::string::npos, f[3]});
    }
    return out;
}

// One codec name per stream, in the file's order, so a sound track carried along would show up as
// an extra entry. If ffprobe cannot be run the list is empty, and a comparison with the expected
// names fails.
std::vector<std::string> stream_kinds(const fs::path& file) {
    const auto got = kavro_os::process::run_output(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", file.string()}, 1 << 16);
    std::vector<std::string> out;
    std::istringstream lines(got ? got->out : "");
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
}

// The order of a directory listing is unspecified, so the result can be compared directly only
// while one name is expected, as in the tests here; more names would need sorting first.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
}

// Each call sits in a new scratch folder, so a loop that passes the same name every time still
// starts with an empty one.
fs::path fresh(const std::string& name) {
    const fs::path dir = media_test::scratch() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// Works out from the source's own packet list which ones the cut must hold, then compares hashes
// in order. A re-encoded, missing, extra or reordered packet therefore fails the test.
TEST(TrimClip, CopiesTheSourcePacketsFromTheKeyFrameBeforeTheWindowToItsEnd) {
    const fs::path source = six_seconds();
    const auto all = packets_of(source);
    ASSERT_FALSE(all.empty());
    struct Case {
        double start, end;
        double cut_start, cut_end;
    };
    // `cut_start` and `cut_end` are the window after clamping to the 6 s clip: -5 to 3 becomes 0
    // to 3, and 4.2 to 70 becomes 4.2 to 6.
    const Case cases[] = {
        {2.5, 4.0, 2.5, 4.0},
        {3.0, 4.5, 3.0, 4.5},  // a window that starts on a key frame
        {-5, 3, 0, 3},         // clamped to the clip's start
        {4.2, 70, 4.2, 6},     // and to its end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "–" << c.end);
        const fs::path dir = fresh("trim-window");
        const fs::path out = dir / "clip.mp4";
        // Starts below zero, so a trim that never reports progress fails the check on the lower
        // bound.
        std::atomic<float> progress{-1};
        const auto trimmed = trim_clip(TrimFile{source}, out, media_test::NOT_CANCELLED, c.start, c.end, &progress);
        ASSERT_TRUE(trimmed) << code_of(trimmed.error());
        // The last packet copied is decoded a few frames before the window's end.
        EXPECT_GT(progress.load(), 0.8f);
        EXPECT_LE(progress.load(), 1.0f);
        // The start is known exactly, while the end may be clamped to the clip's real length,
        // which need not be 6 s to the last digit.
        EXPECT_DOUBLE_EQ(trimmed->start, c.cut_start);
        EXPECT_NEAR(trimmed->end, c.cut_end, 0.05);
        EXPECT_EQ(trimmed->bytes, fs::file_size(out));
        // Also shows that no temporary file stays beside the finished clip.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"clip.mp4"});
        EXPECT_EQ(stream_kinds(out), std::vector<std::string>{"h264"}) << "one video stream, the sound left out";

        // The source's packets: from the last key frame shown at or before the start, in file order, until the
        // first one decoded at or after the end.
        std::size_t first = 0;
        // Runs through all packets without stopping, so the last match wins: for a start of 2.5
        // the key frames at 0, 1 and 2 s qualify and the one at 2 s is kept. The small tolerance
        // lets a start of 3.0 take the key frame at 3 s itself.
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].key && all[i].pts <= c.cut_start + 1e-9) first = i;
        }
        std::vector<std::string> wanted;
        // The limit is the decode time against the end that was reported, already clamped. A frame
        // is never decoded after it is shown, so every frame shown before the end is included, and
        // some shown slightly later may come along as well.
        for (std::size_t i = first; i < all.size() && all[i].dts < trimmed->end - 1e-9; ++i)
            wanted.push_back(all[i].hash);
        const auto cut = packets_of(out);
        std::vector<std::string> got;
        for (const auto& p : cut) got.push_back(p.hash);
        EXPECT_EQ(got, wanted) << "the packets are copied unchanged";
        // Guards the `front()` below. With a start of 2.5 the first packet, shown at 2 s in the
        // source, must land at -0.5; with 3.0 it lands at 0.
        ASSERT_FALSE(cut.empty());
        // Times move by the window's start: the key frame before it lands before zero.
        EXPECT_NEAR(cut.front().pts, all[first].pts - c.cut_start, 0.002);
    }
}

// All cases write into one folder, which is listed once at the end, so any file left behind by any
// of them is caught. The generated sources live in the cache and do not appear in that listing.
TEST(TrimClip, RefusalsAndFailuresLeaveNoFile) {
    const fs::path source = six_seconds();
    const fs::path dir = fresh("trim-refused");
    const fs::path text = dir / "notes.mp4";
    // The name ends in .mp4 on purpose of the case: only the content shows that this is no video.
    media_test::write(text, "not a video at all");
    const fs::path mp3 = media_test::make("trim-tone.mp3", {"-f", "lavfi", "-i", "sine=d=3", "-c:a", "libmp3lame"});
    // -f vob names the muxer outright, so the container does not depend on the .mpg extension.
    const fs::path mpeg_ps =
        media_test::make("trim-ps.mpg", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=3", "-f", "vob"});
    // Set before any call, so the case that uses it meets a cancelled flag from the very start.
    std::atomic<bool> cancelled{true};
    struct Case {
        const char* name;
        fs::path source;
        fs::path output;
        double start, end;
        TrimError error;
        // Rows that leave this out share the flag that is never set; only the cancelled case
        // passes its own.
        const std::atomic<bool>* cancel = &media_test::NOT_CANCELLED;
    };
    // The short windows measure 0.4 s (1 to 1.4) and, once clamped to 6 s, 0.2 s (5.8 to 70); 8 to
    // 9 lies wholly outside. NaN compares false with everything, so a plain "shorter than" test
    // would not catch it. The last row has a good source and window, leaving the output as the
    // only thing that can fail.
    const Case cases[] = {
        {"a window under half a second", source, dir / "a.mp4", 1, 1.4, TrimError::TooShort},
        {"a window clamped to under half a second", source, dir / "b.mp4", 5.8, 70, TrimError::TooShort},
        {"a window wholly past the end", source, dir / "c.mp4", 8, 9, TrimError::TooShort},
        {"a window without a number", source, dir / "d.mp4", std::nan(""), 3, TrimError::TooShort},
        {"cancelled before it starts", source, dir / "e.mp4", 1, 3, TrimError::Aborted, &cancelled},
        {"no such file", dir / "gone.mp4", dir / "f.mp4", 1, 3, TrimError::Unreadable},
        {"a folder", dir, dir / "g.mp4", 1, 3, TrimError::Unreadable},
        {"not a video", text, dir / "h.mp4", 1, 3, TrimError::Unreadable},
        {"sound only, in a container that is not taken", mp3, dir / "i.mp4", 0, 2, TrimError::Unreadable},
        {"a program stream", mpeg_ps, dir / "j.mp4", 0, 2, TrimError::Unreadable},
        {"an output folder that does not exist", source, dir / "none" / "k.mp4", 1, 3, TrimError::CannotCopy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trimmed = trim_clip(TrimFile{c.source}, c.output, *c.cancel, c.start, c.end);
        // Stops the whole test on an unexpected success, because the error read next exists only
        // after a failure.
        ASSERT_FALSE(trimmed);
        EXPECT_EQ(trimmed.error(), c.error);
    }
    // Just the text file written above may remain; the missing output folder must not have been
    // created either.
    std::vector<std::string> left = names_in(dir);
    EXPECT_EQ(left, std::vector<std::string>{"notes.mp4"}) << "no output and no temporary file";
}

TEST(TrimClip, EachFailureHasItsCode) {
    struct Case {
        TrimError error;
        const char* code;
    };
    // The loop checks just the values listed, so a new error needs its own row here. The codes are
    // spelled out as text, which makes a changed code fail even when the enumerator keeps its
    // name.
    for (const auto& c : {Case{TrimError::CannotCopy, "cannot-copy"}, Case{TrimError::Unreadable, "unreadable"},
                          Case{TrimError::TooShort, "too-short"}, Case{TrimError::Aborted, "aborted"}}) {
        EXPECT_EQ(code_of(c.error), c.code);
    }
}
