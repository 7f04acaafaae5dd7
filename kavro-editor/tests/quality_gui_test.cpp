// The Picture page's Quality card in the editor window: noise and enhance switches with their strengths, and
// stabilising a shaky clip, whose camera moves are read on a worker and written as one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "editor_fixture.h"
#include "kavro_core/deflicker.h"
#include "kavro_core/stabilize.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/details/quality.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;
namespace details = kavro_editor::editor::details;

namespace {

std::string video_cut(int index, double start, double end) {
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"c{}","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"media/shaky.mp4","localPath":"media/shaky.mp4","width":160,"height":90,)"
        R"("durationSeconds":3}},"videoOffset":0,"motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},)"
        R"("keyword":""}})",
        index, start, end, index);
}

std::string quality_project() {
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Quality","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{}],)"
        R"("music":[],"duration":6}})",
        video_cut(0, 0, 3), video_cut(1, 3, 6));
}

class Quality : public support::EditorGui {
  protected:
    Quality() : EditorGui("kavro-quality", 1400) {}
    fs::path folder = data / "projects" / "p1";

    void SetUp() override {
        fs::create_directories(folder / "media");
        // A hand-held camera: the test pattern seen through a window that jumps about every frame (fixed
        // expressions, the same file every run).
        support::ffmpeg(folder / "media", "shaky.mp4",
                        {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-vf",
                         "crop=288:162:16+6*sin(n*1.3):9+4*cos(n*1.9),scale=160:90", "-c:v", "libx264", "-g", "30",
                         "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", quality_project());
        start_app(data / "data");
        ASSERT_NO_FATAL_FAILURE(open_p1());
        frames(2);
    }
    void pick_cut(std::uint64_t i) {
        state->editing.pick = {};
        state->editing.pick.cut = i;
        state->details_ui.clip_tab = 0;  // Picture
        frames(2);
    }
    void click(std::string_view label) {
        press(label, std::nullopt);
        frame();
    }
    const kavro_core::json::Object& values(std::size_t i) const { return state->doc.project.items[i].extra; }
    bool said(std::string_view text) const {
        return std::find(state->messages.begin(), state->messages.end(), text) != state->messages.end() ||
               toasts().find(text) != std::string::npos;
    }
    void until_read() {
        ASSERT_TRUE(frames_until([this] { return !state->stab_job; })) << "the reading never ended";
        frame();
    }
};

}  // namespace

TEST_F(Quality, NoiseAndEnhanceSwitchTheirKeysAndStartAtTheirStrengths) {
    pick_cut(1);
    one_step("Reduce image noise on cut 2", [&] { click("Reduce image noise"); });
    EXPECT_EQ(values(1).at("pictureDenoise"), kavro_core::json::Value(50));
    ASSERT_NE(node("Strength"), nullptr) << "the strength slider shows while on";
    one_step("Enhance quality on cut 2", [&] { click("Enhance quality"); });
    EXPECT_EQ(values(1).at("enhance"), kavro_core::json::Value(60));
    // A slider drag through many values is one step; off and on again starts at the default, not the last value.
    one_step("Enhance quality on cut 2", [&] { drag("Enhance strength", Role::Slider, -120, 2); });
    ASSERT_TRUE(values(1).at("enhance").is_int64());
    EXPECT_LT(values(1).at("enhance").as_int64(), 60);
    one_step("Enhance quality on cut 2", [&] { click("Enhance quality"); });
    EXPECT_FALSE(values(1).contains("enhance"));
    click("Enhance quality");  // within the merge window: folds into the step before
    EXPECT_EQ(values(1).at("enhance"), kavro_core::json::Value(60));
    EXPECT_TRUE(values(0).empty()) << "the other cut is left alone";
}

TEST_F(Quality, StabilizeReadsTheShakeOnAWorkerAndWritesThePathAsOneStep) {
    pick_cut(0);
    const std::size_t was = steps();
    click("Stabilize");
    ASSERT_TRUE(state->stab_job || steps() == was + 1) << "the reading started";
    if (state->stab_job) {
        // Another clip waits for this one.
        pick_cut(1);
        click("Stabilize");
        if (state->stab_job) {
            EXPECT_TRUE(said(details::READING_BUSY));
        }
        pick_cut(0);
    }
    ASSERT_NO_FATAL_FAILURE(until_read());
    ASSERT_EQ(steps(), was + 1) << "one step for the finished reading";
    EXPECT_EQ(last_label(), "Stabilize cut 1");
    const auto s = kavro_core::stabilize::stabilize_of(values(0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->strength, 50);
    EXPECT_EQ(s->path.m.size(), 90u * 4) << "three seconds read at 30 a second";
    double shake = 0;
    for (std::size_t i = 0; i < s->path.m.size(); i += 4) shake += std::abs(s->path.m[i]) + std::abs(s->path.m[i + 1]);
    EXPECT_GT(shake, 90) << "the camera's moves were measured";
    EXPECT_FALSE(values(1).contains("stabilize"));

    // The level row and the switch off.
    one_step("Stabilize strength of cut 1", [&] { click("Stabilize level: Most stable"); });
    EXPECT_EQ(kavro_core::stabilize::stabilize_of(values(0))->strength, 100);
    one_step("Stabilize off for cut 1", [&] { click("Stabilize"); });
    EXPECT_FALSE(values(0).contains("stabilize"));
}

// The path read for a clip is that clip's: an edit while it is read moves the clip, and the path follows it there;
// a clip deleted or trimmed meanwhile gets nothing, and the editor says why.
TEST_F(Quality, AReadingLandsOnItsClipWhereverItIsOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::uint64_t edited;                 // the cut deleted or trimmed while cut 2 is read
        bool trim;                            // trimmed rather than deleted
        std::optional<std::size_t> lands_on;  // where the path lands, if it does
        const char* said;
    };
    const Case cases[] = {
        {"the cut before deleted", 0, false, 0, nullptr},
        {"the clip itself deleted", 1, false, std::nullopt,
         "The clip was removed while its camera moves were being read; nothing was changed."},
        {"the clip itself trimmed", 1, true, std::nullopt, "The clip changed while its camera moves were being read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t was = steps();
        state->messages.clear();
        ASSERT_TRUE(details::start_stabilize(*state, state->stab_job, details::Cut{1}));
        state->editing.pick = {};
        state->editing.pick.cut = c.edited;
        if (c.trim) {
            ASSERT_TRUE(state->edit({.label = "Trim"}, [&](kavro_editor::editor::Snapshot s) {
                auto item = s.items[c.edited];
                item.end -= 1;
                s.items.set(c.edited, std::move(item));
                return s;
            }));
        } else {
            ASSERT_TRUE(state->delete_selection());
        }
        ASSERT_NO_FATAL_FAILURE(until_read());
        const auto& items = state->doc.project.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].extra.contains("stabilize"), c.lands_on == i) << "cut " << i;
        }
        if (c.said != nullptr) {
            EXPECT_TRUE(said(c.said)) << toasts();
        } else {
            EXPECT_EQ(last_label(), "Stabilize cut 1");
        }
        while (steps() > was) {
            ASSERT_TRUE(state->undo());
        }
        frame();
    }
}

TEST_F(Quality, AStoppedReadingChangesNothingAndSaysNothing) {
    pick_cut(0);
    const std::size_t was = steps();
    ASSERT_TRUE(details::start_stabilize(*state, state->stab_job, details::Cut{0}));
    state->stab_job->work.cancel();
    ASSERT_NO_FATAL_FAILURE(until_read());
    EXPECT_EQ(steps(), was);
    EXPECT_FALSE(values(0).contains("stabilize"));
    EXPECT_TRUE(state->messages.empty());
    EXPECT_EQ(toasts(), "");
    // Kept settings at strength 0 come back at 50 with no reading.
    kavro_core::json::Object kept;
    kept["stabilize"] = kavro_core::stabilize::stabilize_json({0, {30, 0, 128, 72, {1, 0, 0, 0, -1, 0, 0, 0}}});
    (void)state->change_extra(details::Cut{0}, "kept", "kept", [&](kavro_core::json::Object& o) { o = kept; });
    frames(2);
    one_step("Stabilize cut 1", [&] { click("Stabilize"); });
    EXPECT_FALSE(state->stab_job);
    EXPECT_EQ(kavro_core::stabilize::stabilize_of(values(0))->strength, 50);
}

TEST_F(Quality, RemoveFlickersReadsTheLightOnAWorkerThenItsStrengthAndOff) {
    pick_cut(0);
    const std::size_t was = steps();
    click("Remove flickers");
    ASSERT_TRUE(frames_until([this] { return state->light_job && !state->light_job->busy(); }));
    frame();
    ASSERT_EQ(steps(), was + 1) << toasts();
    EXPECT_EQ(last_label(), "Remove flickers");
    const auto data = kavro_core::deflicker::deflicker_of(values(0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->strength, 60);
    EXPECT_GE(data->levels.size(), 60u);
    ASSERT_NE(node("Flicker strength", Role::Slider), nullptr);
    // Turned off (another merge key): its own step, the levels gone with the key.
    click("Remove flickers");
    EXPECT_EQ(steps(), was + 2);
    EXPECT_FALSE(values(0).contains("deflicker"));
}
