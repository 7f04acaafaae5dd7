#include "kavro_editor/editor/stickers/sequence.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "kavro_core/fsx.h"
#include "kavro_core/sequence.h"
#include "kavro_editor/editor/stickers/actions.h"
#include "kavro_media/stickers.h"

namespace kavro_editor::editor::stickers {
namespace {

namespace fs = std::filesystem;

SequenceAnswer said(std::string_view sentence) { return {std::nullopt, std::string(sentence), false}; }

// The frame size of `count` pictures the first of which is `width` × `height`: its shape, the longer side at most
// SEQUENCE_PX and the picture never enlarged; and smaller still when the sticker's reader would refuse that many
// frames of that size, so that what is made can be used.
kavro_media::stickers::PictureSize frame_size(std::uint32_t width, std::uint32_t height, std::size_t count) {
    const double w = width, h = height;
    const auto at = [&](double longest) {
        const double s = std::min(longest / std::max(w, h), 1.0);
        return kavro_media::stickers::PictureSize{static_cast<std::uint32_t>(std::max(std::floor(s * w + 0.5), 1.0)),
                                                  static_cast<std::uint32_t>(std::max(std::floor(s * h + 0.5), 1.0))};
    };
    auto size = at(SEQUENCE_PX);
    for (std::uint32_t longest = std::max(size.width, size.height); longest > 1; --longest) {
        size = at(longest);
        if (kavro_media::stickers::readable_animation(count, size.width, size.height)) break;
    }
    return size;
}

}  // namespace

std::vector<fs::path> folder_pictures(const fs::path& folder, std::size_t limit) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && out.size() < limit; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t picture_count(const std::vector<fs::path>& paths) {
    return static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), [](const fs::path& p) {
        return kavro_core::sequence::is_picture_name(p.filename().string());
    }));
}

SequenceAnswer make_sequence(const std::vector<fs::path>& paths, const std::optional<std::string>& name,
                             std::uint32_t fps, const fs::path& cache, const std::stop_token& stop,
                             std::atomic<std::uint32_t>& done) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const auto& p : paths) names.push_back(p.filename().string());
    const auto order = kavro_core::sequence::order(names);
    if (order.empty()) return said(NO_PICTURES);
    if (order.size() > MAX_SEQUENCE) return said(fmt::format("A sequence can have up to {} pictures.", MAX_SEQUENCE));
    // Every picture is decoded whole before it is fitted, and a few hundred bytes of a compressed file can hold
    // one of any size: each one's size is read from its header first, before anything is decoded.
    std::optional<kavro_media::stickers::PictureSize> first;
    for (const std::size_t i : order) {
        const auto size = kavro_media::stickers::picture_size(paths[i]);
        if (!size) return said(NOT_A_PICTURE);
        if (std::uint64_t{size->width} * size->height > kavro_media::stickers::MAX_FRAME_PIXELS) {
            return said(fmt::format("{} has more than {} million pixels, too many for a frame of a sticker.", names[i],
                                    kavro_media::stickers::MAX_FRAME_PIXELS / 1'000'000));
        }
        if (!first) first = size;
    }
    const auto [fw, fh] = frame_size(first->width, first->height, order.size());
    const std::uint32_t rate = std::clamp<std::uint32_t>(fps, 1, 50);
    // A stop asked for ends the encoding at the next frame.
    const kavro_media::stickers::FrameSource frame = [&](std::uint32_t i) -> std::optional<std::vector<std::uint8_t>> {
        if (stop.stop_requested()) return std::nullopt;
        return kavro_media::stickers::fitted(paths[order[i]], fw, fh);
    };
    const auto bytes = kavro_media::stickers::encode(fw, fh, rate, static_cast<std::uint32_t>(order.size()), frame,
                                                     [&](std::uint32_t n) { done.store(n); });
    if (stop.stop_requested()) return {std::nullopt, {}, true};
    if (!bytes) return said(NOT_A_PICTURE);
    std::string stem = kavro_core::sequence::name_of(name, names.empty() ? std::nullopt : std::optional(names.front()));
    if (stem.empty()) stem = "sequence";
    std::replace_if(
        stem.begin(), stem.end(), [](char c) { return c == '/' || c == ':' || c == '\\'; }, ' ');
    const fs::path file = cache / kavro_core::fsx::random_hex(4) / (stem + ".png");
    const auto written = kavro_core::fsx::atomic_write(
        file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!written) return said(written.error().text);
    return {file, {}, false};
}

}  // namespace kavro_editor::editor::stickers
