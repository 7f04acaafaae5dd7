// The three stages of the video file and the channels between them.
#include "detail/pipeline.h"

#include "kavro_core/frame_grid.h"
#include "kavro_core/work/channel.h"
#include "kavro_render/frames.h"
#include "kavro_render/frames/cpu_draw.h"
#include "kavro_render/frames/gpu_draw.h"
#include "kavro_render/frames/steps.h"
#include "kavro_render/sources.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace kavro_export::detail {

namespace frames = kavro_render::frames;
namespace plan = kavro_render::plan;
namespace sources = kavro_render::sources;
using frames::GpuDraw;
using frames::Prepared;
using kavro_core::work::Channel;
using sources::Pixels;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t RATE = 48'000;
constexpr std::uint64_t FORGET_AFTER = 200;
/// Frames planned before the one whose pictures are decoded: a clip none of them reads has its reader closed. One
/// second at 30 frames a second; planning a frame costs a few microseconds.
constexpr std::size_t PLANNED_AHEAD = 30;
constexpr auto LIVE_EVERY = std::chrono::milliseconds(250);
/// The live picture's longest side at most, in pixels: it is shown small, and a full frame every quarter second
/// would cost the export a copy and the interface an upload of megabytes.
constexpr std::uint32_t LIVE_SIDE = 480;

std::uint8_t clamp_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// A small RGBA copy of a drawn frame, every n-th pixel of each n-th row: straight from RGBA, or converted from
// 4:2:0 planes in `space` so that frames passed to the encoder as planes still show.
std::optional<Pixels> live_of(const Pixels& p, const kavro_media::yuv::Space& space) {
    if (!p.bytes || p.width == 0 || p.height == 0) return std::nullopt;
    const std::uint32_t step = std::max<std::uint32_t>(1, (std::max(p.width, p.height) + LIVE_SIDE - 1) / LIVE_SIDE);
    const std::uint32_t w = p.width / step, h = p.height / step;
    if (w == 0 || h == 0) return std::nullopt;
    const auto& src = *p.bytes;
    const bool yuv = p.format == Pixels::Format::Yuv420;
    if ((yuv && src.size() < sources::yuv420_bytes(p.width, p.height)) ||
        (!yuv && src.size() < std::size_t{p.width} * p.height * 4))
        return std::nullopt;
    std::vector<std::uint8_t> out(std::size_t{w} * h * 4);
    const kavro_media::yuv::Conversion convert(space);
    const std::size_t cw = (std::size_t{p.width} + 1) / 2, ch = (std::size_t{p.height} + 1) / 2;
    const std::size_t u0 = std::size_t{p.width} * p.height, v0 = u0 + cw * ch;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t sx = std::size_t{x} * step, sy = std::size_t{y} * step;
            std::uint8_t* o = &out[(std::size_t{y} * w + x) * 4];
            if (!yuv) {
                const std::uint8_t* i = &src[(sy * p.width + sx) * 4];
                std::copy(i, i + 4, o);
                continue;
            }
            const auto rgb = convert.to_rgb(src[sy * p.width + sx], src[u0 + (sy / 2) * cw + sx / 2],
                                            src[v0 + (sy / 2) * cw + sx / 2]);
            for (int c = 0; c < 3; ++c) o[c] = clamp_byte(rgb[c]);
            o[3] = 255;
        }
    }
    return Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(out)), w, h, {}};
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A planned frame with its pictures, from the source stage.
struct Staged {
    std::int64_t index = 0;
    Prepared frame;
};

// A finished frame with its sound, for the encoder.
struct Finished {
    Pixels picture;
    std::vector<kavro_core::sound::Channels> sounds;
};

// Plans every frame and decodes its pictures, in the export's own thread. The first frame planned that the GPU will
// draw starts the renderer (`gpu`), while this and the next frames' pictures are decoded. Frames are planned
// PLANNED_AHEAD before their pictures are decoded: a clip reader none of them reads is closed once the frame before
// has its pictures, so that its decoder's threads and pictures are let go while the export goes on.
void source_stage(const kavro_core::editor_doc::EditorDoc& doc, const VideoInput& in,
                  const std::optional<kavro_media::yuv::Space>& planes, GpuDraw& gpu, Channel<Staged>& out) {
    sources::FrameSources media(doc.folder, in.width, in.height);
    const frames::Project project = frames::Project::of(doc, frames::Project::Burn::Captions, in.hidden);
    const plan::PlanDoc plan_doc = project.plan_doc();
    std::deque<Staged> ahead;
    std::int64_t next = in.first;
    const auto plan_ahead = [&] {
        for (; next < in.end && ahead.size() <= PLANNED_AHEAD; ++next)
            ahead.push_back(Staged{next - in.first, frames::planned(plan_doc, project.captions, media, next, in.width,
                                                                    in.height, in.fps, in.clear)});
    };
    bool warmed = false;
    for (plan_ahead(); !ahead.empty(); plan_ahead()) {
        Staged s = std::move(ahead.front());
        ahead.pop_front();
        if (!warmed && frames::wants_gpu(s.frame, planes, in.clear)) {
            gpu.warm();
            warmed = true;
        }
        frames::fetch(s.frame, media, planes, in.clear);
        std::set<std::string> read_soon;
        for (const Staged& later : ahead)
            for (const plan::Source* source : later.frame.plan.sources()) read_soon.insert(source->key());
        media.close_readers_except(read_soon);
        media.forget_older(FORGET_AFTER);
        if (!out.send(std::move(s))) break;
    }
    out.close();
}

struct EncodeOutcome {
    std::int64_t frames = 0;
    double seconds = 0;
    std::string error;
};

/// Frames' sound slices queued for the sound encoder at most: a few frames ahead of the video is all it needs.
constexpr std::size_t SOUND_FRAMES = 8;

// The frames' sound (the mix, then each stem) encoded on a thread of its own: the AAC encoder costs about a tenth of
// the video encoder's time, which the thread feeding the video encoder would otherwise spend between frames while
// the video encoder's own threads run out of frames.
void sound_stage(kavro_media::encode::VideoWriter& writer, Channel<std::vector<kavro_core::sound::Channels>>& in,
                 std::string& error) {
    auto push = [&](kavro_media::encode::Sound* stream, const kavro_core::sound::Channels& slice) {
        std::vector<std::span<const float>> spans(slice.begin(), slice.end());
        return stream->push(writer.output(), spans);
    };
    while (auto sounds = in.receive()) {
        tl::expected<void, kavro_media::MediaError> pushed;
        if (auto* mixed = writer.sound(); mixed != nullptr && !sounds->empty()) pushed = push(mixed, (*sounds)[0]);
        auto tracks = writer.tracks();
        for (std::size_t k = 1; pushed && k < sounds->size() && k - 1 < tracks.size(); ++k)
            pushed = push(&tracks[k - 1], (*sounds)[k]);
        if (!pushed) {
            error = pushed.error().text;
            in.stop();
            return;
        }
    }
}

// `planes`: the space the writer takes 4:2:0 planes in, when it takes them for this export. Frames the GPU drew
// (RGBA) then go to it as planes too, converted here: a 1080p frame in under half the writer's own
// conversion's time (measured 9 ms for that), on the thread that waits for the encoder. Each frame's sound goes on
// to the sound stage.
void encoder_stage(kavro_media::encode::VideoWriter& writer, Channel<Finished>& in,
                   const std::optional<kavro_media::yuv::Space>& planes, const std::atomic<bool>& abort,
                   EncodeOutcome& outcome) {
    Channel<std::vector<kavro_core::sound::Channels>> sounds(SOUND_FRAMES);
    std::string sound_error;
    std::jthread sound([&] { sound_stage(writer, sounds, sound_error); });
    auto end_sound = [&] {
        if (sound.joinable()) sound.join();
    };
    auto fail = [&](std::string message) {
        sounds.stop();
        end_sound();
        outcome.error = std::move(message);
        in.stop();
    };
    while (auto message = in.receive()) {
        const auto t0 = Clock::now();
        const auto& picture = message->picture;
        const auto& bytes = *picture.bytes;
        tl::expected<void, kavro_media::MediaError> pushed;
        if (picture.format == Pixels::Format::Yuv420) {
            pushed = writer.push_planes(picture.bytes);
        } else if (planes) {
            pushed = writer.push_planes(std::make_shared<const std::vector<std::uint8_t>>(
                frames::planes_of_frame(bytes, picture.width, picture.height, *planes)));
        } else {
            pushed = writer.push_frame(bytes);
        }
        if (!pushed) return fail(pushed.error().text);
        // Refused only once the sound stage has stopped on an error.
        if (!sounds.send(std::move(message->sounds))) {
            end_sound();
            return fail(sound_error);
        }
        ++outcome.frames;
        outcome.seconds += since(t0);
    }
    if (abort.load()) {  // cancelled: the file is dropped unfinished
        sounds.stop();
        return end_sound();
    }
    sounds.close();
    end_sound();
    if (!sound_error.empty()) return fail(sound_error);
    const auto t0 = Clock::now();
    if (auto r = writer.finish(); !r) return fail(r.error().text);
    outcome.seconds += since(t0);
}

// The frame's slice of each sound: samples [round(i / fps × 48000), round((i + 1) / fps × 48000)).
kavro_core::sound::Channels slice(const kavro_core::sound::Channels& mix, std::int64_t i, double fps) {
    const std::size_t a = kavro_core::frame_grid::first_sample(i, fps, RATE);
    const std::size_t b = kavro_core::frame_grid::first_sample(i + 1, fps, RATE);
    kavro_core::sound::Channels out;
    for (const auto& c : mix) {
        const std::size_t from = std::min(a, c.size()), to = std::min(b, c.size());
        out.emplace_back(c.begin() + static_cast<std::ptrdiff_t>(from), c.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return out;
}

void note_missing(const plan::FramePlan& p, std::vector<std::string>& missing) {
    for (const auto& m : p.missing)
        if (std::find(missing.begin(), missing.end(), m) == missing.end()) missing.push_back(m);
}

}  // namespace

std::vector<std::string> missing_media(const kavro_core::editor_doc::EditorDoc& doc, const VideoInput& input,
                                       const std::atomic<bool>& cancel) {
    // Planning looks up each file once and draws nothing: a few microseconds a frame.
    sources::FrameSources media(doc.folder, input.width, input.height);
    const frames::Project project = frames::Project::of(doc, frames::Project::Burn::Captions, input.hidden);
    const plan::PlanDoc plan_doc = project.plan_doc();
    std::vector<std::string> missing;
    for (std::int64_t f = input.first; f < input.end && !cancel.load(); ++f)
        note_missing(plan::plan_frame(plan_doc, media, f, input.width, input.height, input.fps), missing);
    return missing;
}

namespace {

// A staged frame composed into its picture (unpremultiplied for a clear export), with the times its reading,
// planning and drawing took and the files it missed.
tl::expected<Pixels, job::ExportError> drawn_frame(Prepared& p, bool clear, GpuDraw& gpu, job::ExportResult& result) {
    job::Timing& timing = result.timing;
    timing.read += p.read;
    timing.plan += p.planned;
    note_missing(p.plan, result.missing);
    const auto t0 = Clock::now();
    // Handed over whole: a zoomed picture takes what is laid over it in place.
    auto picture = frames::compose(std::move(p), gpu, timing);
    if (!picture) return tl::make_unexpected(job::ExportError::failed(picture.error().message));
    if (clear && picture->format == Pixels::Format::Rgba)
        picture->bytes = std::make_shared<const std::vector<std::uint8_t>>(frames::unpremultiplied(*picture->bytes));
    timing.draw += since(t0);
    return std::move(*picture);
}

// The soundtrack, which may still be being made beside the first frames: waited for here.
tl::expected<const kavro_core::sound::Channels*, job::ExportError> soundtrack_of(const VideoInput& in) {
    try {
        return &in.sound();
    } catch (const std::exception&) {
        return tl::make_unexpected(job::ExportError::failed("The soundtrack could not be mixed."));
    }
}

// The frame's picture with its slice of the mix and of each stem.
Finished finished_frame(Pixels picture, const kavro_core::sound::Channels& mix, const VideoInput& in,
                        std::int64_t index) {
    Finished f{std::move(picture), {slice(mix, index, in.fps)}};
    for (const auto& stem : in.stems) f.sounds.push_back(slice(stem.second, index, in.fps));
    return f;
}

}  // namespace

tl::expected<void, job::ExportError> run_pipeline(const kavro_core::editor_doc::EditorDoc& doc, const VideoInput& in,
                                                  kavro_media::encode::VideoWriter writer, job::ExportResult& result,
                                                  const job::ProgressFn& progress, const std::atomic<bool>& cancel,
                                                  const job::LivePicture* live) {
    const auto steps = static_cast<std::uint64_t>(in.end - in.first);
    const auto total = std::max(in.total_units, steps);
    Channel<Staged> prepared(CHANNEL_FRAMES);
    Channel<Finished> finished(CHANNEL_FRAMES);
    std::atomic<bool> abort{false};
    EncodeOutcome encoded;
    // Frames go to the encoder as planes in the space it writes, when it takes them.
    const kavro_media::yuv::Space writer_space = writer.space();
    const auto planes = writer.takes_planes() && !in.clear ? std::optional(writer_space) : std::nullopt;

    GpuDraw gpu;
    std::jthread source([&] { source_stage(doc, in, planes, gpu, prepared); });
    std::jthread encoder([&] { encoder_stage(writer, finished, planes, abort, encoded); });
    auto stop_all = [&] {
        abort = true;
        prepared.stop();
        finished.stop();
    };

    progress(job::Progress{0, total, 0, steps, job::Part::Video, 1});
    auto last_live = Clock::now() - LIVE_EVERY;
    std::optional<job::ExportError> failure;
    bool cancelled = false;
    job::Timing& timing = result.timing;
    const kavro_core::sound::Channels* mix = nullptr;
    for (;;) {
        if (cancel.load()) {
            cancelled = true;
            break;
        }
        auto t0 = Clock::now();
        auto staged = prepared.receive();
        timing.starve += since(t0);
        if (!staged) break;
        auto picture = drawn_frame(staged->frame, in.clear, gpu, result);
        if (!picture) {
            failure = std::move(picture.error());
            break;
        }
        if (live != nullptr && *live && Clock::now() - last_live >= LIVE_EVERY) {
            if (const auto small = live_of(*picture, writer_space)) (*live)(*small->bytes, small->width, small->height);
            last_live = Clock::now();
        }
        if (mix == nullptr) {
            auto waited = soundtrack_of(in);
            if (!waited) {
                failure = std::move(waited.error());
                break;
            }
            mix = *waited;
        }
        Finished f = finished_frame(std::move(*picture), *mix, in, staged->index);
        t0 = Clock::now();
        const bool sent = finished.send(std::move(f));
        timing.wait += since(t0);
        if (!sent) break;  // the encoder has stopped: its own message follows
        progress(job::Progress{static_cast<std::uint64_t>(staged->index + 1), total,
                               static_cast<std::uint64_t>(staged->index + 1), steps, job::Part::Video, 1});
    }
    if (cancelled || failure) {
        stop_all();
    } else {
        prepared.stop();
        finished.close();
        progress(job::Progress{steps, total, steps, steps, job::Part::Video,
                               static_cast<std::uint8_t>(in.last_part ? 2 : 1)});
    }
    source.join();
    encoder.join();

    if (cancelled) return tl::make_unexpected(job::ExportError::cancelled());
    if (failure) return tl::make_unexpected(*failure);
    if (!encoded.error.empty()) return tl::make_unexpected(job::ExportError::failed(encoded.error));
    timing.frames = encoded.frames;
    timing.encode = encoded.seconds;
    result.frames = encoded.frames;
    return {};
}

}  // namespace kavro_export::detail
