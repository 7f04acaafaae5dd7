/*
 * Draws an emoji text into a square RGBA picture, using the bitmap strikes of the colour font that
 * fontconfig picks. The font is loaded on first use and shared by later calls. HarfBuzz shapes the
 * text into pen positions in output pixels, and FreeType opens the same font bytes for each
 * drawing to supply the bitmaps. Each bitmap is resized in two passes and blended onto the
 * picture, staying premultiplied until the blend writes straight alpha. Without a usable font or a
 * colour bitmap there is no picture.
 */
#include "kavro_text/emoji.h"

#include "detail/files.h"
#include "detail/fontconfig.h"
#include "kavro_text/fonts/source.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kavro_text::emoji {
namespace {

/// The file fontconfig gives for colour emoji, when it has one.
std::optional<std::string> emoji_file() {
    // Held to the end of the function, so it covers the shared config and the match until the file
    // name has been copied.
    const std::lock_guard lock(detail::fc_mutex());
    FcConfig* config = detail::fc_config();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("emoji"));
    FcPatternAddBool(pat, FC_COLOR, FcTrue);
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!match) {
        return std::nullopt;
    }
    std::optional<std::string> out;
    FcChar8* file = nullptr;
    FcBool color = FcFalse;
    // fontconfig answers with its nearest font even when that has no colour, so the match is
    // checked again. `file` belongs to `match` and has to be copied before the match is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetBool(match, FC_COLOR, 0, &color) == FcResultMatch && color) {
        out = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(match);
    return out;
}

/// Catmull-Rom weight at distance `x`.
double catmull_rom(double x) {
    // The weight is 1 at distance 0, 0 at 1 and from 2 on, and negative between 1 and 2: 0.5625 at
    // 0.5, -0.0625 at 1.5. Resized values can therefore leave the range of the input, which is why
    // lay_over clamps them.
    x = std::fabs(x);
    if (x < 1) {
        return 1.5 * x * x * x - 2.5 * x * x + 1;
    }
    if (x < 2) {
        return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
    }
    return 0;
}

/// Resizes premultiplied RGBA along one axis with the Catmull-Rom filter (widened when shrinking).
std::vector<float> resample(const std::vector<float>& src, std::size_t sw, std::size_t sh, std::size_t dw,
                            std::size_t dh, bool horizontal) {
    std::size_t from = horizontal ? sw : sh, to = horizontal ? dw : dh;
    std::size_t lines = horizontal ? sh : sw;
    std::vector<float> out((horizontal ? dw * sh : sw * dh) * 4, 0.0f);
    double scale = static_cast<double>(to) / static_cast<double>(from);
    // Shrinking 128 pixels to 64 gives a scale of 0.5: the filter reaches 4 source pixels each way
    // instead of 2, and distances are halved to match. Without this, fine detail would alias.
    double support = scale < 1 ? 2 / scale : 2;
    double stretch = scale < 1 ? scale : 1;
    for (std::size_t i = 0; i < to; ++i) {
        // Pixel centres are mapped, not corners: at scale 0.5, output pixel 0 falls at 0.5, midway
        // between source pixels 0 and 1.
        double centre = (static_cast<double>(i) + 0.5) / scale - 0.5;
        auto lo = static_cast<std::ptrdiff_t>(std::floor(centre - support));
        auto hi = static_cast<std::ptrdiff_t>(std::ceil(centre + support));
        std::vector<std::pair<std::size_t, double>> taps;
        double sum = 0;
        for (std::ptrdiff_t j = lo; j <= hi; ++j) {
            double w = catmull_rom((static_cast<double>(j) - centre) * stretch);
            if (w == 0) {
                continue;
            }
            // Past an edge the border pixel is repeated. This needs `from` to be at least 1, which
            // draw_glyphs ensures by skipping empty bitmaps.
            auto k = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(j, 0, static_cast<std::ptrdiff_t>(from) - 1));
            taps.emplace_back(k, w);
            sum += w;
        }
        for (std::size_t l = 0; l < lines; ++l) {
            float acc[4] = {0, 0, 0, 0};
            for (auto [k, w] : taps) {
                const float* p = horizontal ? &src[(l * sw + k) * 4] : &src[(k * sw + l) * 4];
                for (int c = 0; c < 4; ++c) {
                    // Dividing by `sum` makes the weights add up to 1, so an even area keeps its
                    // value.
                    acc[c] += static_cast<float>(w / sum) * p[c];
                }
            }
            float* d = horizontal ? &out[(l * dw + i) * 4] : &out[(i * sw + l) * 4];
            std::copy(acc, acc + 4, d);
        }
    }
    return out;
}

}  // namespace

// The static is set up once even when several threads call. A failure is kept too: the null face
// is returned from then on, and the font is not looked for again.
fonts::face::FacePtr face() {
    static const fonts::face::FacePtr loaded = []() -> fonts::face::FacePtr {
        auto file = emoji_file();
        if (!file) {
            return nullptr;
        }
        auto bytes = detail::read_bounded(fonts::source::system_file(*file), detail::MAX_FONT_FILE);
        if (!bytes) {
            return nullptr;
        }
        auto f = fonts::face::Face::create(*bytes, 0, "Apple Color Emoji", fonts::face::Fixed{400}, false);
        return f ? *f : nullptr;
    }();
    return loaded;
}

std::uint32_t pixel_size(std::uint32_t size) { return static_cast<std::uint32_t>(std::lround(size * 0.8)); }

namespace {

// A glyph of the shaped text: its id and its pen position in pixels.
struct PlacedGlyph {
    std::uint32_t id;
    double x, y;
};

// The glyphs of `text` shaped with the face at `scale` pixels per unit, and the pen's advance after them.
std::pair<std::vector<PlacedGlyph>, double> shaped(const fonts::face::Face& f, std::string_view text, double scale) {
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(f.font(), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    std::vector<PlacedGlyph> placed;
    double pen = 0;
    for (unsigned i = 0; i < n; ++i) {
        // After shaping, `codepoint` holds a glyph id, not a character. HarfBuzz measures y
        // upwards and the picture downwards, hence the minus. An offset shifts this glyph alone,
        // while the advance below moves the pen for the next.
        placed.push_back({info[i].codepoint, pen + pos[i].x_offset * scale, -(pos[i].y_offset * scale)});
        pen += pos[i].x_advance * scale;
    }
    hb_buffer_destroy(buf);
    return {std::move(placed), pen};
}

// How far the glyphs are lifted to sit centred on a line of `px` pixels, from the face's ascent and descent.
double lift_of(const fonts::face::Face& f, double scale, double px) {
    double ascent, descent;
    if (f.typo) {
        ascent = std::round(f.typo->first * scale);
        descent = std::round(f.typo->second * scale);
    } else {
        ascent = f.ascent * scale;
        descent = f.descent * scale;
    }
    double lift = 0;
    if (px > 0 && ascent + descent > 0) {
        // The line is shared out in proportion to ascent and descent, in steps of 1/64 pixel. With
        // `px` 80, ascent 75 and descent 25, `a` is 60 and the rest 20, so the result is 20: the
        // baseline goes that far below the centre.
        double a = std::round(px * ascent / (ascent + descent) * 64) / 64;
        double q = std::round(px * 64) / 64;
        lift = (a - (q - a)) / 2;
    }
    return lift;
}

// The colour strike nearest `px` pixels.
int nearest_strike(FT_Face ft, double px) {
    int best = 0;
    for (int i = 1; i < ft->num_fixed_sizes; ++i) {
        // `y_ppem` is in 1/64 pixel. On a tie the earlier strike stays. Strike 0 is assumed to
        // exist, which draw_emoji checks first.
        if (std::fabs(ft->available_sizes[i].y_ppem / 64.0 - px) <
            std::fabs(ft->available_sizes[best].y_ppem / 64.0 - px)) {
            best = i;
        }
    }
    return best;
}

// A BGRA bitmap as RGBA floats.
std::vector<float> rgba_of(const FT_Bitmap& bm) {
    const std::size_t sw = bm.width, sh = bm.rows;
    std::vector<float> img(sw * sh * 4);
    for (std::size_t y = 0; y < sh; ++y) {
        // `pitch` is the signed byte distance between rows and can differ from the width times 4,
        // so the row is found with signed arithmetic.
        const std::uint8_t* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (std::size_t x = 0; x < sw; ++x) {
            float* d = &img[(y * sw + x) * 4];
            d[0] = row[x * 4 + 2];
            d[1] = row[x * 4 + 1];
            d[2] = row[x * 4 + 0];
            d[3] = row[x * 4 + 3];
        }
    }
    return img;
}

// Lays a premultiplied `dw` × `dh` picture with its top-left at (`ox`, `oy`) over the straight-alpha picture `out`,
// clipped to it.
void lay_over(Picture& out, const std::vector<float>& done, std::size_t dw, std::size_t dh, std::ptrdiff_t ox,
              std::ptrdiff_t oy) {
    const std::uint32_t size = out.width;
    for (std::size_t yy = 0; yy < dh; ++yy) {
        std::ptrdiff_t ty = oy + static_cast<std::ptrdiff_t>(yy);
        if (ty < 0 || ty >= static_cast<std::ptrdiff_t>(size)) {
            continue;
        }
        for (std::size_t xx = 0; xx < dw; ++xx) {
            std::ptrdiff_t tx = ox + static_cast<std::ptrdiff_t>(xx);
            if (tx < 0 || tx >= static_cast<std::ptrdiff_t>(size)) {
                continue;
            }
            const float* s = &done[(yy * dw + xx) * 4];
            float sa = std::clamp(s[3], 0.0f, 255.0f) / 255.0f;
            std::uint8_t* d = &out.rgba[(static_cast<std::size_t>(ty) * size + static_cast<std::size_t>(tx)) * 4];
            float da = d[3] / 255.0f;
            float oa = sa + da * (1 - sa);
            // Both pixels are fully transparent here, and going on would divide by zero.
            if (oa <= 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                // The resampled picture is premultiplied; the destination is straight.
                float sc = std::clamp(s[c], 0.0f, 255.0f);
                // Over an empty pixel, a premultiplied 100 at alpha 0.5 gives 100 / 0.5 = 200, its
                // straight value. Over an opaque 200 it gives (100 + 200 * 0.5) / 1 = 200.
                float v = (sc + d[c] * da * (1 - sa)) / oa;
                d[c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
            d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
        }
    }
}

// Draws the colour glyphs into the `size` × `size` picture, each glyph's strike scaled by `bs` from the pen origin
// (`x0`, `y0`). False when no glyph had a colour bitmap.
bool draw_glyphs(FT_Face ft, const std::vector<PlacedGlyph>& placed, double bs, double x0, double y0, Picture& out) {
    bool drawn = false;
    for (const auto& g : placed) {
        // The glyph slot is reused by the next load, so its bitmap and offsets must be used within
        // this turn of the loop. A glyph without a colour bitmap is left out, but its advance
        // still counts.
        if (FT_Load_Glyph(ft, g.id, FT_LOAD_COLOR) != 0 || ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
            continue;
        }
        const FT_Bitmap& bm = ft->glyph->bitmap;
        std::size_t sw = bm.width, sh = bm.rows;
        if (sw == 0 || sh == 0) {
            continue;
        }
        std::vector<float> img = rgba_of(bm);
        std::size_t dw = std::max<std::size_t>(static_cast<std::size_t>(std::lround(bs * sw)), 1);
        std::size_t dh = std::max<std::size_t>(static_cast<std::size_t>(std::lround(bs * sh)), 1);
        // The width goes first, so the second pass must be told the size `dw` by `sh`.
        auto wide = resample(img, sw, sh, dw, sh, true);
        auto done = resample(wide, dw, sh, dw, dh, false);
        // The bitmap's offsets are in strike pixels and need `bs`; `g.x` is in output pixels
        // already. `bitmap_top` counts upwards from the baseline, so it is subtracted.
        double x = x0 + g.x + ft->glyph->bitmap_left * bs;
        double y = y0 + g.y - ft->glyph->bitmap_top * bs;
        lay_over(out, done, dw, dh, static_cast<std::ptrdiff_t>(std::lround(x)),
                 static_cast<std::ptrdiff_t>(std::lround(y)));
        drawn = true;
    }
    return drawn;
}

}  // namespace

std::optional<Picture> draw_emoji(std::string_view text, std::uint32_t size) {
    auto f = face();
    // The upper bound keeps the picture to 4096 * 4096 * 4 bytes, 64 MiB.
    if (!f || size == 0 || size > 4096) {
        return std::nullopt;
    }
    double S = size;
    double px = pixel_size(size);
    double scale = px / f->units_per_em;
    const auto [placed, pen] = shaped(*f, text, scale);
    double half = pen / 2;
    double lift = lift_of(*f, scale, px);

    // The colour strikes through FreeType: it picks the strike, decodes the PNG and reports the offsets.
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return std::nullopt;
    }
    FT_Face ft = nullptr;
    // FreeType reads the bytes in place without copying them, so `f` has to outlive `ft`.
    if (FT_New_Memory_Face(lib, f->data->data(), static_cast<FT_Long>(f->data->size()), static_cast<FT_Long>(f->index),
                           &ft) != 0 ||
        !FT_HAS_COLOR(ft) || ft->num_fixed_sizes == 0) {
        if (ft) {
            FT_Done_Face(ft);
        }
        FT_Done_FreeType(lib);
        return std::nullopt;
    }
    const int best = nearest_strike(ft, px);
    FT_Select_Size(ft, best);
    // At least 1, so the division below cannot be by zero. For size 100, `px` is 80, and a strike
    // of 160 is then drawn at a `bs` of 0.5.
    double strike = std::max(ft->available_sizes[best].y_ppem / 64.0, 1.0);
    double bs = px / strike;

    Picture out{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4, 0)};
    // Half the advance to the left centres the text across. Down the picture, size 100 with a lift
    // of 20 puts the baseline at 54 + 20 = 74.
    double x0 = S / 2 - half, y0 = 0.54 * S + lift;
    const bool drawn = draw_glyphs(ft, placed, bs, x0, y0, out);
    FT_Done_Face(ft);
    FT_Done_FreeType(lib);
    if (!drawn) {
        return std::nullopt;
    }
    return out;
}

}  // namespace kavro_text::emoji
