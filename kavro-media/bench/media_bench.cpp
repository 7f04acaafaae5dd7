// Speed of decoding, random access, encoding, peaks and thumbnails on the team's reference inputs
// (BENCH_MEDIA, default /tmp/bench-media, made by the reference benchmark's make-inputs script), each next to
// the peer command that sets its goal, run in the same process so that both see the same machine load.
//
// Goals (ours ÷ peer, wall time): sequential decode ≤ 1/0.9 of `ffmpeg -f rawvideo -pix_fmt rgba`; encoding
// ≤ 1/0.9 of the ffmpeg CLI with the same settings; peaks ≤ 0.1 of ffmpeg piped into numpy; thumbnails ≤ 0.5
// of ffmpeg's one-pass fps=1 thumbnails. Random access reports the median time of one frame.
#include "kavro_media/audio.h"
#include "kavro_media/decode.h"
#include "kavro_media/encode.h"
#include "kavro_media/peaks.h"
#include "kavro_media/proxy.h"
#include "kavro_media/reverse.h"
#include "kavro_media/scenes.h"
#include "kavro_media/thumbs.h"
#include "kavro_os/process.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

extern char** environ;

namespace fs = std::filesystem;
using namespace kavro_media;

namespace {

fs::path media() {
    const char* m = std::getenv("BENCH_MEDIA");
    return m != nullptr ? fs::path(m) : fs::path("/tmp/bench-media");
}
fs::path out_dir() {
    const char* o = std::getenv("BENCH_OUT");
    fs::path d = o != nullptr ? fs::path(o) : fs::path("/tmp/bench-out");
    fs::create_directories(d);
    return d;
}
fs::path scripts() {
    const char* s = std::getenv("BENCH_SCRIPTS");
    return s != nullptr ? fs::path(s) : fs::path("/work/shared/bench");
}

bool need(benchmark::State& state, const fs::path& p) {
    if (fs::exists(p)) return true;
    state.SkipWithError(("missing input " + p.string() + " (run make-inputs.sh)").c_str());
    return false;
}

// Runs a command (no shell) and returns its wall time in seconds; negative when it failed.
double run_timed(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void peer(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        double s = run_timed(args);
        if (s < 0) {
            state.SkipWithError("peer command failed");
            return;
        }
        state.SetIterationTime(s);
    }
}

// ---- Sequential decode: 300 frames of a 1080p H.264 clip as RGBA ---------------------------------

void BM_DecodeSequential(benchmark::State& state) {
    fs::path clip = media() / "clip1.mp4";
    if (!need(state, clip)) return;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = decode::VideoReader::open(clip, 1920, 1080, decode::Decoding::Preferred);
        if (!r) {
            state.SkipWithError("open failed");
            return;
        }
        for (int n = 0; n < 300; ++n) benchmark::DoNotOptimize(r->frame_at(n / 30.0));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["fps"] = benchmark::Counter(300.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSequential)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerDecodeSequential(benchmark::State& state) {
    fs::path clip = media() / "clip1.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip.string(), "-f", "rawvideo",
                 "-pix_fmt", "rgba", "-y", "/dev/null"});
    state.counters["fps"] = benchmark::Counter(300.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerDecodeSequential)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same clip read as the player reads it at 848 × 477: scaled with full chroma (0) or for a preview (1). Reports
// the process's processor time per frame (decoding threads included), which depends less on the machine's load.
void BM_DecodeForPlayer(benchmark::State& state) {
    fs::path clip = media() / "clip1.mp4";
    if (!need(state, clip)) return;
    const auto cpu_secs = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    double cpu = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpu_secs();
        auto r = decode::VideoReader::open(clip, 848, 477, decode::Decoding::Preferred);
        if (!r) {
            state.SkipWithError("open failed");
            return;
        }
        r->set_scaling(state.range(0) == 1 ? decode::Scaling::Preview : decode::Scaling::Full);
        for (int n = 0; n < 300; ++n) benchmark::DoNotOptimize(r->frame_at(n / 30.0));
        cpu += cpu_secs() - c0;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["cpu_ms_per_frame"] = cpu * 1e3 / (300.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DecodeForPlayer)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Random access: 50 random times in a 60 s 1080p clip with 2 s key-frame distance ------------

void BM_RandomAccess(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> at(0, 59.9);
    std::vector<double> times(50);
    for (double& t : times) t = at(gen);
    std::vector<double> each;
    for (auto _ : state) {
        auto r = decode::VideoReader::open(clip, 1920, 1080, decode::Decoding::Preferred);
        if (!r) {
            state.SkipWithError("open failed");
            return;
        }
        for (double t : times) {
            auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(r->frame_at(t));
            each.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(each.begin(), each.end());
    state.counters["median_ms"] = each[each.size() / 2];
    state.counters["p90_ms"] = each[each.size() * 9 / 10];
}
BENCHMARK(BM_RandomAccess)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- Encoding: 300 RGBA 1080p frames with libx264 veryfast CRF 20 + AAC --------------------------

void BM_Encode(benchmark::State& state) {
    fs::path raw = media() / "w1_frames.rgba";
    fs::path wav = media() / "w1_audio.wav";
    if (!need(state, raw) || !need(state, wav)) return;
    const std::size_t frame_bytes = 1920u * 1080u * 4u;
    std::vector<std::uint8_t> frame(frame_bytes);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto sound = audio::decode_sound_track(wav, std::nullopt, 48'000, std::nullopt);
        encode::EncodeSpec spec;
        spec.width = 1920;
        spec.height = 1080;
        spec.fps_num = 30;
        spec.crf = 20;
        spec.sound = encode::SoundSpec{48'000, 2};
        auto w = encode::VideoWriter::create(out_dir() / "kavro-w1.mp4", spec);
        if (!w || !sound || !*sound) {
            state.SkipWithError("writer failed");
            return;
        }
        std::vector<std::span<const float>> chans((*sound)->channels.begin(), (*sound)->channels.end());
        if (!w->sound()->push(w->output(), chans)) return state.SkipWithError("sound failed");
        std::FILE* f = std::fopen(raw.c_str(), "rb");
        for (int n = 0; n < 300 && f != nullptr; ++n) {
            if (std::fread(frame.data(), 1, frame_bytes, f) != frame_bytes) break;
            if (!w->push_frame(frame)) return state.SkipWithError("encode failed");
        }
        if (f != nullptr) std::fclose(f);
        if (!w->finish()) return state.SkipWithError("finish failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["fps"] = benchmark::Counter(300.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Encode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerEncode(benchmark::State& state) {
    peer(state, {(scripts() / "w1-limit-encode.sh").string(), "rgba", "once"});
    state.counters["fps"] = benchmark::Counter(300.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerEncode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Peaks: 10 minutes of 48 kHz stereo at 100 peaks a second ------------------------------------

// The peaks worker's way: decoded blocks folded straight into buckets, the sound never kept whole.
void BM_Peaks(benchmark::State& state) {
    fs::path wav = media() / "audio10m.wav";
    if (!need(state, wav)) return;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        peaks::PeakBuilder builder(48'000, 0.01);
        auto shape = audio::stream_sound_track(wav, 48'000, std::nullopt, [&](auto block) { builder.add(block); });
        if (!shape || !*shape) return state.SkipWithError("decode failed");
        auto p = std::move(builder).finish();
        benchmark::DoNotOptimize(p);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_Peaks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same from the whole decoded sound (what `decode_sound_track` gives).
void BM_PeaksWholeSound(benchmark::State& state) {
    fs::path wav = media() / "audio10m.wav";
    if (!need(state, wav)) return;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto sound = audio::decode_sound_track(wav, std::nullopt, 48'000, std::nullopt);
        if (!sound || !*sound) return state.SkipWithError("decode failed");
        auto p = peaks::compute_peaks((*sound)->channels, 48'000, 0.01);
        benchmark::DoNotOptimize(p);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
BENCHMARK(BM_PeaksWholeSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerPeaks(benchmark::State& state) {
    peer(state, {(scripts() / "w2-peaks.sh").string(), "ffmpeg-numpy", "once"});
}
BENCHMARK(BM_PeerPeaks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PeerPeaksFloor(benchmark::State& state) {
    peer(state, {(scripts() / "w2-peaks.sh").string(), "c-floor", "once"});
}
BENCHMARK(BM_PeerPeaksFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Thumbnails: 60 frame-accurate 160x90 pictures of a 60 s 1080p clip through the store ---------

// Arg 0: the store's frame loader (one reader per worker, kept for its clip); arg 1: a reader opened for each
// thumbnail, as before. Workers: the usable cores (run under `taskset -c 0,1` for two).
void BM_Thumbs(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    const int workers = static_cast<int>(kavro_os::process::usable_cores());
    const bool open_each = state.range(0) == 1;
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        int done = 0;
        thumbs::Loader loader = thumbs::frame_loader(160, 90);
        if (open_each) {
            loader = [clip](const std::string& key) -> std::optional<picture::Picture> {
                double t = std::stod(key.substr(key.find('\x01') + 1)) / 1000.0;
                auto r = decode::VideoReader::open(clip, 160, 90, decode::Decoding::SoftwareOnly);
                if (!r) return std::nullopt;
                const decode::Frame* f = r->frame_at(t);
                if (f == nullptr) return std::nullopt;
                return picture::Picture{f->rgba, f->width, f->height};
            };
        }
        auto t0 = std::chrono::steady_clock::now();
        {
            thumbs::ThumbOptions o;
            o.workers = static_cast<std::uint32_t>(workers);
            thumbs::ThumbStore store(
                loader,
                [&] {
                    std::lock_guard l(m);
                    ++done;
                    cv.notify_all();
                },
                o);
            for (int s = 0; s < 60; ++s) (void)store.get(thumbs::frame_key(clip, static_cast<std::uint64_t>(s) * 1000));
            std::unique_lock l(m);
            cv.wait(l, [&] { return done == 60; });
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["workers"] = workers;
}
BENCHMARK(BM_Thumbs)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerThumbs(benchmark::State& state) {
    peer(state, {(scripts() / "w3-thumbs.sh").string(), "ffmpeg-fps", "once"});
}
BENCHMARK(BM_PeerThumbs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Clip tools: reverse, scene detection and beats, each beside the ffmpeg CLI ------------------
//
// Goals: the reverse of long60.mp4 (60 s 1080p, 2 s key frames, with sound) within 1× the wall time of
// `ffmpeg -vf reverse -af areverse` encoding with the same H.264 preset, in bounded memory where ffmpeg's reverse
// holds every frame (peak resident memory reported for both); scene detection within 1× of ffmpeg's scene score
// select; the beats of a five-minute song (song5m.mp3) under 1 s.

double peak_mb(int who) {
    rusage use{};
    getrusage(who, &use);
    return static_cast<double>(use.ru_maxrss) / 1024.0;
}

void BM_ClipReverse(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    const double before = peak_mb(RUSAGE_SELF);
    std::atomic<bool> never{false};
    for (auto _ : state) {
        const fs::path out = out_dir() / "reversed.mp4";
        auto t0 = std::chrono::steady_clock::now();
        auto made = reverse::reverse_video_file(clip, out, {}, never);
        if (!made) {
            state.SkipWithError(made.error().text.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        fs::remove(out);
    }
    state.counters["peak_MB"] = peak_mb(RUSAGE_SELF);
    state.counters["peak_MB_before"] = before;
}
BENCHMARK(BM_ClipReverse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeerClipReverse(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip.string(), "-vf", "reverse",
                 "-af", "areverse", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-y",
                 (out_dir() / "peer-reversed.mp4").string()});
    state.counters["peak_MB"] = peak_mb(RUSAGE_CHILDREN);
}
BENCHMARK(BM_PeerClipReverse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same peer with the reversed copy's own encoder settings (0.2 bits a pixel, 12.4 Mb/s at 1080p30, a key frame
// every half second, where the peer above takes x264's constant quality 23 and 250 frames between key frames): what
// the settings cost, apart from the work of reversing.
void BM_PeerClipReverseSameSettings(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg",     "-hide_banner", "-nostdin", "-loglevel", "error",
                 "-i",         clip.string(),  "-vf",      "reverse",   "-af",
                 "areverse",   "-c:v",         "libx264",  "-preset",   "veryfast",
                 "-profile:v", "high",         "-b:v",     "12441600",  "-g",
                 "15",         "-c:a",         "aac",      "-y",        (out_dir() / "peer-reversed.mp4").string()});
    state.counters["peak_MB"] = peak_mb(RUSAGE_CHILDREN);
}
BENCHMARK(BM_PeerClipReverseSameSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A full-size playback copy of long60.mp4 (a key frame every half second, no sound) beside the ffmpeg CLI writing
// the same H.264 copy with the veryfast preset (goal ≤ 1×). With BENCH_KEEP set, the copy is left in BENCH_OUT
// (copy.mp4), to compare the pictures of two builds.
void BM_PlaybackCopy(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    std::atomic<bool> never{false};
    for (auto _ : state) {
        const fs::path out = out_dir() / "copy.mp4";
        auto t0 = std::chrono::steady_clock::now();
        auto made = proxy::make_copy(clip, out, false, 720, {}, 0.5, never);
        if (!made) {
            state.SkipWithError(made.error().text.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (std::getenv("BENCH_KEEP") == nullptr) fs::remove(out);
    }
}
BENCHMARK(BM_PlaybackCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PeerPlaybackCopy(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip.string(), "-an", "-c:v",
                 "libx264", "-preset", "veryfast", "-g", "15", "-y", (out_dir() / "peer-copy.mp4").string()});
}
BENCHMARK(BM_PeerPlaybackCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same peer at the copy's own bit rate (0.12 bits a pixel: 7.5 Mb/s at 1080p30, where constant quality 23 gives
// this clip about 5.9 Mb/s).
void BM_PeerPlaybackCopySameSettings(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg",  "-hide_banner", "-nostdin",   "-loglevel", "error",
                 "-i",      clip.string(),  "-an",        "-c:v",      "libx264",
                 "-preset", "veryfast",     "-profile:v", "high",      "-b:v",
                 "7464960", "-g",           "15",         "-y",        (out_dir() / "peer-copy.mp4").string()});
}
BENCHMARK(BM_PeerPlaybackCopySameSettings)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SceneDetect(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    std::atomic<bool> never{false};
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto cuts = scenes::detect(clip, false, {}, never, 0, 60);
        if (!cuts) {
            state.SkipWithError("detection failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.counters["cuts"] = static_cast<double>(cuts->size());
    }
}
BENCHMARK(BM_SceneDetect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerSceneDetect(benchmark::State& state) {
    fs::path clip = media() / "long60.mp4";
    if (!need(state, clip)) return;
    peer(state, {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-i", clip.string(), "-an", "-vf",
                 "select='gt(scene,0.4)'", "-f", "null", "-"});
}
BENCHMARK(BM_PeerSceneDetect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SongBeats(benchmark::State& state) {
    fs::path song = media() / "song5m.mp3";
    if (!need(state, song)) return;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto beats = audio::file_beats(song);
        if (!beats) {
            state.SkipWithError("no sound");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.counters["beats"] = static_cast<double>(beats->size());
    }
}
BENCHMARK(BM_SongBeats)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
