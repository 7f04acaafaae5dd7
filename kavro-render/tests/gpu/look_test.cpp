/*
 * Checks the colour look of a layer against the same arithmetic done on the CPU: exposure,
 * contrast, saturation, lookup tables and the luma key, then the box textures and the size of a
 * looked layer. The AdjustShader tests fill in a LayerLook, run it over a row of six swatches with
 * adjusted and compare pixels by their index in SWATCHES, so reordering the swatches changes what
 * those tests mean. Expected colours are multiplied by alpha, as the pixels read back are.
 */
#include "kavro_render/gpu/look.h"
#include "gpu/support.h"

namespace kavro_render::gpu {
namespace {

using colour::lut::ActiveLut;
using colour::lut::Lut;
using colour::lut::LutTable;
using testing::at;
using testing::near;

// The position of a look value.
std::size_t value(std::string_view key) { return *colour::adjust::index(key); }

// The table is moved into shared, constant storage, so copies of the ActiveLut can refer to one
// table.
ActiveLut active(std::string key, Lut lut) {
    return ActiveLut{std::move(key), std::make_shared<const Lut>(std::move(lut))};
}

// The colours the look tests run through: greys, a warm and a cool colour, one half transparent.
const std::array<std::array<std::uint8_t, 4>, 6> SWATCHES{{{128, 128, 128, 255},
                                                           {200, 100, 50, 255},
                                                           {30, 60, 90, 255},
                                                           {240, 240, 240, 255},
                                                           {10, 10, 10, 255},
                                                           {180, 90, 200, 128}}};

// Runs the adjust shader over one row of the swatches and reads the row back.
std::vector<std::uint8_t> adjusted(Renderer& r, const plan::LayerLook& lk) {
    // One pixel per swatch: the column in the row read back is the swatch's index.
    const std::uint32_t n = SWATCHES.size();
    auto pic = testing::picture(1, n, 1, [](std::uint32_t x, std::uint32_t) { return SWATCHES[x]; });
    auto enc = r.begin();
    auto tex = r.upload(enc, pic, 1);
    auto out = r.target(enc, n, 1);
    r.adjust_pass(enc, tex, out, lk, n, 1, 1080, 0);
    return r.finish_read(std::move(enc), out);
}

// The sRGB curve and its inverse, for values from 0 to 1. The straight piece near black keeps the
// slope finite where a pure power curve would not.
double to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double to_srgb(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

// Exposure, contrast and saturation on one straight colour, as the look applies them (every other value 0).
std::array<double, 4> reference(std::array<std::uint8_t, 4> px, double exposure, double contrast, double saturation) {
    const double a = px[3] / 255.0;
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i) {
        // What the shader sees: the premultiplied byte divided by alpha.
        const double premul = std::floor((px[i] * px[3] + 127) / 255.0);
        // Dividing by alpha does not quite restore the original byte. For 180 at alpha 128 the
        // premultiplied byte is 90, and 90 / 128 = 0.703 where 180 / 255 = 0.706; starting from
        // the original would build that error into the expected value.
        c[i] = std::clamp(premul / 255.0 / a, 0.0, 1.0);
        // Exposure multiplies linear light, so each whole step doubles it or halves it. The result
        // is clamped before it is encoded again.
        c[i] = to_srgb(std::clamp(to_linear(c[i]) * std::exp2(exposure), 0.0, 1.0));
        // Contrast works on encoded values around 0.5 and is not clamped here. At contrast 1, a
        // channel of 240 becomes (0.941 - 0.5) × 2 + 0.5 = 1.38, and the luma below is taken from
        // that.
        c[i] = (c[i] - 0.5) * std::exp2(contrast) + 0.5;
    }
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    std::array<double, 4> out{};
    // Saturation moves each channel away from the luma or towards it: -1 leaves three equal
    // channels and 0 changes nothing. The clamp comes before the multiplication by alpha, so no
    // channel ends above alpha.
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(y + (c[i] - y) * (1 + saturation), 0.0, 1.0) * a * 255;
    out[3] = px[3];
    return out;
}

TEST(AdjustShader, ExposureContrastAndSaturationFollowTheirFormulas) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        double exposure, contrast, saturation;
    };
    const Case cases[] = {{"nothing", 0, 0, 0},        {"exposure +1", 1, 0, 0},     {"exposure -1", -1, 0, 0},
                          {"contrast +1", 0, 1, 0},    {"contrast -1", 0, -1, 0},    {"saturation +0.5", 0, 0, 0.5},
                          {"saturation -1", 0, 0, -1}, {"all three", 0.5, 0.3, -0.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan::LayerLook lk;
        // Parameters are set by position, and value looks that up from the key. It dereferences
        // the lookup directly, so the key must be a known one.
        lk.params[value("exposure")] = float(c.exposure);
        lk.params[value("contrast")] = float(c.contrast);
        lk.params[value("saturation")] = float(c.saturation);
        auto row = adjusted(*rnd, lk);
        for (std::uint32_t x = 0; x < SWATCHES.size(); ++x) {
            SCOPED_TRACE(x);
            EXPECT_TRUE(near(at(row, SWATCHES.size(), x, 0),
                             reference(SWATCHES[x], c.exposure, c.contrast, c.saturation), 1.6));
        }
    }
}

TEST(AdjustShader, ExposureOneTakesMidGreyToAbout0686) {
    KAVRO_NEED_GPU();
    plan::LayerLook lk;
    lk.params[value("exposure")] = float(1);
    auto row = adjusted(*rnd, lk);
    // 128 / 255 is a little above mid-grey; 0.5 itself gives 0.686.
    EXPECT_NEAR(at(row, SWATCHES.size(), 0, 0)[0] / 255.0, to_srgb(to_linear(128 / 255.0) * 2), 1.0 / 255);
    EXPECT_NEAR(to_srgb(to_linear(0.5) * 2), 0.686, 0.001);
}

// A 3-D table of size n whose entries are f(r, g, b), red fastest.
ActiveLut lut3(std::string key, std::uint32_t n, std::array<double, 3> (*f)(double, double, double)) {
    LutTable t;
    t.size = n;
    // Red must be the innermost loop: entry (r, g, b) sits at r + n × g + n × n × b. The division
    // by n - 1 puts the last entry at exactly 1 and needs n to be at least 2.
    for (std::uint32_t b = 0; b < n; ++b)
        for (std::uint32_t g = 0; g < n; ++g)
            for (std::uint32_t r = 0; r < n; ++r) {
                auto o = f(r / double(n - 1), g / double(n - 1), b / double(n - 1));
                t.data.insert(t.data.end(), {float(o[0]), float(o[1]), float(o[2])});
            }
    return active(std::move(key), Lut{std::nullopt, std::move(t)});
}

TEST(AdjustShader, LutOfIdentityAndOfAKnownTransform) {
    KAVRO_NEED_GPU();
    struct Case {
        const char* name;
        ActiveLut lut;
        std::array<double, 3> (*expect)(double, double, double);
    };
    auto identity = [](double r, double g, double b) { return std::array<double, 3>{r, g, b}; };
    // Linear in each channel, so tetrahedral interpolation reproduces it exactly between the table's points.
    auto known = [](double r, double g, double b) { return std::array<double, 3>{1 - r, 0.5 * g + 0.25, 0.8 * b}; };
    // The average of input and transform, which is what an amount of 0.5 should give. Red comes to
    // 0.5 whatever the input, so a wrong mix is easy to see there.
    auto half_known = [](double r, double g, double b) {
        return std::array<double, 3>{(r + 1 - r) / 2, (g + 0.5 * g + 0.25) / 2, (b + 0.8 * b) / 2};
    };
    Case cases[] = {{"identity 17", lut3("id17", 17, identity), identity},
                    {"identity 2", lut3("id2", 2, identity), identity},
                    {"known transform", lut3("known", 9, known), known},
                    {"known transform at half strength", lut3("known-half", 9, known), half_known}};
    // Only the amount differs from the case before; the table's contents are the same, stored
    // under another key.
    cases[3].lut.amount = 0.5;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        plan::LayerLook lk;
        lk.lut = c.lut;
        auto row = adjusted(*rnd, lk);
        for (std::uint32_t x = 0; x < SWATCHES.size(); ++x) {
            SCOPED_TRACE(x);
            const auto px = SWATCHES[x];
            const double a = px[3] / 255.0;
            std::array<double, 3> straight{};
            // The same rounding and division by alpha as in reference, so the half-transparent
            // swatch is looked up at the value the shader really gets.
            for (int i = 0; i < 3; ++i) straight[i] = std::floor((px[i] * px[3] + 127) / 255.0) / 255.0 / a;
            auto o = c.expect(straight[0], straight[1], straight[2]);
            EXPECT_TRUE(near(at(row, SWATCHES.size(), x, 0),
                             {o[0] * a * 255, o[1] * a * 255, o[2] * a * 255, double(px[3])}, 1.6));
        }
    }
}

TEST(AdjustShader, OneDimensionalTableMapsEachChannel) {
    KAVRO_NEED_GPU();
    LutTable table;
    table.size = 300;
    // The table runs from 1 down to 0, so it inverts. Red 200 falls at 200 / 255 × 299 = 234.5,
    // between two entries, and interpolation gives 55 / 255.
    for (int i = 0; i < 300; ++i) {
        const float v = 1.0f - float(i) / 299.0f;
        table.data.insert(table.data.end(), {v, v, v});
    }
    plan::LayerLook lk;
    lk.lut = active("invert-1d", Lut{table, std::nullopt});
    auto row = adjusted(*rnd, lk);
    EXPECT_TRUE(near(at(row, SWATCHES.size(), 1, 0), {55, 155, 205, 255}, 1.6));
    // 300 entries do not fit in one row of the table's layout, so the lookup above also has to
    // work across a table split over two rows.
    EXPECT_EQ(look::table_rows(table).rows, 2u);
}

TEST(AdjustShader, LumaKeyClearsTheDarkParts) {
    KAVRO_NEED_GPU();
    plan::LayerLook lk;
    // The swatches checked below are greys, whose luma is simply the value of their channels.
    lk.luma = colour::luma::LumaParams{0.2, 0.1};
    auto row = adjusted(*rnd, lk);
    EXPECT_EQ(at(row, SWATCHES.size(), 4, 0)[3], 0);    // luma 0.04: cleared
    EXPECT_EQ(at(row, SWATCHES.size(), 3, 0)[3], 255);  // luma 0.94: kept
}

TEST(LookPass, BoxPairsHaveFullChainsAndTheFifthSizeDropsTheFirst) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto first = rnd->boxes(enc, 1920, 1080);
    // A full chain halves 1920 down to 1, passing 960, 480 and so on, which makes 11 levels.
    EXPECT_EQ(first.first.tex().levels(), 11u);
    EXPECT_EQ(rnd->boxes(enc, 1, 1).first.tex().levels(), 1u);
    // Asking for a size already held returns the same texture. It does not renew the size's place,
    // though: the new sizes below still push it out, where dropping the least recently used would
    // have dropped 1 × 1.
    EXPECT_EQ(rnd->boxes(enc, 1920, 1080).first.texture, first.first.texture);
    (void)rnd->boxes(enc, 2, 2);
    (void)rnd->boxes(enc, 3, 3);
    (void)rnd->boxes(enc, 4, 4);
    // 4 × 4 was the fifth distinct size, so this request has to make a new texture.
    EXPECT_NE(rnd->boxes(enc, 1920, 1080).first.texture, first.first.texture);
    // There are no pixels to compare, so the encoder is finished without a read.
    rnd->finish(std::move(enc));
}

TEST(LookPass, LookedLayerKeepsAFlatPictureFlatWithoutValues) {
    KAVRO_NEED_GPU();
    auto enc = rnd->begin();
    auto tex = rnd->upload(enc, testing::flat(3, 4, 4, {100, 150, 200, 255}), 1);
    LayerDraw layer;
    // The sizes are fractions on purpose of the rounding checked below: 10.4 becomes 10, while 0.4
    // would round to 0 and is held at 1, since a texture cannot be empty.
    layer.box_w = 10.4;
    layer.box_h = 0.4;
    layer.picture = {0, 0, 10.4, 0.4};
    auto out = rnd->looked(enc, tex, layer, plan::LayerLook{}, 1080, -5);
    EXPECT_EQ(out.width(), 10u);
    EXPECT_EQ(out.height(), 1u);
    // finish_read takes a Target, so the looked texture is wrapped in one of the same size.
    auto rows = rnd->finish_read(std::move(enc), Target{out.texture, out.width(), out.height()});
    EXPECT_TRUE(near(at(rows, 10, 5, 0), {100, 150, 200, 255}));
}

}  // namespace
}  // namespace kavro_render::gpu
