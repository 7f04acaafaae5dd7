/*
 * Cuts the person out of an RGBA picture by scaling each pixel's alpha with a network's estimate;
 * the colours are never changed. The Segmenter shrinks the picture to a fixed grid and gets a
 * coarse mask, while the Matter works near the picture's own proportions and can have its result
 * limited by a widened coarse mask. The free functions at the end share one instance of each
 * network, loaded on first use from a path that has to be set beforehand, and locks let only one
 * run of each go on at a time. They return false when no cut-out was made, and the picture is then
 * as it was.
 */
#include "kavro_speech/segment.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>

namespace kavro_speech::segment {
namespace {

namespace fs = std::filesystem;

// A red, a green and a blue value for each mask cell.
constexpr std::size_t PLANE_VALUES = MASK_CELLS * 3;  // 110,592
constexpr std::uint32_t MATTE_SIDE = 512;

// A smooth step for values from 0 to 1: it keeps 0, 0.5 and 1 where they are and flattens both
// ends, so 0.25 becomes about 0.16. Callers clamp first, as the curve turns back outside that
// range.
float ease(float v) { return v * v * (3 - 2 * v); }

// Scales the alpha already there, so a transparent pixel stays transparent. A share of 0.5 on 255
// is 127.5, which rounds to 128. The share must be neither negative nor NaN.
std::uint8_t scaled_alpha(double share, std::uint8_t alpha) {
    return static_cast<std::uint8_t>(std::min(255.0, std::round(share * alpha)));
}

bool whole_picture(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // Widened to size_t before multiplying, so large sides don't wrap at 32 bits. A longer buffer
    // is accepted and its tail left alone.
    return width != 0 && height != 0 && rgba.size() >= std::size_t{width} * height * 4;
}

// The source rows (or columns) a cell of a grid of `cells` over `side` pixels covers: [from, to).
std::pair<std::size_t, std::size_t> span_of(std::size_t cell, std::size_t cells, std::size_t side) {
    // Ten pixels over four cells give [0,2), [2,5), [5,7) and [7,10). When there are more cells
    // than pixels, from + 1 keeps each span one pixel long, so neighbouring cells share a pixel
    // and none is empty.
    const std::size_t from = cell * side / cells;
    const std::size_t to = std::min(side, std::max(from + 1, (cell + 1) * side / cells));
    return {from, to};
}

// The process's segmenter: loaded at the first cut-out, from the file named then; a failed load is not retried.
struct Segmenters {
    // Kept apart from `lock`, so that setting the path doesn't wait for a run to end.
    std::mutex path_lock;
    std::optional<fs::path> path;
    std::once_flag loaded;
    std::atomic<bool> tried{false};
    std::unique_ptr<Segmenter> segmenter;  // null when the load failed
    std::mutex lock;                       // serialises the segmenter's runs
};
Segmenters& segmenters() {
    static Segmenters s;
    return s;
}
// A missing file is looked for again at the next cut-out, so a network put in its folder is taken without a restart;
// a file that fails to open is not tried again.
Segmenter* the_segmenter() {
    Segmenters& s = segmenters();
    std::optional<fs::path> path;
    {
        const std::lock_guard held(s.path_lock);
        path = s.path;
    }
    std::error_code ec;
    // Returning before call_once leaves the flag unused, which is what lets a missing file be
    // looked for again. After the first load attempt the path no longer counts, and setting
    // another has no effect.
    if (!s.tried.load() && (!path || !fs::is_regular_file(*path, ec))) return nullptr;
    std::call_once(s.loaded, [&] {
        s.tried = true;
        if (auto loaded = Segmenter::load(*path)) s.segmenter = std::make_unique<Segmenter>(std::move(*loaded));
    });
    // The segmenter is never replaced once loaded, so the pointer stays good after this returns;
    // callers still have to hold `lock` while they use it.
    return s.segmenter.get();
}

// The process's matter: loaded at the first better cut-out whose file opens; a failed load is tried again.
struct Matters {
    std::mutex path_lock;
    std::optional<fs::path> path;
    // Covers both the loading and the runs, so two callers can't load the network twice.
    std::mutex lock;
    std::optional<Matter> matter;
};
Matters& matters() {
    static Matters m;
    return m;
}

}  // namespace

fs::path segment_model_path(const fs::path& data_folder) {
    return data_folder / "models" / SEGMENT_FOLDER / SEGMENT_FILE;
}
fs::path matte_model_path(const fs::path& data_folder) { return data_folder / "models" / MATTE_FOLDER / MATTE_FILE; }

// Reads a grid of gw by gh cells at a picture pixel, blending the four nearest cells. A grid that
// is too short, or any zero size, reads as 0, which the callers turn into full transparency.
float sample(std::span<const float> grid, std::uint32_t gw, std::uint32_t gh, std::uint32_t x, std::uint32_t y,
             std::uint32_t width, std::uint32_t height) {
    if (gw == 0 || gh == 0 || width == 0 || height == 0 || grid.size() < std::size_t{gw} * gh) return 0;
    // Lines up pixel centres with cell centres. For 8 pixels over 4 cells, pixel 3 falls at 3.5 /
    // 8 * 4 - 0.5 = 1.25: three quarters of cell 1 and one quarter of cell 2. Pixel 0 would fall
    // at -0.25 and is clamped to 0.
    const float u = std::clamp((x + 0.5f) / width * gw - 0.5f, 0.0f, float(gw - 1));
    const float v = std::clamp((y + 0.5f) / height * gh - 0.5f, 0.0f, float(gh - 1));
    const auto x0 = static_cast<std::uint32_t>(u), y0 = static_cast<std::uint32_t>(v);
    // In the last column or row the neighbour is the cell itself, so nothing is read past the
    // grid.
    const std::uint32_t x1 = std::min(x0 + 1, gw - 1), y1 = std::min(y0 + 1, gh - 1);
    const float fx = u - x0, fy = v - y0;
    const auto at = [&](std::uint32_t c, std::uint32_t r) { return grid[std::size_t{r} * gw + c]; };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
}

// Widens the mask and turns it into a factor for the matte. Each cell takes the highest value
// within `radius` cells, a 7 by 7 square for radius 3, so matte edges lying a little outside the
// coarse mask are kept.
Mask gate_of(std::span<const float> mask, int radius) {
    Mask gate(MASK_CELLS, 0.0f);
    if (mask.size() < MASK_CELLS) return gate;
    const int r = std::max(radius, 0);
    for (int row = 0; row < int(MASK_H); ++row) {
        for (int col = 0; col < int(MASK_W); ++col) {
            float m = 0;
            for (int y = std::max(row - r, 0); y <= std::min(row + r, int(MASK_H) - 1); ++y) {
                for (int x = std::max(col - r, 0); x <= std::min(col + r, int(MASK_W) - 1); ++x) {
                    m = std::max(m, mask[std::size_t(y) * MASK_W + std::size_t(x)]);
                }
            }
            // Up to 0.15 the gate is shut and from 0.5 it is fully open; 0.325 lies halfway and
            // gives 0.5.
            gate[std::size_t(row) * MASK_W + std::size_t(col)] = ease(std::clamp((m - 0.15f) / 0.35f, 0.0f, 1.0f));
        }
    }
    return gate;
}

tl::expected<Segmenter, SpeechError> Segmenter::load(const fs::path& path) {
    std::error_code ec;
    // Checked before loading so that the message can name the file and the folder it belongs in.
    if (!fs::is_regular_file(path, ec)) {
        return tl::make_unexpected(
            SpeechError{fmt::format("the person cut-out model isn't on this computer: put {} in {}",
                                    path.filename().string(), path.parent_path().string())});
    }
    auto model = Model::from_file(path, {2, DevicePolicy::MaxEfficiency});
    if (!model) return tl::make_unexpected(model.error());
    return Segmenter(std::move(*model));
}

tl::expected<Mask, SpeechError> Segmenter::small_mask(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height) const {
    if (!whole_picture(rgba, width, height)) return tl::make_unexpected(SpeechError{"an empty picture"});
    std::vector<float> planes(PLANE_VALUES, 0.0f);
    for (std::size_t r = 0; r < MASK_H; ++r) {
        const auto [y0, y1] = span_of(r, MASK_H, height);
        // Steps by a third of the span, so a cell reads at most five pixels each way however large
        // the picture is: a span of 10 steps by 3 and reads 4. The minimum of 1 keeps the loop
        // moving on short spans.
        const std::size_t ystep = std::max<std::size_t>(1, (y1 - y0) / 3);
        for (std::size_t c = 0; c < MASK_W; ++c) {
            const auto [x0, x1] = span_of(c, MASK_W, width);
            const std::size_t xstep = std::max<std::size_t>(1, (x1 - x0) / 3);
            double sum[3] = {0, 0, 0};
            std::size_t read = 0;
            for (std::size_t y = y0; y < y1; y += ystep) {
                for (std::size_t x = x0; x < x1; x += xstep) {
                    const std::uint8_t* p = &rgba[(y * width + x) * 4];
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++read;
                }
            }
            // The three colours of a cell lie side by side, from 0 to 1. The matting network's
            // input is laid out and scaled differently.
            float* cell = &planes[(r * MASK_W + c) * 3];
            for (int i = 0; i < 3; ++i) cell[i] = read == 0 ? 0.0f : static_cast<float>(sum[i] / read / 255.0);
        }
    }
    return mask(planes);
}

tl::expected<Mask, SpeechError> Segmenter::mask(std::span<const float> planes) const {
    if (planes.size() != PLANE_VALUES) return tl::make_unexpected(SpeechError{"a picture of the wrong size"});
    // The two names and the order of the shape (rows, columns, colours) must match the network in
    // the file.
    auto out = model_.run({"input_1", {1, MASK_H, MASK_W, 3}, planes}, "segment_back");
    if (!out) return tl::make_unexpected(out.error());
    // The finite test comes first because clamp lets a NaN through.
    for (float& v : *out) v = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    if (out->size() < MASK_CELLS) return tl::make_unexpected(SpeechError{"a mask of the wrong size"});
    return std::move(*out);
}

// The alpha is written only after the mask has succeeded, so a failure leaves the picture
// untouched.
tl::expected<void, SpeechError> Segmenter::cut_out(std::span<std::uint8_t> rgba, std::uint32_t width,
                                                   std::uint32_t height) const {
    auto m = small_mask(rgba, width, height);
    if (!m) return tl::make_unexpected(m.error());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // A mask value of 0.3 or less clears the pixel and 0.7 or more keeps it whole; 0.4
            // gives 0.25, eased to about 0.16, which takes an alpha of 255 to 40.
            float s = std::clamp((sample(*m, MASK_W, MASK_H, x, y, width, height) - 0.3f) / 0.4f, 0.0f, 1.0f);
            s = ease(s);
            std::uint8_t& alpha = rgba[(std::size_t{y} * width + x) * 4 + 3];
            alpha = scaled_alpha(s, alpha);
        }
    }
    return {};
}

tl::expected<Matter, SpeechError> Matter::load(const fs::path& path) {
    auto model = Model::from_file(path, {matting_threads(online_cores()), DevicePolicy::PreferCpu});
    if (!model) return tl::make_unexpected(model.error());
    // The names come from the network itself, and the first of each is used for every run; a
    // network that lists none can't be run.
    auto inputs = model->input_names();
    auto outputs = model->output_names();
    if (inputs.empty()) return tl::make_unexpected(SpeechError{"no input"});
    if (outputs.empty()) return tl::make_unexpected(SpeechError{"no output"});
    return Matter(std::move(*model), std::move(inputs.front()), std::move(outputs.front()));
}

// Picks the size the matting network runs at. A picture whose sides lie on either side of 512
// keeps its size; otherwise the shorter side becomes 512 and the other follows. Both are then cut
// down to a multiple of 32, at least 32: 1920 by 1080 becomes 910 by 512, then 896 by 512.
std::pair<std::uint32_t, std::uint32_t> Matter::model_size(std::uint32_t w, std::uint32_t h) {
    std::uint64_t tw = w, th = h;
    if (!(std::min(w, h) <= MATTE_SIDE && std::max(w, h) >= MATTE_SIDE)) {
        if (w >= h) {
            tw = std::uint64_t{w} * MATTE_SIDE / std::max<std::uint32_t>(h, 1);
            th = MATTE_SIDE;
        } else {
            tw = MATTE_SIDE;
            th = std::uint64_t{h} * MATTE_SIDE / std::max<std::uint32_t>(w, 1);
        }
    }
    const auto round32 = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::max<std::uint64_t>(v / 32 * 32, 32));
    };
    return {round32(tw), round32(th)};
}

tl::expected<void, SpeechError> Matter::cut_out(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                                const std::optional<Mask>& gate) const {
    if (!whole_picture(rgba, width, height)) return tl::make_unexpected(SpeechError{"an empty picture"});
    const auto [tw, th] = model_size(width, height);
    const std::size_t plane = std::size_t{tw} * th;
    std::vector<float> planes(plane * 3, -1.0f);
    for (std::size_t r = 0; r < th; ++r) {
        const auto [y0, y1] = span_of(r, th, height);
        for (std::size_t c = 0; c < tw; ++c) {
            const auto [x0, x1] = span_of(c, tw, width);
            double sum[3] = {0, 0, 0};
            for (std::size_t y = y0; y < y1; ++y) {
                for (std::size_t x = x0; x < x1; ++x) {
                    const std::uint8_t* p = &rgba[(y * width + x) * 4];
                    for (int i = 0; i < 3; ++i) sum[i] += p[i];
                }
            }
            // span_of never gives an empty span, so this is at least 1 and the division below is
            // defined.
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            for (int i = 0; i < 3; ++i) {
                // All the reds come first, then the greens, then the blues, as the shape {1, 3,
                // th, tw} says, with 0 to 255 mapped to -1 to 1.
                planes[i * plane + r * tw + c] = static_cast<float>((sum[i] / n - 127.5) / 127.5);
            }
        }
    }
    auto matte = model_.run({input_, {1, 3, th, tw}, planes}, output_);
    if (!matte) return tl::make_unexpected(matte.error());
    if (matte->size() < plane) return tl::make_unexpected(SpeechError{"a matte of the wrong size"});
    // A missing or short gate is ignored rather than read as zeros, which would clear the whole
    // picture.
    const bool gated = gate && gate->size() >= MASK_CELLS;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            float a = std::clamp(sample(*matte, tw, th, x, y, width, height), 0.0f, 1.0f);
            // Infinities are already clamped, so this catches NaN, which would otherwise reach the
            // conversion to a byte.
            if (!std::isfinite(a)) a = 0;
            if (gated) a *= sample(*gate, MASK_W, MASK_H, x, y, width, height);
            std::uint8_t& alpha = rgba[(std::size_t{y} * width + x) * 4 + 3];
            alpha = scaled_alpha(a, alpha);
        }
    }
    return {};
}

// Only records the path; whether a file is there is checked at each cut-out until a load is tried.
void set_segment_model(const fs::path& path) {
    Segmenters& s = segmenters();
    const std::lock_guard held(s.path_lock);
    s.path = path;
}

void set_matte_model(const fs::path& path) {
    Matters& m = matters();
    const std::lock_guard held(m.path_lock);
    m.path = path;
}

bool cut_out(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    Segmenter* segmenter = the_segmenter();
    if (segmenter == nullptr) return false;
    const std::lock_guard running(segmenters().lock);
    return segmenter->cut_out(rgba, width, height).has_value();
}

bool cut_out_better(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    Matters& m = matters();
    std::optional<fs::path> path;
    {
        const std::lock_guard held(m.path_lock);
        path = m.path;
    }
    std::error_code ec;
    // Asked on every call, even with the matter loaded: if the file goes away, this returns false
    // and cut_out_level falls back to the segmenter.
    if (!path || !fs::is_regular_file(*path, ec)) return false;
    const std::lock_guard held(m.lock);
    if (!m.matter) {
        auto loaded = Matter::load(*path);
        if (!loaded) return false;
        m.matter.emplace(std::move(*loaded));
    }
    std::optional<Mask> gate;
    // The gate is optional: without a segmenter, or if its mask fails, the matte is used alone.
    // The segmenter's lock is taken while the matter's is held; no code here takes them the other
    // way round, which could deadlock.
    if (Segmenter* segmenter = the_segmenter(); segmenter != nullptr) {
        const std::lock_guard running(segmenters().lock);
        if (auto mask = segmenter->small_mask(rgba, width, height)) gate = gate_of(*mask, 3);
    }
    return m.matter->cut_out(rgba, width, height, gate).has_value();
}

// Level 0 does nothing, level 1 uses the segmenter, and 2 or more tries the matter first. The
// fallback starts from an unchanged picture, since a failed matte writes no alpha.
bool cut_out_level(std::uint8_t* rgba, std::size_t length, std::uint32_t width, std::uint32_t height,
                   std::uint8_t level) {
    if (level == 0 || rgba == nullptr) return false;
    const std::span<std::uint8_t> picture(rgba, length);
    if (level >= 2 && cut_out_better(picture, width, height)) return true;
    return cut_out(picture, width, height);
}

}  // namespace kavro_speech::segment
