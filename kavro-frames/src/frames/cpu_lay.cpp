// Pictures laid over a frame drawn on the CPU, as the renderer blends them: over RGBA, over 4:2:0 planes a block of
// chroma at a time, and the rounded corners of a scaled picture over what lies under it.
#include "kavro_render/screen.h"

#include "by_rows.h"
#include "cpu_parts.h"
#include "sampler.h"
#include "texels.h"
#include "thread_keep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace kavro_render::frames {

namespace plan = kavro_render::plan;
using sources::Pixels;

namespace {

// The fewest rows of `width` pixels (at least `least`) that make a part worth a helper thread's waking. The pointer
// and the keystroke badge (about 120 × 120 and 200 × 150 pixels) are each laid on the calling thread: split, each of
// their two passes a frame woke the row pool's helpers for a few microseconds of work apiece.
std::size_t rows_of_a_part(std::size_t width, std::size_t least) {
    constexpr std::size_t PIXELS_OF_A_PART = 1 << 16;
    return std::max(least, PIXELS_OF_A_PART / std::max<std::size_t>(width, 1));
}

// A rectangle [x0, x1) × [y0, y1) of frame pixels.
struct Area {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The smallest rectangle of the frame holding every pixel a picture covers with some alpha. A picture drawn by the
// GPU is the whole frame and mostly clear: one pass over its alpha spares the blocks it leaves alone.
Area shown_area(const Pixels& top, std::uint32_t w, std::uint32_t h) {
    const std::int64_t ox = top.origin ? (*top.origin)[0] : 0, oy = top.origin ? (*top.origin)[1] : 0;
    const std::int64_t x0 = std::clamp<std::int64_t>(ox, 0, w), x1 = std::clamp<std::int64_t>(ox + top.width, 0, w);
    const std::int64_t y0 = std::clamp<std::int64_t>(oy, 0, h), y1 = std::clamp<std::int64_t>(oy + top.height, 0, h);
    Area out{x1, y1, x0, y0};
    if (y1 <= y0) return out;
    // Rows are read apart from each other, on a few threads, each range's rectangle joined into the whole.
    std::mutex mutex;
    const std::size_t least = rows_of_a_part(static_cast<std::size_t>(x1 - x0), 16);
    by_rows(
        static_cast<std::size_t>(y1 - y0),
        [&](std::size_t first, std::size_t end) {
            Area part{x1, y1, x0, y0};
            for (std::int64_t y = y0 + static_cast<std::int64_t>(first); y < y0 + static_cast<std::int64_t>(end); ++y) {
                const std::uint8_t* alpha =
                    top.bytes->data() + (static_cast<std::size_t>(y - oy) * top.width + (x0 - ox)) * 4 + 3;
                for (std::int64_t x = x0; x < x1; ++x, alpha += 4) {
                    if (*alpha == 0) continue;
                    part.x0 = std::min(part.x0, x);
                    part.x1 = std::max(part.x1, x + 1);
                    part.y0 = std::min(part.y0, y);
                    part.y1 = y + 1;
                }
            }
            if (part.x0 >= part.x1) return;
            const std::lock_guard lock(mutex);
            out.x0 = std::min(out.x0, part.x0);
            out.x1 = std::max(out.x1, part.x1);
            out.y0 = std::min(out.y0, part.y0);
            out.y1 = std::max(out.y1, part.y1);
        },
        least);
    return out;
}

// The three planes of a width × height 4:2:0 frame.
struct PlanesOf {
    PlanesOf(std::uint8_t* bytes, std::uint32_t width, std::uint32_t height)
        : luma(bytes),
          u(bytes + std::size_t{width} * height),
          v(u + ((std::size_t{width} + 1) / 2) * ((std::size_t{height} + 1) / 2)),
          w(width),
          h(height),
          cw((std::size_t{width} + 1) / 2) {}
    std::uint8_t *luma, *u, *v;
    std::int64_t w, h;
    std::size_t cw;
};

// A picture being laid over planes, and how.
struct Laying {
    Laying(const Pixels& picture, const kavro_media::yuv::Space& space, frames::Alpha alpha)
        : top(picture),
          convert(space),
          black(convert.to_codes(0, 0, 0)),
          straight(alpha == frames::Alpha::Straight),
          ox(picture.origin ? (*picture.origin)[0] : 0),
          oy(picture.origin ? (*picture.origin)[1] : 0) {}
    const Pixels& top;
    kavro_media::yuv::Conversion convert;
    std::array<float, 3> black;  // the codes of black
    bool straight;               // colours not yet multiplied by their alpha
    std::int64_t ox, oy;         // the picture's origin in the frame

    // The picture's row over frame row y; null where it covers none of the row.
    [[nodiscard]] const std::uint8_t* row(std::int64_t y) const {
        if (y < oy || y >= oy + top.height) return nullptr;
        return top.bytes->data() + static_cast<std::size_t>(y - oy) * top.width * 4;
    }
    // The pixel of a row (`row`'s) over frame column x, when it covers that pixel with some alpha.
    [[nodiscard]] const std::uint8_t* over(const std::uint8_t* picture_row, std::int64_t x) const {
        if (picture_row == nullptr || x < ox || x >= ox + top.width) return nullptr;
        const std::uint8_t* t = picture_row + static_cast<std::size_t>(x - ox) * 4;
        return t[3] == 0 ? nullptr : t;
    }
};

// A block of chroma being laid over, a pixel at a time: each pixel laid takes what is laid "over" its own codes, the
// block's chroma becomes the mean of its pixels', those left uncovered keeping the block's. The conversion is affine
// and clips nothing, so "over" in R'G'B' levels is "over" in codes counted from black: what is laid's own codes
// (premultiplied) plus what shows through of those below. A block left wholly uncovered keeps its codes.
class BlockMix {
  public:
    BlockMix(const PlanesOf& planes, std::size_t c, const std::array<float, 3>& black)
        : planes_(planes), c_(c), black_(black), cb_(planes.u[c] - black[1]), cr_(planes.v[c] - black[2]) {}

    // A pixel of the block that keeps its own codes.
    void left() {
        ++pixels_;
        cb_sum_ += cb_;
        cr_sum_ += cr_;
    }

    // A pixel of the block, its luma `luma`, under the codes `own` of what is laid over it, of which `rest` of
    // what lies below shows through.
    void laid(std::uint8_t& luma, const std::array<float, 3>& own, float rest) {
        ++pixels_;
        touched_ = true;
        luma = code_byte(own[0] + rest * (luma - black_[0]));
        cb_sum_ += own[1] - black_[1] + rest * cb_;
        cr_sum_ += own[2] - black_[2] + rest * cr_;
    }

    // The block's chroma written, when a pixel of it was laid over; whether one was.
    bool done() const {
        if (!touched_) return false;
        planes_.u[c_] = code_byte(black_[1] + cb_sum_ / static_cast<float>(pixels_));
        planes_.v[c_] = code_byte(black_[2] + cr_sum_ / static_cast<float>(pixels_));
        return true;
    }

  private:
    const PlanesOf& planes_;
    std::size_t c_;
    const std::array<float, 3>& black_;
    float cb_, cr_, cb_sum_ = 0, cr_sum_ = 0;
    int pixels_ = 0;
    bool touched_ = false;
};

// Lays the picture over the block of chroma sample (cx, cy), whose luma rows the picture's `rows` lie over.
void lay_block(const PlanesOf& planes, const Laying& laying, std::int64_t cx, std::int64_t cy,
               const std::array<const std::uint8_t*, 2>& rows) {
    BlockMix block(planes, static_cast<std::size_t>(cy) * planes.cw + static_cast<std::size_t>(cx), laying.black);
    for (std::int64_t y = 2 * cy; y < std::min<std::int64_t>(2 * cy + 2, planes.h); ++y) {
        for (std::int64_t x = 2 * cx; x < std::min<std::int64_t>(2 * cx + 2, planes.w); ++x) {
            const std::uint8_t* t = laying.over(rows[static_cast<std::size_t>(y - 2 * cy)], x);
            if (t == nullptr) {
                block.left();
                continue;
            }
            const float a = t[3] / 255.0f, s = laying.straight ? a : 1.0f;
            block.laid(planes.luma[static_cast<std::size_t>(y * planes.w + x)],
                       laying.convert.to_codes(t[0] * s, t[1] * s, t[2] * s), 1 - a);
        }
    }
    block.done();
}

// A straight-alpha RGBA picture laid into the rectangle `at` of the frame, at the point (px, py) in frame pixels, as
// the layer shader takes it: the bilinear sample of its premultiplied texels, its edges held, times the cover of the
// rectangle's edges over the pixel. Premultiplied, in codes.
std::array<double, 4> scaled_sample(const Pixels& pic, const rects::Rect& at, double px, double py) {
    const double cover = inside(at, px, py);
    if (!(cover > 0)) return {0, 0, 0, 0};
    const Tap tx = tap((px - at.x) / at.w * pic.width, pic.width),
              ty = tap((py - at.y) / at.h * pic.height, pic.height);
    const double ax = tx.f, ay = ty.f;
    const std::size_t x0 = tx.a, x1 = tx.b, y0 = ty.a, y1 = ty.b;
    const std::uint8_t* bytes = pic.bytes->data();
    // A texel premultiplied as the renderer uploads it.
    const auto texel = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* t = bytes + (y * pic.width + x) * 4;
        const unsigned a = t[3];
        return std::array<double, 4>{double((t[0] * a + 127) / 255), double((t[1] * a + 127) / 255),
                                     double((t[2] * a + 127) / 255), double(a)};
    };
    const auto t00 = texel(x0, y0), t10 = texel(x1, y0), t01 = texel(x0, y1), t11 = texel(x1, y1);
    std::array<double, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        const double top = t00[k] + (t10[k] - t00[k]) * ax, bottom = t01[k] + (t11[k] - t01[k]) * ax;
        out[k] = (top + (bottom - top) * ay) * cover;
    }
    return out;
}

// Whether the corners can be laid: `under` and each picture laid over it whole, RGBA, of their sizes, and the frame
// as large as its format takes.
bool corners_can_lay(const std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, bool rgba,
                     const Pixels& under, const std::vector<LaidUnder>& laid_under) {
    if (under.format != Pixels::Format::Rgba || !under.bytes || under.width != w || under.height != h ||
        under.bytes->size() < std::size_t{w} * h * 4 ||
        frame.size() < (rgba ? std::size_t{w} * h * 4 : sources::yuv420_bytes(w, h)))
        return false;
    for (const auto& [pic, at] : laid_under)
        if (pic.format != Pixels::Format::Rgba || !pic.bytes ||
            pic.bytes->size() < std::size_t{pic.width} * pic.height * 4 || (at && !(at->w > 0 && at->h > 0)))
            return false;
    return true;
}

// The frame under the layer at a pixel: `under`, with the pictures laid over it in order, each "over" at its frame
// origin in straight alpha, or scaled into its rectangle by its premultiplied bilinear sample.
std::array<double, 3> frame_under_at(const Pixels& under, std::uint32_t w, const std::vector<LaidUnder>& laid_under,
                                     std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* u = under.bytes->data() + (std::size_t{y} * w + x) * 4;
    std::array<double, 3> c{double(u[0]), double(u[1]), double(u[2])};
    for (const auto& [pic, at] : laid_under) {
        if (at) {
            const auto s = scaled_sample(pic, *at, x + 0.5, y + 0.5);
            for (std::size_t k = 0; k < 3; ++k) c[k] = s[k] + c[k] * (1 - s[3] / 255);
            continue;
        }
        const std::int64_t px = std::int64_t{x} - (pic.origin ? (*pic.origin)[0] : 0);
        const std::int64_t py = std::int64_t{y} - (pic.origin ? (*pic.origin)[1] : 0);
        if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) continue;
        const std::uint8_t* t = pic.bytes->data() + (static_cast<std::size_t>(py) * pic.width + px) * 4;
        const double a = t[3] / 255.0;
        for (std::size_t k = 0; k < 3; ++k) c[k] = t[k] * a + c[k] * (1 - a);
    }
    return c;
}

// A value within [0, 255] to the nearest byte, halves up (as `lround` rounds it, without its call at every pixel).
std::uint8_t byte_of(double v) { return static_cast<std::uint8_t>(v + 0.5); }

// A part of the frame the layer's cover leaves some of, laid at once.
struct Patch {
    std::uint32_t x0, x1, y0, y1;
};

// The parts of a `w` × `h` frame a layer placed plainly with its kept rectangle `kept`, rounded by `radius`, leaves
// some of, apart from one another (some may be empty).
std::vector<Patch> patches_around(const rects::Rect& kept, double radius, std::uint32_t w, std::uint32_t h) {
    const double reach = std::min(radius, std::min(kept.w, kept.h) / 2) + 1;
    const auto within = [](double v, std::uint32_t most) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(most)));
    };
    // Only pixels within reach of both edges of a corner are rounded off; the four patches of the frame's corners
    // that hold them, apart from one another. Where patches meet, they meet between 2 × 2 blocks: a block laid in two
    // parts would take the chroma of the first part as the planes' in the second.
    const auto even_out = [](std::uint32_t v, std::uint32_t most) { return std::min(v + (v & 1), most); };
    const auto even_in = [](std::uint32_t v) { return v & ~1u; };
    const std::uint32_t left = even_out(within(std::ceil(kept.x + reach), w), w);
    const std::uint32_t top = even_out(within(std::ceil(kept.y + reach), h), h);
    const std::uint32_t right = std::max(left, even_in(within(std::floor(kept.x + kept.w - reach), w)));
    const std::uint32_t bottom = std::max(top, even_in(within(std::floor(kept.y + kept.h - reach), h)));
    // Between them, the rows and columns along an edge of the layer inside the frame (a recording framed within it):
    // those its cover leaves part of.
    const std::uint32_t above = std::min(top, within(std::ceil(kept.y), h));
    const std::uint32_t below = std::max(bottom, within(std::floor(kept.y + kept.h), h));
    const std::uint32_t before = std::min(left, within(std::ceil(kept.x), w));
    const std::uint32_t after = std::max(right, within(std::floor(kept.x + kept.w), w));
    std::vector<Patch> patches;
    for (const auto& [x0, x1] : {std::pair{0u, left}, std::pair{right, w}})
        for (const auto& [y0, y1] : {std::pair{0u, top}, std::pair{bottom, h}}) patches.push_back({x0, x1, y0, y1});
    patches.push_back({left, right, 0, above});
    patches.push_back({left, right, below, h});
    patches.push_back({0, before, top, bottom});
    patches.push_back({after, w, top, bottom});
    return patches;
}

// Whether a pixel centred at `c` along one axis lies more than half a pixel clear of the span [lo, lo + size).
bool clear_along(double c, double lo, double size) { return c < lo - 0.5 || c > lo + size + 0.5; }

// What of a pixel shows a layer's picture and what the frame under it; the rest, where the layer lays black under
// its picture, is that black.
struct Shares {
    double picture = 0, under = 1;
};

// The shares of the pixel centred at `at` under a layer in frame pixels, as the layer shader and the blend take them:
// the layer's cover is its kept rectangle's (rounded by `radius`) times its opacity, and of that its picture shows
// as far as its own edges cover the pixel; the black under the picture, when it lays one, takes the rest of the
// cover. A pixel more than half a pixel clear of the part the layer shows (`shown`: most of the frame around a framed
// recording or a cropped picture) shows the frame under it whole: the black, when there is one, lies under a kept
// part within the picture.
Shares shares_at(const plan::Layer& layer, const rects::Rect& shown, double radius, std::pair<double, double> at) {
    if (clear_along(at.first, shown.x, shown.w) || clear_along(at.second, shown.y, shown.h)) return {};
    const rects::Rect& p = layer.picture;
    const double edges = inside(p, at.first, at.second);
    const double kept =
        (radius > 0 ? rounded_cover(layer.kept, radius, at) : inside(layer.kept, at.first, at.second)) * layer.opacity;
    return {kept * edges, 1 - kept * (layer.underlay ? 1 : edges)};
}

// The ground's codes in 4:2:0 where it shows whole, each block's kept with the ground's pixels they were worked from.
// A block's codes there depend on those pixels alone, so they hold at any later frame whose ground has the same
// pixels in the block: a framed recording at rest or held zoomed shows the same ground around it in every frame, and
// one moving with its shadow leaves most of the ground as it was.
struct GroundPlanes {
    // The size and space of the frames whose ground this follows.
    struct For {
        std::uint32_t w = 0, h = 0;
        kavro_media::yuv::Space space;
        bool operator==(const For&) const = default;
    };
    explicit GroundPlanes(const For& of)
        : w(of.w),
          h(of.h),
          planes(sources::yuv420_bytes(w, h)),
          from(std::size_t{w} * h * 4),
          done(((std::size_t{w} + 1) / 2) * ((std::size_t{h} + 1) / 2), 0) {}

    MadeOf of;  // the ground last followed
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> planes;  // w × h 4:2:0, valid in the blocks marked done
    std::vector<std::uint8_t> from;    // w × h RGBA: the ground's pixels in the blocks marked done
    // One a block of chroma: 0 while not worked, else the `ground` it was last worked from or found to hold for.
    std::vector<std::uint32_t> done;
    std::uint32_t ground = 0;

    // The ground `under` (of the size followed) followed from here on.
    void follow(const Pixels& under) {
        const MadeOf ground_of(under.bytes);
        if (of == ground_of) return;
        of = ground_of;
        if (++ground == 0) {  // counted round: every block is looked at afresh
            std::fill(done.begin(), done.end(), 0);
            ground = 1;
        }
    }

    // Whether block `c`, pixels [xs, xe) × [ys, ye), holds for the ground followed (its bytes `pixels`).
    [[nodiscard]] bool holds(const std::uint8_t* pixels, std::size_t c, std::uint32_t xs, std::uint32_t xe,
                             std::uint32_t ys, std::uint32_t ye) {
        if (done[c] == ground) [[likely]]
            return true;
        if (done[c] == 0) return false;
        for (std::uint32_t y = ys; y < ye; ++y) {
            const std::size_t i = (std::size_t{y} * w + xs) * 4;
            if (xe - xs == 2) {
                std::uint64_t a = 0, b = 0;
                std::memcpy(&a, pixels + i, 8);
                std::memcpy(&b, from.data() + i, 8);
                if (a != b) return false;
            } else if (std::memcmp(pixels + i, from.data() + i, 4) != 0) {
                return false;
            }
        }
        done[c] = ground;
        return true;
    }
};

// The frame under a layer laid into the 4:2:0 planes of a patch of the frame, a block of chroma at a time, as a
// premultiplied picture of it at each pixel's `shares_at` is laid over them (`BlockMix`): each pixel the frame
// under it "over" its codes, the block's chroma the mean of its pixels'. Pixels outside the patch keep theirs. A block
// that shows the ground whole (`ground`, when nothing else is laid under the layer) takes its codes from `kept`.
// A block of a patch is clear of the layer when each of its pixels is (`clear_along` across or down the part the
// layer shows): its keep is 1 at every pixel without working it out, and a run of such blocks whose codes hold is
// copied a row at a time. What lies under a layer, to be laid into the planes around it: the frame under it at a pixel
// (`under_at`), how much of it shows there (`keep_at`), the part of the frame the layer shows (`shown_part`), and the
// ground alone when nothing else is laid under the layer (null otherwise).
template <class KeepAt, class UnderAt>
struct Under {
    const kavro_media::yuv::Conversion& convert;
    const rects::Rect& shown;
    const KeepAt& keep_at;
    const UnderAt& under_at;
    const std::uint8_t* ground;
};

template <class KeepAt, class UnderAt>
class UnderLaying {
  public:
    UnderLaying(const PlanesOf& planes, const Patch& patch, const Under<KeepAt, UnderAt>& under, GroundPlanes& kept)
        : planes_(planes),
          convert_(under.convert),
          black_(under.convert.to_codes(0, 0, 0)),
          patch_(patch),
          shown_(under.shown),
          keep_at_(under.keep_at),
          under_at_(under.under_at),
          ground_(under.ground),
          kept_(kept),
          cached_{kept.planes.data(), kept.w, kept.h},
          bx0_(patch.x0 / 2),
          bx1_((patch.x1 + 1) / 2),
          columns_(block_columns()) {}

    void lay() {
        const std::uint32_t by0 = patch_.y0 / 2, by1 = (patch_.y1 + 1) / 2;
        by_rows(
            by1 - by0,
            [&](std::size_t first, std::size_t end) {
                for (std::uint32_t cy = by0 + static_cast<std::uint32_t>(first); cy < by0 + end; ++cy) row(cy);
            },
            8);
    }

  private:
    // The pixels [xs, xe) × [ys, ye) of a block, cut at the frame's edge.
    struct Block {
        std::uint32_t cx, cy, xs, xe, ys, ye;
        std::size_t c;
    };

    // For each block of a row: 1 when its columns lie within the patch, 2 when they are clear of the picture too.
    std::vector<std::uint8_t> block_columns() const {
        std::vector<std::uint8_t> columns(bx1_ - bx0_);
        for (std::uint32_t cx = bx0_; cx < bx1_; ++cx) {
            const std::uint32_t xs = 2 * cx,
                                xe = std::min<std::uint32_t>(2 * cx + 2, static_cast<std::uint32_t>(planes_.w));
            if (xs < patch_.x0 || xe > patch_.x1) continue;
            bool clear = true;
            for (std::uint32_t x = xs; x < xe; ++x) clear = clear && clear_along(x + 0.5, shown_.x, shown_.w);
            columns[cx - bx0_] = clear ? 2 : 1;
        }
        return columns;
    }

    void row(std::uint32_t cy) {
        const std::uint32_t ys = 2 * cy,
                            ye = std::min<std::uint32_t>(2 * cy + 2, static_cast<std::uint32_t>(planes_.h));
        // A block is clear when it lies within the patch, the ground is laid, and its rows or its columns are clear
        // of the picture.
        bool rows_clear = true;
        for (std::uint32_t y = ys; y < ye; ++y) rows_clear = rows_clear && clear_along(y + 0.5, shown_.y, shown_.h);
        const std::uint8_t least = ground_ == nullptr || ys < patch_.y0 || ye > patch_.y1 ? 3 : rows_clear ? 1 : 2;
        // The run of clear blocks [run, cx) whose codes are kept: copied from the kept planes at once.
        std::uint32_t run = bx0_;
        for (std::uint32_t cx = bx0_; cx < bx1_; ++cx) {
            const Block b{cx,
                          cy,
                          2 * cx,
                          std::min<std::uint32_t>(2 * cx + 2, static_cast<std::uint32_t>(planes_.w)),
                          ys,
                          ye,
                          std::size_t{cy} * planes_.cw + cx};
            const bool clear = columns_[cx - bx0_] >= least;
            if (clear && kept_.holds(ground_, b.c, b.xs, b.xe, ys, ye)) continue;
            copy_run(cy, ys, ye, run, cx);
            run = cx + 1;
            block(b, clear);
        }
        copy_run(cy, ys, ye, run, bx1_);
    }

    // The kept codes of blocks [from, to) of a row of blocks.
    void copy_run(std::uint32_t cy, std::uint32_t ys, std::uint32_t ye, std::uint32_t from, std::uint32_t to) const {
        if (from >= to) return;
        const std::uint32_t from_x = 2 * from,
                            to_x = std::min<std::uint32_t>(2 * to, static_cast<std::uint32_t>(planes_.w));
        for (std::uint32_t y = ys; y < ye; ++y) {
            const std::size_t i = std::size_t{y} * planes_.w + from_x;
            std::memcpy(planes_.luma + i, cached_.luma + i, to_x - from_x);
        }
        const std::size_t c = std::size_t{cy} * planes_.cw + from;
        std::memcpy(planes_.u + c, cached_.u + c, to - from);
        std::memcpy(planes_.v + c, cached_.v + c, to - from);
    }

    // One block: its codes kept where it shows the ground whole and they hold, else laid and then kept.
    void block(const Block& b, bool clear) {
        std::array<Shares, 4> keeps{};
        bool whole = ground_ != nullptr;
        for (std::uint32_t y = b.ys; y < b.ye; ++y)
            for (std::uint32_t x = b.xs; x < b.xe; ++x) {
                const bool in = x >= patch_.x0 && x < patch_.x1 && y >= patch_.y0 && y < patch_.y1;
                const Shares keep = clear ? Shares{} : in ? keep_at_(x, y) : Shares{1, 0};
                keeps[(y - b.ys) * 2 + (x - b.xs)] = keep;
                whole = whole && keep.under == 1 && keep.picture == 0;
            }
        if (whole && kept_.holds(ground_, b.c, b.xs, b.xe, b.ys, b.ye)) {
            copy_run(b.cy, b.ys, b.ye, b.cx, b.cx + 1);
            return;
        }
        if (lay(b, keeps) && whole) keep(b);
    }

    // Lays the frame under the layer over a block at each pixel's shares; whether it laid any pixel.
    bool lay(const Block& b, const std::array<Shares, 4>& keeps) const {
        BlockMix mix(planes_, b.c, black_);
        for (std::uint32_t y = b.ys; y < b.ye; ++y) {
            for (std::uint32_t x = b.xs; x < b.xe; ++x) {
                const Shares share = keeps[(y - b.ys) * 2 + (x - b.xs)];
                const double keep = share.under;
                if (keep <= 0 && share.picture >= 1) {
                    mix.left();
                    continue;
                }
                std::array<float, 3> own;
                if (keep == 1 && share.picture == 0 && ground_ != nullptr) {
                    // Clear of the layer: the ground as it is.
                    const std::uint8_t* g = ground_ + (std::size_t{y} * planes_.w + x) * 4;
                    own = convert_.to_codes(g[0], g[1], g[2]);
                } else {
                    const auto u = under_at_(x, y);
                    own = convert_.to_codes(static_cast<float>(u[0] * keep), static_cast<float>(u[1] * keep),
                                            static_cast<float>(u[2] * keep));
                }
                mix.laid(planes_.luma[std::size_t{y} * planes_.w + x], own, static_cast<float>(share.picture));
            }
        }
        return mix.done();
    }

    // A block that shows the ground whole, kept with the ground's pixels it was worked from.
    void keep(const Block& b) {
        for (std::uint32_t y = b.ys; y < b.ye; ++y) {
            const std::size_t i = std::size_t{y} * planes_.w + b.xs;
            std::memcpy(cached_.luma + i, planes_.luma + i, b.xe - b.xs);
            std::memcpy(kept_.from.data() + i * 4, ground_ + i * 4, std::size_t{b.xe - b.xs} * 4);
        }
        cached_.u[b.c] = planes_.u[b.c];
        cached_.v[b.c] = planes_.v[b.c];
        kept_.done[b.c] = kept_.ground;
    }

    const PlanesOf& planes_;
    const kavro_media::yuv::Conversion& convert_;
    const std::array<float, 3> black_;
    const Patch& patch_;
    const rects::Rect& shown_;
    const KeepAt& keep_at_;
    const UnderAt& under_at_;
    const std::uint8_t* ground_;
    GroundPlanes& kept_;
    const PlanesOf cached_;
    const std::uint32_t bx0_, bx1_;
    const std::vector<std::uint8_t> columns_;
};

// The blocks of a `w` × `h` frame over which a layer below full opacity lays its picture at one cover, clear of its
// edges and rounded corners: each pixel there shows its picture at the layer's opacity over the frame under it, which
// is a mix of the two in codes. None where there are no such blocks.
std::optional<Patch> evenly_laid(const plan::Layer& layer, const rects::Rect& shown, double radius, std::uint32_t w,
                                 std::uint32_t h) {
    const double k = layer.opacity;
    if (!(k > 0 && k < 1)) return std::nullopt;
    const double rr = std::min(radius, std::min(layer.kept.w, layer.kept.h) / 2);
    const double inset = rr > 0 ? rr + 1 : 0;
    // The pixels whose centres a span covers whole, [lo, lo + size) in frame pixels, whole blocks of them.
    const auto whole = [](double lo, double size, std::uint32_t most) {
        const auto at = [&](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, double(most))); };
        const std::uint32_t a = at(std::ceil(lo)), b = at(std::floor(lo + size));
        return std::pair{std::min(a + (a & 1), most), b & ~1u};
    };
    const auto [px0, px1] = whole(layer.picture.x, layer.picture.w, w);
    const auto [py0, py1] = whole(layer.picture.y, layer.picture.h, h);
    const auto [kx0, kx1] = whole(layer.kept.x + inset, layer.kept.w - 2 * inset, w);
    const auto [ky0, ky1] = whole(layer.kept.y + inset, layer.kept.h - 2 * inset, h);
    const Patch box{std::max(px0, kx0), std::min(px1, kx1), std::max(py0, ky0), std::min(py1, ky1)};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return std::nullopt;
    // Each edge's and the rounded corners' cover is whole over a convex part of the frame: whole at the box's corner
    // pixels, it is whole over the box.
    for (const std::uint32_t x : {box.x0, box.x1 - 1})
        for (const std::uint32_t y : {box.y0, box.y1 - 1}) {
            const Shares s = shares_at(layer, shown, radius, {x + 0.5, y + 0.5});
            if (s.picture != k || s.under != 1 - k) return std::nullopt;
        }
    return box;
}

// The 4:2:0 codes of a frame under a layer (opaque RGBA) in 1/64 of a code (`fine_codes`), kept by the drawing thread
// for the frames after while it is the same picture (a black or coloured ground, or one drawn once).
const std::vector<std::uint16_t>& ground_codes(const Pixels& under, const kavro_media::yuv::Space& space) {
    struct CodesOf {
        MadeOf ground;
        kavro_media::yuv::Space space;
        bool operator==(const CodesOf&) const = default;
        [[nodiscard]] bool gone() const { return ground.gone(); }
    };
    thread_local ThreadKeep<CodesOf, std::vector<std::uint16_t>, 1> codes;
    return *codes.of(CodesOf{MadeOf(under.bytes), space},
                     [&] { return fine_codes(under.bytes->data(), under.width, under.height, space); });
}

// The picture in the 4:2:0 planes mixed at `k` with the frame under it (`ground_codes`) over the blocks of `box`.
void mix_evenly(const PlanesOf& planes, const std::vector<std::uint16_t>& under, const Patch& box, double k) {
    const std::size_t luma = static_cast<std::size_t>(planes.w * planes.h),
                      blocks = planes.cw * ((static_cast<std::size_t>(planes.h) + 1) / 2);
    const std::uint16_t *under_u = under.data() + luma, *under_v = under_u + blocks;
    const std::uint32_t by0 = box.y0 / 2, by1 = (box.y1 + 1) / 2, bx0 = box.x0 / 2, bx1 = (box.x1 + 1) / 2;
    by_rows(
        by1 - by0,
        [&](std::size_t first, std::size_t end) {
            for (std::size_t cy = by0 + first; cy < by0 + end; ++cy) {
                for (std::size_t y = 2 * cy; y < std::min<std::size_t>(2 * cy + 2, box.y1); ++y) {
                    const std::size_t i = y * static_cast<std::size_t>(planes.w) + box.x0;
                    mix_over_fine(planes.luma + i, planes.luma + i, under.data() + i, k, box.x1 - box.x0);
                }
                const std::size_t c = cy * planes.cw + bx0;
                mix_over_fine(planes.u + c, planes.u + c, under_u + c, k, bx1 - bx0);
                mix_over_fine(planes.v + c, planes.v + c, under_v + c, k, bx1 - bx0);
            }
        },
        8);
}

}  // namespace

rects::Rect shown_part(const plan::Layer& l) {
    const double x0 = std::max(l.kept.x, l.picture.x), y0 = std::max(l.kept.y, l.picture.y);
    const double x1 = std::min(l.kept.x + l.kept.w, l.picture.x + l.picture.w);
    const double y1 = std::min(l.kept.y + l.kept.h, l.picture.y + l.picture.h);
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

double rounded_cover(const rects::Rect& kept, double radius, std::pair<double, double> at) {
    const double hw = kept.w / 2, hh = kept.h / 2;
    const double rr = std::min(radius, std::min(hw, hh));
    const double vx = std::abs(at.first - (kept.x + hw)) - hw + rr, vy = std::abs(at.second - (kept.y + hh)) - hh + rr;
    const double dist = std::hypot(std::max(vx, 0.0), std::max(vy, 0.0)) + std::min(std::max(vx, vy), 0.0) - rr;
    return std::clamp(0.5 - dist, 0.0, 1.0);
}

double inside(const rects::Rect& at, double px, double py) {
    const auto edge = [](double p, double lo, double size) {
        return std::clamp(std::min(p - lo, lo + size - p) + 0.5, 0.0, 1.0);
    };
    return edge(px, at.x, at.w) * edge(py, at.y, at.h);
}

void lay_over(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, const Pixels& top) {
    const auto& src = *top.bytes;
    const std::int64_t x0 = top.origin ? (*top.origin)[0] : 0, y0 = top.origin ? (*top.origin)[1] : 0;
    const std::int64_t from_x = std::max<std::int64_t>(0, -x0), to_x = std::min<std::int64_t>(top.width, w - x0);
    const std::int64_t from_y = std::max<std::int64_t>(0, -y0), to_y = std::min<std::int64_t>(top.height, h - y0);
    for (std::int64_t y = from_y; y < to_y; ++y) {
        const std::uint8_t* s = &src[(static_cast<std::size_t>(y) * top.width + static_cast<std::size_t>(from_x)) * 4];
        std::uint8_t* d = &frame[(static_cast<std::size_t>(y + y0) * w + static_cast<std::size_t>(x0 + from_x)) * 4];
        for (std::int64_t x = from_x; x < to_x; ++x, s += 4, d += 4) {
            const unsigned a = s[3];
            if (a == 0) continue;
            if (a == 255) {
                std::copy(s, s + 3, d);
                continue;
            }
            for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((s[c] * a + d[c] * (255 - a) + 127) / 255);
        }
    }
}

void lay_over_frame(std::vector<std::uint8_t>& rgba, std::uint32_t w, std::uint32_t h, const Pixels& top) {
    if (top.format == Pixels::Format::Rgba && top.bytes &&
        top.bytes->size() >= std::size_t{top.width} * top.height * 4 && rgba.size() >= std::size_t{w} * h * 4)
        lay_over(rgba, w, h, top);
}

bool mix_with_under(std::vector<std::uint8_t>& frame, std::uint32_t w, std::uint32_t h, Pixels::Format format,
                    const kavro_media::yuv::Space& space, const plan::Layer& scaled, const Pixels& under,
                    const std::vector<LaidUnder>& laid_under) {
    const bool rgba = format == Pixels::Format::Rgba;
    if (!corners_can_lay(frame, w, h, rgba, under, laid_under)) return false;
    const auto under_at = [&](std::uint32_t x, std::uint32_t y) { return frame_under_at(under, w, laid_under, x, y); };
    // What the layer shows lies within both its kept rectangle and its picture (a picture fitted in the frame, kept
    // whole): all around that, the frame under it shows at least in part; through all of it too where the layer is
    // not opaque.
    const rects::Rect shown = shown_part(scaled);
    const double radius = std::max(0.0, kavro_render::screen::corner_radius(scaled));
    std::vector<Patch> patches =
        scaled.opacity < 1 ? std::vector<Patch>{{0, w, 0, h}} : patches_around(shown, radius, w, h);
    const auto keep_at = [&](std::uint32_t x, std::uint32_t y) {
        return shares_at(scaled, shown, radius, {x + 0.5, y + 0.5});
    };
    if (!rgba) {
        // Straight into the planes, with no picture of each patch made to lay over them.
        const PlanesOf planes{frame.data(), w, h};
        const kavro_media::yuv::Conversion convert(space);
        // Kept by the drawing thread for the frames after (the helpers work its own blocks of it).
        thread_local ThreadKeep<GroundPlanes::For, GroundPlanes, 1> grounds;
        const GroundPlanes::For of{under.width, under.height, space};
        GroundPlanes& ground = *grounds.of(of, [&] { return GroundPlanes(of); });
        ground.follow(under);
        // Clear of the layer's edges and corners, a layer below full opacity mixes its picture with the ground in
        // codes, a row at a time; the rest of the frame is laid pixel by pixel.
        if (const auto box = laid_under.empty() ? evenly_laid(scaled, shown, radius, w, h) : std::nullopt) {
            mix_evenly(planes, ground_codes(under, space), *box, scaled.opacity);
            patches = {
                {0, w, 0, box->y0}, {0, w, box->y1, h}, {0, box->x0, box->y0, box->y1}, {box->x1, w, box->y0, box->y1}};
        }
        const Under<decltype(keep_at), decltype(under_at)> under_of{convert, shown, keep_at, under_at,
                                                                    laid_under.empty() ? under.bytes->data() : nullptr};
        for (const Patch& patch : patches)
            if (patch.x0 < patch.x1 && patch.y0 < patch.y1) UnderLaying(planes, patch, under_of, ground).lay();
        return true;
    }
    for (const auto& [x0, x1, y0, y1] : patches) {
        if (x0 >= x1 || y0 >= y1) continue;
        by_rows(y1 - y0, [&](std::size_t first, std::size_t end) {
            for (std::uint32_t y = y0 + static_cast<std::uint32_t>(first); y < y0 + end; ++y) {
                for (std::uint32_t x = x0; x < x1; ++x) {
                    const Shares share = keep_at(x, y);
                    if (share.under <= 0 && share.picture >= 1) continue;
                    std::uint8_t* d = frame.data() + (std::size_t{y} * w + x) * 4;
                    if (share.under == 1 && share.picture == 0 && laid_under.empty()) {
                        // Clear of the layer, most of the frame around a framed recording: the frame under it as
                        // it is.
                        const std::uint8_t* u = under.bytes->data() + (std::size_t{y} * w + x) * 4;
                        std::copy(u, u + 3, d);
                        continue;
                    }
                    // The layer's picture at its cover over what lies under it, as the renderer blends them.
                    const auto u = under_at(x, y);
                    for (std::size_t c = 0; c < 3; ++c) d[c] = byte_of(d[c] * share.picture + u[c] * share.under);
                }
            }
        });
    }
    return true;
}

bool lay_over_planes(std::vector<std::uint8_t>& yuv, std::uint32_t w, std::uint32_t h,
                     const kavro_media::yuv::Space& space, const Pixels& top, frames::Alpha alpha) {
    if (!top.bytes || top.bytes->size() < std::size_t{top.width} * top.height * 4 ||
        yuv.size() < sources::yuv420_bytes(w, h))
        return false;
    const Area shown = shown_area(top, w, h);
    if (shown.x0 >= shown.x1 || shown.y0 >= shown.y1) return true;
    const PlanesOf planes{yuv.data(), w, h};
    const Laying laying(top, space, alpha);
    // Rows of blocks touch pixels of their own only: they are laid on a few threads when there are enough of them.
    const std::int64_t from = shown.y0 / 2, to = (shown.y1 - 1) / 2 + 1;
    const std::size_t least = rows_of_a_part(2 * static_cast<std::size_t>(shown.x1 - shown.x0), 8);
    by_rows(
        static_cast<std::size_t>(to - from),
        [&](std::size_t first, std::size_t end) {
            for (std::int64_t cy = from + static_cast<std::int64_t>(first); cy < from + static_cast<std::int64_t>(end);
                 ++cy) {
                const std::array rows{laying.row(2 * cy), laying.row(2 * cy + 1)};
                for (std::int64_t cx = shown.x0 / 2; cx <= (shown.x1 - 1) / 2; ++cx)
                    lay_block(planes, laying, cx, cy, rows);
            }
        },
        least);
    return true;
}

}  // namespace kavro_render::frames
