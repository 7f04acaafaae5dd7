/*
 * Produces the tests' media by running the ffmpeg tool, or by remuxing with libavformat, and keeps
 * each result in a cache folder under a fixed file name. The clip functions only choose a name and
 * arguments; `make` returns the cached file if there is one, and otherwise has `run` start ffmpeg
 * and wait for it. `rotated` follows the same pattern of temporary name, then rename, but copies
 * packets itself. The file name is the whole cache key, so changed arguments take effect only
 * under a new name or with an emptied cache. Scratch folders are separate: they are numbered per
 * call and never shared.
 */
#include "support/media.h"

#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/ffmpeg.h"
#include "kavro_test/paths.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

// posix_spawnp takes the environment explicitly, so the child gets this process's own through this
// variable.
extern char** environ;

namespace media_test {

namespace fs = std::filesystem;

namespace {

// Creating a folder that already exists is no error, so parallel test processes can all call this.
fs::path cache() {
    fs::path dir = kavro_test::paths::MEDIA_CACHE;
    fs::create_directories(dir);
    return dir;
}

// Gives true only for a normal exit with status 0; a child ended by a signal counts as a failure.
// `args` must not be empty, since its first entry is the program, looked up on PATH.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow the strings of `args`, which outlive the call. The array must end in a
    // null pointer.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns an error number rather than -1, so anything but 0 means that no child
    // was started and there is nothing to wait for.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// `args` holds inputs and encoder options without the output, which is appended last. ffmpeg picks
// the container from the extension of `name`; the temporary name only adds a prefix, as in
// "123-h264.mp4", so the extension survives.
fs::path make(std::string_view name, const std::vector<std::string>& args) {
    fs::path out = cache() / std::string(name);
    if (fs::exists(out)) return out;
    // Written under a name of this process, then renamed, so that parallel test processes never see half a file.
    fs::path tmp = cache() / (std::to_string(::getpid()) + "-" + std::string(name));
    std::vector<std::string> cmd = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    cmd.push_back(tmp.string());
    // The failure is recorded without stopping the test, and the caller still gets the path, at
    // which no file exists.
    if (!run(kavro_test::ffmpeg::reproducible(std::move(cmd)))) {
        ADD_FAILURE() << "ffmpeg could not make " << name;
        return out;
    }
    // Both names lie in the same folder, so the rename replaces in one step and a process that
    // loses the race merely puts an equal file in place.
    fs::rename(tmp, out);
    return out;
}

fs::path scratch() {
    // One folder of this process, named uniquely (never after the process id, which a later process may get while
    // an earlier one's folder is still there), removed with everything in it when the process ends.
    static const kavro_os::folders::TempFolder root("kavro-media-test");
    // Atomic, so that threads asking at the same time get different numbers: the first call gives
    // "0", the next "1".
    static std::atomic<int> n{0};
    fs::path dir = root / std::to_string(n++);
    fs::create_directories(dir);
    return dir;
}

// Replaces an existing file. The length comes from the view, so zero bytes inside the data are
// written too.
void write(const fs::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& path) { return kavro_os::read_all(path).value_or(std::string{}); }

// Copies the packets without decoding them. The cache key is the angle and the file name, as in
// "rot90-h264.mp4", without the source's folder, so different sources need different file names.
fs::path rotated(const fs::path& source, int degrees) {
    fs::path out = cache() / ("rot" + std::to_string(degrees) + "-" + source.filename().string());
    if (fs::exists(out)) return out;
    fs::path tmp = cache() / (std::to_string(::getpid()) + "-" + out.filename().string());
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << source;
        return out;
    }
    avformat_find_stream_info(in, nullptr);
    AVFormatContext* o = nullptr;
    avformat_alloc_output_context2(&o, nullptr, nullptr, tmp.c_str());
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* s = avformat_new_stream(o, nullptr);
        avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar);
        // The tag belongs to the source's container; zero lets the output's muxer choose its own.
        s->codecpar->codec_tag = 0;
        s->time_base = in->streams[i]->time_base;
        if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // 36 bytes are the nine 32-bit integers of a 3x3 matrix. It has to be attached before
            // the header is written, as the muxer stores it there.
            auto* m = reinterpret_cast<int32_t*>(av_stream_new_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, 36));
            av_display_rotation_set(m, degrees);
        }
    }
    avio_open(&o->pb, tmp.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(o, nullptr) < 0) ADD_FAILURE() << "cannot write " << tmp;
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
        // Writing the header may change a stream's time base, so the output's is read here, not
        // assumed equal to the input's. A time of 3000 in 1/90000 s becomes 512 in 1/15360 s.
        // Output streams were added in input order, so one index serves both.
        av_packet_rescale_ts(p, in->streams[p->stream_index]->time_base, o->streams[p->stream_index]->time_base);
        // Takes over the packet's data and leaves `p` blank for the next read, so the loop needs
        // no unref.
        av_interleaved_write_frame(o, p);
    }
    // The trailer completes the file and still needs the open output, so it comes before closing;
    // the rename waits until everything is on disk under the temporary name.
    av_write_trailer(o);
    av_packet_free(&p);
    avio_closep(&o->pb);
    avformat_free_context(o);
    avformat_close_input(&in);
    fs::rename(tmp, out);
    return out;
}

namespace {
// One input as four arguments; the bar separates the channels, 440 Hz left and 660 Hz right. It is
// filled during static initialisation, so the clips that use it must not be made from another
// file's static initialiser.
const std::vector<std::string> SINES = {"-f", "lavfi", "-i",
                                        "aevalsrc=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=48000:d=2"};
}

fs::path h264_aac() {
    return make("h264.mp4",
                {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", SINES[0], SINES[1], SINES[2], SINES[3], "-c:v",
                 "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

fs::path vp9_opus() {
    return make("vp9.webm", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=1", "-f", "lavfi", "-i",
                             "sine=f=440:r=48000:d=1", "-vf", "scale=321:241", "-c:v", "libvpx-vp9", "-deadline",
                             "realtime", "-cpu-used", "8", "-c:a", "libopus"});
}

// x265 prints its own log, which ffmpeg's -loglevel does not silence, hence the encoder parameter.
fs::path hevc() {
    return make("hevc.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1", "-c:v", "libx265", "-preset",
                             "ultrafast", "-x265-params", "log-level=none", "-tag:v", "hvc1"});
}

// ProRes codes every frame on its own, so each one is a key frame.
fs::path prores_pcm() {
    return make("prores.mov", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1", "-f", "lavfi", "-i",
                               "sine=f=440:r=48000:d=1", "-c:v", "prores_ks", "-c:a", "pcm_s16le"});
}

fs::path av1() {
    return make("av1.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=0.5", "-c:v", "libaom-av1", "-cpu-used",
                            "8", "-row-mt", "1", "-b:v", "200k"});
}

// Keeps every third frame plus 10 and 11: 0, 3, 6, 9, 10, 11, 12, 15 and so on, so the steps go
// from three source frames to one and back. The backslashes keep the commas from splitting the
// filter, and -vsync vfr keeps the gaps from being filled with repeated frames.
fs::path vfr() {
    return make("vfr.mp4", {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=2", "-vf",
                            "select='not(mod(n\\,3))+eq(n\\,10)+eq(n\\,11)'", "-vsync", "vfr", "-c:v", "libx264",
                            "-preset", "ultrafast"});
}

fs::path silent() {
    return make("silent.mp4",
                {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=30:d=1", "-c:v", "libx264", "-preset", "ultrafast"});
}

// Without -map ffmpeg would take just one sound stream. Output sound streams count from 0, so
// `a:1` is the second, the stereo one; the first is a mono sine.
fs::path two_tracks() {
    return make("two.mp4", {"-f",
                            "lavfi",
                            "-i",
                            "testsrc2=s=160x120:r=30:d=1",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=f=440:r=48000:d=1",
                            "-f",
                            "lavfi",
                            "-i",
                            "aevalsrc=0.2*sin(2*PI*330*t)|0.2*sin(2*PI*550*t):s=48000:d=1",
                            "-map",
                            "0:v",
                            "-map",
                            "1:a",
                            "-map",
                            "2:a",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-c:a",
                            "aac",
                            "-metadata:s:a:1",
                            "handler_name=Director",
                            "-metadata:s:a:1",
                            "language=ger"});
}

fs::path tone_wav() { return make("tone.wav", {SINES[0], SINES[1], SINES[2], SINES[3], "-c:a", "pcm_s16le"}); }

// The size is not part of the cache key, so each size needs its own `name`. -update 1 lets the
// image writer accept a plain file name without a number pattern.
fs::path picture(std::string_view name, int width, int height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    return make(name, {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":d=1", "-frames:v", "1", "-update", "1"});
}

fs::path gif() { return make("anim.gif", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=1"}); }

}  // namespace media_test
