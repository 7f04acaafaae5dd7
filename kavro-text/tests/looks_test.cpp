// One golden picture per look family: a short title rasterised into a small frame and compared with the picture
// stored when the look was first drawn, so that any later change to how a look paints is seen.
#include "kavro_text/live.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "golden.h"
#include "support.h"

namespace kavro_text {
namespace {

// Every picture here is W × H pixels of four bytes each, stored row by row, so the pixel at (x, y)
// starts at byte (y * W + x) * 4 and its alpha is three bytes further on.
constexpr std::uint32_t W = 240, H = 120;

// The title composed over a transparent frame of W × H.
test::Picture frame_of(std::string_view item_json, double t = 0.5) {
    auto item = model::glyphworks_graphic_of(boost::json::parse(item_json));
    EXPECT_TRUE(item);
    test::Picture frame{W, H, std::vector<std::uint8_t>(std::size_t{W} * H * 4, 0)};
    // A failed EXPECT only records the failure and carries on, and ASSERT cannot be used in a
    // function that returns a value. Returning the blank frame keeps the empty result from being
    // dereferenced below.
    if (!item) return frame;
    live::Placement at;
    const auto [rw, rh] = live::measure_live_text(test::test_book(), *item);
    // The matrix is the identity with a shift of (120, 60), which puts the title's origin in the
    // middle of the frame.
    at.place = canvas::Affine{1, 0, 0, 1, W / 2.0, H / 2.0};
    at.frame_width = W;
    at.frame_height = H;
    at.rest_width = rw;
    at.box_width = rw;
    at.t = t;
    at.duration = 2;
    const auto r = live::raster_text(test::test_book(), {}, *item, at);
    EXPECT_TRUE(r);
    if (!r) return frame;
    for (std::uint32_t y = 0; y < r->height; ++y) {
        for (std::uint32_t x = 0; x < r->width; ++x) {
            // The raster has its own origin in frame coordinates, and glows, shadows or bubbles
            // can push it past an edge. The sums are signed 64-bit so that a negative position
            // stays negative: with r->x = -3 the first three columns come out as -3, -2 and -1 and
            // are skipped.
            const auto fx = r->x + static_cast<std::int64_t>(x), fy = r->y + static_cast<std::int64_t>(y);
            if (fx < 0 || fy < 0 || fx >= W || fy >= H) continue;
            const auto* s = r->rgba.data() + (std::size_t{y} * r->width + x) * 4;
            // Pixels are copied, not blended. That is enough because the frame starts transparent
            // and each of its pixels is written at most once.
            std::copy(s, s + 4, frame.rgba.data() + (static_cast<std::size_t>(fy) * W + fx) * 4);
        }
    }
    return frame;
}

// The look is pasted in as a whole JSON object, while extra lands straight after it inside the
// item, so a non-empty extra has to begin with its own comma, as in ,"bubble":"speech".
std::string title(std::string_view look, std::string_view extra = "", int size = 56) {
    return std::string(R"({"kind":"glyphworks","text":"Ab","typography":{"fontFamily":"DejaVu Sans","fontSize":)") +
           std::to_string(size) + R"(,"fontWeight":700},"look":)" + std::string(look) + std::string(extra) + "}";
}

TEST(LookPictures, EveryLookFamilyPaintsAsStored) {
    struct Case {
        const char* name;
        std::string item;
    } cases[] = {
        {"plain", title(R"({"fill":{"kind":"solid","color":"#ffcc00"}})")},
        {"outline", title(R"({"fill":{"kind":"solid","color":"#ffffff"},"strokes":[{"color":"#d01010","width":8},)"
                          R"({"color":"#101010","width":5,"style":"dashed"}]})")},
        {"shadow", title(R"({"fill":{"kind":"solid","color":"#ffffff"},)"
                         R"("shadows":[{"color":"#000000","x":8,"y":8,"blur":10,"opacity":0.8}]})")},
        {"glow", title(R"({"fill":{"kind":"solid","color":"#ffffff"},)"
                       R"("glows":[{"color":"#00e5ff","blur":24,"strength":2}]})")},
        {"bubble", title(R"({"fill":{"kind":"solid","color":"#111111"}})", R"(,"bubble":"speech")", 28)},
        {"extrusion", title(R"({"fill":{"kind":"linear","angle":90,"stops":[{"at":0,"color":"#ffe066"},)"
                            R"({"at":1,"color":"#ff6b00"}]},"extrude":{"depth":14,"angle":45,"color":"#2040c0",)"
                            R"("endColor":"#000020"}})")},
        {"texture", title(R"({"fill":{"kind":"solid","color":"#ff4d6d"},)"
                          R"("texture":{"id":"stripes","opacity":0.8,"blend":"source-atop","scale":0.5},)"
                          R"("bevel":{"size":4,"highlight":"#ffffff","shadow":"#400010"},)"
                          R"("shine":{"color":"#ffffff","position":0.4}})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is also part of the stored picture's name: "plain" is compared under
        // "look-plain". Renaming a case therefore means renaming its picture too.
        test::expect_golden(frame_of(c.item), std::string("look-") + c.name);
    }
}

TEST(LookPictures, LooksPaintWhereTheyShould) {
    // The shadow falls below and right of the letters; the outline rings them; the bubble sits behind.
    auto alpha = [](const test::Picture& p, int x, int y) { return p.rgba[(std::size_t(y) * W + x) * 4 + 3]; };
    auto coverage = [&](const test::Picture& p) {
        std::size_t n = 0;
        // Starting at 3 and stepping by 4 visits just the alpha bytes, so any pixel that is not
        // fully transparent counts, soft edges included.
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) n += p.rgba[i] > 0 ? 1 : 0;
        return n;
    };
    const auto plain = frame_of(title(R"({"fill":{"kind":"solid","color":"#ffffff"}})"));
    const auto outlined = frame_of(title(R"({"fill":{"kind":"solid","color":"#ffffff"},)"
                                         R"("strokes":[{"color":"#d01010","width":8}]})"));
    const auto bubbled = frame_of(title(R"({"fill":{"kind":"solid","color":"#111111"}})", R"(,"bubble":"speech")", 28));
    EXPECT_GT(coverage(outlined), coverage(plain));
    EXPECT_GT(coverage(bubbled), coverage(plain));
    EXPECT_EQ(alpha(bubbled, 2, 2), 0) << "the bubble's rounded corner leaves the frame's corner empty";
    // White letters and an unblurred black shadow can be told apart by the red channel alone,
    // which is why the loop below looks at nothing else.
    const auto shadowed = frame_of(title(R"({"fill":{"kind":"solid","color":"#ffffff"},)"
                                         R"("shadows":[{"color":"#000000","x":20,"y":20,"blur":0}]})"));
    std::size_t right = 0, left = 0;
    // Here i / 4 is the pixel's number and its remainder by W the column. Column 120 itself counts
    // as left. Letters centred in the frame would give near-equal halves, so a shadow moved 20
    // pixels to the right has to tip the count.
    for (std::size_t i = 0; i < shadowed.rgba.size(); i += 4) {
        if (shadowed.rgba[i + 3] == 0 || shadowed.rgba[i] > 10) continue;  // black shadow pixels only
        ((i / 4) % W > W / 2 ? right : left) += 1;
    }
    EXPECT_GT(right, left);
}

}  // namespace
}  // namespace kavro_text
