// Deflicker analysis: a generated clip whose brightness jumps every other frame is measured frame by frame on a
// job and written as one step whose corrections pull the bright frames down and the dark ones up; pictures,
// missing files, a second start and a stop leave the clip as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "kavro_core/deflicker.h"
#include "kavro_core/editor_doc.h"
#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/light_work.h"
#include "kavro_editor/editor/session.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "kavro_render/colour/deflicker.h"
#include "kavro_test/ffmpeg.h"

namespace light_work_test {
namespace {

namespace fs = std::filesystem;
namespace lw = kavro_editor::editor::light_work;
using kavro_editor::editor::details::Cut;
using Said = std::vector<std::string>;

// Cut 0: 2 s of grey that is 40 levels brighter on every odd frame (30 fps); cut 1 a still; cut 2 a missing file.
class LightWorkTest : public ::testing::Test {
  protected:
    // An ASSERT that fails in here ends the set-up, and gtest then skips the test body, so the
    // tests may use the session without checking it first.
    void SetUp() override {
        folder = kavro_os::folders::fresh_temp_dir("kavro-light");
        fs::create_directories(folder / "media");
        // The geq filter adds 40 × mod(N, 2) to the luma of frame N: frame 0 keeps its grey, frame
        // 1 is brighter, frame 2 is grey again. -qp 0 encodes without loss, so the jump is not
        // smoothed away before it is measured.
        const auto made = kavro_os::process::run_output(
            kavro_test::ffmpeg::reproducible(
                {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "color=c=0x606060:s=64x36:r=30:d=2,format=yuv444p,geq=lum='lum(X,Y)+40*mod(N,2)':cb='cb(X,Y)':cr='cr("
                 "X,Y)"
                 "'",
                 "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", (folder / "media" / "flicker.mp4").string()}),
            1 << 16);
        ASSERT_TRUE(made && made->exit_code == 0);
        const auto still = kavro_os::process::run_output(
            kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                              "lavfi", "-i", "color=c=0x808080:s=64x36", "-frames:v", "1",
                                              (folder / "media" / "still.png").string()}),
            1 << 16);
        ASSERT_TRUE(still && still->exit_code == 0);
        std::string items;
        // files and kinds are read with the same index and must stay in step. missing.mp4 is never
        // generated, which is what makes cut 2 unreadable.
        const char* files[] = {"flicker.mp4", "still.png", "missing.mp4"};
        const char* kinds[] = {"video", "image", "video"};
        for (int i = 0; i < 3; ++i) {
            // Cut i runs from i × 2 to i × 2 + 2 seconds, so the three cover 0–2, 2–4 and 4–6 and
            // fill the project's duration of 6. Doubled braces are fmt's escape for a single one.
            items += fmt::format(
                R"({}{{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"v{}","kind":"{}","pexelsId":0,)"
                R"("sourceUrl":"media/{}","localPath":"media/{}","width":64,"height":36}},"videoOffset":0,)"
                R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                i == 0 ? "" : ",", i, i * 2, i * 2 + 2, i, kinds[i], files[i], files[i]);
        }
        auto project = kavro_core::model::read_project(*kavro_core::json::parse(fmt::format(
            R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Light","createdAt":"2026-01-01T10:00:00.000Z",)"
            R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
            R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
            R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{}],"duration":6}})",
            items)));
        ASSERT_TRUE(project.has_value());
        // The project is moved into the document, so nothing after this may read the local one;
        // the tests reach it through s->doc.project.
        s = std::make_unique<kavro_editor::editor::Session>(
            "p1", kavro_core::editor_doc::EditorDoc::make(std::move(*project), folder));
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing, so a file that
        // cannot be deleted does not fail a test.
        fs::remove_all(folder, ec);
    }
    [[nodiscard]] std::size_t steps() const { return s->editing.history.undo_steps().size(); }
    // Hands over the messages and empties the session's list, so a check sees only what was said
    // since the last call.
    Said said() {
        auto out = s->messages;
        s->messages.clear();
        return out;
    }
    fs::path folder;
    std::unique_ptr<kavro_editor::editor::Session> s;
    // Declared after the session, so it is destroyed before the session it was started on.
    lw::LightWork work;
};

}  // namespace

TEST_F(LightWorkTest, AFlickeringCutIsMeasuredOnAJobAndEvenedOutInOneStep) {
    ASSERT_TRUE(work.start(*s, Cut{0}));
    EXPECT_FALSE(work.start(*s, Cut{0})) << "one analysis at a time";
    // Taking the refusal here also clears it, so the empty list expected after poll() speaks for
    // the reading alone.
    EXPECT_EQ(said(), (Said{"Another clip is being read — wait for it, or stop it."}));
    // finish() runs the reading to its end and poll() then brings the result into the session, so
    // the step and its label can be looked for only after both, in this order.
    work.finish();
    EXPECT_FLOAT_EQ(work.progress(), 1.0f);
    ASSERT_TRUE(work.poll(*s));
    EXPECT_TRUE(said().empty());
    ASSERT_EQ(steps(), 1U);
    EXPECT_EQ(s->editing.history.undo_steps().back().label, "Remove flickers");

    const auto data = kavro_core::deflicker::deflicker_of(s->doc.project.items[0].extra);
    ASSERT_TRUE(data) << "the stored analysis reads back";
    EXPECT_EQ(data->strength, 60) << "a fresh reading";
    EXPECT_DOUBLE_EQ(data->fps, 30);
    EXPECT_DOUBLE_EQ(data->t0, 0);
    ASSERT_EQ(data->levels.size(), 61U) << "from the file's start to its end at 30 a second, both ends taken";
    // The pairs start at the even frames 10 to 48, which keeps the compared samples at least ten
    // away from either end of the 61.
    for (std::size_t i = 10; i < 50; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_GT(data->levels[i + 1], data->levels[i] + 0.1) << "odd frames are brighter";
        // Samples lie 1/30 s apart from 0, so sample i is asked for at i / 30 s. The answer is in
        // stops, where a positive one brightens: 0.1 stop is a factor of 2^0.1, about 1.07.
        const double dark = kavro_render::colour::deflicker::stops_at(*data, static_cast<double>(i) / 30);
        const double bright = kavro_render::colour::deflicker::stops_at(*data, static_cast<double>(i + 1) / 30);
        EXPECT_GT(dark, 0.1) << "a dark frame is brightened";
        EXPECT_LT(bright, -0.1) << "a bright frame is darkened";
    }
    ASSERT_TRUE(s->undo());
    EXPECT_FALSE(s->doc.project.items[0].extra.contains("deflicker"));
}

TEST_F(LightWorkTest, PicturesMissingFilesAndAStopLeaveTheClipAlone) {
    struct Case {
        const char* what;
        Cut cut;
        Said said;
    };
    const Case cases[] = {
        {"a still picture", Cut{1}, {"Remove flickers works on a clip."}},
        {"a missing file", Cut{2}, {"Couldn’t read the clip’s light."}},
        {"no such cut", Cut{9}, {"Remove flickers works on a clip."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // start() refuses these itself: the message is there at once, without finish() or poll(),
        // and the work is left idle for the next case. Cut 9 shows that an index past the last cut
        // is answered like a picture.
        EXPECT_FALSE(work.start(*s, c.cut));
        EXPECT_EQ(said(), c.said);
        EXPECT_FALSE(work.busy());
    }
    // A reading stopped through the job ends without a word or a step.
    ASSERT_TRUE(work.start(*s, Cut{0}));
    ASSERT_TRUE(work.target(*s));
    work.cancel();
    work.finish();
    // poll() gives true once the reading is over and taken, whether or not it wrote anything; a
    // stopped reading goes through it like a completed one, and target() is empty afterwards.
    ASSERT_TRUE(work.poll(*s));
    EXPECT_TRUE(said().empty());
    EXPECT_FALSE(work.target(*s));
    // A cut that shows another visual by the end gets nothing, and the reason is said.
    ASSERT_TRUE(work.start(*s, Cut{0}));
    // The cut stays at index 0 and keeps its file; only the visual's id changes while the reading
    // is under way, so the result has to be matched by that id and not by position. The edit goes
    // straight into the document without an undo step, so the count of 0 at the end still holds.
    s->doc.project.items.edit(0).edit_shot().visual.edit().id = "other";
    work.finish();
    ASSERT_TRUE(work.poll(*s));
    EXPECT_EQ(said(), (Said{"The clip was removed while its light was being read; nothing was changed."}));
    EXPECT_FALSE(s->doc.project.items[0].extra.contains("deflicker"));
    // A stop asked for before the first frame: nothing measured.
    std::stop_source stop;
    // Asked for before the call, so the outcome does not hang on how fast the clip is read.
    stop.request_stop();
    kavro_core::work::Progress progress{0};
    const auto stopped = lw::analyze_light(folder / "media" / "flicker.mp4", 0, 2, stop.get_token(), progress);
    EXPECT_EQ(stopped, tl::make_unexpected(kavro_editor::EditorError{"Remove flickers was stopped."}));
    // An empty stop token can never ask for a stop, so this error comes from the file alone.
    EXPECT_EQ(lw::analyze_light(folder / "media" / "missing.mp4", 0, 2, {}, progress),
              tl::make_unexpected(kavro_editor::EditorError{"This clip can’t be read here."}));
    EXPECT_EQ(steps(), 0U);
}

TEST_F(LightWorkTest, TheSpanReadIsHeldToTheClipAndAlwaysTakesTwoSamples) {
    struct Case {
        double start, end;
        std::size_t levels;
        double t0;
    };
    // The count is the held span × 30, plus one for the far end, and at least 2. For -3 to 0.1 the
    // start becomes 0 and 0.1 s holds three steps, so 4 samples; for 5 to 9 both ends become 2,
    // the span is 0 and 2 samples remain.
    for (const Case& c : {Case{0, 0, 2, 0},         // a span of 0 s: at the start and one sample later
                          Case{0.5, 1.5, 31, 0.5},  // a second at 30 a second, both ends taken
                          Case{1, 600, 31, 1},      // an end past the clip stops at its end
                          Case{5, 9, 2, 2},         // a start past the clip is its end
                          Case{-3, 0.1, 4, 0}}) {   // a start before 0 is 0
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        // A new counter for each case, so the 1 checked below cannot be left over from the case
        // before.
        kavro_core::work::Progress progress{0};
        const auto light = lw::analyze_light(folder / "media" / "flicker.mp4", c.start, c.end, {}, progress);
        ASSERT_TRUE(light);
        EXPECT_EQ(light->levels.size(), c.levels);
        EXPECT_NEAR(light->t0, c.t0, 0.01);
        EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    }
}

TEST_F(LightWorkTest, LevelsAreMeanLinearLight) {
    struct Case {
        const char* colour;
        double level;
    };
    // sRGB 0x60 is 0.1170 in linear light (a gamma-coded mean would read 0.376).
    for (const Case& c : {Case{"black", 0}, Case{"white", 1}, Case{"0x606060", 0.117}}) {
        SCOPED_TRACE(c.colour);
        const fs::path file = folder / "media" / "plain.mp4";
        const auto made = kavro_os::process::run_output(
            kavro_test::ffmpeg::reproducible({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f",
                                              "lavfi", "-i", fmt::format("color=c={}:s=64x36:r=30:d=0.5", c.colour),
                                              "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", file.string()}),
            1 << 16);
        ASSERT_TRUE(made && made->exit_code == 0);
        kavro_core::work::Progress progress{0};
        const auto light = lw::analyze_light(file, 0, 0.2, {}, progress);
        ASSERT_TRUE(light);
        // Black and white read the same with or without the gamma curve, so the grey is the case
        // that tells: 0.376 lies far outside 0.117 ± 0.01.
        for (const double level : light->levels) EXPECT_NEAR(level, c.level, 0.01);
    }
}

TEST(LightRate, TheClipsRateRoundedAndHeldTo24To60) {
    // Usable rates are rounded and then held to the limits, so 12 gives 24, while zero, negative,
    // NaN and infinite rates give 30. denorm_min is above zero and still gives 30, not 24, so
    // testing only for a positive rate would not be enough.
    const std::pair<double, double> cases[] = {{23.976, 24},
                                               {29.97, 30},
                                               {25, 25},
                                               {120, 60},
                                               {12, 24},
                                               {0, 30},
                                               {-30, 30},
                                               {std::nan(""), 30},
                                               {std::numeric_limits<double>::infinity(), 30},
                                               {std::numeric_limits<double>::denorm_min(), 30}};
    for (const auto& [fps, rate] : cases) {
        SCOPED_TRACE(fps);
        EXPECT_DOUBLE_EQ(lw::light_rate(fps), rate);
    }
}

TEST(DeflickerJson, TheStoredFormReadsBackRoundedToFourDecimals) {
    kavro_core::deflicker::DeflickerData d{{0.123456, 0.5, 0.98765}, 42.6, 25, 1.23456};
    const auto o = kavro_core::deflicker::deflicker_json(d);
    // The strength comes first and as a whole number, 42.6 becoming 43; the 14 characters compared
    // are exactly that opening.
    EXPECT_EQ(kavro_core::json::to_text(o).substr(0, 14), R"({"strength":43)");
    kavro_core::json::Object item;
    item["deflicker"] = o;
    const auto back = kavro_core::deflicker::deflicker_of(item);
    ASSERT_TRUE(back);
    // Rounding happens on the way into the stored form, 0.123456 to 0.1235 and 0.98765 to 0.9877,
    // so a reading that goes through it does not get its further digits back.
    EXPECT_DOUBLE_EQ(back->levels[0], 0.1235);
    EXPECT_DOUBLE_EQ(back->levels[2], 0.9877);
    EXPECT_DOUBLE_EQ(back->t0, 1.2346);
    EXPECT_DOUBLE_EQ(back->strength, 43);
}

}  // namespace light_work_test
