#include "kavro_render/frames/cpu_grade.h"

#include "kavro_qm/grade/pack.h"

#include "by_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace kavro_render::frames {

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

// Tables made so far, newest last; a few suffice: an export shows a handful of filters at a time.
struct Made {
    kavro_render::effects::Packed grade;
    Format format;
    kavro_media::yuv::Space space;
    std::shared_ptr<const CodeGrade> table;
};
constexpr std::size_t MOST_KEPT = 8;

}  // namespace

CodeGrade::CodeGrade(const effects::Packed& grade, Format format, const kavro_media::yuv::Space& space)
    : format_(format), table_(N * N * N * 3) {
    const kavro_media::yuv::Conversion convert(space);
    float* out = table_.data();
    for (std::size_t a = 0; a < N; ++a) {
        for (std::size_t b = 0; b < N; ++b) {
            for (std::size_t c = 0; c < N; ++c, out += 3) {
                const float ca = code_of_node(a), cb = code_of_node(b), cc = code_of_node(c);
                if (format == Format::Yuv420) {
                    // Nodes are (Cb, Cr, Y): luma varies fastest, as it does within a block of shared chroma.
                    const auto levels = convert.to_rgb(cc, ca, cb);
                    const auto g =
                        kavro_qm::grade::pack::grade_colour(grade, {levels[0] / 255, levels[1] / 255, levels[2] / 255});
                    const auto codes = convert.to_codes(g[0] * 255, g[1] * 255, g[2] * 255);
                    std::copy(codes.begin(), codes.end(), out);
                } else {
                    const auto g = kavro_qm::grade::pack::grade_colour(grade, {ca / 255, cb / 255, cc / 255});
                    for (std::size_t i = 0; i < 3; ++i) out[i] = g[i] * 255;
                }
            }
        }
    }
    if (format == Format::Yuv420) make_luma_curves();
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
    auto table = std::make_shared<const CodeGrade>(grade, format, space);
    const std::lock_guard lock(mutex);
    if (kept.size() == MOST_KEPT) kept.erase(kept.begin());
    kept.push_back(Made{grade, format, space, table});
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
    std::uint8_t* luma = bytes;
    std::uint8_t* u = bytes + w * h;
    std::uint8_t* v = u + cw * ch;
    for (std::size_t cy = first; cy < std::min(end, ch); ++cy) {
        std::uint8_t* top = luma + 2 * cy * w;
        std::uint8_t* bottom = 2 * cy + 1 < h ? top + w : nullptr;
        for (std::size_t cx = 0; cx < cw; ++cx) {
            const std::size_t c = cy * cw + cx;
            // The block's chroma picks the four columns of the table its pixels are read between, and their weights.
            const std::uint32_t ia = CELL.node[u[c]], ib = CELL.node[v[c]];
            const float fa = CELL.towards[u[c]], fb = CELL.towards[v[c]];
            const float w00 = (1 - fa) * (1 - fb), w01 = (1 - fa) * fb, w10 = fa * (1 - fb), w11 = fa * fb;
            const float* p00 = table_.data() + (std::size_t{ia} * N + ib) * N * 3;
            const float* p01 = p00 + N * 3;
            const float* p10 = p00 + N * N * 3;
            const float* p11 = p10 + N * 3;
            const auto between = [&](std::size_t i) {
                return w00 * p00[i] + w01 * p01[i] + w10 * p10[i] + w11 * p11[i];
            };
            const std::uint8_t* curve = luma_.data() + (chroma_level(u[c]) * CHROMA_LEVELS + chroma_level(v[c])) * 256;
            const auto graded = [&](std::uint8_t& l) { l = curve[l]; };
            std::uint8_t* a = top + 2 * cx;
            const bool wide = 2 * cx + 1 < w;
            std::uint8_t* b = bottom != nullptr ? bottom + 2 * cx : nullptr;
            const unsigned n = (wide ? 2 : 1) * (b != nullptr ? 2 : 1);
            const unsigned sum = a[0] + (wide ? a[1] : 0) + (b != nullptr ? b[0] + (wide ? b[1] : 0) : 0);
            const float at = static_cast<float>(sum) * (static_cast<float>(STEPS) / 255 / static_cast<float>(n));
            const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(at), STEPS - 1) * 3;
            const float f = at - static_cast<float>(k / 3);
            const float cb = between(k + 1), cr = between(k + 2);
            u[c] = code_byte(cb + (between(k + 4) - cb) * f);
            v[c] = code_byte(cr + (between(k + 5) - cr) * f);
            graded(a[0]);
            if (wide) graded(a[1]);
            if (b != nullptr) {
                graded(b[0]);
                if (wide) graded(b[1]);
            }
        }
    }
}

void CodeGrade::apply_rgba(std::uint8_t* bytes, std::size_t pixels) const {
    for (std::uint8_t* px = bytes; px != bytes + pixels * 4; px += 4) {
        const std::size_t a = CELL.node[px[0]], b = CELL.node[px[1]], c = CELL.node[px[2]];
        const float fa = CELL.towards[px[0]], fb = CELL.towards[px[1]], fc = CELL.towards[px[2]];
        const float* base = table_.data() + ((a * N + b) * N + c) * 3;
        for (std::size_t i = 0; i < 3; ++i) {
            auto at = [&](std::size_t da, std::size_t db, std::size_t dc) {
                return base[((da * N + db) * N + dc) * 3 + i];
            };
            const float c00 = at(0, 0, 0) + (at(0, 0, 1) - at(0, 0, 0)) * fc;
            const float c01 = at(0, 1, 0) + (at(0, 1, 1) - at(0, 1, 0)) * fc;
            const float c10 = at(1, 0, 0) + (at(1, 0, 1) - at(1, 0, 0)) * fc;
            const float c11 = at(1, 1, 0) + (at(1, 1, 1) - at(1, 1, 0)) * fc;
            const float c0 = c00 + (c01 - c00) * fb, c1 = c10 + (c11 - c10) * fb;
            px[i] = code_byte(c0 + (c1 - c0) * fa);
        }
    }
}

}  // namespace kavro_render::frames
