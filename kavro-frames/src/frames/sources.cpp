// The media cache of frame drawing.
#include "kavro_render/sources.h"

#include "frames/read_ahead.h"
#include "frames/source_entry.h"
#include "kavro_core/media_files.h"
#include "kavro_media/decode.h"
#include "kavro_media/picture.h"
#include "kavro_media/probe.h"
#include "kavro_media/stickers.h"
#include "kavro_render/colour/filter.h"
#include "kavro_render/colour/pairs.h"
#include "kavro_render/cutout.h"
#include "kavro_render/gpu/renderer.h"
#include "kavro_text/captions/burn.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace kavro_render::sources {

namespace plan = kavro_render::plan;
namespace decode = kavro_media::decode;

namespace {

// Still pictures larger than this are not read (a corrupt or hostile file).
constexpr std::uintmax_t MAX_PICTURE_BYTES = 256ULL << 20;
// The drawings of a recording's device and backdrop kept from earlier records besides the current one: the moving
// zoom's one drawing and those of a few places it is held at.
constexpr std::size_t EARLIER_LIVE = 3;

// Gives nothing for a path that is not a regular file, a file over the limit or a short read. The
// error_code overloads keep a missing file from throwing in the middle of a frame.
std::optional<kavro_media::picture::Picture> read_still(const std::filesystem::path& path, std::uint32_t height) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (ec || size > MAX_PICTURE_BYTES) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return std::nullopt;
    return kavro_media::picture::load_picture(bytes, height);
}

}  // namespace

std::size_t yuv420_bytes(std::uint32_t width, std::uint32_t height) { return gpu::planes_bytes(width, height); }

// Frame `b` takes part only at the size of `a`; otherwise mix_pair gets `a` alone, at weight 0,
// and the key leaves `b` out too.
MixedPicture mixed(double t, const MixFrame& a, const MixFrame* b, const plan::Mix& mix) {
    const bool same_size = b != nullptr && b->width == a.width && b->height == a.height;
    double f = 0;
    // The weight of `b` is how far `t` lies between the two frames: for 2.0 s and 2.5 s, a `t` of
    // 2.125 gives 0.25. Frames at the same time keep weight 0, which avoids a division by zero.
    if (same_size && mix.blend && b->time > a.time) f = std::clamp((t - a.time) / (b->time - a.time), 0.0, 1.0);
    // A clamp lets NaN through, and the cast in the key below needs a finite number.
    if (!std::isfinite(f)) f = 0;
    const std::optional<std::span<const std::uint8_t>> second =
        same_size ? std::optional<std::span<const std::uint8_t>>(b->rgba) : std::nullopt;
    MixedPicture out;
    out.width = a.width;
    out.height = a.height;
    out.rgba = colour::pairs::mix_pair(a.rgba, second, a.width, a.height, mix.blend, f, mix.denoise);
    std::uint64_t applied = 0;
    // `applied` stays 0 when no hook is set or the hook returns false, so the key tells a picture
    // that was cut out from one that was not.
    if (mix.cutout != 0) {
        if (const cutout::Hook hook = cutout::HOOK.load();
            hook != nullptr && hook(out.rgba.data(), out.rgba.size(), a.width, a.height, mix.cutout)) {
            applied = mix.cutout;
        }
    }
    // The weight enters the key in steps of 1/4096 (0.25 becomes 1024), so weights within one step
    // do not tell two pictures apart.
    out.key = (a.id * 1'000'003ULL) ^ (same_size ? b->id * 7'919ULL : 0) ^
              (static_cast<std::uint64_t>(std::floor(f * 4096)) << 40) ^ (applied << 56);
    // Left out of an uncut picture's key, which therefore stays the same when the cut-out
    // generation moves on.
    if (applied != 0) out.key ^= cutout::GENERATION.load() << 48;
    return out;
}

FrameSources::FrameSources(std::filesystem::path folder, std::uint32_t width, std::uint32_t height, Ahead ahead)
    : folder_(std::move(folder)), width_(width), height_(height), ahead_(ahead) {}

// Defined here, where Entry is a complete type: destroying the unique_ptrs in `entries_` needs it.
FrameSources::~FrameSources() = default;

std::optional<std::filesystem::path> FrameSources::file(const kavro_core::model::Visual& visual) {
    return kavro_core::media_files::local_file(folder_, visual);
}

std::optional<plan::Pair> FrameSources::size(const std::filesystem::path& path, const kavro_core::model::Visual&) {
    const std::string key = path.string();
    if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
    std::optional<plan::Pair> found;
    // The header's size: the frames themselves are decoded by the reader that draws them, and a whole probe (which
    // opens the file a second time and decodes its first frame) held up the first frame of an export.
    if (auto size = kavro_media::probe::shown_size(path); size && size->first > 0 && size->second > 0)
        found = plan::Pair{static_cast<double>(size->first), static_cast<double>(size->second)};
    // A size that could not be read is kept as well, so a bad file is not opened again each time a
    // frame is planned.
    sizes_.emplace(key, found);
    return found;
}

std::shared_ptr<const kavro_render::colour::lut::Lut> FrameSources::lut(std::string_view filter) {
    return kavro_render::colour::filter::project_lut(folder_, filter);
}

// Closes the readers whose file is no longer the one to read. It opens nothing itself: clip_pixels
// calls it first and then opens its own clip again if the reader went.
void FrameSources::follow_read_paths() {
    if (!read_paths_) return;
    const std::uint64_t generation = read_paths_->generation();
    if (paths_seen_ == generation) return;
    paths_seen_ = generation;
    for (auto& [key, entry] : entries_) {
        // A clip that fell back to its own file differs from a read path still naming the copy, so
        // a new generation closes it too and the copy gets another try.
        if (entry->reader && read_paths_->read_path(entry->source) != entry->opened) {
            // The read-ahead goes before the reader it shares.
            entry->ahead.reset();
            entry->reader.reset();
        }
    }
}

std::optional<Pixels> FrameSources::pixels(const plan::Source& source,
                                           const std::optional<kavro_media::yuv::Space>& planes) {
    // Counts requests for pictures, not frames: a frame with three sources adds three.
    // forget_older measures age in these units.
    ++uses_;
    const std::string key = source.key();
    auto& entry = entries_[key];
    if (!entry) entry = std::make_unique<Entry>();
    entry->last_use = uses_;
    // A failed source is not tried again while its entry lives; its use is still noted above, so
    // asking for it keeps the entry from ageing out.
    if (entry->failed) return std::nullopt;

    if (const auto* clip = std::get_if<plan::ClipSource>(&source.v)) return clip_pixels(*entry, *clip, planes);
    if (const auto* picture = std::get_if<plan::PictureSource>(&source.v)) return still_pixels(*entry, *picture);
    if (const auto* live = std::get_if<plan::LiveSource>(&source.v)) return live_pixels(*entry, *live);
    if (const auto* sticker = std::get_if<plan::StickerSource>(&source.v)) return sticker_pixels(*entry, *sticker);
    return std::nullopt;
}

std::optional<Pixels> FrameSources::still_pixels(Entry& entry, const plan::PictureSource& picture) {
    if (!entry.still) {
        auto still = read_still(picture.path.path, height_);
        if (!still) {
            entry.failed = true;
            return std::nullopt;
        }
        entry.still =
            Pixels{Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::move(still->rgba)),
                   still->width, still->height, std::nullopt};
    }
    // Every call hands out the same byte buffer. The frame steps recognise an unchanged still by
    // that pointer, so a fresh copy here would make them scale and colour it again at each frame.
    return entry.still;
}

namespace {

// Keeps the entry's live picture among its earlier ones and takes the one drawn from `serial` from them; false when
// none was (the entry's picture is then the caller's to draw).
bool from_earlier(auto& entry, std::uint64_t serial) {
    auto& earlier = entry.live_earlier;
    const auto kept = std::find_if(earlier.begin(), earlier.end(), [&](const auto& e) { return e.first == serial; });
    // The outer optional says whether the serial was kept, the inner one whether its drawing gave
    // a picture. A kept empty drawing counts as found and is not drawn again.
    std::optional<std::optional<Pixels>> found;
    if (kept != earlier.end()) {
        found = std::move(kept->second);
        earlier.erase(kept);
    }
    // With serial 7 current and 5, 4, 3 kept, asking for 4 leaves 7, 5, 3 and makes 4 current;
    // asking for 9 leaves 7, 5, 4 and drops 3.
    if (entry.live_serial) earlier.emplace(earlier.begin(), *entry.live_serial, std::move(entry.live));
    if (earlier.size() > EARLIER_LIVE) earlier.resize(EARLIER_LIVE);
    entry.live_serial = serial;
    entry.live.reset();
    if (!found) return false;
    entry.live = std::move(*found);
    return true;
}

}  // namespace

std::optional<Pixels> FrameSources::live_pixels(Entry& entry, const plan::LiveSource& live) {
    if (!live.draw) return std::nullopt;
    // An unchanged record gives the same picture: only a new serial is drawn again.
    const std::uint64_t serial = live.draw->serial();
    if (entry.live_serial == serial) return entry.live;
    const auto kind = live.draw->what.kind;
    // When nothing is found, from_earlier has already put the current picture away and cleared it,
    // and the drawing below fills it in. Other kinds keep no earlier pictures.
    if ((kind == kavro_render::live::LiveKind::Device || kind == kavro_render::live::LiveKind::Backdrop) &&
        from_earlier(entry, serial))
        return entry.live;
    {
        // The serial is set before drawing, so a record that gives no picture, or one of zero
        // size, answers with nothing from then on without being drawn again.
        entry.live_serial = serial;
        entry.live.reset();
        const auto* page = dynamic_cast<const kavro_text::captions::burn::PageLayout*>(
            live.draw->what.payload ? live.draw->what.payload.get() : nullptr);
        if (page != nullptr) {
            // A caption page comes from the page pictures kept for every host, shared rather than copied.
            if (auto picture = page->shared_picture(*live.draw); picture && picture->width > 0 && picture->height > 0) {
                // This pointer refers to the page's bytes but shares ownership of the whole page
                // picture, which stays alive as long as the bytes are used.
                entry.live = Pixels{Pixels::Format::Rgba,
                                    std::shared_ptr<const std::vector<std::uint8_t>>(picture, &picture->rgba),
                                    picture->width, picture->height, std::array{picture->x, picture->y}};
            }
        } else if (auto picture = live.draw->picture(); picture && picture->width > 0 && picture->height > 0) {
            entry.live = Pixels{Pixels::Format::Rgba,
                                std::make_shared<const std::vector<std::uint8_t>>(std::move(picture->rgba)),
                                picture->width, picture->height, std::array{picture->x, picture->y}};
        }
    }
    return entry.live;
}

std::optional<Pixels> FrameSources::sticker_pixels(Entry& entry, const plan::StickerSource& sticker) {
    if (!entry.sheet) {
        auto sheet = kavro_media::stickers::read_sticker(sticker.path.path);
        // An empty sheet counts as a failure, since the lookup at the end needs at least one
        // frame.
        if (!sheet || sheet->frames.empty()) {
            entry.failed = true;
            return std::nullopt;
        }
        // The bytes move out of the sheet, so they are not held twice. The emptied frames stay in
        // it in the same order, so an index from frame_at fits both lists.
        for (auto& f : sheet->frames) {
            entry.sticker_frames.push_back(Pixels{
                Pixels::Format::Rgba, std::make_shared<const std::vector<std::uint8_t>>(std::exchange(f.rgba, {})),
                f.width, f.height, std::nullopt});
        }
        entry.sheet = std::move(*sheet);
    }
    return entry.sticker_frames[kavro_media::stickers::frame_at(*entry.sheet, sticker.at, sticker.once)];
}

void FrameSources::close_readers_except(const std::set<std::string>& kept) {
    // Erases the whole entry, its last exact and mixed pictures included. Entries without a reader
    // stay whatever `kept` says: stills, stickers, live pictures and clips that failed to open.
    std::erase_if(entries_, [&](const auto& e) { return e.second->reader && !kept.contains(e.first); });
}

void FrameSources::forget_older(std::uint64_t uses) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With 100 requests counted and `uses` at 30, an entry last used at 70 goes and one at 71
        // stays. `last_use` is copied from `uses_`, so the subtraction cannot wrap.
        if (uses_ - it->second->last_use >= uses)
            it = entries_.erase(it);
        else
            ++it;
    }
}

}  // namespace kavro_render::sources
