/*
 * Opens an upscaling network from a fixed folder under the data folder and uses it to enlarge RGBA
 * frames four times in width and height. Loading hands back an Upscaler that holds the opened
 * model. A frame is cut into tiles that run one after another: each goes in with a margin of
 * neighbouring pixels, and the centre of its answer is copied into the result.
 */
#include "kavro_speech/upscale.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace kavro_speech::upscale {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t KEEP = 4 * TILE;         // 448: the centre of the output that is kept
constexpr std::uint32_t KEEP_FROM = 4 * MARGIN;  // 32

// Spreads 0 to 1 over 0 to 255: 0.5 gives 127.5, which rounds to 128. NaN would pass through
// std::clamp unchanged and has no defined conversion to a byte, so non-finite values, +infinity
// included, become 0 first.
std::uint8_t to_byte(float v) {
    const float c = std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::min(255.0f, std::round(c * 255.0f)));
}

}  // namespace

fs::path model_path(const fs::path& data_folder) { return data_folder / "models" / MODEL_FOLDER / MODEL_FILE; }

tl::expected<Upscaler, SpeechError> Upscaler::load(const fs::path& data_folder) {
    const fs::path file = model_path(data_folder);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        return tl::make_unexpected(SpeechError{ec.message()});
    }
    // No copy of the network's weights comes with this build, so the file is the one the user put there.
    if (!fs::is_regular_file(file, ec)) {
        return tl::make_unexpected(SpeechError{fmt::format("the upscaling model isn't on this computer: put {} in {}",
                                                           MODEL_FILE, file.parent_path().string())});
    }
    // Only this copy changes its extension. Removal is best effort: ec is not looked at again,
    // whatever happens.
    fs::path leftover = file;
    leftover.replace_extension("data");
    fs::remove(leftover, ec);
    const int threads = threads_up_to(online_cores());
    // A failed first try is not reported: the file is opened again with the CPU preferred, and a
    // returned error comes from that second try.
    auto model = Model::from_file(file, {threads, DevicePolicy::MaxPerformance});
    if (!model) {
        model = Model::from_file(file, {threads, DevicePolicy::PreferCpu});
    }
    if (!model) {
        return tl::make_unexpected(model.error());
    }
    return Upscaler(std::move(*model));
}

tl::expected<std::vector<std::uint8_t>, SpeechError> Upscaler::frame(std::span<const std::uint8_t> rgba,
                                                                     std::uint32_t width, std::uint32_t height) const {
    if (width == 0 || height == 0 || rgba.size() < std::size_t{width} * height * 4) {
        return tl::make_unexpected(SpeechError{"an empty frame"});
    }
    const std::size_t out_w = std::size_t{width} * 4;
    const std::size_t out_h = std::size_t{height} * 4;
    // 255 is for the alpha bytes: the loops write just the three colours, and the input's alpha is
    // never read.
    std::vector<std::uint8_t> result(out_w * out_h * 4, 255);
    constexpr std::size_t PLANE = std::size_t{IN_SIDE} * IN_SIDE;
    constexpr std::size_t OUT_PLANE = std::size_t{OUT_SIDE} * OUT_SIDE;
    std::vector<float> input(3 * PLANE);
    // Rounds up so that a partial last tile counts: 300 pixels in tiles of 112 give 411 / 112 = 3,
    // the last covering 76 real pixels.
    const std::uint32_t rows = (height + TILE - 1) / TILE;
    const std::uint32_t cols = (width + TILE - 1) / TILE;
    for (std::uint32_t ty = 0; ty < rows; ++ty) {
        for (std::uint32_t tx = 0; tx < cols; ++tx) {
            // The tile with its margin; pixels outside the frame repeat its edge.
            for (std::uint32_t i = 0; i < IN_SIDE; ++i) {
                // Signed 64-bit arithmetic lets the margin fall below zero: the first tile starts
                // at row -8, which is clamped to 0.
                const auto sy = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(std::int64_t{TILE} * ty - MARGIN + i, 0, std::int64_t{height} - 1));
                for (std::uint32_t k = 0; k < IN_SIDE; ++k) {
                    const auto sx = static_cast<std::size_t>(
                        std::clamp<std::int64_t>(std::int64_t{TILE} * tx - MARGIN + k, 0, std::int64_t{width} - 1));
                    const std::uint8_t* p = rgba.data() + (sy * width + sx) * 4;
                    const std::size_t at = std::size_t{i} * IN_SIDE + k;
                    input[at] = static_cast<float>(p[0]) / 255.0f;
                    input[PLANE + at] = static_cast<float>(p[1]) / 255.0f;
                    input[2 * PLANE + at] = static_cast<float>(p[2]) / 255.0f;
                }
            }
            auto out = model_.run({"image", {1, 3, IN_SIDE, IN_SIDE}, input}, "upscaled_image");
            if (!out) {
                return tl::make_unexpected(out.error());
            }
            // The copy below reads 3 × OUT_PLANE values through a bare pointer, so a shorter
            // answer is refused first.
            if (out->size() < 3 * OUT_PLANE) {
                return tl::make_unexpected(
                    SpeechError{fmt::format("the model gave {} values where a 3 × {} × {} picture was expected",
                                            out->size(), OUT_SIDE, OUT_SIDE)});
            }
            const float* planes = out->data();
            for (std::uint32_t j = 0; j < KEEP; ++j) {
                const std::size_t y = std::size_t{KEEP} * ty + j;
                if (y >= out_h) {
                    break;
                }
                for (std::uint32_t c = 0; c < KEEP; ++c) {
                    const std::size_t x = std::size_t{KEEP} * tx + c;
                    // A frame 300 wide gives 1200 output columns; its third tile starts at 896, so
                    // 304 of the 448 kept columns are copied.
                    if (x >= out_w) {
                        break;
                    }
                    const std::size_t from = std::size_t{KEEP_FROM + j} * OUT_SIDE + KEEP_FROM + c;
                    std::uint8_t* q = result.data() + (y * out_w + x) * 4;
                    q[0] = to_byte(planes[from]);
                    q[1] = to_byte(planes[OUT_PLANE + from]);
                    q[2] = to_byte(planes[2 * OUT_PLANE + from]);
                }
            }
        }
    }
    return result;
}

}  // namespace kavro_speech::upscale
