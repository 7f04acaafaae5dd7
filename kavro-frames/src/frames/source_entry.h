// What frame drawing keeps of one source: its reader and read-ahead, its still, sticker or live picture, and its
// last exact and mixed pictures.
#pragma once

#include "frames/read_ahead.h"
#include "kavro_media/stickers.h"
#include "kavro_media/yuv.h"
#include "kavro_render/sources.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kavro_render::sources {

struct FrameSources::Entry {
    // The clip's one reader; with `Ahead::Yes` (the player) shared with its read-ahead worker, which decodes the
    // pictures of playback ahead of the playhead.
    std::shared_ptr<detail::SharedReader> reader;
    std::unique_ptr<detail::ReadAhead> ahead;
    std::optional<Pixels> still;
    std::optional<kavro_media::stickers::StickerSheet> sheet;  // a sticker's frames are kept in `sticker_frames`
    std::vector<Pixels> sticker_frames;
    std::filesystem::path source;              // the clip's own file
    std::filesystem::path opened;              // the file a clip's reader reads (a playback copy, or the clip's own)
    std::optional<std::uint64_t> live_serial;  // the record the live picture was drawn from
    std::optional<Pixels> live;
    // A recording's device and backdrop drawn from earlier records, the latest first: a zoom that moves, is held in
    // a corner and moves again asks for the same drawings again, each costing 40-250 ms at 1080p.
    std::vector<std::pair<std::uint64_t, std::optional<Pixels>>> live_earlier;
    // The clip's last exact picture and the time and form it was asked at. A paused frame drawn again (an edit of
    // its look while a slider is dragged) asks the same time again: the picture is handed over as it was rather
    // than converted and scaled from the decoded frame again, which cost 6-11 ms a 1080p frame.
    struct Exact {
        double at = 0;
        std::optional<kavro_media::yuv::Space> planes;
        Pixels pixels;
    };
    std::optional<Exact> exact;
    // The last mixed picture of a clip with a frame mix and what it was made from: the same frames at the same time
    // with the same cut-out generation give it again without mixing.
    struct LastMix {
        std::uint64_t a = 0;
        std::optional<std::uint64_t> b;
        double at = 0;
        std::uint64_t generation = 0;
        Pixels pixels;
    };
    std::optional<LastMix> last_mix;
    bool failed = false;
    std::uint64_t last_use = 0;
};

}  // namespace kavro_render::sources
