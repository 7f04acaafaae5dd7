#include "kavro_media/reverse.h"
#include "kavro_os/fs.h"

#include "detail/clip_sound.h"
#include "detail/frame_handover.h"
#include "detail/in_place.h"
#include "kavro_core/frame_grid.h"
#include "kavro_core/work/channel.h"
#include "kavro_media/decode.h"
#include "kavro_media/encode.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace kavro_media::reverse {
namespace {

using detail::CLIP_SOUND_RATE;
constexpr std::size_t CHUNK_BYTES = 268'435'456;  // 256 MiB of frames in hand at most

MediaError stopped() { return plain("The reverse was stopped."); }

struct Plan {
    double length = 0;  // seconds of the source
    double fps = 30;
    std::size_t frames = 1;
    std::uint32_t width = 2;
    std::uint32_t height = 2;
};

using detail::Chunk;
using detail::Handover;

// Reads the chunk of output frames v … v + k − 1: source frames v + k down to v + 1, in rising source time.
Chunk read_chunk(decode::VideoReader& reader, const Plan& plan, bool planes, const yuv::Space& space, std::size_t v,
                 std::size_t k, Handover& handover, const std::atomic<bool>& cancel) {
    Chunk chunk;
    chunk.done = v + k;
    chunk.frames.reserve(k);
    for (std::size_t i = v + k; i > v; --i) {
        if (cancel.load()) {
            chunk.error = stopped();
            return chunk;
        }
        const double t = std::max(plan.length - static_cast<double>(i) / plan.fps, 0.0);
        if (planes) {
            if (detail::FramePtr picture = detail::planes_frame_at(reader, t, space);
                picture && picture->width == static_cast<int>(plan.width) &&
                picture->height == static_cast<int>(plan.height)) {
                chunk.frames.push_back({std::move(picture), {}});
                continue;
            }
        }
        auto frame = reader.take_at(t, handover.spare());
        if (!frame || frame->width != plan.width || frame->height != plan.height) {
            chunk.error = plain("A frame of the clip couldn't be read.");
            return chunk;
        }
        chunk.frames.push_back({nullptr, std::move(frame->rgba)});
    }
    return chunk;
}

// The frames of the reversed picture, chunk by chunk: each chunk is read in rising source time on a reading thread
// and written backwards here, so at most three chunks are held (the one written, the one handed over and the one read).
// `written_up_to` hears the output frames written after each chunk.
tl::expected<void, MediaError> push_frames(decode::VideoReader& reader, encode::VideoWriter& writer, const Plan& plan,
                                           const ProgressFn& progress, double share, const std::atomic<bool>& cancel,
                                           const std::function<void(std::size_t)>& written_up_to) {
    const std::size_t chunk = chunk_frames(std::size_t{plan.width} * plan.height * 4, plan.fps);
    const bool planes = writer.takes_planes();
    const yuv::Space space = writer.space();
    Handover handover;
    std::jthread reading([&] {
        for (std::size_t v = 0; v < plan.frames; v += chunk) {
            Chunk read = read_chunk(reader, plan, planes, space, v, std::min(plan.frames - v, chunk), handover, cancel);
            const bool failed = read.error.has_value();
            if (!handover.put(std::move(read)) || failed) return;
        }
    });
    const auto written = [&]() -> tl::expected<void, MediaError> {
        for (std::size_t done = 0; done < plan.frames;) {
            Chunk next = handover.take();
            if (next.error) return tl::make_unexpected(*next.error);
            for (auto it = next.frames.rbegin(); it != next.frames.rend(); ++it) {
                if (cancel.load()) return tl::make_unexpected(stopped());
                auto pushed = it->picture ? detail::push_picture(writer, *it->picture) : writer.push_frame(it->bytes);
                if (!pushed) return pushed;
                if (it->picture) {
                    it->picture.reset();
                } else {
                    handover.give_back(std::move(it->bytes));
                }
            }
            done = next.done;
            written_up_to(done);
            if (progress) progress(static_cast<double>(done) / static_cast<double>(plan.frames) * share);
        }
        return {};
    }();
    handover.quit();
    reading.join();
    return written;
}

// The reversal's plan from the clip: its length (at most 5 minutes), rate, even size and frames; the reader is set
// to give that size and to keep what it decodes on the way.
tl::expected<Plan, MediaError> reverse_plan(decode::VideoReader& reader) {
    Plan plan;
    plan.length = reader.duration();
    if (!(plan.length > 0)) return tl::make_unexpected(plain("The clip has no length."));
    if (plan.length > LONGEST_SECONDS) return tl::make_unexpected(plain("The clip is longer than 5 minutes."));
    plan.fps = reader.fps();
    // Even sides for 4:2:0; the reader turns the picture upright, so the sides are the shown ones.
    plan.width = std::max<std::uint32_t>(reader.out_width() & ~1u, 2);
    plan.height = std::max<std::uint32_t>(reader.out_height() & ~1u, 2);
    reader.set_out_size(plan.width, plan.height);
    // The frames decoded on the way from a key frame to a chunk's first frame are the next chunk's: kept, they are
    // not decoded again from that key frame. The frames nothing refers to are decoded on the way too, for the same
    // reason (passed over, the next chunk decoded its stretch again: 2,117 frames decoded for 1,800 of a 1080p clip
    // with 2 s between key frames, against 1,829).
    reader.keep_in(std::make_shared<decode::DecodedFrames>(CHUNK_BYTES));
    reader.skip_on_the_way(false);
    plan.frames = static_cast<std::size_t>(kavro_core::frame_grid::copy_frames(plan.length, plan.fps));
    return plan;
}

tl::expected<double, MediaError> write_reversed(const std::filesystem::path& source,
                                                const std::filesystem::path& output, const ProgressFn& progress,
                                                const std::atomic<bool>& cancel) {
    auto reader = decode::VideoReader::open(source, 3840, 3840, decode::Decoding::Preferred);
    if (!reader) return tl::make_unexpected(plain("The clip has no picture."));
    auto planned = reverse_plan(*reader);
    if (!planned) return tl::make_unexpected(planned.error());
    const Plan plan = *planned;

    const auto samples = static_cast<std::size_t>(std::llround(plan.length * CLIP_SOUND_RATE));
    auto sound = detail::clip_sound(source, samples, true);
    encode::EncodeSpec spec =
        detail::copy_spec({plan.width, plan.height, plan.fps, 0.2, 2'000'000.0, 60'000'000.0, 0.5});
    if (sound) spec.sound = encode::SoundSpec{CLIP_SOUND_RATE, static_cast<std::uint16_t>(sound->size())};
    auto writer = encode::VideoWriter::create(output, spec);
    if (!writer) return tl::make_unexpected(writer.error());

    // The sound is encoded on a thread of its own, each second once the picture is written up to it (the file
    // interleaves them as it goes), while the picture's encoder takes the frames here.
    kavro_core::work::Channel<std::size_t> sound_until;  // samples of picture written
    tl::expected<void, MediaError> sounded;
    std::jthread sounding;
    if (sound) {
        sounding = std::jthread([&] {
            std::size_t at = 0;
            while (auto until = sound_until.receive()) {
                sounded = detail::push_clip_sound(*writer, *sound, &cancel, stopped(), at, *until);
                if (!sounded) return;
                at = std::max(at, *until);
            }
            if (sound_until.closed()) sounded = detail::push_clip_sound(*writer, *sound, &cancel, stopped(), at);
        });
    }
    const auto written_up_to = [&](std::size_t frames) {
        // Whole blocks only: the last, shorter one goes with the rest at the end.
        const auto samples = static_cast<std::size_t>(static_cast<double>(frames) / plan.fps * CLIP_SOUND_RATE);
        if (sound) sound_until.send(samples / CLIP_SOUND_RATE * CLIP_SOUND_RATE);
    };
    auto pushed = push_frames(*reader, *writer, plan, progress, 1.0, cancel, written_up_to);
    if (pushed) {
        sound_until.close();
    } else {
        sound_until.stop();
    }
    if (sounding.joinable()) sounding.join();
    if (!pushed) return tl::make_unexpected(pushed.error());
    if (!sounded) return tl::make_unexpected(sounded.error());
    if (auto finished = writer->finish(); !finished) return tl::make_unexpected(finished.error());
    if (progress) progress(1.0);
    return static_cast<double>(plan.frames) / plan.fps;
}

}  // namespace

std::size_t chunk_frames(std::size_t frame_bytes, double fps) {
    if (frame_bytes == 0 || frame_bytes > CHUNK_BYTES) return 1;
    const auto second = static_cast<std::size_t>(std::max(std::ceil(std::isfinite(fps) ? fps : 1.0), 1.0));
    return std::max<std::size_t>(std::min(CHUNK_BYTES / frame_bytes, second), 1);
}

tl::expected<double, MediaError> reverse_video_file(const std::filesystem::path& source,
                                                    const std::filesystem::path& output, const ProgressFn& progress,
                                                    const std::atomic<bool>& cancel) {
    auto made = write_reversed(source, output, progress, cancel);
    if (!made) kavro_os::remove_quietly(output);
    return made;
}

}  // namespace kavro_media::reverse
