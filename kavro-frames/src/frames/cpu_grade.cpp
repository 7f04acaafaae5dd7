#include "kavro_render/frames/cpu_grade.h"

#include "kavro_qm/grade/pack.h"
#include "kavro_render/colour/adjust.h"

#include "by_rows.h"
#include "lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;

namespace {

using Format = sources::Pixels::Format;
constexpr std::size_t N = CodeGrade::NODES;
constexpr std::size_t STEPS = N - 1;

// The node below each code and how far the code lies towards the next node.
struct Cell {
    std::array<std::uint32_t, 256> node{};
    std::array<float, 256> towards{};
    Cell() {
        for (std::size_t code = 0; code < 256; ++code) {
            const float at = static_cast<float>(code) * STEPS / 255;
            node[code] = std::min<std::uint32_t>(static_cast<std::uint32_t>(at), STEPS - 1);
            towards[code] = at - static_cast<float>(node[code]);
        }
    }
};
const Cell CELL;

float code_of_node(std::size_t k) { return static_cast<float>(k) * 255 / STEPS; }

// The luma curves of 4:2:0 grades are kept at chroma codes this far apart, the nearest one serving a block.
constexpr unsigned CHROMA_STEP = 4;
constexpr std::size_t CHROMA_LEVELS = 256 / CHROMA_STEP + 1;

// The kept chroma level nearest a code.
std::size_t chroma_level(std::uint8_t code) { return (code + CHROMA_STEP / 2) / CHROMA_STEP; }

// Where a block's mean luma lies among the table's luma nodes: the node below it and how far towards the next.
struct Mean {
    std::size_t node = 0;
    float towards = 0;
    static Mean of(unsigned sum, unsigned pixels) {
        const float at = static_cast<float>(sum) * (static_cast<float>(STEPS) / 255 / static_cast<float>(pixels));
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(at), STEPS - 1);
        return {k, at - static_cast<float>(k)};
    }
};

// The mean of every sum of four luma codes, worked out once: a whole block's sum is then one look-up.
struct MeansOfFour {
    std::array<Mean, 4 * 255 + 1> at{};
    MeansOfFour() {
        for (unsigned sum = 0; sum < at.size(); ++sum) at[sum] = Mean::of(sum, 4);
    }
};
const MeansOfFour MEAN_OF_FOUR;

// What a chroma code gives a block, worked out once per code of each chroma plane: where its columns start in the
// chroma columns, where its luma curve starts among the curves, and its side of the four columns' weights (their
// products are the weights).
struct ChromaCode {
    Four weights{};
    std::uint32_t column = 0, curve = 0;
};
struct ChromaCodes {
    std::array<ChromaCode, 256> cb, cr;
    ChromaCodes() {
        for (std::size_t code = 0; code < 256; ++code) {
            const float f = CELL.towards[code];
            const auto level = static_cast<std::uint32_t>(chroma_level(static_cast<std::uint8_t>(code)));
            cb[code] = {Four{1 - f, 1 - f, f, f}, static_cast<std::uint32_t>(CELL.node[code] * N * N * 2),
                        level * static_cast<std::uint32_t>(CHROMA_LEVELS * 256)};
            cr[code] = {Four{1 - f, f, 1 - f, f}, static_cast<std::uint32_t>(CELL.node[code] * N * 2), level * 256};
        }
    }
};
const ChromaCodes CHROMA_CODES;

// Tables made so far, newest last; a few suffice: an export shows a handful of filters at a time.
struct Made {
    kavro_render::effects::Packed grade;
    Format format;
    kavro_media::yuv::Space space;
    std::shared_ptr<const CodeGrade> table;
};
constexpr std::size_t MOST_KEPT = 8;

// Tables of layers' looks made so far.
struct MadeLook {
    plan::LayerLook look;
    Format format;
    kavro_media::yuv::Space space;
    std::shared_ptr<const CodeGrade> table;
};

}  // namespace

CodeGrade::CodeGrade(const Colour& colour, Format format, const kavro_media::yuv::Space& space)
    : format_(format), table_(N * N * N * 3 + 1) {
    const kavro_media::yuv::Conversion convert(space);
    float* out = table_.data();
    for (std::size_t a = 0; a < N; ++a) {
        for (std::size_t b = 0; b < N; ++b) {
            for (std::size_t c = 0; c < N; ++c, out += 3) {
                const float ca = code_of_node(a), cb = code_of_node(b), cc = code_of_node(c);
                if (format == Format::Yuv420) {
                    // Nodes are (Cb, Cr, Y): luma varies fastest, as it does within a block of shared chroma.
                    const auto levels = convert.to_rgb(cc, ca, cb);
                    const auto g = colour({levels[0] / 255, levels[1] / 255, levels[2] / 255});
                    const auto codes = convert.to_codes(g[0] * 255, g[1] * 255, g[2] * 255);
                    std::copy(codes.begin(), codes.end(), out);
                } else {
                    const auto g = colour({ca / 255, cb / 255, cc / 255});
                    for (std::size_t i = 0; i < 3; ++i) out[i] = g[i] * 255;
                }
            }
        }
    }
    if (format == Format::Yuv420) {
        make_luma_curves();
        make_chroma_columns();
    }
}

// The graded chroma codes of every node, Cb and Cr side by side along luma; the rest of the table is not read again.
void CodeGrade::make_chroma_columns() {
    chroma_.resize(N * N * N * 2);
    for (std::size_t i = 0; i < N * N * N; ++i) {
        chroma_[i * 2] = table_[i * 3 + 1];
        chroma_[i * 2 + 1] = table_[i * 3 + 2];
    }
    table_ = {};
}

// The graded luma of every luma code at each kept chroma level, read from the table: a pixel's luma is then one
// look-up. The luma a grade gives varies slowly with chroma: the nearest level, at most two codes off, stays within a
// fraction of a code of the luma read between the table's nodes.
void CodeGrade::make_luma_curves() {
    luma_.resize(CHROMA_LEVELS * CHROMA_LEVELS * 256);
    std::array<float, N> column{};
    for (std::size_t qa = 0; qa < CHROMA_LEVELS; ++qa) {
        for (std::size_t qb = 0; qb < CHROMA_LEVELS; ++qb) {
            const auto ca = static_cast<std::uint8_t>(std::min<std::size_t>(qa * CHROMA_STEP, 255));
            const auto cb = static_cast<std::uint8_t>(std::min<std::size_t>(qb * CHROMA_STEP, 255));
            const std::size_t ia = CELL.node[ca], ib = CELL.node[cb];
            const float fa = CELL.towards[ca], fb = CELL.towards[cb];
            const float* p00 = table_.data() + (ia * N + ib) * N * 3;
            const float* p01 = p00 + N * 3;
            const float* p10 = p00 + N * N * 3;
            const float* p11 = p10 + N * 3;
            for (std::size_t k = 0; k < N; ++k)
                column[k] = (1 - fa) * ((1 - fb) * p00[k * 3] + fb * p01[k * 3]) +
                            fa * ((1 - fb) * p10[k * 3] + fb * p11[k * 3]);
            std::uint8_t* curve = luma_.data() + (qa * CHROMA_LEVELS + qb) * 256;
            for (std::size_t l = 0; l < 256; ++l) {
                const float lo = column[CELL.node[l]];
                curve[l] = code_byte(lo + (column[CELL.node[l] + 1] - lo) * CELL.towards[l]);
            }
        }
    }
}

std::shared_ptr<const CodeGrade> CodeGrade::of(const effects::Packed& grade, Format format,
                                               const kavro_media::yuv::Space& space) {
    if (!kavro_qm::grade::pack::colour_only(grade)) return nullptr;
    static std::mutex mutex;
    static std::vector<Made> kept;
    {
        const std::lock_guard lock(mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->format != format || it->space != space || !(it->grade == grade)) continue;
            auto table = it->table;
            std::rotate(it, it + 1, kept.end());
            return table;
        }
    }
    // Made outside the lock: two threads asking for a new grade at once each make it, and one is kept.
    auto table = std::make_shared<const CodeGrade>(
        [&grade](std::array<float, 3> c) { return kavro_qm::grade::pack::grade_colour(grade, c); }, format, space);
    const std::lock_guard lock(mutex);
    if (kept.size() == MOST_KEPT) kept.erase(kept.begin());
    kept.push_back(Made{grade, format, space, table});
    return table;
}

std::shared_ptr<const CodeGrade> CodeGrade::of(const plan::LayerLook& look, Format format,
                                               const kavro_media::yuv::Space& space) {
    if (!colour_look(look)) return nullptr;
    static std::mutex mutex;
    static std::vector<MadeLook> kept;
    {
        const std::lock_guard lock(mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->format != format || it->space != space || !(it->look == look)) continue;
            auto table = it->table;
            std::rotate(it, it + 1, kept.end());
            return table;
        }
    }
    auto table = std::make_shared<const CodeGrade>([&look](std::array<float, 3> c) { return looked_colour(look, c); },
                                                   format, space);
    const std::lock_guard lock(mutex);
    if (kept.size() == MOST_KEPT) kept.erase(kept.begin());
    kept.push_back(MadeLook{look, format, space, table});
    return table;
}

bool CodeGrade::apply(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height) const {
    const std::size_t need =
        format_ == Format::Yuv420 ? sources::yuv420_bytes(width, height) : std::size_t{width} * height * 4;
    if (bytes.size() < need) return false;
    // Rows of chroma blocks (or of pixels) are graded apart from each other, on a few threads.
    if (format_ == Format::Yuv420)
        by_rows((std::size_t{height} + 1) / 2,
                [&](std::size_t first, std::size_t end) { apply_planes(bytes.data(), width, height, first, end); });
    else
        by_rows(height, [&](std::size_t first, std::size_t end) {
            apply_rgba(bytes.data() + first * width * 4, (end - first) * width);
        });
    return true;
}

// Each pixel's luma is read from the luma curve of the block's chroma; the block's chroma from the table once, at its
// mean luma. Chroma carries a quarter of the detail of luma, and a grade changes slowly with luma: the chroma at the
// mean luma is the mean of the four pixels' chroma but for rounding, at a third of the work.
void CodeGrade::apply_planes(std::uint8_t* bytes, std::uint32_t width, std::uint32_t height, std::size_t first,
                             std::size_t end) const {
    const std::size_t w = width, h = height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    // Blocks of four pixels: all but the last column of an odd width and the last row of an odd height.
    const std::size_t whole = w / 2;
    std::uint8_t* luma = bytes;
    std::uint8_t* u = bytes + w * h;
    std::uint8_t* v = u + cw * ch;
    const float* chroma = chroma_.data();
    // The block's chroma picks the four columns of the table its mean luma is read between, and their weights: the
    // two graded chroma codes at the nodes below and above the mean are neighbours in each column, read as one.
    const auto grade_block = [chroma](std::uint8_t& cb, std::uint8_t& cr, Mean mean) {
        const ChromaCode &a = CHROMA_CODES.cb[cb], &b = CHROMA_CODES.cr[cr];
        const Four w = a.weights * b.weights;
        const float* p00 = chroma + a.column + b.column + mean.node * 2;
        // Cb and Cr at the node below the mean, then at the one above.
        const Four s = w[0] * four_at(p00) + w[1] * four_at(p00 + N * 2) + w[2] * four_at(p00 + N * N * 2) +
                       w[3] * four_at(p00 + (N * N + N) * 2);
        const Four above = __builtin_shufflevector(s, s, 2, 3, 2, 3);
        const FourInts codes = codes_of(s + (above - s) * mean.towards);
        cb = static_cast<std::uint8_t>(codes[0]);
        cr = static_cast<std::uint8_t>(codes[1]);
    };
    const auto luma_curve = [this](std::uint8_t cb, std::uint8_t cr) {
        return luma_.data() + CHROMA_CODES.cb[cb].curve + CHROMA_CODES.cr[cr].curve;
    };
    for (std::size_t cy = first; cy < std::min(end, ch); ++cy) {
        std::uint8_t* top = luma + 2 * cy * w;
        std::uint8_t* bottom = 2 * cy + 1 < h ? top + w : nullptr;
        std::uint8_t* ur = u + cy * cw;
        std::uint8_t* vr = v + cy * cw;
        std::size_t cx = 0;
        if (bottom != nullptr) {
            for (; cx < whole; ++cx) {
                std::uint8_t* a = top + 2 * cx;
                std::uint8_t* b = bottom + 2 * cx;
                const std::uint8_t* curve = luma_curve(ur[cx], vr[cx]);
                grade_block(ur[cx], vr[cx], MEAN_OF_FOUR.at[a[0] + a[1] + b[0] + b[1]]);
                a[0] = curve[a[0]], a[1] = curve[a[1]], b[0] = curve[b[0]], b[1] = curve[b[1]];
            }
        }
        // The blocks on the picture's right and bottom edges, of one or two pixels.
        for (; cx < cw; ++cx) {
            std::uint8_t* a = top + 2 * cx;
            const bool wide = 2 * cx + 1 < w;
            std::uint8_t* b = bottom != nullptr ? bottom + 2 * cx : nullptr;
            const unsigned n = (wide ? 2 : 1) * (b != nullptr ? 2 : 1);
            const unsigned sum = a[0] + (wide ? a[1] : 0) + (b != nullptr ? b[0] + (wide ? b[1] : 0) : 0);
            const std::uint8_t* curve = luma_curve(ur[cx], vr[cx]);
            grade_block(ur[cx], vr[cx], Mean::of(sum, n));
            a[0] = curve[a[0]];
            if (wide) a[1] = curve[a[1]];
            if (b != nullptr) {
                b[0] = curve[b[0]];
                if (wide) b[1] = curve[b[1]];
            }
        }
    }
}

// The three colours of a node and the first of the next read as one vector (the table holds one float more than its
// nodes for the last one's), the eight nodes about a pixel mixed lane by lane as one colour would be mixed alone: the
// same codes at a third of the work of one colour at a time (a 1080p frame 20 ms of processor time before).
void CodeGrade::apply_rgba(std::uint8_t* bytes, std::size_t pixels) const {
    constexpr std::size_t DC = 3, DB = N * 3, DA = N * N * 3;
    for (std::uint8_t* px = bytes; px != bytes + pixels * 4; px += 4) {
        const std::size_t a = CELL.node[px[0]], b = CELL.node[px[1]], c = CELL.node[px[2]];
        const float fa = CELL.towards[px[0]], fb = CELL.towards[px[1]], fc = CELL.towards[px[2]];
        const float* base = table_.data() + ((a * N + b) * N + c) * 3;
        const auto along_c = [&](const float* p) {
            const Four near = four_at(p);
            return near + (four_at(p + DC) - near) * fc;
        };
        const Four c00 = along_c(base), c01 = along_c(base + DB), c10 = along_c(base + DA),
                   c11 = along_c(base + DA + DB);
        const Four c0 = c00 + (c01 - c00) * fb, c1 = c10 + (c11 - c10) * fb;
        // The pixel written as one word, its alpha kept: bytes taken out of a vector one by one go through memory.
        const FourInts codes = codes_of(c0 + (c1 - c0) * fa);
        const auto word = static_cast<std::uint32_t>(codes[0] | codes[1] << 8 | codes[2] << 16 | px[3] << 24);
        std::memcpy(px, &word, sizeof word);
    }
}

// ---- Looks worked out colour by colour, as the renderer's look passes draw them ----

namespace {

using Rgb = std::array<float, 3>;

// Positions of the look values, as the adjustment table orders them.
namespace param {
constexpr std::size_t at(std::string_view key) { return *colour::adjust::index(key); }
constexpr std::size_t HDR = at("hdr"), BACKLIGHT = at("backlight"), BOOST = at("colorBoost"), DEHAZE = at("dehaze"),
                      SOFTEN = at("soften"), DETAIL = at("detail"), TEMP = at("temp"), TINT = at("tint"),
                      SATURATION = at("saturation"), EXPOSURE = at("exposure"), CONTRAST = at("contrast"),
                      HIGHLIGHT = at("highlight"), SHADOW = at("shadow"), WHITES = at("whites"), BLACKS = at("blacks"),
                      SHARPEN = at("sharpen"), CLARITY = at("clarity"), FADE = at("fade"), VIGNETTE = at("vignette"),
                      GRAIN = at("grain");
}  // namespace param
float smooth(float lo, float hi, float x) {
    const float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// GLSL's mod: the remainder taken towards minus infinity, never negative for a positive divisor.
float glsl_mod(float x, float y) { return x - y * std::floor(x / y); }
float luma(const Rgb& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }
float lin1(float c) { return c <= 0.04045f ? c / 12.92f : std::pow(std::max((c + 0.055f) / 1.055f, 0.0f), 2.4f); }
float srgb1(float l) { return l <= 0.0031308f ? 12.92f * l : 1.055f * std::pow(std::max(l, 0.0f), 1 / 2.4f) - 0.055f; }
void clamp01(Rgb& c) {
    for (auto& v : c) v = std::clamp(v, 0.0f, 1.0f);
}
// Each channel drawn towards the colour's luma by `by` (1 + by times as far from it).
void towards_luma(Rgb& c, float by) {
    const float y = luma(c);
    for (auto& v : c) v = y + (v - y) * (1 + by);
}

float saturation_of(const Rgb& c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    return mx > 0 ? (mx - mn) / mx : 0;
}

// How much a colour reads as skin, 0..1: red over green over blue, by how far red lies above blue and where green
// lies between them.
float skin(const Rgb& c) {
    if (!(c[0] > c[1] && c[1] > c[2])) return 0;
    const float rb = c[0] - c[2];
    return smooth(0.04f, 0.12f, rb) * (1 - smooth(0.45f, 0.6f, rb)) *
           std::max(0.0f, 1 - std::abs((c[1] - c[2]) / (rb + 0.0001f) - 0.45f) / 0.45f);
}

Rgb rgb_to_hsv(const Rgb& c) {
    const float mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]}), d = mx - mn;
    float h = 0;
    if (d > 0) {
        if (mx == c[0])
            h = glsl_mod((c[1] - c[2]) / d, 6);
        else if (mx == c[1])
            h = (c[2] - c[0]) / d + 2;
        else
            h = (c[0] - c[1]) / d + 4;
        h /= 6;
    }
    return {h, mx > 0 ? d / mx : 0, mx};
}

Rgb hsv_to_rgb(const Rgb& c) {
    Rgb out{};
    const float ks[3] = {5, 3, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const float k = glsl_mod(ks[i] + c[0] * 6, 6);
        out[i] = c[2] - c[2] * c[1] * std::clamp(std::min(k, 4 - k), 0.0f, 1.0f);
    }
    return out;
}

// The hue bands' shifts of hue, saturation and lightness, eased between the two bands about the colour's hue.
Rgb hsl_bands(const std::array<float, 24>& bands, const Rgb& c) {
    constexpr float CENTRES[8] = {0, 30, 60, 120, 180, 240, 270, 300};
    const Rgb hsv = rgb_to_hsv(c);
    const float cw = smooth(0.02f, 0.25f, hsv[1]);
    if (cw <= 0) return c;
    const float deg = hsv[0] * 360;
    std::size_t i = 7;
    for (std::size_t k = 0; k < 8; ++k)
        if (CENTRES[k] <= deg) i = k;
    const float next = i == 7 ? 360.0f : CENTRES[i + 1];
    const float t = std::clamp((deg - CENTRES[i]) / (next - CENTRES[i]), 0.0f, 1.0f);
    const float s = t * t * (3 - 2 * t);
    Rgb shift{};
    for (std::size_t k = 0; k < 3; ++k) shift[k] = (1 - s) * bands[i * 3 + k] + s * bands[((i + 1) % 8) * 3 + k];
    if (shift == Rgb{0, 0, 0}) return c;
    const float h0 = hsv[0] + shift[0] * cw * 30 / 360;
    const float h = h0 - std::floor(h0);
    const float sat = std::clamp(hsv[1] * (1 + shift[1] * cw), 0.0f, 1.0f);
    Rgb o = hsv_to_rgb({h, sat, hsv[2]});
    const float l = shift[2] * cw * 0.5f;
    for (auto& v : o) v = l > 0 ? v + (1 - v) * l : v * (1 + l);
    return o;
}

// The four wheels (shadows, midtones, highlights, offset), in log space or on the levels themselves.
Rgb wheels(const std::array<float, 12>& w, bool log, Rgb c) {
    const auto wheel = [&](std::size_t i, std::size_t k) { return w[i * 3 + k]; };
    if (log) {
        Rgb l{};
        for (std::size_t k = 0; k < 3; ++k) l[k] = std::log2(std::max(lin1(c[k]), 0.0f) * 63 + 1) / 6;
        const float y = luma(l);
        const float ws = 1 - smooth(0.0f, 0.6f, y), wh = smooth(0.55f, 1.0f, y);
        const float wm = std::clamp(1 - ws - wh, 0.0f, 1.0f);
        for (std::size_t k = 0; k < 3; ++k) {
            l[k] += 0.25f * (wheel(0, k) * ws + wheel(1, k) * wm + wheel(2, k) * wh) + 0.15f * wheel(3, k);
            c[k] = srgb1(std::max((std::exp2(6 * l[k]) - 1) / 63, 0.0f));
        }
        return c;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        float v = c[k] + 0.5f * wheel(0, k) * (1 - c[k]);
        v *= 1 + 0.5f * wheel(2, k);
        v = std::pow(std::max(v, 0.0f), std::exp2(-wheel(1, k)));
        c[k] = v + 0.25f * wheel(3, k);
    }
    return c;
}

// A channel through its curve, read between the table's 256 entries.
float curve(const colour::grade::CurveTable& table, float v, std::size_t channel) {
    const float x = std::clamp(v, 0.0f, 1.0f) * 255;
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(std::floor(x)), 254);
    const float a = table[i * 3 + channel], b = table[(i + 1) * 3 + channel];
    return a + (b - a) * (x - static_cast<float>(i));
}

// The colour tools of a grade: hue bands, wheels and curves, on the colour clamped into the cube.
Rgb grade_tools(const colour::grade::GradeParams& g, Rgb c) {
    if (!g.hsl && !g.wheels && !g.curves) return c;
    clamp01(c);
    if (g.hsl) c = hsl_bands(*g.hsl, c);
    if (g.wheels) c = wheels(*g.wheels, g.log_wheels, c);
    if (g.curves)
        for (std::size_t k = 0; k < 3; ++k) c[k] = curve(*g.curves, c[k], k);
    return c;
}

// The LUT filter: the colour through its tables, mixed with the colour by the strength, less of it on skin tones
// when the filter protects them.
Rgb through_lut(const colour::lut::ActiveLut& lut, const Rgb& c) {
    if (!(lut.amount > 0) || !lut.lut) return c;
    const auto looked = colour::lut::apply_lut({c[0], c[1], c[2]}, *lut.lut);
    const float keep = lut.skin ? 0.85f * std::min(1.0f, 1.4f * skin(c)) : 0.0f;
    const float amount = static_cast<float>(lut.amount) * (1 - keep);
    Rgb out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = c[k] + (static_cast<float>(looked[k]) - c[k]) * amount;
    return out;
}

// The look pass on one opaque colour, the steps that read nothing but it, in the pass's order.
Rgb adjusted(const plan::LayerLook& look, Rgb c) {
    const auto& p = look.params;
    if (p[param::BOOST] > 0) {
        const float v = 0.7f * p[param::BOOST] * (1 - std::min(1.0f, saturation_of(c))) * (1 - 0.7f * skin(c)) *
                        smooth(0.06f, 0.35f, luma(c));
        towards_luma(c, v);
    }
    // Exposure and white balance in linear light; without them the round trip only clamps.
    clamp01(c);
    if (p[param::EXPOSURE] != 0 || p[param::TEMP] != 0 || p[param::TINT] != 0) {
        const float t = p[param::TEMP], n = p[param::TINT];
        const Rgb balance{(1 + 0.25f * t) * (1 + 0.1f * n), 1 - 0.2f * n, (1 - 0.25f * t) * (1 + 0.1f * n)};
        for (std::size_t k = 0; k < 3; ++k)
            c[k] = srgb1(std::clamp(lin1(c[k]) * std::exp2(p[param::EXPOSURE]) * balance[k], 0.0f, 1.0f));
    }
    for (auto& v : c) v = (v - 0.5f) * std::exp2(p[param::CONTRAST]) + 0.5f;
    {
        const float y = luma(c);
        const float lift =
            0.25f * (p[param::SHADOW] * (1 - smooth(0.0f, 0.5f, y)) + p[param::HIGHLIGHT] * smooth(0.5f, 1.0f, y));
        for (auto& v : c) v += lift;
    }
    {
        const float wp = 1 - 0.25f * p[param::WHITES], bp = -0.15f * p[param::BLACKS];
        for (auto& v : c) v = (v - bp) / (wp - bp);
    }
    towards_luma(c, p[param::SATURATION]);
    if (look.grade) c = grade_tools(*look.grade, c);
    if (look.lut) c = through_lut(*look.lut, c);
    for (auto& v : c) v = v + (0.15f + 0.7f * v - v) * p[param::FADE];
    clamp01(c);
    return c;
}

}  // namespace

bool colour_look(const plan::LayerLook& look) {
    const auto& p = look.params;
    // The steps the look pass takes only for values above nothing, as it switches them on.
    const bool surroundings = std::min(p[param::CLARITY] + 0.5f * p[param::HDR], 1.0f) > 0 || p[param::HDR] > 0 ||
                              p[param::BACKLIGHT] > 0 || p[param::DEHAZE] > 0 || p[param::SOFTEN] > 0 ||
                              p[param::DETAIL] > 0 || p[param::SHARPEN] > 0;
    if (surroundings || p[param::VIGNETTE] != 0 || p[param::GRAIN] > 0 || look.key || look.luma ||
        (look.grade && look.grade->mask))
        return false;
    return !look.qm || (look.qm->packed && kavro_qm::grade::pack::colour_only(*look.qm->packed));
}

std::array<float, 3> looked_colour(const plan::LayerLook& look, std::array<float, 3> c) {
    // Read from a picture's texels, clamped into the cube.
    clamp01(c);
    if (!look.qm) return adjusted(look, c);
    c = kavro_qm::grade::pack::grade_colour(*look.qm->packed, c);
    // An engine filter alone is graded straight into the picture's box; under other steps it is kept in the box's
    // bytes for the look pass to read.
    if (plan::engine_only(look)) return c;
    for (auto& v : c) v = std::round(std::clamp(v, 0.0f, 1.0f) * 255) / 255;
    return adjusted(look, c);
}

}  // namespace kavro_render::frames
