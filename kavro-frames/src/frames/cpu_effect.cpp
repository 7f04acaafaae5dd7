#include "kavro_render/frames/cpu_effect.h"

#include "kavro_core/frame_grid.h"
#include "kavro_qm/effects/types.h"
#include "kavro_render/frames/cpu_grade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "by_rows.h"
#include "lanes.h"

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
            !reads_input_only(pass, {"uDir", "uRadius", "uPaired", "uAxis"}))
            return std::nullopt;
        const auto* dir = uniform(pass, "uDir", 2);
        const auto* radius = uniform(pass, "uRadius", 1);
        // A kernel spans the radius either way: one wider than the frame stays with the renderer's fixed taps.
        if (dir == nullptr || radius == nullptr || !((*radius)[0] >= 0 && (*radius)[0] <= 1)) return std::nullopt;
        const float x = std::abs((*dir)[0]), y = std::abs((*dir)[1]);
        if (!((x == 1 && y == 0) || (x == 0 && y == 1))) return std::nullopt;
        blur.passes.emplace_back(x == 1, (*radius)[0]);
        const auto* paired = uniform(pass, "uPaired", 1);
        blur.paired = paired != nullptr && (*paired)[0] > 0.5f;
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

// A w × h picture of floats, row by row.
struct Work {
    std::size_t w = 0, h = 0;
    std::vector<float> v;  // at least w × h; grown, never shrunk, so that a kept picture is not cleared each time
    void shape(std::size_t width, std::size_t height) {
        w = width, h = height;
        if (v.size() < w * h) v.resize(w * h);
    }
    float* row(std::size_t y) { return v.data() + y * w; }
    [[nodiscard]] const float* row(std::size_t y) const { return v.data() + y * w; }
};

// How a side of `from` samples becomes a side of `to`: each output the weighted sum of `length` consecutive inputs
// from its `first` (which may lie beyond the side's ends, where its end samples repeat).
struct Kernel {
    std::size_t from = 0, to = 0, length = 0;
    // Outputs `step` inputs apart, with the same weights from their firsts on, when `from` is a whole multiple of
    // `to`; else 0.
    std::size_t step = 0;
    std::vector<std::ptrdiff_t> first;
    std::vector<float> weights;  // `length` per output

    // The blur program's taps `spacing` input samples apart about each output's centre (none apart and one tap:
    // a texture read between samples), each tap read between the two inputs around it; `paired`, the centre and
    // each pair of neighbouring taps read as one between them, as the program reads a blur worked out smaller.
    Kernel(std::size_t from_samples, std::size_t to_samples, double spacing, int taps, bool paired = false)
        : from(from_samples),
          to(to_samples),
          length(static_cast<std::size_t>(std::ceil(2 * taps * spacing)) + 2),
          step(from_samples % to_samples == 0 ? from_samples / to_samples : 0),
          first(to),
          weights(to * length, 0.0f) {
        // (offset in taps, weight) of each read.
        std::vector<std::pair<double, double>> reads;
        const auto weight_of = [](double i) { return std::exp(-(i * i) / TAP_SPREAD); };
        if (paired && taps > 0) {
            reads.emplace_back(0, 1);
            for (int k = 1; 2 * k <= taps; ++k) {
                const double a = 2 * k - 1, b = 2 * k, wa = weight_of(a), wb = weight_of(b);
                const double o = (a * wa + b * wb) / (wa + wb);
                reads.emplace_back(o, wa + wb);
                reads.emplace_back(-o, wa + wb);
            }
        } else {
            for (int i = -taps; i <= taps; ++i) reads.emplace_back(i, weight_of(i));
        }
        double sum = 0;
        for (const auto& r : reads) sum += r.second;
        for (std::size_t j = 0; j < to; ++j) {
            // Centres matched as a texture is read.
            const double centre = (double(j) + 0.5) * double(from) / double(to) - 0.5;
            first[j] = static_cast<std::ptrdiff_t>(std::floor(centre - taps * spacing));
            float* w = &weights[j * length];
            for (const auto& [offset, weight] : reads) {
                const double at = centre + offset * spacing, below = std::floor(at);
                const auto k = std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(below) - first[j], 0,
                                                          static_cast<std::ptrdiff_t>(length) - 2);
                w[k] += static_cast<float>(weight * (1 - (at - below)) / sum);
                w[k + 1] += static_cast<float>(weight * (at - below) / sum);
            }
        }
    }
};

// o[x] = Σ w[t] · p[t][x] over the taps, for x < n: each output summed in a register, tap after tap in order (the
// sums come out as adding each tap over the whole row in turn gives them), 32 outputs at a time so that the sums of
// neighbouring outputs are worked out side by side; the rows are read once each and the output written once.
void weighted_sum(float* o, const float* const* p, const float* w, std::size_t taps, std::size_t n) {
    std::size_t x = 0;
    // Named sums: the compiler keeps these in registers, where it kept an array of them in memory.
    for (; x + 32 <= n; x += 32) {
        Four s0{}, s1{}, s2{}, s3{}, s4{}, s5{}, s6{}, s7{};
        for (std::size_t t = 0; t < taps; ++t) {
            const float* r = p[t] + x;
            const float k = w[t];
            s0 += k * four_at(r), s1 += k * four_at(r + 4), s2 += k * four_at(r + 8), s3 += k * four_at(r + 12);
            s4 += k * four_at(r + 16), s5 += k * four_at(r + 20), s6 += k * four_at(r + 24);
            s7 += k * four_at(r + 28);
        }
        const std::array<Four, 8> sums{s0, s1, s2, s3, s4, s5, s6, s7};
        std::memcpy(o + x, sums.data(), sizeof sums);
    }
    for (; x + 4 <= n; x += 4) {
        Four sum{};
        for (std::size_t t = 0; t < taps; ++t) sum += w[t] * four_at(p[t] + x);
        std::memcpy(o + x, &sum, sizeof sum);
    }
    for (; x < n; ++x) {
        float sum = 0;
        for (std::size_t t = 0; t < taps; ++t) sum += w[t] * p[t][x];
        o[x] = sum;
    }
}

// The channel's samples as floats.
void as_floats(const Channel& c, Work& out) {
    out.shape(c.w, c.h);
    by_rows(c.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const std::uint8_t* in = c.row(y);
            float* o = out.row(y);
            std::size_t x = 0;
            if (c.step == 1) {
                for (; x + 4 <= c.w; x += 4) {
                    const Four f = four_of_bytes(in + x);
                    std::memcpy(o + x, &f, sizeof f);
                }
            }
            for (; x < c.w; ++x) o[x] = in[x * c.step];
        }
    });
}

// The channel's samples as floats, each pair of rows as their mean: a picture worked at half its height read as a
// texture is, in the same pass that reads the bytes (the halving pass read and wrote a full-size float picture).
void as_floats_halved(const Channel& c, Work& out) {
    out.shape(c.w, c.h / 2);
    by_rows(out.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) {
            const std::uint8_t* top = c.row(2 * y);
            const std::uint8_t* bottom = c.row(2 * y + 1);
            float* o = out.row(y);
            std::size_t x = 0;
            if (c.step == 1) {
                for (; x + 4 <= c.w; x += 4) {
                    const Four f = 0.5f * four_of_bytes(top + x) + 0.5f * four_of_bytes(bottom + x);
                    std::memcpy(o + x, &f, sizeof f);
                }
            }
            for (; x < c.w; ++x) o[x] = 0.5f * float(top[x * c.step]) + 0.5f * float(bottom[x * c.step]);
        }
    });
}

// The picture with its rows (or columns) made over by the kernel.
void along(const Work& in, bool rows, const Kernel& k, Work& out) {
    out.shape(rows ? k.to : in.w, rows ? in.h : k.to);
    if (rows) {
        const std::ptrdiff_t left = std::max<std::ptrdiff_t>(0, -k.first.front());
        const std::ptrdiff_t right = std::max<std::ptrdiff_t>(
            0, k.first.back() + static_cast<std::ptrdiff_t>(k.length) - static_cast<std::ptrdiff_t>(in.w));
        by_rows(in.h, [&](std::size_t first, std::size_t end) {
            std::vector<float> padded(in.w + static_cast<std::size_t>(left + right));
            const std::size_t span = k.step != 0 ? (padded.size() + k.step - 1) / k.step : 0;
            std::vector<float> phases(k.step > 1 ? span * k.step : 0);
            std::vector<const float*> taps(k.length);
            for (std::size_t y = first; y < end; ++y) {
                const float* r = in.row(y);
                std::fill(padded.begin(), padded.begin() + left, r[0]);
                std::copy(r, r + in.w, padded.begin() + left);
                std::fill(padded.end() - right, padded.end(), r[in.w - 1]);
                float* o = out.row(y);
                if (k.step != 0) {
                    // The row is dealt into `step` phases (every step-th sample from each offset): each tap then
                    // adds one phase, read from its own start, to all the outputs at once.
                    // (One phase is the row itself.)
                    if (k.step > 1)
                        for (std::size_t r = 0; r < k.step; ++r)
                            for (std::size_t m = 0; m < span; ++m)
                                phases[r * span + m] = padded[std::min(m * k.step + r, padded.size() - 1)];
                    const float* dealt = k.step > 1 ? phases.data() : padded.data();
                    for (std::size_t i = 0; i < k.length; ++i) {
                        const auto at = static_cast<std::size_t>(k.first[0] + left) + i;
                        taps[i] = dealt + (at % k.step) * span + at / k.step;
                    }
                    weighted_sum(o, taps.data(), k.weights.data(), k.length, k.to);
                    continue;
                }
                for (std::size_t j = 0; j < k.to; ++j) {
                    const float* p = padded.data() + (k.first[j] + left);
                    const float* w = &k.weights[j * k.length];
                    float sum = 0;
                    for (std::size_t i = 0; i < k.length; ++i) sum += w[i] * p[i];
                    o[j] = sum;
                }
            }
        });
        return;
    }
    by_rows(out.h, [&](std::size_t first, std::size_t end) {
        std::vector<const float*> rows_in(k.length);
        std::vector<float> weights(k.length);
        for (std::size_t y = first; y < end; ++y) {
            std::size_t taps = 0;
            for (std::size_t i = 0; i < k.length; ++i) {
                const float w = k.weights[y * k.length + i];
                if (w == 0) continue;
                const auto from = std::clamp<std::ptrdiff_t>(k.first[y] + static_cast<std::ptrdiff_t>(i), 0,
                                                             static_cast<std::ptrdiff_t>(in.h) - 1);
                rows_in[taps] = in.row(static_cast<std::size_t>(from)), weights[taps++] = w;
            }
            weighted_sum(out.row(y), rows_in.data(), weights.data(), taps, out.w);
        }
    });
}

// The vignette's mix at a sample, from the sum of its two axes' distances each to the power n: read from a table.
class VignetteMix {
  public:
    VignetteMix(const CpuEffect::Vignette& v, double most) : most_(std::max(most, 1e-9)), mix_(MIX_STEPS + 1) {
        const double n = 6 + (2 - 6) * v.roundness;
        for (std::size_t i = 0; i < mix_.size(); ++i) {
            const double d = std::pow(double(i) * most_ / MIX_STEPS, 1 / n);
            const double t = std::clamp((d - v.size) / v.softness, 0.0, 1.0);
            mix_[i] = static_cast<float>(std::clamp(t * t * (3 - 2 * t) * v.amount, 0.0, 1.0));
        }
    }
    /// The table's steps per unit of the sum.
    [[nodiscard]] double per_unit() const { return MIX_STEPS / most_; }
    /// The mix at a sum counted in the table's steps (0 to about `MIX_STEPS`), read at the nearest step.
    [[nodiscard]] float at_step(float steps) const {
        // Through a 32-bit whole number: one instruction, where a conversion to an unsigned 64-bit one branches.
        return mix_[std::min(static_cast<std::uint32_t>(static_cast<std::int32_t>(steps + 0.5f)), STEPS)];
    }

    /// `at_step` of each of four sums.
    [[nodiscard]] Four at_steps(Four steps) const {
        FourWords at = __builtin_convertvector(__builtin_convertvector(steps + 0.5f, FourInts), FourWords);
        at = at > STEPS ? FourWords{} + STEPS : at;
        return Four{mix_[at[0]], mix_[at[1]], mix_[at[2]], mix_[at[3]]};
    }

  private:
    static constexpr auto STEPS = static_cast<std::uint32_t>(MIX_STEPS);
    double most_;
    std::vector<float> mix_;
};

// The vignette over a channel that covers the frame, row by row: each sample mixed towards `target` by the vignette
// at its centre.
class VignetteRows {
  public:
    VignetteRows(const Channel& c, const CpuEffect::Vignette& v, float target, double aspect)
        : target_(target), across_(c.w), down_(c.h), mix_(v, most(c, v, aspect)) {
        // Samples nearer the centre than `size` keep their colour: along each row they lie between the two points
        // where the row's distance passes it, found by halving on either side of the nearest column. Distances are
        // counted in the mix table's steps from here on.
        const double n = power(v);
        inside_ = v.size > 0 ? static_cast<float>(std::pow(v.size, n) * (1 - 1e-6) * mix_.per_unit()) : 0.0f;
        for (auto& a : across_) a = static_cast<float>(a * mix_.per_unit());
        for (auto& d : down_) d = static_cast<float>(d * mix_.per_unit());
        nearest_ = static_cast<std::size_t>(std::min_element(across_.begin(), across_.end()) - across_.begin());
    }

    /// Mixes row `y` of the channel, its samples `step` bytes apart.
    void row(std::uint8_t* r, std::size_t y, std::size_t step) const {
        const float room = inside_ - down_[y], dy = down_[y];
        const auto nearest = across_.begin() + static_cast<std::ptrdiff_t>(nearest_);
        const auto from = std::partition_point(across_.begin(), nearest, [&](float a) { return a >= room; });
        const auto to = std::partition_point(nearest, across_.end(), [&](float a) { return a < room; });
        const auto mixed = [&](std::size_t x0, std::size_t x1) {
            std::size_t x = x0;
            if (step == 1) {
                // Four samples at a time where they lie side by side (the planes of 4:2:0).
                for (; x + 4 <= x1; x += 4) {
                    const Four m = mix_.at_steps(four_at(&across_[x]) + dy);
                    const Four s = four_of_bytes(r + x);
                    const FourBytes codes = code_bytes(s + (target_ - s) * m);
                    std::memcpy(r + x, &codes, sizeof codes);
                }
            }
            for (; x < x1; ++x) {
                std::uint8_t& s = r[x * step];
                s = code_byte(s + (target_ - s) * mix_.at_step(across_[x] + dy));
            }
        };
        mixed(0, static_cast<std::size_t>(from - across_.begin()));
        mixed(static_cast<std::size_t>(to - across_.begin()), across_.size());
    }

  private:
    static double power(const CpuEffect::Vignette& v) { return 6 + (2 - 6) * v.roundness; }

    // Fills the distances along each axis, each to the power n, and gives the largest sum of the two.
    double most(const Channel& c, const CpuEffect::Vignette& v, double aspect) {
        const double n = power(v);
        for (std::size_t x = 0; x < c.w; ++x) {
            const double u = (x + 0.5) / double(c.w);
            across_[x] = static_cast<float>(std::pow(std::abs((u - 0.5) * aspect - v.centre[0]) / (aspect * 0.5), n));
        }
        for (std::size_t y = 0; y < c.h; ++y) {
            const double t = 1 - (y + 0.5) / double(c.h);  // texture rows count up from the bottom
            down_[y] = static_cast<float>(std::pow(std::abs(t - 0.5 - v.centre[1]) / 0.5, n));
        }
        return double(*std::max_element(across_.begin(), across_.end())) +
               *std::max_element(down_.begin(), down_.end());
    }

    float target_;
    std::vector<float> across_, down_;
    VignetteMix mix_;
    float inside_ = 0;
    std::size_t nearest_ = 0;
};

void vignette_channel(const Channel& c, const VignetteRows& vignette) {
    by_rows(c.h, [&](std::size_t first, std::size_t end) {
        for (std::size_t y = first; y < end; ++y) vignette.row(c.row(y), y, c.step);
    });
}

std::size_t clamped_at(std::ptrdiff_t i, std::size_t n) {
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1));
}

// The channel as floats blurred by the passes into a picture of ww by wh samples, left in `a` (`b` the pass's
// other picture).
void blurred_small(const Channel& c, const CpuEffect::Blur& blur, std::size_t ww, std::size_t wh, Work& a, Work& b) {
    // A blur along rows first, worked at half the height, halves the rows as it reads the bytes.
    const bool halved = !blur.passes.empty() && blur.passes.front().first && c.h == 2 * wh;
    if (halved)
        as_floats_halved(c, a);
    else
        as_floats(c, a);
    const auto pass = [&](bool rows, const Kernel& kernel) {
        along(a, rows, kernel, b);
        std::swap(a, b);
    };
    bool first = true;
    for (const auto& [along_rows, radius] : blur.passes) {
        // A tap's step is the radius over six in texture coordinates: in samples of the picture the pass reads.
        const double spacing = radius / TAPS * double(first && halved ? c.h : a.h);
        if (!(first && halved) && (a.w != ww || a.h != wh)) {
            // The first pass of a smaller blur reads the full-size picture between its samples across the pass.
            pass(!along_rows, Kernel(along_rows ? a.h : a.w, along_rows ? wh : ww, 0, 0));
        }
        pass(along_rows, Kernel(along_rows ? a.w : a.h, along_rows ? ww : wh, spacing, TAPS, blur.paired));
        first = false;
    }
}

// Row `y` of the channel written from a worked row of `n` samples, `padded` holding it with its end samples
// repeated one beyond either end.
void write_row_back(const std::vector<float>& padded, std::size_t n, const Channel& c, std::size_t y,
                    const Kernel& across) {
    const float* line = padded.data() + 1;
    std::uint8_t* out = c.row(y);
    // Samples side by side (the planes of 4:2:0) are written four (or twice four) at a time.
    const std::size_t fours = c.step == 1 ? n / 4 * 4 : 0;
    if (c.w == n) {
        std::size_t x = 0;
        for (; x < fours; x += 4) {
            const FourBytes codes = code_bytes(four_at(line + x));
            std::memcpy(out + x, &codes, sizeof codes);
        }
        for (x = fours; x < c.w; ++x) out[x * c.step] = code_byte(line[x]);
    } else if (c.w == 2 * n) {
        const float* p = padded.data();  // p[m + 1] is line[m]
        for (std::size_t m = 0; m < fours; m += 4) {
            const Four left = four_at(p + m), middle = four_at(p + m + 1), right = four_at(p + m + 2);
            const FourBytes even = code_bytes(0.25f * left + 0.75f * middle);
            const FourBytes odd = code_bytes(0.75f * middle + 0.25f * right);
            const auto both = __builtin_shufflevector(even, odd, 0, 4, 1, 5, 2, 6, 3, 7);
            std::memcpy(out + 2 * m, &both, sizeof both);
        }
        for (std::size_t m = fours; m < n; ++m) {
            out[2 * m * c.step] = code_byte(0.25f * p[m] + 0.75f * p[m + 1]);
            out[(2 * m + 1) * c.step] = code_byte(0.75f * p[m + 1] + 0.25f * p[m + 2]);
        }
    } else {
        for (std::size_t x = 0; x < c.w; ++x) {
            const float v = across.weights[x * 2] * line[clamped_at(across.first[x], n)] +
                            across.weights[x * 2 + 1] * line[clamped_at(across.first[x] + 1, n)];
            out[x * c.step] = code_byte(v);
        }
    }
}

// The channel blurred as the renderer's passes blur the frame: into targets `blur.scale` of the frame's size (a
// channel already that small, 4:2:0 chroma, is blurred as it is), the first pass reading the channel itself; the
// result read back up between its samples; `then`, a vignette drawn over each row as soon as it is read back, while
// the row is at hand (a pass over the whole channel fewer).
void blur_channel(const Channel& c, const CpuEffect::Blur& blur, const VignetteRows* then) {
    const auto k = static_cast<std::size_t>(std::max(1L, std::lround(c.scale / blur.scale)));
    const std::size_t ww = std::max<std::size_t>(1, (c.w + k / 2) / k),
                      wh = std::max<std::size_t>(1, (c.h + k / 2) / k);
    // Kept by the thread that blurs the channel from frame to frame: a 1080p frame's floats are 8 MB, cleared by the
    // system each time they were asked for anew. The planes of 4:2:0 are blurred on the row helpers too, each of which
    // then keeps a pair of its own: counted with all a drawing thread keeps (thread_keep.h).
    // Named through references: the row threads below have kept pictures of their own.
    thread_local Work kept_a, kept_b;
    Work &a = kept_a, &b = kept_b;
    blurred_small(c, blur, ww, wh, a, b);
    // Back in the channel, read between the worked samples as a texture is when they are fewer: each output row from
    // the two worked rows around it, each output from the two samples of that row around it.
    // A row worked at the channel's own width or at half of it (a blur at half size, 4:2:0 chroma at its own size)
    // is read back in a fixed pattern, without an index or a weight per sample: 0.25 and 0.75 of the two samples
    // around each output at twice the width, as the kernel's weights are there.
    const Kernel across(a.w, c.w, 0, 0), down(a.h, c.h, 0, 0);
    by_rows(c.h, [&](std::size_t first, std::size_t end) {
        // The row with its end samples repeated one beyond either end.
        std::vector<float> padded(a.w + 2);
        float* line = padded.data() + 1;
        for (std::size_t y = first; y < end; ++y) {
            const float* r0 = a.row(clamped_at(down.first[y], a.h));
            const float* r1 = a.row(clamped_at(down.first[y] + 1, a.h));
            const float w0 = down.weights[y * 2], w1 = down.weights[y * 2 + 1];
            std::size_t x = 0;
            for (; x + 4 <= a.w; x += 4) {
                const Four v = w0 * four_at(r0 + x) + w1 * four_at(r1 + x);
                std::memcpy(line + x, &v, sizeof v);
            }
            for (; x < a.w; ++x) line[x] = w0 * r0[x] + w1 * r1[x];
            padded.front() = line[0], padded.back() = line[a.w - 1];
            write_row_back(padded, a.w, c, y, across);
            if (then != nullptr) then->row(c.row(y), y, c.step);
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
                                               static_cast<std::int64_t>(kavro_core::frame_grid::shown(now, draw.fps)),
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
    // The vignette's rows of each channel, made once each time a vignette step comes.
    const auto vignettes = [&](const Vignette& v) {
        std::array<float, 3> targets{};
        for (std::size_t i = 0; i < 3; ++i) targets[i] = static_cast<float>(v.colour[i] * 255);
        if (format == Format::Yuv420)
            targets = kavro_media::yuv::Conversion(space).to_codes(targets[0], targets[1], targets[2]);
        std::vector<VignetteRows> out;
        for (std::size_t i = 0; i < 3; ++i) out.emplace_back(channels[i], v, targets[i], aspect);
        return out;
    };
    // The planes of 4:2:0 are worked apart from each other, each on one thread, its passes' rows split no further
    // (a call of the row helpers made while they work another's parts takes all its own parts): a frame then wakes
    // the helpers once a step instead of once a pass of each plane, and each plane stays in its thread's caches.
    // The colours of RGBA share their bytes' cache lines, and are worked one after the other.
    const auto each_channel = [&](const std::function<void(std::size_t)>& work) {
        if (format == Format::Yuv420) {
            run_parts(channels.size(), work);
        } else {
            for (std::size_t i = 0; i < channels.size(); ++i) work(i);
        }
    };
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        if (const auto* blur = std::get_if<Blur>(&steps_[k])) {
            // A vignette right after the blur is drawn over each row the blur gives back.
            const auto* next = k + 1 < steps_.size() ? std::get_if<Vignette>(&steps_[k + 1]) : nullptr;
            const auto then = next != nullptr ? vignettes(*next) : std::vector<VignetteRows>{};
            each_channel([&](std::size_t i) { blur_channel(channels[i], *blur, then.empty() ? nullptr : &then[i]); });
            if (next != nullptr) ++k;
            continue;
        }
        const auto rows = vignettes(std::get<Vignette>(steps_[k]));
        each_channel([&](std::size_t i) { vignette_channel(channels[i], rows[i]); });
    }
    return true;
}

}  // namespace kavro_render::frames
