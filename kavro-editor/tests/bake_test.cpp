// Render in place: the names of its files and clips, the picks it refuses, and in the whole editor merging two cuts
// into one file, a render cancelled and one whose cuts changed while it ran.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <regex>
#include <string>

#include "edit_fixture.h"
#include "editor_fixture.h"
#include "kavro_core/model.h"
#include "kavro_editor/editor/bake.h"
#include "kavro_media/decode.h"
#include "support/editor_gui.h"

namespace bake_test {
namespace {

namespace fs = std::filesystem;
namespace bake = kavro_editor::editor::bake;
using namespace edit_fixture;

// The first argument chooses between render and merge, and the other two are mixed into twelve hex
// digits, padded with zeros when small. The large value would need sixteen digits by itself, so
// the pattern also checks that the stem keeps its fixed length.
TEST(BakeNames, StemsAndClipNames) {
    EXPECT_EQ(bake::stem_of(true, 0, 0), "local-render-000000000000");
    const std::regex stem(R"(^local-merge-[0-9a-f]{12}$)");
    EXPECT_TRUE(std::regex_match(bake::stem_of(false, 1'766'000'000'000'000'000ULL, 7), stem));
    EXPECT_NE(bake::stem_of(true, 5, 1), bake::stem_of(true, 5, 2)) << "the counter tells stems of one instant apart";

    auto cut = clips::cut(0, 2, "video");
    cut.edit_shot().keyword = "sea";
    EXPECT_EQ(bake::clip_name(cut, true), "sea (rendered)") << "no creator: the keyword";
    // The creator's name wins over the keyword set above. The limit applies to the finished name:
    // 130 letters plus the suffix are cut to 120 letters, so the suffix is lost entirely.
    cut.edit_shot().visual.edit().extra["creatorName"] = std::string(130, 'x');
    EXPECT_EQ(bake::clip_name(cut, true), std::string(120, 'x')) << "cut to 120 characters";
    cut.edit_shot().visual.edit().extra["creatorName"] = "walk.mp4";
    EXPECT_EQ(bake::clip_name(cut, true), "walk.mp4 (rendered)");
    EXPECT_EQ(bake::clip_name(cut, false), "Merged clip");
}

struct BakeWhy : EditorTest {};

// Picks are indices into the four items below, where index 2 is the gap.
TEST_F(BakeWhy, ThePickDecidesAndAGapIsInTheWay) {
    open(cuts({clips::cut(0, 2, "video"), clips::cut(2, 4, "video"), clips::gap(4, 5), clips::cut(5, 7, "video")}));
    struct Case {
        std::vector<std::uint64_t> picked;
        bool render;
        std::optional<std::string> why;
    };
    // The same pick {0, 1} is refused for a render and accepted for a merge. {0, 3} skips over
    // items 1 and 2, so it is refused for not being side by side even though one of those is a
    // gap; {1, 2, 3} is unbroken and so gets the gap message.
    const Case cases[] = {
        {{0}, true, std::nullopt},
        {{0, 1}, true, "Pick one clip to render it."},
        {{0}, false, "Pick two or more clips side by side to merge them."},
        {{0, 1}, false, std::nullopt},
        {{0, 3}, false, "Pick clips side by side \u2014 these have others between them."},
        {{1, 2, 3}, false, "A gap is in the way \u2014 close it first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.picked));
        state->editing.pick = {};
        state->editing.pick.cut = c.picked.front();
        // The pick keeps its first cut apart from the rest, so a pick of one leaves the set empty.
        state->editing.pick.cut_set = {c.picked.begin() + 1, c.picked.end()};
        EXPECT_EQ(bake::bake_why(*state, state->bake_job, c.render), c.why);
    }
}

// Runs real renders in a whole editor on a project of three cuts of two seconds each, so a test
// sees the worker, the card, the toasts and the files on disk together.
class BakeGui : public support::EditorGui {
  protected:
    BakeGui() : EditorGui("kavro-bake") {}
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", "", ""}))); }
    // Starts from an empty pick, so nothing picked earlier in the test can join the range.
    void pick(std::uint64_t first, std::set<std::uint64_t> more = {}) {
        state->editing.pick = {};
        state->editing.pick.cut = first;
        state->editing.pick.cut_set = std::move(more);
    }
    // Draws frames until the job has ended and been taken.
    void finish() {
        // An empty job means its result has been dealt with too, so callers may check the items,
        // toasts and files straight afterwards.
        ASSERT_TRUE(frames_until([this] { return !state->bake_job; })) << "the render never ended";
    }
    // Reads the folder itself rather than the project, so a file that no cut refers to is still
    // seen.
    [[nodiscard]] std::vector<fs::path> media_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(data / "projects" / "p1" / "media")) out.push_back(e.path());
        return out;
    }
};

TEST_F(BakeGui, TwoCutsMergeIntoOneFileAndOneCutAsOneStep) {
    pick(0, {1});
    ASSERT_TRUE(state->command_table.run(*state, "mergeClips").has_value());
    ASSERT_TRUE(state->bake_job) << "the render runs on a worker";
    EXPECT_EQ(bake::bake_why(*state, state->bake_job, false), "Clips are being rendered \u2014 wait or cancel it.");
    frame();
    EXPECT_NE(node("Rendering\u2026 0%"), nullptr) << "the card shows over the preview";
    // The edit is made while finish() draws frames, when the ended job is taken, so the whole wait
    // has to sit inside the check for a single undo step.
    one_step("Merged 2 clips", [&] { finish(); });

    const auto& items = state->doc.project.items;
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(std::pair(items[0].start, items[0].end), std::pair(0.0, 4.0));
    EXPECT_EQ(std::pair(items[1].start, items[1].end), std::pair(4.0, 6.0)) << "the cut after the range follows";
    ASSERT_TRUE(items[0].shot().visual);
    EXPECT_EQ(kavro_core::model::creator_name(*items[0].shot().visual), std::optional<std::string_view>("Merged clip"));
    const auto path = kavro_core::model::local_path(*items[0].shot().visual);
    ASSERT_TRUE(path);
    EXPECT_TRUE(std::regex_match(std::string(*path), std::regex(R"(^media/local-merge-[0-9a-f]{12}\.mp4$)"))) << *path;
    const fs::path file = data / "projects" / "p1" / *path;
    ASSERT_TRUE(fs::exists(file));
    // Opening the file with a decoder shows it is a playable video and not just a name on disk.
    // Software decoding keeps the result independent of the machine's graphics hardware.
    auto reader = kavro_media::decode::VideoReader::open(file, 8192, 8192, kavro_media::decode::Decoding::SoftwareOnly);
    ASSERT_TRUE(reader.has_value());
    EXPECT_NEAR(reader->duration(), 4.0, 0.1) << "the two cuts' length";
    // The merge began with cuts 0 and 1 picked. Index 1 now belongs to the cut that followed them,
    // so a pick left as it was would have taken in a clip that was never merged.
    EXPECT_EQ(state->editing.pick.cuts(), std::vector<std::uint64_t>{0}) << "the new cut is picked";
    ASSERT_TRUE(state->undo());
    EXPECT_EQ(state->doc.project.items.size(), 3U);
}

TEST_F(BakeGui, ACancelledRenderLeavesNoFileAndAChangedRangeIsNotReplaced) {
    const auto before = media_files();
    pick(1);
    ASSERT_TRUE(state->command_table.run(*state, "renderClip").has_value());
    frame();
    ASSERT_NE(node("Cancel"), nullptr);
    // Cancelling only asks the worker to stop. The job stays in place until later frames take it,
    // so finish() is still needed before the toast and the folder are checked.
    state->bake_job->work.cancel();
    finish();
    EXPECT_NE(toasts().find("Stopped \u2014 nothing was changed."), std::string::npos) << toasts();
    EXPECT_EQ(steps(), 0U);
    EXPECT_EQ(media_files(), before) << "no partial file stays";

    // The cut moves while it is rendered: nothing is replaced, the file stays.
    pick(1);
    ASSERT_TRUE(state->command_table.run(*state, "renderClip").has_value());
    // No frame is drawn between starting the render and this edit, so the job cannot be taken
    // first and the change is sure to come before its result. Cut 1 ran from 2 to 4 and now ends
    // at 3.5, so it no longer matches what was rendered.
    ASSERT_TRUE(state->edit({.label = "Move"}, [](kavro_editor::editor::Snapshot next) {
        next.items.edit(1).end = 3.5;
        return next;
    }));
    finish();
    EXPECT_NE(toasts().find("The clips changed while they were rendered \u2014 nothing was replaced."),
              std::string::npos)
        << toasts();
    EXPECT_EQ(state->doc.project.items.size(), 3U);
    // The count is compared with the folder before both renders: the cancelled one added nothing,
    // and this one added its video.
    EXPECT_EQ(media_files().size(), before.size() + 1) << "the video alone stays, with no credits text";
}

}  // namespace
}  // namespace bake_test
