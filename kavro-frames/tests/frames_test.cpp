#include "kavro_render/frames.h"

#include "kavro_core/transitions.h"
#include "kavro_render/live.h"

#include <gtest/gtest.h>

#include "support/engine.h"
#include "support/media.h"
#include "support/project.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace frames = kavro_render::frames;
using kavro_render::frames::DrawError;

using frames_test::FRAME_H;
using frames_test::FRAME_W;
using frames_test::picture_overlay;

// A solid red clip the size of the frame, a solid blue square picture.
fs::path red_clip() {
    return media_test::make("frames-red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=2", "-c:v", "libx264",
                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}
fs::path blue_square() {
    return media_test::make("frames-blue.png",
                            {"-f", "lavfi", "-i", "color=c=blue:s=40x40:d=1", "-frames:v", "1", "-update", "1"});
}

// A 2 s red clip, with the blue square over it from 1 s to 2 s.
struct RedClipUnderSquare {
    fs::path folder = media_test::scratch() / "frames";
    kavro_core::editor_doc::EditorDoc doc;

    explicit RedClipUnderSquare(std::string overlays = picture_overlay("o1", 1, 2, "media/blue.png")) {
        fs::create_directories(folder / "media");
        fs::copy_file(red_clip(), folder / "media" / "red.mp4", fs::copy_options::overwrite_existing);
        fs::copy_file(blue_square(), folder / "media" / "blue.png", fs::copy_options::overwrite_existing);
        frames_test::ProjectSpec p;
        p.duration = 2;
        p.items = frames_test::cut(0, 0, 2, "media/red.mp4");
        p.overlays = std::move(overlays);
        p.options = R"("frameRate":30,)";
        doc = frames_test::open(p, folder);
    }
};

std::array<int, 4> pixel(const frames::Drawn& d, std::uint32_t x, std::uint32_t y) {
    const auto* px = d.rgba->data() + (std::size_t{y} * d.width + x) * 4;
    return {px[0], px[1], px[2], px[3]};
}

void expect_colour(const frames::Drawn& d, std::uint32_t x, std::uint32_t y, std::array<int, 3> want) {
    const auto got = pixel(d, x, y);
    SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " is " << got[0] << " " << got[1] << " " << got[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 12);
    EXPECT_EQ(got[3], 255);
}

TEST(FrameDrawer, DrawsTheClipAndThePictureOverlayWhereTheyAre) {
    RedClipUnderSquare fx;
    const auto project = frames::Project::of(fx.doc);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    struct Case {
        std::int64_t frame;
        bool overlay;
    };
    for (const Case c : {Case{10, false}, Case{45, true}, Case{12, false}}) {
        SCOPED_TRACE(c.frame);
        auto drawn = drawer.draw(project, c.frame, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        ASSERT_EQ(drawn->width, FRAME_W);
        ASSERT_EQ(drawn->height, FRAME_H);
        ASSERT_EQ(drawn->rgba->size(), std::size_t{FRAME_W} * FRAME_H * 4);
        EXPECT_TRUE(drawn->missing.empty());
        // The square picture fits the frame's height in the middle: x 35 to 125.
        expect_colour(*drawn, 10, 45, {255, 0, 0});
        expect_colour(*drawn, 150, 80, {255, 0, 0});
        expect_colour(*drawn, 80, 45, c.overlay ? std::array{0, 0, 255} : std::array{255, 0, 0});
        expect_colour(*drawn, 40, 5, c.overlay ? std::array{0, 0, 255} : std::array{255, 0, 0});
        EXPECT_EQ(drawn->gpu, c.overlay) << "a plain clip frame is drawn on the CPU";
    }
    EXPECT_EQ(drawer.timing().cpu_frames, 2);
}

// A colour picked off the picture is the clip's own: the half-transparent blue square over the red clip gives pure
// blue, and the clip under it gives pure red there, the square left out.
TEST(FrameDrawer, SamplePlainPicksAClipsOwnColour) {
    RedClipUnderSquare p(R"({"id":"o1","lane":0,"start":1,"end":2,"opacity":0.5,"visual":{"id":"v-o1","kind":"image",)"
                         R"("source":"local","localPath":"media/blue.png","pexelsId":0,"sourceUrl":"",)"
                         R"("thumbnailUrl":""},"videoOffset":0})");
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    const auto project = frames::Project::of(p.doc);
    // The frame before the square shows: a pick off that frame finds no square, though a later one is drawn last.
    const auto before = drawer.draw(project, 15, 30);
    ASSERT_TRUE(before.has_value()) << before.error().message;
    const auto drawn = drawer.draw(project, 45, 30);
    ASSERT_TRUE(drawn.has_value()) << drawn.error().message;
    EXPECT_FALSE(drawer.sample_plain(before->plan, kavro_render::plan::WhoOverlay{"o1"}, 80, 45));
    EXPECT_FALSE(frames::FrameDrawer(FRAME_W, FRAME_H).sample_plain(drawn->plan, kavro_render::plan::WhoCut{0}, 80, 45))
        << "a drawer that drew nothing has no picture at hand";
    const auto mixed = pixel(*drawn, 80, 45);
    ASSERT_GT(mixed[0], 60) << "the square is half seen over the red";
    ASSERT_GT(mixed[2], 60);
    struct Case {
        const char* name;
        frames::SampleTarget target;
        double x, y;
        std::optional<std::array<int, 3>> near;  // none: no answer
    };
    const Case cases[] = {
        {"the square at its middle", kavro_render::plan::WhoOverlay{"o1"}, 80, 45, std::array<int, 3>{0, 0, 255}},
        {"the clip under the square", kavro_render::plan::WhoCut{0}, 80, 45, std::array<int, 3>{255, 0, 0}},
        {"the last column", kavro_render::plan::WhoCut{0}, FRAME_W - 0.5, 0, std::array<int, 3>{255, 0, 0}},
        {"just outside the frame", kavro_render::plan::WhoCut{0}, FRAME_W, 0, std::nullopt},
        {"a layer not in the frame", kavro_render::plan::WhoOverlay{"o9"}, 80, 45, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = drawer.sample_plain(drawn->plan, c.target, c.x, c.y);
        if (!c.near) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got) << "no GPU device";
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR((*got)[k], (*c.near)[k], 24) << k;
        // A pick leaves the next frame to be drawn again, and it is drawn as before.
        ASSERT_TRUE(drawer.draw(project, 45, 30).has_value());
    }
    const auto again = drawer.draw(project, 45, 30);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(pixel(*again, 80, 45), mixed) << "the preview frame is unchanged by the picks";
}

TEST(FrameDrawer, MissingFilesAreListedAndTheRestIsDrawn) {
    RedClipUnderSquare fx(picture_overlay("o1", 0, 2, "media/blue.png") + "," +
                          picture_overlay("o2", 0, 2, "media/gone.png", 1));
    fs::remove(fx.folder / "media" / "red.mp4");
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    auto drawn = drawer.draw(frames::Project::of(fx.doc), 15, 30, frames::Alpha::Straight);
    ASSERT_TRUE(drawn) << drawn.error().message;
    EXPECT_EQ(drawn->missing, (std::vector<std::string>{"v0", "v-o2"}));
    expect_colour(*drawn, 10, 45, {0, 0, 0});
    expect_colour(*drawn, 80, 45, {0, 0, 255});
}

TEST(FrameDrawer, AFileThatGivesNoPictureIsLeftOutAndListed) {
    RedClipUnderSquare fx;
    media_test::write(fx.folder / "media" / "blue.png", "not a picture");
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    auto drawn = drawer.draw(frames::Project::of(fx.doc), 45, 30);
    ASSERT_TRUE(drawn) << drawn.error().message;
    EXPECT_EQ(drawn->missing, std::vector<std::string>{"blue.png"});
    expect_colour(*drawn, 80, 45, {255, 0, 0});
}

TEST(FrameDrawer, EqualPlansHandBackTheSameFrame) {
    RedClipUnderSquare fx;
    const auto project = frames::Project::of(fx.doc);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    auto a = drawer.draw(project, 45, 30);
    auto b = drawer.draw(project, 45, 30);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rgba, b->rgba) << "not drawn again";
    EXPECT_EQ(drawer.timing().frames, 1);
    auto straight = drawer.draw(project, 45, 30, frames::Alpha::Straight);
    ASSERT_TRUE(straight);
    EXPECT_NE(straight->rgba, a->rgba) << "another alpha form is another frame";
}

// A host that kept the drawing of a plan gets it back for an equal plan, from a drawer that never drew it, without
// a draw; any other plan is drawn.
TEST(FrameDrawer, AKeptDrawingOfAnEqualPlanIsHandedBackUndrawn) {
    RedClipUnderSquare fx;
    const auto project = frames::Project::of(fx.doc);
    frames::FrameDrawer first(FRAME_W, FRAME_H);
    auto drawn = first.draw(project, 45, 30, frames::Alpha::Straight);
    ASSERT_TRUE(drawn) << drawn.error().message;
    int asked = 0;
    const frames::Kept kept = [&](const kavro_render::plan::FramePlan& plan) {
        ++asked;
        return plan == drawn->plan ? drawn->rgba : nullptr;
    };
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    auto again = drawer.draw(project, 45, 30, frames::Alpha::Straight, kept);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_TRUE(again->kept);
    EXPECT_EQ(again->rgba, drawn->rgba);
    EXPECT_EQ(again->plan, drawn->plan);
    EXPECT_EQ(drawer.timing().frames, 0) << "nothing drawn";
    auto other = drawer.draw(project, 10, 30, frames::Alpha::Straight, kept);
    ASSERT_TRUE(other) << other.error().message;
    EXPECT_FALSE(other->kept);
    EXPECT_NE(other->rgba, drawn->rgba);
    expect_colour(*other, 80, 45, {255, 0, 0});
    EXPECT_EQ(drawer.timing().frames, 1);
    EXPECT_EQ(asked, 2);
}

// A 2 s clip with key frames every 30 frames: red for the first 15 frames after each key frame, blue for the rest.
fs::path red_then_blue_clip() {
    return media_test::make(
        "frames-red-blue.mp4",
        {"-f", "lavfi", "-i", "color=c=red:s=160x90:r=30:d=2", "-vf",
         "drawbox=x=0:y=0:w=iw:h=ih:color=blue:t=fill:enable='gte(mod(n\\,30)\\,15)'", "-c:v", "libx264", "-preset",
         "ultrafast", "-g", "30", "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
}

TEST(FrameDrawer, ReadyPicturesStandInUntilTheExactFrameIsDrawn) {
    const fs::path folder = media_test::scratch() / "stand-in";
    fs::create_directories(folder / "media");
    fs::copy_file(red_then_blue_clip(), folder / "media" / "clip.mp4", fs::copy_options::overwrite_existing);
    frames_test::ProjectSpec spec;
    spec.items = frames_test::cut(0, 0, 2, "media/clip.mp4");
    spec.options = R"("frameRate":30,)";
    const auto doc = frames_test::open(spec, folder);
    const auto project = frames::Project::of(doc);
    constexpr std::array RED{255, 0, 0};
    constexpr std::array BLUE{0, 0, 255};
    using Colour = std::optional<std::array<int, 3>>;
    struct Case {
        std::int64_t frame;
        Colour stand_in;       // none: the exact frame comes at once
        Colour kept_stand_in;  // the same drawn for the player, whose clips keep the pictures decoded while paused
        std::array<int, 3> exact;
        // The player's reader decodes on after the picture shown while the drawing thread goes on; how far it got
        // when the frame is asked for depends on the threads' timing: a later picture before the frame (here one of
        // frames 30-33) stands in as well, and the frame itself may already be decoded.
        Colour kept_later = {};
        // A stand-in starts the player's reader on a new stretch and drops the pictures it kept; whether those it
        // keeps reach back to this frame depends on how the frames before were answered, which depends on the
        // threads' timing (see `kept_later`): it may be stood in for as without read-ahead, by this picture.
        Colour kept_busy = {};
    };
    const Case cases[] = {
        {20, RED, RED, BLUE},         // a seek: the key frame at 0
        {21, {}, {}, BLUE},           // the next frame
        {35, BLUE, BLUE, RED, RED},   // on past a key frame too near to seek to: the picture shown, frame 21
        {10, RED, {}, RED, {}, RED},  // back: the key frame at 0, or the picture kept
        {10, {}, {}, RED},            // the frame drawn last
    };
    const auto shows = [](const frames::Drawn& d, std::array<int, 3> want) {
        const auto got = pixel(d, 80, 45);
        for (int c = 0; c < 3; ++c) {
            if (std::abs(got[c] - want[c]) > 12) return false;
        }
        return got[3] == 255;
    };
    for (const auto ahead : {kavro_render::sources::Ahead::No, kavro_render::sources::Ahead::Yes}) {
        SCOPED_TRACE(static_cast<int>(ahead));
        frames::FrameDrawer drawer(FRAME_W, FRAME_H, ahead);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.frame);
            auto first = drawer.draw(project, c.frame, 30, frames::Alpha::Premultiplied, {},
                                     kavro_render::sources::Pictures::Ready);
            ASSERT_TRUE(first) << first.error().message;
            const bool kept = ahead == kavro_render::sources::Ahead::Yes;
            const Colour& stand_in = !kept                            ? c.stand_in
                                     : c.kept_busy && first->stand_in ? c.kept_busy
                                                                      : c.kept_stand_in;
            const bool read_on = ahead == kavro_render::sources::Ahead::Yes && c.kept_later;
            if (read_on && !first->stand_in) {
                expect_colour(*first, 80, 45, c.exact);
                continue;
            }
            ASSERT_EQ(first->stand_in, stand_in.has_value());
            if (!(read_on && shows(*first, *c.kept_later))) expect_colour(*first, 80, 45, stand_in.value_or(c.exact));
            if (!stand_in) continue;
            auto exact = drawer.draw(project, c.frame, 30);
            ASSERT_TRUE(exact) << exact.error().message;
            EXPECT_FALSE(exact->stand_in);
            expect_colour(*exact, 80, 45, c.exact);
        }
    }
}

// Cancels the drawer from inside its own planning step: the planner reads text layers through this hook.
struct CancelWhilePlanning {
    explicit CancelWhilePlanning(frames::FrameDrawer& drawer) {
        kavro_render::live::set_graphic_reader(std::make_shared<const kavro_render::live::GraphicReader>(
            [&drawer](kavro_render::live::LiveKind, const kavro_core::json::Object&) {
                drawer.cancel();
                return std::optional<kavro_render::live::Graphic>();
            }));
    }
    ~CancelWhilePlanning() { kavro_render::live::set_graphic_reader(nullptr); }
};

TEST(FrameDrawer, CancelEndsTheDrawInProgressOnly) {
    RedClipUnderSquare fx;
    auto project = frames::Project::of(fx.doc);
    // The overlay becomes a text layer, which the planner reads through the graphic reader.
    ASSERT_EQ(project.overlays.size(), 1U);
    project.overlays.edit(0).visual.extra["graphic"] = kavro_core::json::parse(R"({"kind":"glyphworks"})").value();
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    drawer.cancel();  // before the draw: no effect on it
    EXPECT_TRUE(drawer.draw(project, 45, 30));
    {
        const CancelWhilePlanning hook(drawer);
        auto drawn = drawer.draw(project, 46, 30);
        ASSERT_FALSE(drawn);
        EXPECT_EQ(drawn.error(), DrawError::cancelled());
    }
    EXPECT_TRUE(drawer.draw(project, 46, 30));
}

TEST(FrameDrawer, DrawsOnAnotherThread) {
    RedClipUnderSquare fx;
    auto project = frames::Project::of(fx.doc);
    fx.doc.overlays = {};  // the editor goes on changing its document; the drawer's copy is its own
    std::optional<tl::expected<frames::Drawn, DrawError>> drawn;
    std::thread([&] {
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        drawn = drawer.draw(project, 45, 30);
    }).join();
    ASSERT_TRUE(drawn && *drawn);
    expect_colour(**drawn, 80, 45, {0, 0, 255});
}

TEST(FrameDrawer, StraightAlphaDividesByCoverage) {
    const std::vector<std::uint8_t> premultiplied{100, 50, 0, 128, 7, 7, 7, 0, 10, 20, 30, 255};
    EXPECT_EQ(frames::unpremultiplied(premultiplied),
              (std::vector<std::uint8_t>{199, 100, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255}));
}

}  // namespace

// Two solid clips, red then blue, joined at 1 s: at the cut's middle frame the picture shows both as the
// transition mixes them — an even blend for a dissolve, the incoming clip on the side a wipe has reached.
namespace {

// A folder with the solid red and blue clips under media/.
fs::path red_and_blue() {
    const fs::path folder = media_test::scratch() / "frames-transition";
    fs::create_directories(folder / "media");
    fs::copy_file(red_clip(), folder / "media" / "red.mp4", fs::copy_options::overwrite_existing);
    fs::copy_file(media_test::make("frames-blue.mp4", {"-f", "lavfi", "-i", "color=c=blue:s=160x90:r=30:d=2", "-c:v",
                                                       "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                  folder / "media" / "blue.mp4", fs::copy_options::overwrite_existing);
    return folder;
}

}  // namespace

TEST(FrameDrawer, AtACutsMiddleATransitionShowsBothClipsMixed) {
    const fs::path folder = red_and_blue();
    // The window runs over frames 21 to 39; at frame 30 the eased progress is a little past half.
    const double e = kavro_core::transitions::ease_in_out((30 - 21 + 0.5) / 18);
    const std::array<int, 3> mixed{static_cast<int>(255 * (1 - e) + 0.5), 0, static_cast<int>(255 * e + 0.5)};
    struct Case {
        const char* type;
        std::array<int, 3> left, right;
    };
    const Case cases[] = {
        {"dissolve", mixed, mixed},
        {"wipeRight", {0, 0, 255}, {255, 0, 0}},
        // Past half way through black the incoming clip has come back a tenth of the way.
        {"fadeBlack",
         {0, 0, static_cast<int>(255 * (2 * e - 1) + 0.5)},
         {0, 0, static_cast<int>(255 * (2 * e - 1) + 0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        frames_test::ProjectSpec p;
        p.duration = 2;
        p.items = frames_test::cut(0, 0, 1, "media/red.mp4") + "," +
                  frames_test::cut(1, 1, 2, "media/blue.mp4",
                                   fmt::format(R"(,"transitionIn":{{"type":"{}","duration":0.6}})", c.type));
        p.options = R"("frameRate":30,)";
        const auto doc = frames_test::open(p, folder);
        frames::FrameDrawer drawer(FRAME_W, FRAME_H);
        auto drawn = drawer.draw(frames::Project::of(doc), 30, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        expect_colour(*drawn, 20, 45, c.left);
        expect_colour(*drawn, 140, 45, c.right);
    }
}

// Red, blue and red again: a dissolve into the second cut and a fade through black into the third, each drawn over
// its own frames.
TEST(FrameDrawer, TransitionsOnNeighbouringCutPointsEachDrawInTheirWindow) {
    const fs::path folder = red_and_blue();
    frames_test::ProjectSpec p;
    p.duration = 3;
    p.items = frames_test::cut(0, 0, 1, "media/red.mp4") + "," +
              frames_test::cut(1, 1, 2, "media/blue.mp4", R"(,"transitionIn":{"type":"dissolve","duration":0.5})") +
              "," +
              frames_test::cut(2, 2, 3, "media/red.mp4", R"(,"transitionIn":{"type":"fadeBlack","duration":0.6})");
    p.options = R"("frameRate":30,)";
    const auto doc = frames_test::open(p, folder);
    frames::FrameDrawer drawer(FRAME_W, FRAME_H);
    auto drawn = drawer.draw(frames::Project::of(doc), 59, 30);
    ASSERT_TRUE(drawn) << drawn.error().message;
    const auto px = pixel(*drawn, 80, 45);
    EXPECT_LT(px[0] + px[1] + px[2], 120) << "half way through black";
}

// An echo of the two frames before reads them as they were kept while frames were drawn in order; a drawer that
// jumps to a frame (first, forwards or backwards) draws the same picture as one that played up to it.
TEST(FrameDrawer, AnEchoDrawsTheSameFrameAfterASeekAsInPlayback) {
    frames_test::WithEnginePreset preset(
        R"({"kind": "effect", "name": "Trail", "appId": "qm:trail", "data": {"preset": {
        "id": "trail", "category": "time", "controls": [], "layers": [{"use": "echo", "with": {"taps": 2,
        "spacing": 0.0666667, "decay": 0.8, "strength": 1, "mode": "ghost"}}]}}})");
    const auto project = frames_test::one_clip_under(
        "echo-seek", "testsrc2=s=160x90:r=30:d=2",
        R"({"id":"e1","lane":0,"start":0.2,"end":1.8,"effect":"qm:trail","intensity":100,"speed":100,"applyTo":"all"})");
    frames::FrameDrawer played(frames_test::FRAME_W, frames_test::FRAME_H);
    std::map<std::int64_t, std::vector<std::uint8_t>> in_playback;
    for (std::int64_t n = 0; n <= 30; ++n) {
        auto drawn = played.draw(project, n, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        in_playback[n] = *drawn->rgba;
    }
    // Without its earlier frames the echo would show this frame alone: it must differ from the played one.
    ASSERT_NE(in_playback[20], in_playback[19]);
    frames::FrameDrawer seeking(frames_test::FRAME_W, frames_test::FRAME_H);
    struct Case {
        const char* what;
        std::int64_t frame;
    };
    for (const auto& c : {Case{"the first frame drawn", 20}, Case{"a jump forwards", 28}, Case{"a jump back", 12},
                          Case{"just after the effect starts", 7}, Case{"the next frame", 8}}) {
        SCOPED_TRACE(c.what);
        auto drawn = seeking.draw(project, c.frame, 30);
        ASSERT_TRUE(drawn) << drawn.error().message;
        EXPECT_EQ(*drawn->rgba, in_playback[c.frame]);
    }
}
