// The pictures of a video clip: its reader, read-ahead and frame mix.
#include "kavro_render/sources.h"

#include "frames/read_ahead.h"
#include "frames/source_entry.h"
#include "kavro_media/decode.h"
#include "kavro_render/cutout.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kavro_render::sources {

namespace plan = kavro_render::plan;
namespace decode = kavro_media::decode;

namespace {

// Decoded pictures kept per clip in the player while not playing: about 80 pictures of 1080p, more than one GOP of
// two seconds, so that a seek near the last one decodes nothing.
constexpr std::size_t KEPT_BYTES = 256ULL << 20;

}  // namespace

// Needs an open reader and a clip with a mix, both of which clip_pixels checks first. The picture
// is RGBA whatever planes the frame asked for.
std::optional<Pixels> FrameSources::mixed_pixels(Entry& entry, const plan::ClipSource& clip) {
    // Held until the picture is mixed, so nobody else who takes this lock moves the reader
    // meanwhile.
    const std::lock_guard reading(entry.reader->mutex);
    auto pair = entry.reader->reader->pair_at(clip.at);
    if (!pair) return std::nullopt;
    const decode::Frame& first = pair->first;
    const decode::Frame* second = pair->second ? &*pair->second : nullptr;
    // Read before mixing: if the generation moves on during the mix, the picture is filed under
    // the older one and made again at the next request.
    const std::uint64_t generation = cutout::GENERATION.load();
    const std::optional<std::uint64_t> after = second ? std::optional(second->serial) : std::nullopt;
    if (auto& last = entry.last_mix;
        last && last->a == first.serial && last->b == after && last->at == clip.at && last->generation == generation) {
        return last->pixels;
    }
    const MixFrame a{first.rgba, first.time, first.serial, first.width, first.height};
    std::optional<MixFrame> b;
    if (second) b = MixFrame{second->rgba, second->time, second->serial, second->width, second->height};
    MixedPicture made = mixed(clip.at, a, b ? &*b : nullptr, *clip.mix);
    Pixels pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(made.rgba)),
                  made.width, made.height, std::nullopt};
    // The kept picture and the returned one share their bytes.
    entry.last_mix = Entry::LastMix{first.serial, after, clip.at, generation, pixels};
    return pixels;
}

std::optional<Pixels> FrameSources::clip_pixels(Entry& entry, const plan::ClipSource& clip,
                                                const std::optional<kavro_media::yuv::Space>& planes) {
    // Comes before the reader is looked at, because it may close this very entry's reader.
    follow_read_paths();
    if (!entry.reader) {
        std::filesystem::path file = read_paths_ ? read_paths_->read_path(clip.path.path) : clip.path.path;
        auto reader = decode::VideoReader::open(file, width_, height_, decoding_);
        if (!reader && file != clip.path.path) {
            // A copy that cannot be read: the clip's own file still can.
            file = clip.path.path;
            reader = decode::VideoReader::open(file, width_, height_, decoding_);
        }
        if (!reader) {
            entry.failed = true;
            return std::nullopt;
        }
        // The file that really opened, which after a fallback is the clip's own; follow_read_paths
        // compares it with the path to read.
        entry.opened = std::move(file);
        entry.source = clip.path.path;
        entry.reader = std::make_shared<detail::SharedReader>();
        // Set while the reader is still held here alone, before a read-ahead worker can share it.
        reader->set_scaling(scaling_);
        entry.reader->reader = std::make_unique<decode::VideoReader>(std::move(*reader));
        // A clip with a mix gets no worker, since mixed_pixels reads its pairs of frames straight
        // from the reader.
        if (ahead_ == Ahead::Yes && !clip.mix) {
            // The pictures the reader decoded while not playing, so that a seek near the last one is
            // answered without decoding.
            entry.ahead =
                std::make_unique<detail::ReadAhead>(entry.reader, std::make_shared<decode::DecodedFrames>(KEPT_BYTES));
        }
    }
    if (clip.mix) return mixed_pixels(entry, clip);
    if (entry.exact && entry.exact->at == clip.at && entry.exact->planes == planes) {
        return entry.exact->pixels;
    }
    if (pictures_ == Pictures::Ready) {
        std::optional<Pixels> quick;
        if (entry.ahead) {
            quick = entry.ahead->stand_in(clip.at, planes);
        } else {
            const std::lock_guard reading(entry.reader->mutex);
            quick = detail::stand_in(*entry.reader->reader, clip.at);
        }
        if (quick) {
            stood_in_ = true;
            return quick;
        }
    }
    std::optional<Pixels> exact;
    if (entry.ahead) {
        exact = entry.ahead->picture(clip.at, frame_, planes, stop_);
    } else {
        const std::lock_guard reading(entry.reader->mutex);
        if (auto read = detail::read_picture(*entry.reader->reader, clip.at, planes, stop_)) {
            exact = std::move(read->second);
        }
    }
    if (exact) {
        entry.exact = Entry::Exact{clip.at, planes, *exact};
    } else {
        // A read that gives nothing does not mark the clip as failed: the next request tries again
        // with the reader still open.
        entry.exact.reset();
    }
    return exact;
}

}  // namespace kavro_render::sources
