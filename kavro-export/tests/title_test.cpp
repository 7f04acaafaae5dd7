// A title overlay goes through the export engine into the video at its place and time.
#include "kavro_export/job.h"
#include "kavro_media/decode.h"
#include "kavro_render/live.h"
#include "kavro_text/charts/model.h"
#include "kavro_text/fonts/face.h"
#include "kavro_text/live.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "support/fonts.h"
#include "support/media.h"
#include "support/project.h"

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace kavro_export::job;

using export_test::graphic_overlay;

// A text overlay of two full blocks, yellow, `size` pixels high, shown from `start` to `end`; its box is the
// project frame, so it sits in the middle of the picture.
std::string title_overlay(double start, double end, double size) {
    return graphic_overlay("t1", start, end,
                           fmt::format(R"({{"kind":"glyphworks","text":"\u2588\u2588","typography":{{"fontFamily":)"
                                       R"("DejaVu Sans","fontSize":{}}},"look":{{"fill":{{"kind":"solid",)"
                                       R"("color":"#ffff00"}}}}}})",
                                       size));
}

std::vector<std::uint8_t> frame_of(const fs::path& file, double t) {
    auto reader = kavro_media::decode::VideoReader::open(file, 4096, 4096, kavro_media::decode::Decoding::SoftwareOnly);
    if (!reader) return {};
    const auto* f = reader->frame_at(t);
    return f ? f->rgba : std::vector<std::uint8_t>{};
}

// Exports two seconds of a red 854x480 clip at 30 fps with the given overlays and project options into a new
// scratch project.
auto export_over_red(std::string_view folder, const std::string& overlays, std::string_view options = "") {
    const fs::path project = media_test::scratch() / folder;
    fs::create_directories(project / "media");
    fs::copy_file(media_test::make("title-red.mp4", {"-f", "lavfi", "-i", "color=c=red:s=854x480:r=30:d=2", "-c:v",
                                                     "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
                  project / "media" / "red.mp4", fs::copy_options::overwrite_existing);
    export_test::ProjectSpec p;
    p.duration = 2;
    p.items = export_test::cut(0, 0, 2, "media/red.mp4");
    p.overlays = overlays;
    p.options = std::string(R"("frameRate":30,)") + std::string(options);
    ExportJob job;
    job.doc = export_test::open(p, project);
    job.settings = kavro_export::settings::ExportSettings::defaults("480p", 30);
    job.folder = project / "out";
    job.name = std::string(folder);
    static const std::atomic<bool> never{false};
    return run_with(
        job, job.range, job.name, [](const Progress&) {}, never);
}

class TitleExport : public testing::Test {
  protected:
    export_test::WithGraphics graphics;
};

TEST_F(TitleExport, TheTitleIsInTheVideoAtItsPlaceAndTime) {
    const auto r = export_over_red("title", title_overlay(0.5, 1.5, 120));
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->video);

    auto red = [](const std::uint8_t* px) { return px[0] > 200 && px[1] < 60 && px[2] < 60; };
    auto yellow = [](const std::uint8_t* px) { return px[0] > 200 && px[1] > 200 && px[2] < 60; };
    struct Spot {
        double t;
        std::size_t x, y;
        bool title;
    };
    // Two blocks of a 120 px font are about 150 px wide and 140 px high around the middle (427, 240).
    for (const Spot s :
         {Spot{0.25, 427, 240, false}, Spot{1.0, 427, 240, true}, Spot{1.0, 380, 220, true}, Spot{1.0, 470, 260, true},
          Spot{1.0, 100, 240, false}, Spot{1.0, 427, 60, false}, Spot{1.75, 427, 240, false}}) {
        SCOPED_TRACE(testing::Message() << "at " << s.t << " s, pixel " << s.x << "," << s.y);
        const auto f = frame_of(*r->video, s.t);
        ASSERT_EQ(f.size(), 854U * 480 * 4);
        const std::uint8_t* px = f.data() + (s.y * 854 + s.x) * 4;
        EXPECT_TRUE(s.title ? yellow(px) : red(px)) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
}

TEST_F(TitleExport, ShapesAndChartsAreInTheVideoAtTheirPlaceAndTime) {
    // A blue ellipse over the whole frame early on; a one-bar green chart later.
    const std::string shape =
        R"({"kind":"glyphworks-shape","shape":"ellipse","paint":{"kind":"solid","color":"#0000ff"}})";
    const std::string chart = R"({"kind":"chart","type":"bar","columns":["n"],"rows":[{"label":"a","values":[5]}],)"
                              R"("theme":"forest","anim":"none","labels":false})";
    const auto r = export_over_red(
        "shapes", graphic_overlay("s1", 0.2, 0.8, shape) + "," + graphic_overlay("c1", 1.2, 1.8, chart));
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->video);

    const auto chart_item = kavro_text::charts::chart_of(boost::json::parse(chart));
    ASSERT_TRUE(chart_item);
    const auto layout = kavro_text::charts::model::chart_layout(*chart_item, 854, 480, 0, 0.6);
    const auto& bar = layout.bars->at(0);
    const auto bar_x = static_cast<std::size_t>(bar.x + bar.w / 2), bar_y = static_cast<std::size_t>(bar.y + bar.h / 2);

    auto red = [](const std::uint8_t* px) { return px[0] > 200 && px[1] < 60 && px[2] < 60; };
    auto blue = [](const std::uint8_t* px) { return px[0] < 60 && px[1] < 60 && px[2] > 200; };
    // "#16a34a", the forest theme's first colour.
    auto green = [](const std::uint8_t* px) { return px[0] < 60 && px[1] > 130 && px[1] < 190 && px[2] < 110; };
    struct Spot {
        double t;
        std::size_t x, y;
        int want;  // 0 red, 1 blue, 2 green
    };
    for (const Spot s : {Spot{0.1, 427, 240, 0}, Spot{0.5, 427, 240, 1}, Spot{0.5, 20, 20, 0}, Spot{1.0, 427, 240, 0},
                         Spot{1.5, bar_x, bar_y, 2}, Spot{1.5, 20, 240, 0}, Spot{1.9, bar_x, bar_y, 0}}) {
        SCOPED_TRACE(testing::Message() << "at " << s.t << " s, pixel " << s.x << "," << s.y);
        const auto f = frame_of(*r->video, s.t);
        ASSERT_EQ(f.size(), 854U * 480 * 4);
        const std::uint8_t* px = f.data() + (s.y * 854 + s.x) * 4;
        const bool ok = s.want == 0 ? red(px) : s.want == 1 ? blue(px) : green(px);
        EXPECT_TRUE(ok) << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
    }
}

TEST_F(TitleExport, CaptionsOfATrackThatIsOnAreBurnedIntoTheVideo) {
    const std::string captions =
        R"("captions":{"on":true,"template":"plain","heard":{"words":[{"t":"Hello","s":0.2,"e":0.6},)"
        R"({"t":"there.","s":0.7,"e":1.0}]}},)";
    const auto r = export_over_red("burned", "", captions);
    ASSERT_TRUE(r) << r.error().debug();
    ASSERT_TRUE(r->video);
    EXPECT_EQ(r->timing.cpu_frames, r->timing.frames) << "frames with a caption page skip the GPU renderer";
    // The page runs from 0.2 s to 1.15 s; its words are white with a black outline around 82 % of the height.
    auto count = [](const std::vector<std::uint8_t>& f, auto&& test) {
        int n = 0;
        for (std::size_t y = 360; y < 430; ++y)
            for (std::size_t x = 250; x < 604; ++x) n += test(f.data() + (y * 854 + x) * 4) ? 1 : 0;
        return n;
    };
    auto white = [](const std::uint8_t* px) { return px[0] > 220 && px[1] > 220 && px[2] > 220; };
    auto black = [](const std::uint8_t* px) { return px[0] < 40 && px[1] < 40 && px[2] < 40; };
    for (const auto& [t, shown] : {std::pair{0.1, false}, std::pair{0.7, true}, std::pair{1.5, false}}) {
        SCOPED_TRACE(t);
        const auto f = frame_of(*r->video, t);
        ASSERT_EQ(f.size(), 854U * 480 * 4);
        if (shown) {
            EXPECT_GT(count(f, white), 200);
            EXPECT_GT(count(f, black), 100);
        } else {
            EXPECT_EQ(count(f, white), 0);
        }
        const std::uint8_t* above = f.data() + (200 * 854 + 427) * 4;  // the rest of the picture stays red
        EXPECT_TRUE(above[0] > 200 && above[1] < 60 && above[2] < 60);
    }
}

}  // namespace
