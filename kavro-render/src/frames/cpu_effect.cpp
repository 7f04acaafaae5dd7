#include "kavro_render/frames/cpu_effect.h"

#include "kavro_qm/effects/types.h"
#include "kavro_render/frames/cpu_grade.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "by_rows.h"

namespace kavro_render::frames {

namespace {

using Format = sources::Pixels::Format;
using kavro_qm::effects::PassSpec;

// The renderer works out an engine effect at most this long a side; a larger frame stays with it.
constexpr std::uint32_t MOST_SIDE = 4096;

// The blur program's taps either side of the centre, and the weight of tap i, exp(−i² / 11.52).
constexpr int TAPS = 6;
constexpr double TAP_SPREAD = 11.52;

// Entries of the table the vignette's mix is read from, over the sum of the two axes' powers.
constexpr std::size_t MIX_STEPS = 16384;

// The uniform of a pass with `size` components; null when it has none of that name or another size.
const std::vector<float>* uniform(const PassSpec& pass, std::string_view name, std::size_t size) {
    for (const auto& [n, v] : pass.uniforms)
        if (n == name) return v.size() == size ? &v : nullptr;
    return nullptr;
}

// A pass that reads only the picture before it, with no uniforms but those `names` lists.
bool reads_input_only(const PassSpec& pass, std::initializer_list<std::string_view> names) {
    if (!pass.inputs.empty() || !pass.data.empty()) return false;
    return std::all_of(pass.uniforms.begin(), pass.uniforms.end(), [&](const auto& u) {
        return std::find(names.begin(), names.end(), u.first) != names.end() &&
               std::all_of(u.second.begin(), u.second.end(), [](float f) { return std::isfinite(f); });
    });
}

// The passes of a layer as one blur: one-dimensional passes along the axes, all at one size.
std::optional<CpuEffect::Blur> blur_of(const std::vector<PassSpec>& passes) {
    CpuEffect::Blur blur;
    blur.scale = passes.front().scale.value_or(1.0);
    for (const auto& pass : passes) {
        if (pass.program != "blur1d" || pass.scale.value_or(1.0) != blur.scale ||
            !reads_input_only(pass, {"uDir", "uRadius"}))
            return std::nullopt;
        const auto* dir = uniform(pass, "uDir", 2);
        const auto* radius = uniform(pass, "uRadius", 1);
        if (dir == nullptr || radius == nullptr || !((*radius)[0] >= 0)) return std::nullopt;
        const float x = std::abs((*dir)[0]), y = std::abs((*dir)[1]);
        if (!((x == 1 && y == 0) || (x == 0 && y == 1))) return std::nullopt;
        blur.passes.emplace_back(x == 1, (*radius)[0]);
    }
    if (!(blur.scale >= 0.0625 && blur.scale <= 1)) return std::nullopt;
    return blur;
}

std::optional<CpuEffect::Vignette> vignette_of(const std::vector<PassSpec>& passes) {
    if (passes.size() != 1) return std::nullopt;
    const PassSpec& pass = passes.front();
    if (pass.program != "vignette" || pass.scale.value_or(1.0) != 1 ||
        !reads_input_only(pass, {"uAmount", "uSize", "uSoft", "uRound", "uColor", "uCenter"}))
        return std::nullopt;
    const auto *amount = uniform(pass, "uAmount", 1), *size = uniform(pass, "uSize", 1),
               *soft = uniform(pass, "uSoft", 1), *round = uniform(pass, "uRound", 1),
               *colour = uniform(pass, "uColor", 3), *centre = uniform(pass, "uCenter", 2);
    if (!amount || !size || !soft || !round || !colour || !centre) return std::nullopt;
    // The program's smoothstep has no value over an empty span.
    if (!((*soft)[0] > 0)) return std::nullopt;
    return CpuEffect::Vignette{(*amount)[0],
                               (*size)[0],
                               (*soft)[0],
                               (*round)[0],
                               {(*colour)[0], (*colour)[1], (*colour)[2]},
                               {(*centre)[0], (*centre)[1]}};
}

// One channel of a picture: w × h samples `step` bytes apart along a row, rows `stride` bytes apart.
struct Channel {
    std::uint8_t* data = nullptr;
    std::size_t w = 0, h = 0, step = 1, stride = 0;
    double scale = 1;  // of the frame's size
    [[nodiscard]] std::uint8_t* row(std::size_t y) const { return data + y * stride; }
};

// The blur program's taps `spacing` samples apart, each read between the two samples around it, as weights of whole
// offsets −reach..reach.
std::vector<float> kernel_of(double spacing, std::size_t& reach) {
    reach = static_cast<std::size_t>(std::ceil(TAPS * spacing)) + 1;
    std::vector<double> k(2 * reach + 1, 0.0);
    double sum = 0;
    for (int i = -TAPS; i <= TAPS; ++i) {
        const double w = std::exp(-double(i * i) / TAP_SPREAD), at = i * spacing, below = std::floor(at);
        const double towards = at - below;
        const auto index = static_cast<std::ptrdiff_t>(below) + static_cast<std::ptrdiff_t>(reach);
        k[static_cast<std::size_t>(index)] += w * (1 - towards);
        k[static_cast<std::size_t>(index + 1)] += w * towards;
        sum += w;
    }
    std::vector<float> out(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) out[i] = static_cast<float>(k[i] / sum);
    return out;
}

// A w × h picture of floats, row by row.
struct Work {
    std::size_t w = 0, h = 0;
    std::vector<float> v;
    float* row(std::size_t y) { return v.data() + y * w; }
};

// The channel's samples averaged over k × k blocks (fewer at its far edges).
Work shrunk(const Channel& c, std::size_t k) {
    Work out{(c.w + k - 1) / k, (c.h + k - 1) / k, {}};
    out.v.resize(out.w * out.h);
    by_rows(out.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            float* o = out.row(y);
            std::fill(o, o + out.w, 0.0f);
            const std::size_t y1 = std::min(c.h, (y + 1) * k);
            for (std::size_t sy = y * k; sy < y1; ++sy) {
                const std::uint8_t* in = c.row(sy);
                for (std::size_t x = 0; x < c.w; ++x) o[x / k] += in[x * c.step];
            }
            for (std::size_t x = 0; x < out.w; ++x) {
                const std::size_t across = std::min(c.w, (x + 1) * k) - x * k;
                o[x] /= static_cast<float>(across * (y1 - y * k));
            }
        }
    });
    return out;
}

// One pass of the blur along rows or columns, from `in` into `out`, the picture's edges repeated beyond it.
void blur_pass(Work& in, Work& out, bool along_rows, const std::vector<float>& kernel, std::size_t reach) {
    out.w = in.w, out.h = in.h;
    out.v.resize(in.v.size());
    by_rows(in.h, [&](std::size_t first, std::size_t end) {
        std::vector<float> padded(along_rows ? in.w + 2 * reach : 0);
        for (std::size_t y = first; y < end; ++y) {
            float* o = out.row(y);
            std::fill(o, o + out.w, 0.0f);
            if (along_rows) {
                const float* r = in.row(y);
                std::fill(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(reach), r[0]);
                std::copy(r, r + in.w, padded.begin() + static_cast<std::ptrdiff_t>(reach));
                std::fill(padded.end() - static_cast<std::ptrdiff_t>(reach), padded.end(), r[in.w - 1]);
                for (std::size_t j = 0; j < kernel.size(); ++j) {
                    const float k = kernel[j];
                    const float* p = padded.data() + j;
                    for (std::size_t x = 0; x < in.w; ++x) o[x] += k * p[x];
                }
            } else {
                for (std::size_t j = 0; j < kernel.size(); ++j) {
                    const auto from = static_cast<std::ptrdiff_t>(y + j) - static_cast<std::ptrdiff_t>(reach);
                    const float k = kernel[j];
                    const float* p = in.row(static_cast<std::size_t>(
                        std::clamp<std::ptrdiff_t>(from, 0, static_cast<std::ptrdiff_t>(in.h) - 1)));
                    for (std::size_t x = 0; x < in.w; ++x) o[x] += k * p[x];
                }
            }
        }
    });
}

// Where each sample of a side of `to` samples lies between two samples of a side of `from`, read as a texture is.
struct Between {
    std::vector<std::size_t> below, above;
    std::vector<float> towards;
    Between(std::size_t from, std::size_t to) : below(to), above(to), towards(to) {
        for (std::size_t i = 0; i < to; ++i) {
            const double at = std::clamp((i + 0.5) * double(from) / double(to) - 0.5, 0.0, double(from - 1));
            below[i] = static_cast<std::size_t>(at);
            above[i] = std::min(below[i] + 1, from - 1);
            towards[i] = static_cast<float>(at - double(below[i]));
        }
    }
};

// The worked picture back in the channel, read between its samples when it is smaller.
void put_back(Work& work, const Channel& c) {
    const Between across(work.w, c.w), down(work.h, c.h);
    by_rows(c.h, [&](std::size_t first, std::size_t end) {
        std::vector<float> line(work.w);
        for (std::size_t y = first; y < end; ++y) {
            const float* a = work.row(down.below[y]);
            const float* b = work.row(down.above[y]);
            const float f = down.towards[y];
            for (std::size_t x = 0; x < work.w; ++x) line[x] = a[x] + (b[x] - a[x]) * f;
            std::uint8_t* out = c.row(y);
            for (std::size_t x = 0; x < c.w; ++x) {
                const float lo = line[across.below[x]];
                out[x * c.step] = code_byte(lo + (line[across.above[x]] - lo) * across.towards[x]);
            }
        }
    });
}

void blur_channel(const Channel& c, const CpuEffect::Blur& blur, double frame_h) {
    // The renderer's passes draw into targets `blur.scale` of the frame's size; a channel already smaller than that
    // (4:2:0 chroma) is blurred as it is.
    const auto k = static_cast<std::size_t>(std::max(1L, std::lround(c.scale / blur.scale)));
    Work a = shrunk(c, k), b;
    for (const auto& [along_rows, radius] : blur.passes) {
        std::size_t reach = 0;
        const auto kernel = kernel_of(radius / TAPS * frame_h * c.scale / double(k), reach);
        blur_pass(a, b, along_rows, kernel, reach);
        std::swap(a, b);
    }
    put_back(a, c);
}

// The vignette's mix at a sample, from the sum of its two axes' distances each to the power n: read from a table.
class VignetteMix {
  public:
    VignetteMix(const CpuEffect::Vignette& v, double most) : most_(std::max(most, 1e-9)), mix_(MIX_STEPS + 2) {
        const double n = 6 + (2 - 6) * v.roundness;
        for (std::size_t i = 0; i < mix_.size(); ++i) {
            const double d = std::pow(double(i) * most_ / MIX_STEPS, 1 / n);
            const double t = std::clamp((d - v.size) / v.softness, 0.0, 1.0);
            mix_[i] = static_cast<float>(std::clamp(t * t * (3 - 2 * t) * v.amount, 0.0, 1.0));
        }
    }
    [[nodiscard]] float at(float sum) const {
        const float i = std::min(sum * static_cast<float>(MIX_STEPS / most_), static_cast<float>(MIX_STEPS));
        const auto lo = static_cast<std::size_t>(i);
        return mix_[lo] + (mix_[lo + 1] - mix_[lo]) * (i - static_cast<float>(lo));
    }

  private:
    double most_;
    std::vector<float> mix_;
};

// Mixes each sample of the channel towards `target` by the vignette at its centre; the channel covers the frame.
void vignette_channel(const Channel& c, const CpuEffect::Vignette& v, float target, double aspect) {
    const double n = 6 + (2 - 6) * v.roundness;
    std::vector<float> across(c.w), down(c.h);
    for (std::size_t x = 0; x < c.w; ++x) {
        const double u = (x + 0.5) / double(c.w);
        across[x] = static_cast<float>(std::pow(std::abs((u - 0.5) * aspect - v.centre[0]) / (aspect * 0.5), n));
    }
    for (std::size_t y = 0; y < c.h; ++y) {
        const double t = 1 - (y + 0.5) / double(c.h);  // texture rows count up from the bottom
        down[y] = static_cast<float>(std::pow(std::abs(t - 0.5 - v.centre[1]) / 0.5, n));
    }
    const VignetteMix mix(
        v, double(*std::max_element(across.begin(), across.end())) + *std::max_element(down.begin(), down.end()));
    by_rows(c.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            std::uint8_t* r = c.row(y);
            for (std::size_t x = 0; x < c.w; ++x) {
                std::uint8_t& s = r[x * c.step];
                s = code_byte(s + (target - s) * mix.at(across[x] + down[y]));
            }
        }
    });
}

// The channels of a frame: the three planes of 4:2:0, or the colours of RGBA.
std::vector<Channel> channels_of(std::uint8_t* bytes, Format format, std::size_t w, std::size_t h) {
    if (format == Format::Rgba) {
        std::vector<Channel> out;
        for (std::size_t i = 0; i < 3; ++i) out.push_back(Channel{bytes + i, w, h, 4, w * 4, 1});
        return out;
    }
    const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    return {Channel{bytes, w, h, 1, w, 1}, Channel{bytes + w * h, cw, ch, 1, cw, 0.5},
            Channel{bytes + w * h + cw * ch, cw, ch, 1, cw, 0.5}};
}

}  // namespace

std::optional<CpuEffect> CpuEffect::of(const effects::QmDraw& draw, std::uint32_t width, std::uint32_t height) {
    if ((draw.mask && !draw.mask->custom_empty()) || width == 0 || height == 0 || width > MOST_SIDE ||
        height > MOST_SIDE)
        return std::nullopt;
    const auto item = effects::qm_item(draw);
    // Mixed back over its input, the effect needs its input kept apart: the renderer's.
    if (!item || item->blend != "normal" || item->opacity < 0.999) return std::nullopt;
    const double now = std::isfinite(draw.t) ? std::max(draw.t, 0.0) : 0.0, duration = std::max(draw.length, 0.001);
    CpuEffect out;
    for (const auto& layer : item->layers) {
        if (!layer.prim || layer.prim->temporal() || layer.prim->has_overlay()) return std::nullopt;
        const kavro_qm::effects::FrameInput in{&layer.values,
                                               now * layer.speed,
                                               duration,
                                               std::min(now / duration, 1.0),
                                               static_cast<std::int64_t>(std::floor(now * draw.fps + 1e-6)),
                                               draw.fps,
                                               layer.seed,
                                               {width, height}};
        const auto passes = layer.prim->passes(in);
        if (passes.empty()) continue;
        if (auto blur = blur_of(passes)) {
            out.steps_.emplace_back(std::move(*blur));
        } else if (auto vignette = vignette_of(passes)) {
            out.steps_.emplace_back(*vignette);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool CpuEffect::apply(std::vector<std::uint8_t>& bytes, Format format, std::uint32_t width, std::uint32_t height,
                      const kavro_media::yuv::Space& space) const {
    const std::size_t need =
        format == Format::Yuv420 ? sources::yuv420_bytes(width, height) : std::size_t{width} * height * 4;
    if (bytes.size() < need || width == 0 || height == 0) return false;
    const auto channels = channels_of(bytes.data(), format, width, height);
    const double aspect = double(width) / double(height);
    for (const auto& step : steps_) {
        if (const auto* blur = std::get_if<Blur>(&step)) {
            for (const auto& c : channels) blur_channel(c, *blur, height);
            continue;
        }
        const auto& v = std::get<Vignette>(step);
        std::array<float, 3> targets{};
        for (std::size_t i = 0; i < 3; ++i) targets[i] = static_cast<float>(v.colour[i] * 255);
        if (format == Format::Yuv420)
            targets = kavro_media::yuv::Conversion(space).to_codes(targets[0], targets[1], targets[2]);
        for (std::size_t i = 0; i < 3; ++i) vignette_channel(channels[i], v, targets[i], aspect);
    }
    return true;
}

}  // namespace kavro_render::frames
