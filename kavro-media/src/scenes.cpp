#include "kavro_media/scenes.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/work/channel.h"
#include "kavro_media/decode.h"
#include "kavro_os/process.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kavro_media::scenes {

namespace {

using kavro_core::scenes::SceneFrame;

// A long span is sampled in parts, each decoded from the key frame before it by a reader of its own, on a thread of
// its own: the frame threads of one H.264 decoder wait on each other's reference rows and keep only two or three
// cores busy (a 1080p clip on six: 2.5), so a second decoder beside it nearly halves the time. A part gets this many
// cores at least, and this many seconds at least (its reader may decode up to a key-frame distance before its
// first sample, which nothing shows), and there are at most MAX_PARTS.
constexpr unsigned CORES_PER_PART = 3;
constexpr double PART_SECONDS = 10;
constexpr std::size_t MAX_PARTS = 4;

std::size_t parts_for(double span) {
    const std::size_t by_cores = kavro_os::process::usable_cores() / CORES_PER_PART;
    const auto by_length = static_cast<std::size_t>(std::max(span / PART_SECONDS, 1.0));
    return std::clamp<std::size_t>(std::min(by_cores, by_length), 1, MAX_PARTS);
}

// A reader that samples the span's pictures: every frame of it is decoded in order, so the decoder's frame threads
// pay off as in playback.
std::optional<decode::VideoReader> open_sampler(const std::filesystem::path& path) {
    auto reader = decode::VideoReader::open(path, 64, 64, decode::Decoding::Preferred);
    if (!reader) return std::nullopt;
    reader->set_out_size(32, 18);
    // Each picture is compared as a grid of a few colours: the smoothed block edges would not show in it.
    reader->skip_deblocking();
    return std::move(*reader);
}

// Samples i of [from, to) at start + i / fps into `out`, each frame once, calling `sampled` after each sample. False
// when `stop` answers true before a sample, or when a sample gives no picture.
template <class Stop, class Sampled>
bool sample(decode::VideoReader& reader, double start, double fps, std::size_t from, std::size_t to, const Stop& stop,
            const Sampled& sampled, std::vector<SceneFrame>& out) {
    for (std::size_t i = from; i < to; ++i) {
        if (stop()) return false;
        const decode::Frame* f = reader.frame_at(start + static_cast<double>(i) / fps);
        if (f == nullptr) return false;
        const double t = std::round(f->time * 1'000'000) / 1'000'000;
        if (out.empty() || out.back().time != t) out.push_back({f->rgba, t, f->width});
        sampled();
    }
    return true;
}

// The parts joined as one pass would have taken them: a frame shown across a part's edge is kept once.
std::vector<SceneFrame> joined_parts(std::vector<std::vector<SceneFrame>> got) {
    std::vector<SceneFrame> frames = std::move(got[0]);
    for (std::size_t part = 1; part < got.size(); ++part) {
        for (auto& f : got[part]) {
            if (frames.empty() || frames.back().time != f.time) frames.push_back(std::move(f));
        }
    }
    return frames;
}

}  // namespace

std::optional<std::vector<kavro_core::scenes::SceneFrame>> scene_frames(const std::filesystem::path& path,
                                                                        const ProgressFn& progress,
                                                                        const std::atomic<bool>& cancel, double start,
                                                                        double end) {
    auto reader = open_sampler(path);
    if (!reader) return std::nullopt;
    const double fps = reader->fps();
    const double span = std::max(end - start, 0.000001);
    const auto n = static_cast<std::size_t>(kavro_core::frame_grid::last_frame(span, fps) + 1);
    const std::size_t parts = std::min(parts_for(span), n);
    const auto first_of = [&](std::size_t part) { return n * part / parts; };

    // Progress comes here, on this thread, once per sample in order, whichever part took it.
    std::size_t reported = 0;
    const auto report = [&] {
        if (progress) progress(std::min(static_cast<double>(reported) / fps / span, 1.0));
        ++reported;
    };
    std::vector<std::vector<SceneFrame>> got(parts);
    if (parts == 1) {
        if (!sample(
                *reader, start, fps, 0, n, [&] { return cancel.load(); }, report, got[0]))
            return std::nullopt;
        return std::move(got[0]);
    }

    // The later parts on threads of their own, each sample told here through `taken`; the last to end closes it.
    std::atomic<bool> quit{false};
    const auto stop = [&] { return cancel.load() || quit.load(); };
    kavro_core::work::Channel<bool> taken;
    std::atomic<std::size_t> running{parts - 1};
    std::vector<char> whole(parts, 0);
    std::vector<std::jthread> helpers;
    for (std::size_t part = 1; part < parts; ++part) {
        helpers.emplace_back([&, part] {
            auto own = open_sampler(path);
            whole[part] = own && sample(
                                     *own, start, fps, first_of(part), first_of(part + 1), stop,
                                     [&] { taken.send(true); }, got[part]);
            if (!whole[part]) quit = true;
            if (--running == 0) taken.close();
        });
    }
    const auto told = [&] {
        while (taken.try_receive()) report();
    };
    whole[0] = sample(
        *reader, start, fps, 0, first_of(1), stop,
        [&] {
            report();
            told();
        },
        got[0]);
    if (!whole[0]) quit = true;
    while (taken.receive()) report();
    for (auto& h : helpers) h.join();
    if (std::find(whole.begin(), whole.end(), 0) != whole.end()) return std::nullopt;
    return joined_parts(std::move(got));
}

std::optional<std::vector<double>> detect(const std::filesystem::path& path, bool group, const ProgressFn& progress,
                                          const std::atomic<bool>& cancel, double start, double end) {
    auto frames = scene_frames(path, progress, cancel, start, end);
    if (!frames) return std::nullopt;
    auto cuts = kavro_core::scenes::scene_changes(*frames, 0.5);
    if (group) return kavro_core::scenes::scene_groups(*frames, cuts);
    return cuts;
}

}  // namespace kavro_media::scenes
