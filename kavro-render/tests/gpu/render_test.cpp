// Rendering whole plans: sizes and read-back rows, grounds, uploads and the picture cache, mips, transitions, the
// order of the looks, top layers, whole-frame effects and bad input.

#include "gpu/plans.h"

namespace kavro_render::gpu {
namespace {

using testing::at;
using testing::blank_plan;
using testing::flat;
using testing::frame_of;
using testing::layer_at;
using testing::near;
using testing::Pictures;
using testing::still;

// The key has to be one that colour::adjust::index knows, because its result is dereferenced
// without a check. Parameters other than the named one keep their defaults, so the look changes a
// single thing.
plan::LayerLook look_with(std::string_view key, float v) {
    plan::LayerLook look;
    look.params[*colour::adjust::index(key)] = v;
    return look;
}

TEST(RenderPlan, FrameSizeAndRowsWithoutPadding) {
    KAVRO_NEED_GPU();
    // A 0 × 0 plan draws one pixel.
    Pictures none;
    auto tiny = frame_of(rnd->render(blank_plan(0, 0, plan::GroundColor{10, 20, 30}), none.provider()));
    EXPECT_EQ(tiny.width, 1u);
    EXPECT_EQ(tiny.height, 1u);
    ASSERT_EQ(tiny.rgba.size(), 4u);
    EXPECT_TRUE(near(at(tiny.rgba, 1, 0, 0), {10, 20, 30, 255}, 0));

    // 65 pixels wide: the read-back rows are padded to 512 bytes; each returned row is 260 bytes.
    constexpr std::uint32_t W = 65, H = 3;
    // The channels stay within a byte: red reaches 64 × 3 = 192 and green 2 × 80 = 160. Red gives
    // the column and green the row, so a misplaced pixel shows where it came from.
    Pictures pics;
    pics.by_key["grad.png"] = testing::picture(1, W, H, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 3), std::uint8_t(y * 80), 7, 255};
    });
    auto plan = blank_plan(W, H);
    plan.layers.push_back(layer_at(still("grad.png"), 0, 0, W, H));
    auto frame = frame_of(rnd->render(plan, pics.provider()));
    ASSERT_EQ(frame.rgba.size(), std::size_t{W} * H * 4);
    // Row 0 starts at the same byte whatever the row length is, so only rows 1 and 2 can show
    // padding left between the rows.
    for (std::uint32_t y = 0; y < H; ++y) {
        SCOPED_TRACE(y);
        // The first two and last two columns: a copy that is cut short or shifted goes wrong at
        // the ends of a row first.
        for (std::uint32_t x : {0u, 1u, 63u, 64u}) {
            EXPECT_TRUE(near(at(frame.rgba, W, x, y), {x * 3.0, y * 80.0, 7, 255}, 1));
        }
    }
}

TEST(RenderPlan, HalfTransparentLayerOverEachGround) {
    KAVRO_NEED_GPU();
    // Large enough that the ground is read well inside the blurred ground's soft border.
    constexpr std::uint32_t W = 64, H = 64;
    Pictures pics;
    pics.by_key["layer.png"] = flat(1, 2, 2, {255, 0, 0, 128});
    pics.by_key["ground.png"] = flat(2, 4, 4, {0, 200, 0, 255});
    // About 0.498. The frame holds premultiplied colour, so the layer adds 128 of red as it is and
    // each ground channel, alpha included, is scaled by k.
    const double k = 1 - 128 / 255.0;  // what shows of the ground through the layer
    // The blurred ground is expected darker than its picture: 200 × (1 − 46 / 255) is about 163.9.
    // The picture has one flat colour, so the blur itself changes nothing away from the border.
    const double blurred = 200 * (1 - 46 / 255.0);
    struct Case {
        const char* name;
        plan::Ground ground;
        std::array<double, 4> ground_colour;
    };
    const Case cases[] = {
        {"black", plan::GroundBlack{}, {0, 0, 0, 255}},
        {"clear", plan::GroundClear{}, {0, 0, 0, 0}},
        {"colour", plan::GroundColor{0, 0, 200}, {0, 0, 200, 255}},
        {"picture", plan::GroundImage{still("ground.png"), {4, 4}}, {0, 200, 0, 255}},
        {"blurred picture", plan::GroundBlur{2, still("ground.png"), {4, 4}}, {0, blurred, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = blank_plan(W, H, c.ground);
        plan.layers.push_back(layer_at(still("layer.png"), 16, 16, 32, 32, 2, 2));
        auto frame = frame_of(rnd->render(plan, pics.provider()));
        // The layer covers rows 16 to 47, so row 4 shows the ground alone.
        EXPECT_TRUE(near(at(frame.rgba, W, 32, 4), c.ground_colour, 2));
        const auto& g = c.ground_colour;
        // Inside the layer. Over black this gives {128, 0, 0, 255}, as 128 + 255 × 0.498 brings
        // alpha back to 255; over the clear ground alpha stays at 128.
        EXPECT_TRUE(near(at(frame.rgba, W, 32, 32), {128 + g[0] * k, g[1] * k, g[2] * k, 128 + g[3] * k}, 2));
    }
}

TEST(RenderPlan, BlendModeLayersCompositeOverWhatIsDrawnBelow) {
    KAVRO_NEED_GPU();
    Pictures pics;
    pics.by_key["grey.png"] = flat(3, 2, 2, {128, 128, 128, 255});
    struct Case {
        kavro_core::looks::Blend blend;
        std::array<double, 4> want;
    };
    // With a ground of {200, 100, 50} and an opaque layer of 128, multiply gives about {100.4,
    // 50.2, 25.1}, lighten takes the larger value of each channel, and difference gives |200 −
    // 128| = 72, |100 − 128| = 28 and |50 − 128| = 78.
    const Case cases[] = {
        {kavro_core::looks::Blend::Multiply, {200 * 128 / 255.0, 100 * 128 / 255.0, 50 * 128 / 255.0, 255}},
        {kavro_core::looks::Blend::Lighten, {200, 128, 128, 255}},
        {kavro_core::looks::Blend::Difference, {72, 28, 78, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blend));
        auto plan = blank_plan(4, 4, plan::GroundColor{200, 100, 50});
        auto layer = layer_at(still("grey.png"), 0, 0, 4, 4, 2, 2);
        layer.blend = c.blend;
        plan.layers.push_back(layer);
        auto frame = frame_of(rnd->render(plan, pics.provider()));
        EXPECT_TRUE(near(at(frame.rgba, 4, 2, 2), c.want, 1.5));
    }
}

TEST(RenderPlan, PicturesAreAskedOnceAndUploadedOnlyWhenTheirKeyOrSizeChanges) {
    KAVRO_NEED_GPU();
    Pictures pics;
    pics.by_key["shared.png"] = flat(10, 2, 2, {255, 0, 0, 255});
    auto plan = blank_plan(6, 2);
    // Three layers share one source, side by side in columns 0–1, 2–3 and 4–5. Pixel (5, 1), read
    // below, belongs to the last of them, so it shows that the single answer serves every use.
    for (double x : {0.0, 2.0, 4.0}) plan.layers.push_back(layer_at(still("shared.png"), x, 0, 2, 2));
    // No picture is registered under this key. The layer lies on top of the whole frame, so red
    // still showing at (5, 1) means that it drew nothing.
    plan.layers.push_back(layer_at(still("absent.png"), 0, 0, 6, 2));

    auto first = frame_of(rnd->render(plan, pics.provider()));
    EXPECT_EQ(pics.asked["shared.png"], 1);
    EXPECT_EQ(pics.asked["absent.png"], 1);
    EXPECT_TRUE(near(at(first.rgba, 6, 5, 1), {255, 0, 0, 255}, 0));

    // The same key with other pixels: the kept texture is drawn, nothing is uploaded.
    pics.by_key["shared.png"] = flat(10, 2, 2, {0, 255, 0, 255});
    auto second = frame_of(rnd->render(plan, pics.provider()));
    // The count runs on over both frames: the provider is asked once per plan even when the
    // texture is already kept, since its answer carries the key that tells whether the pixels are
    // new.
    EXPECT_EQ(pics.asked["shared.png"], 2);
    EXPECT_TRUE(near(at(second.rgba, 6, 5, 1), {255, 0, 0, 255}, 0));

    // A new key is uploaded.
    pics.by_key["shared.png"] = flat(11, 2, 2, {0, 255, 0, 255});
    // The source name is the same as before; only the number given to flat went from 10 to 11, and
    // that alone brings the green pixels in.
    auto third = frame_of(rnd->render(plan, pics.provider()));
    EXPECT_TRUE(near(at(third.rgba, 6, 5, 1), {0, 255, 0, 255}, 0));
}

TEST(RenderPlan, UploadPremultipliesOnlyPicturesWithTransparency) {
    KAVRO_NEED_GPU();
    Pictures pics;
    pics.by_key["half.png"] = flat(20, 1, 1, {200, 100, 50, 128});
    pics.by_key["opaque.png"] = flat(21, 1, 1, {201, 99, 3, 255});
    // Over a clear ground nothing is added to the layers, so the frame shows their uploaded pixels
    // as they are.
    auto plan = blank_plan(2, 1, plan::GroundClear{});
    plan.layers.push_back(layer_at(still("half.png"), 0, 0, 1, 1));
    plan.layers.push_back(layer_at(still("opaque.png"), 1, 0, 1, 1));
    auto frame = frame_of(rnd->render(plan, pics.provider()));
    // 200 × 128 / 255 = 100.4, 100 × 128 / 255 = 50.2 and 50 × 128 / 255 = 25.1, each rounded to a
    // whole number. The tolerance of 0 leaves no room for multiplying by alpha twice.
    EXPECT_TRUE(near(at(frame.rgba, 2, 0, 0), {100, 50, 25, 128}, 0));
    // Odd values such as 201, 99 and 3 have to come back exactly, so an opaque picture may not
    // lose anything to rounding on its way.
    EXPECT_TRUE(near(at(frame.rgba, 2, 1, 0), {201, 99, 3, 255}, 0));
}

TEST(RenderPlan, MipChainsOnlyForPicturesDrawnSmallOrUsedOtherwise) {
    KAVRO_NEED_GPU();
    // A 64 × 32 picture has a chain of 7 levels.
    struct Case {
        const char* name;
        // Puts the source into an otherwise empty plan in the way the case describes; the plan is
        // then rendered once and the levels of the texture are read.
        std::function<void(plan::FramePlan&, const plan::Source&)> use;
        bool origin;
        std::uint32_t levels;
    };
    // The inner lambda copies fraction, because it is called long after plain_at has returned.
    auto plain_at = [](double fraction) {
        return [fraction](plan::FramePlan& p, const plan::Source& s) {
            p.layers.push_back(layer_at(s, 0, 0, 64 * fraction, 32 * fraction, 64, 32));
        };
    };
    // A picture only shrunk by plain layers gets the levels its sampling reads: log2 of the shrink, rounded up, and
    // two.
    const Case cases[] = {
        {"plain at 0.74 of its width", plain_at(0.74), false, 3},
        {"plain at 0.2 of its width", plain_at(0.2), false, 5},
        {"plain at 0.01 of its width", plain_at(0.01), false, 7},
        {"plain at 0.76 of its width", plain_at(0.76), false, 1},
        {"tilted by a corner pin at 0.74 of its width",
         [](plan::FramePlan& p, const plan::Source& s) {
             auto l = layer_at(s, 0, 0, 64 * 0.74, 32 * 0.74, 64, 32);
             l.style = kavro_core::style::LayerStyle{};
             // The size is that of the first case, which gets 3 levels. The pin makes the shrink
             // vary over the picture, so the whole chain is expected instead.
             l.style->pin = kavro_core::style::tilt_pin({10, 0, 0}, l.box_w, l.box_h);
             p.layers.push_back(l);
         },
         false, 7},
        {"with a pose",
         [](plan::FramePlan& p, const plan::Source& s) {
             auto l = layer_at(s, 0, 0, 64, 32);
             // A default pose at full size is enough to ask for the whole chain: what counts is
             // that a pose is there, not what it holds.
             l.pose = plan::LayerPose{};
             p.layers.push_back(l);
         },
         false, 7},
        // A side's layer is drawn into a side target of the frame's size, as a frame layer is.
        {"a transition side at its own size",
         [](plan::FramePlan& p, const plan::Source& s) {
             p.transition = std::make_unique<plan::TransitionPlan>();
             p.transition->mix = plan::MixCut{};
             p.transition->from.layer = layer_at(s, 0, 0, 64, 32);
         },
         false, 1},
        {"a transition side at half its width",
         [](plan::FramePlan& p, const plan::Source& s) {
             p.transition = std::make_unique<plan::TransitionPlan>();
             p.transition->mix = plan::MixCut{};
             // Half the width is a shrink of 2, whose log2 is 1, and two more make 3, by the same
             // rule as for a frame layer.
             p.transition->from.layer = layer_at(s, 0, 0, 32, 16, 64, 32);
         },
         false, 3},
        {"a transition side with a pose",
         [](plan::FramePlan& p, const plan::Source& s) {
             p.transition = std::make_unique<plan::TransitionPlan>();
             p.transition->mix = plan::MixCut{};
             auto l = layer_at(s, 0, 0, 64, 32);
             l.pose = plan::LayerPose{};
             p.transition->to.layer = l;
         },
         false, 7},
        {"a transition side with an origin",
         [](plan::FramePlan& p, const plan::Source& s) {
             p.transition = std::make_unique<plan::TransitionPlan>();
             p.transition->mix = plan::MixCut{};
             p.transition->from.layer = layer_at(s, 0, 0, 64, 32);
         },
         true, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The renderer keeps textures from one plan to the next, so each case has its own key;
        // with a shared one it would meet the texture and levels left by the case before.
        const auto key = "mips-" + std::to_string(n++) + ".png";
        Pictures pics;
        pics.by_key[key] = flat(30 + n, 64, 32, {1, 2, 3, 255});
        if (c.origin) pics.by_key[key].origin = std::array<std::int32_t, 2>{0, 0};
        auto plan = blank_plan(64, 32);
        c.use(plan, still(key));
        (void)frame_of(rnd->render(plan, pics.provider()));
        // An ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(rnd->texture_of(key), nullptr);
        EXPECT_EQ(rnd->texture_of(key)->levels(), c.levels);
    }
}

// The levels a shrunk picture gets are all its sampling reads: each pixel is the one the whole chain gives. Kept
// between frames while the picture stays, they are made again, with more, when it is drawn smaller.
TEST(RenderPlan, APictureShrunkWithTheLevelsItReadsIsDrawnAsWithTheWholeChain) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 128, H = 64;
    // The products run past 255 and wrap, which makes neighbouring pixels differ strongly. Reading
    // a wrong mip level would therefore change the result visibly, where a smooth picture could
    // hide it.
    const auto pattern = [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 37 ^ y * 11), std::uint8_t((x / 3 + y * 5) * 9),
                                           std::uint8_t(x * y), 255};
    };
    Pictures pics;
    // The same pixels under two keys give two textures, each with a level count of its own.
    pics.by_key["read.png"] = testing::picture(61, 64, 32, pattern);
    pics.by_key["whole.png"] = testing::picture(62, 64, 32, pattern);
    // From large to small, so that the kept texture of read.png has to grow: by the rule of log2
    // rounded up and two, the sizes need 3, 4, 4 and 5 levels.
    for (const double shrink : {0.74, 0.45, 0.3, 0.13}) {
        SCOPED_TRACE(shrink);
        auto shown = [&](const char* key, bool whole) {
            auto plan = blank_plan(W, H);
            // The fractional position puts the samples between the picture's pixels, so filtering
            // takes part in the comparison.
            plan.layers.push_back(layer_at(still(key), 3.25, 1.5, 64 * shrink, 32 * shrink, 64, 32));
            // A turned copy, a tenth larger, samples along slanted lines. The upright layer is the
            // smaller one and so decides how many levels are needed.
            auto turned = layer_at(still(key), 60, 10, 64 * shrink * 1.1, 32 * shrink * 1.1, 64, 32);
            turned.rotation = 17;
            plan.layers.push_back(turned);
            // Drawn a hundredth of a pixel wide far outside the frame: the picture gets its whole chain.
            if (whole) plan.layers.push_back(layer_at(still(key), -500, -500, 0.01, 0.005, 64, 32));
            return frame_of(rnd->render(plan, pics.provider()));
        };
        const auto read = shown("read.png", false);
        const auto whole = shown("whole.png", true);
        ASSERT_NE(rnd->texture_of("read.png"), nullptr);
        // Without this the comparison below could pass simply because both textures had the whole
        // chain.
        EXPECT_LT(rnd->texture_of("read.png")->levels(), rnd->texture_of("whole.png")->levels());
        EXPECT_EQ(read.rgba, whole.rgba);
    }
}

// A clip zoomed in past every edge of the frame hides the ground, which is then left out: the frame is the one drawn
// over black. Where the clip's rounded corner meets a corner of the frame, the ground shows there.
TEST(RenderPlan, AClipZoomedPastTheFrameHidesItsGround) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 64, H = 32;
    const plan::Source clip{plan::ClipSource{plan::Path{"zoomed.mp4"}, 1.5, std::nullopt, false}};
    Pictures pics;
    // Registered under the key the clip source makes for itself, which is what the provider is
    // asked for. Green is y × 16, so it is 0 in the top row; the corner check further down relies
    // on that.
    pics.by_key[clip.key()] = testing::picture(70, 32, 16, [](std::uint32_t x, std::uint32_t y) {
        return std::array<std::uint8_t, 4>{std::uint8_t(x * 8), std::uint8_t(y * 16), 90, 255};
    });
    const auto drawn = [&](plan::Ground ground, double x, double y) {
        auto plan = blank_plan(W, H, std::move(ground));
        auto l = layer_at(clip, 0, 0, W, H, 32, 16);
        // An 80 × 40 rectangle in a 64 × 32 frame. At (−8, −4) it runs from −8 to 72 and from −4
        // to 36; its corners, 4 pixels wide, end at x = −4 and x = 68, outside the frame.
        l.picture = l.kept = rects::Rect{x, y, 80, 40};
        l.style = kavro_core::style::LayerStyle{};
        l.style->corners = 20;  // a radius of 4 pixels
        plan.layers.push_back(l);
        return frame_of(rnd->render(plan, pics.provider()));
    };
    const plan::GroundColor green{0, 255, 0};
    // Past the left and right edges by more than the radius: every pixel is the clip's.
    EXPECT_EQ(drawn(green, -8, -4).rgba, drawn(plan::GroundBlack{}, -8, -4).rgba);
    // Its top left corner on the frame's: the ground shows in the rounded-off corner.
    const auto cornered = drawn(green, 0, 0);
    // The centre of pixel (0, 0) is about 4.95 from the corner's centre at (4, 4), beyond the
    // radius of 4. The clip has no green in its top row, so a value over 100 has to come from the
    // ground.
    EXPECT_GT(at(cornered.rgba, W, 0, 0)[1], 100);
    EXPECT_NE(cornered.rgba, drawn(plan::GroundBlack{}, 0, 0).rgba);
}

TEST(RenderPlan, TexturesOutliveTwentyNinePlansWithoutTheirSourceButNotThirty) {
    KAVRO_NEED_GPU();
    Pictures pics;
    // The number 40 stays the same when the pixels change below, so the colour drawn tells whether
    // the kept texture was used or a new upload was made.
    pics.by_key["kept.png"] = flat(40, 1, 1, {255, 0, 0, 255});
    auto with = blank_plan(1, 1);
    with.layers.push_back(layer_at(still("kept.png"), 0, 0, 1, 1));
    const auto without = blank_plan(1, 1);
    (void)frame_of(rnd->render(with, pics.provider()));
    for (int i = 0; i < 29; ++i) (void)frame_of(rnd->render(without, pics.provider()));
    // Back after 29 plans: still kept, so the old pixels of the same key are drawn.
    pics.by_key["kept.png"] = flat(40, 1, 1, {0, 255, 0, 255});
    EXPECT_TRUE(near(at(frame_of(rnd->render(with, pics.provider())).rgba, 1, 0, 0), {255, 0, 0, 255}, 0));
    // Drawing the picture just above started the count again, so another 29 plans without it still
    // leave the texture in place, and the next one drops it.
    for (int i = 0; i < 29; ++i) (void)frame_of(rnd->render(without, pics.provider()));
    EXPECT_NE(rnd->texture_of("kept.png"), nullptr);
    (void)frame_of(rnd->render(without, pics.provider()));
    EXPECT_EQ(rnd->texture_of("kept.png"), nullptr);
    // With the texture gone, the same number no longer stops the upload, and the green pixels
    // appear at last.
    EXPECT_TRUE(near(at(frame_of(rnd->render(with, pics.provider())).rgba, 1, 0, 0), {0, 255, 0, 255}, 0));
}

// Only the body of a transition: getFromColor, getToColor and progress are not declared here and
// have to be supplied around it. At a progress of 0.5 it gives the average of both sides.
constexpr const char* MIX_PROGRAM = R"(
vec4 transition(vec2 uv) {
  return mix(getFromColor(uv), getToColor(uv), progress);
}
)";

TEST(RenderPlan, TransitionsMixTheirTwoSides) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 8, H = 4;
    // Each average is the mean of the two sides, such as (200 + 20) / 2 = 110. No channel is equal
    // on both sides, so a swapped or missing side shows.
    const std::array<double, 4> from{200, 40, 100, 255}, to{20, 220, 60, 255}, average{110, 130, 80, 255};
    Pictures pics;
    pics.by_key["from.png"] = flat(50, W, H, {200, 40, 100, 255});
    pics.by_key["to.png"] = flat(51, W, H, {20, 220, 60, 255});
    auto program = [](std::string id, std::string glsl) {
        return std::make_shared<const lab::LabImpl>(testing::lab_program(std::move(id), std::move(glsl)));
    };
    struct Case {
        const char* name;
        plan::TransitionMix mix;
        std::string kind;
        double progress;
        std::uint32_t x;
        std::array<double, 4> want;
    };
    // The wipe's edge is at column 4 of 8 half way through, so columns 1 and 6 lie clearly on
    // either side. Fading through white is half way to white at 0.25: (200 + 255) / 2 = 227.5.
    // Both sides are flat colours, so blurring, turning and scaling leave them unchanged and only
    // the mix of the two is measured.
    const Case cases[] = {
        {"cut before half way", plan::MixCut{}, "", 0.49, 3, from},
        {"cut at half way", plan::MixCut{}, "", 0.5, 3, to},
        {"dissolve", plan::MixClassic{}, "dissolve", 0.5, 3, average},
        {"unknown classic name dissolves", plan::MixClassic{}, "sparkle", 0.5, 3, average},
        {"wipe right: the left shows the incoming side", plan::MixClassic{}, "wipeRight", 0.5, 1, to},
        {"wipe right: the right shows the outgoing side", plan::MixClassic{}, "wipeRight", 0.5, 6, from},
        {"fade through white", plan::MixClassic{}, "fadeWhite", 0.25, 3, {227.5, 147.5, 177.5, 255}},
        {"blur", plan::MixClassic{}, "blur", 0.5, 3, average},
        {"spin: turned, scaled and blurred", plan::MixClassic{}, "spin", 0.5, 3, to},
        {"library program", plan::MixLab{program("mix-render", MIX_PROGRAM), {}}, "", 0.5, 3, average},
        {"failed library program dissolves",
         plan::MixLab{program("broken-render", "vec4 transition(vec2 uv) { return nonsense(uv); }"), {}}, "", 0.5, 3,
         average},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = blank_plan(W, H);
        plan.transition = std::make_unique<plan::TransitionPlan>();
        plan.transition->kind = c.kind;
        plan.transition->progress = c.progress;
        plan.transition->mix = c.mix;
        plan.transition->from.layer = layer_at(still("from.png"), 0, 0, W, H);
        plan.transition->to.layer = layer_at(still("to.png"), 0, 0, W, H);
        auto frame = frame_of(rnd->render(plan, pics.provider()));
        EXPECT_TRUE(near(at(frame.rgba, W, c.x, 2), c.want, 2));
    }
    // A program enters this set under its id when it fails, here because nonsense is not defined.
    // The frame is still drawn, as a dissolve.
    EXPECT_TRUE(rnd->failed_programs().contains("broken-render"));
    EXPECT_FALSE(rnd->failed_programs().contains("mix-render"));
}

TEST(RenderPlan, MainTrackLooksActBeforeTheFirstLayerThatIsNotACut) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 8, H = 8;
    Pictures pics;
    pics.by_key["green.png"] = flat(60, 1, 1, {0, 255, 0, 255});
    pics.by_key["blue.png"] = flat(61, 1, 1, {0, 0, 255, 255});
    // Saturation −1 leaves each colour's luma: red 54.2, green 182.4, blue 18.4.
    const auto grey = look_with("saturation", -1);
    auto overlay = layer_at(still("blue.png"), 0, 0, 4, 4, 1, 1);
    // This is what marks the layer as not being a cut, and so as the point before which the main
    // track's looks are applied.
    overlay.who = plan::WhoOverlay{"o1"};

    // With no layers at all there is no overlay to stop at, and the looks still have to act on the
    // bare ground.
    auto ground_only = blank_plan(W, H, plan::GroundColor{255, 0, 0});
    ground_only.main_looks = {grey};
    EXPECT_TRUE(
        near(at(frame_of(rnd->render(ground_only, pics.provider())).rgba, W, 4, 4), {54.2, 54.2, 54.2, 255}, 2));

    auto layered = blank_plan(W, H, plan::GroundColor{255, 0, 0});
    layered.layers.push_back(layer_at(still("green.png"), 0, 0, W, H, 1, 1));
    layered.layers.push_back(overlay);
    layered.main_looks = {grey};
    auto frame = frame_of(rnd->render(layered, pics.provider()));
    // Outside the 4 × 4 overlay the green layer has turned grey; at (1, 1) the overlay, drawn
    // after the look, keeps its pure blue.
    EXPECT_TRUE(near(at(frame.rgba, W, 6, 6), {182.4, 182.4, 182.4, 255}, 2));
    EXPECT_TRUE(near(at(frame.rgba, W, 1, 1), {0, 0, 255, 255}, 1));

    // The whole-frame looks come after every layer.
    layered.all_looks = {grey};
    // The main track's looks are still set, but the blue at (1, 1) was never under them: its 18.4
    // comes from the whole-frame look alone.
    EXPECT_TRUE(near(at(frame_of(rnd->render(layered, pics.provider())).rgba, W, 1, 1), {18.4, 18.4, 18.4, 255}, 2));
}

TEST(RenderPlan, TopLayersAreDrawnAtTheirOriginAndSkippedWithoutOne) {
    KAVRO_NEED_GPU();
    live::LiveDraw caption;
    caption.id = "captions";
    // The layer is given no box: where it lands and how large it is come from the picture and its
    // origin.
    plan::Layer top;
    top.who = plan::WhoCaptions{};
    top.source = plan::Source{plan::LiveSource{std::make_shared<const live::LiveDraw>(caption)}};
    auto plan = blank_plan(8, 4);
    plan.top.push_back(top);
    Pictures pics;
    // The key is the draw's id behind "live:".
    pics.by_key["live:captions"] = flat(70, 2, 2, {255, 255, 255, 255});
    pics.by_key["live:captions"].origin = std::array<std::int32_t, 2>{3, 1};
    auto placed = frame_of(rnd->render(plan, pics.provider()));
    // A 2 × 2 picture at (3, 1) covers columns 3–4 and rows 1–2, so (5, 1) is the first pixel to
    // its right and (3, 0) the one just above.
    EXPECT_TRUE(near(at(placed.rgba, 8, 3, 1), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(near(at(placed.rgba, 8, 5, 1), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(near(at(placed.rgba, 8, 3, 0), {0, 0, 0, 255}, 0));

    // Replacing the whole entry also drops the origin, and the new number 71 marks it as a new
    // picture.
    pics.by_key["live:captions"] = flat(71, 2, 2, {255, 255, 255, 255});
    auto unplaced = frame_of(rnd->render(plan, pics.provider()));
    EXPECT_TRUE(near(at(unplaced.rgba, 8, 3, 1), {0, 0, 0, 255}, 0));
}

TEST(RenderPlan, LibraryEffectIsLaidThroughItsMask) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 16, H = 16;
    Pictures pics;
    // Different colours above and below let the checks notice an effect that reads the picture
    // upside down: cyan and yellow would change places.
    pics.by_key["halves.png"] = testing::picture(80, W, H, [](std::uint32_t, std::uint32_t y) {
        return y < 8 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
    });
    effects::EffectDraw invert;
    invert.id = "fx1";
    invert.imp = std::make_shared<const lab::LabImpl>(testing::lab_program(
        "invert-effect", "vec4 transition(vec2 uv) { return vec4(1.0 - getFromColor(uv).rgb, 1.0); }"));
    auto left = kavro_core::looks::Mask::of_shape("rect", 0.5, 2);
    // A shift of −0.25 moves the mask's centre from the middle of the frame to a quarter of its
    // width.
    left.x = -0.25;  // the left half of the frame
    struct Case {
        const char* name;
        std::optional<kavro_core::looks::Mask> mask;
        bool left_inverted, right_inverted;
    };
    // Copied after the shift, so both masks have the same shape and place and differ only in which
    // side they let through.
    auto outside = left;
    outside.invert = true;
    const Case cases[] = {{"no mask", std::nullopt, true, true},
                          {"left half", left, true, false},
                          {"outside the left half", outside, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = blank_plan(W, H);
        plan.layers.push_back(layer_at(still("halves.png"), 0, 0, W, H));
        // Set before the list of looks is built, since the list takes the effect as it stands at
        // that moment.
        invert.mask = c.mask;
        plan.all_looks = {invert};
        auto frame = frame_of(rnd->render(plan, pics.provider()));
        const std::array<double, 4> red{255, 0, 0, 255}, cyan{0, 255, 255, 255}, blue{0, 0, 255, 255},
            yellow{255, 255, 0, 255};
        // Columns 2 and 13 are well away from the mask's edge at column 8, so its softness does
        // not matter. Inverting turns red into cyan and blue into yellow.
        EXPECT_TRUE(near(at(frame.rgba, W, 2, 2), c.left_inverted ? cyan : red));
        EXPECT_TRUE(near(at(frame.rgba, W, 2, 13), c.left_inverted ? yellow : blue));
        EXPECT_TRUE(near(at(frame.rgba, W, 13, 2), c.right_inverted ? cyan : red));
    }
}

TEST(RenderPlan, BadInputStillGivesAFrame) {
    KAVRO_NEED_GPU();
    constexpr std::uint32_t W = 8, H = 8;
    Pictures pics;
    pics.by_key["fine.png"] = flat(90, 1, 1, {0, 0, 255, 255});
    // Three bytes where a 4 × 4 picture needs 64.
    pics.by_key["short.png"] = Picture{91, std::make_shared<std::vector<std::uint8_t>>(3, 255), 4, 4, std::nullopt};
    pics.by_key["wide.png"] = flat(92, 20000, 1, {255, 255, 255, 255});
    auto plan = blank_plan(W, H, plan::GroundColor{0, 100, 0});
    auto nan = layer_at(still("fine.png"), 0, 0, 4, 4, 1, 1);
    nan.centre.first = std::nan("");
    auto empty = layer_at(still("fine.png"), 0, 0, 0, 0, 1, 1);
    // The short picture would fill the frame if it were drawn, so the ground showing at (6, 6)
    // means that it was left out. The wide one covers only the top left pixel.
    plan.layers = {nan, empty, layer_at(still("short.png"), 0, 0, W, H), layer_at(still("wide.png"), 0, 0, 1, 1)};
    // The empty box once more, now with a look, which must not keep the frame from being drawn
    // either.
    auto looked = layer_at(still("fine.png"), 0, 0, 0, 0, 1, 1);
    looked.look = look_with("exposure", 1);
    plan.layers.push_back(looked);
    auto frame = frame_of(rnd->render(plan, pics.provider()));
    ASSERT_EQ(frame.rgba.size(), std::size_t{W} * H * 4);
    EXPECT_TRUE(near(at(frame.rgba, W, 6, 6), {0, 100, 0, 255}, 0));
    ASSERT_NE(rnd->texture_of("wide.png"), nullptr);
    // The picture is not refused for its width: a texture exists, but narrower than the 20000
    // pixels supplied.
    EXPECT_LT(rnd->texture_of("wide.png")->width(), 20000u);
}

}  // namespace
}  // namespace kavro_render::gpu
