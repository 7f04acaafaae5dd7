// The trim window driven headlessly through the whole application: the thumbnails strip read on its job, In and
// Out dragged by their handles, Confirm as one undo step, Cancel and Escape changing nothing, and a clip whose file
// is gone still trimmed over an empty strip; "Save as new clip" cutting the span into a clip of the media bin on a
// job, the timeline left as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "editor_fixture.h"
#include "kavro_core/bin_folders.h"
#include "kavro_core/format.h"
#include "kavro_core/media_files.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/details/trim_window.h"
#include "kavro_editor/editor/dialogs.h"
#include "kavro_editor/editor/span_save.h"
#include "kavro_editor/editor/state.h"
#include "kavro_media/probe.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using Role = ui::a11y::Role;

namespace {

namespace trim_cw = kavro_editor::editor::clip_windows;

// A cut of the 6 s clip in media/clip.mp4 from `start` to `end`, playing it from `offset`.
std::string trim_cut(int index, double start, double end, double offset) {
    // Doubled braces are fmt's escape for a literal brace; each single pair takes the next
    // argument in order: index, start, end, offset. The durationSeconds of 6 has to agree with the
    // clip SetUp generates, as the tests reason about a 6 s source.
    return fmt::format(
        R"({{"index":{},"start":{},"end":{},"phraseIndex":0,"visual":{{"id":"clip","kind":"video","pexelsId":0,)"
        R"("sourceUrl":"","thumbnailUrl":"","source":"local","localPath":"media/clip.mp4","creatorName":"clip.mp4",)"
        R"("durationSeconds":6,"width":320,"height":180}},"videoOffset":{},)"
        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
        index, start, end, offset);
}

// An own project of two 2 s cuts of the clip, the first played from 1 s.
std::string trim_project() {
    // The two cuts lie end to end, 0–2 s and 2–4 s, which gives the duration of 4. The first plays
    // source seconds 1 to 3, so both of its ends have room to move; the second plays 0 to 2 and
    // shows whether later cuts follow a trim.
    return fmt::format(
        R"({{"schemaVersion":5,"kind":"own","id":"p1","name":"Trim walk","createdAt":"2026-01-01T10:00:00.000Z",)"
        R"("updatedAt":"2026-01-02T10:00:00.000Z","script":"","options":{{"orientation":"landscape",)"
        R"("quality":"1080p","mix":"videos","voice":null,"cutLengthMode":"free","frameRate":30}},)"
        R"("phrases":[],"keywords":[],"words":[],"candidatesByPhrase":[],"seed":1,"items":[{},{}],"duration":4}})",
        trim_cut(0, 0, 2, 1), trim_cut(1, 2, 4, 0));
}

// GoogleTest builds a new fixture for each test, so every test starts from a freshly written
// project and a newly generated clip and may delete or change them freely.
class TrimGui : public ::testing::Test {
  protected:
    // Declared before media because members are initialised in declaration order and media is
    // built from this path.
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-trim");
    fs::path media = data / "projects" / "p1" / "media";
    kavro_os::window::Headless window{1440, 940};
    std::unique_ptr<app::KavroApp> app;
    support::Drive drive;
    // Borrowed from app, which owns the editor; it must not be used once TearDown has reset app.
    editor::EditorState* state = nullptr;

    // The order matters: the clip and the project are on disk before the app is built and opens
    // p1, and the editor state is fetched only after the open and a frame. A fatal failure in here
    // keeps the test body from running, so the tests use state without checking it.
    void SetUp() override {
        fs::create_directories(media);
        // At 30 frames a second, -g 30 keeps key frames at most one second apart, which bounds how
        // far before In a stream copy has to begin.
        support::ffmpeg(media, "clip.mp4",
                        {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=6", "-c:v", "libx264", "-g", "30",
                         "-pix_fmt", "yuv420p"});
        editor_fixture::write_project(data / "projects", "p1", trim_project());
        app = std::make_unique<app::KavroApp>(app::Folders{data / "data", data / "projects"}, window,
                                              app::JobMode::Inline);
        app->set_dialogs(app::Dialogs::canned({}, data / "out"));
        drive.app = app.get();
        frame();
        app->open("p1");
        frame();
        state = app->editor();
        ASSERT_NE(state, nullptr);
        // The trim command is run without naming a cut, so the first cut is picked here; every
        // span the tests expect is that cut's.
        state->editing.pick.cut = 0;
        frames(2);
    }
    void TearDown() override {
        // The app goes before its folders are deleted, so nothing it holds still refers to them.
        // The error_code overload keeps a failed delete from throwing out of the teardown.
        app.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    void frame() { window.frame(drive); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The default role serves for the strip's handles as well as the buttons, so drag looks both
    // handles up without naming a role.
    const ui::a11y::Node* node(std::string_view label, std::optional<Role> role = Role::Button) {
        return support::last_node(app->a11y(), label, role);
    }
    // The fatal assertion returns from this helper only; the calling test goes on, and its later
    // checks fail too.
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frames(2);
    }
    // Opens the window from the command table and lets its thumbnails job end.
    void open() {
        // Runs the command by name rather than setting the window's state, so the command itself
        // is tested on the way.
        const auto opened = state->command_table.run(*state, "trim");
        ASSERT_TRUE(opened.has_value()) << opened.error();
        ASSERT_TRUE(state->details_ui.trim.open);
        frame();
        // There may be no job at all, hence the null check. Finishing it here makes the result
        // available at a fixed point, and the frames after it let the window take the thumbnails
        // up.
        if (state->details_ui.trim.open->thumbs) state->details_ui.trim.open->thumbs->finish();
        frames(2);
    }
    // Drags a handle of the strip sideways by `dx` points, in steps as a hand would.
    void drag(std::string_view handle, float dx) {
        // The centre is copied out before any frame is drawn, because drawing may replace the
        // node. The handle then moves while x keeps counting from where the drag began.
        const auto* n = node(handle);
        ASSERT_NE(n, nullptr) << "no node " << handle;
        float x = n->bounds.center_x();
        const float y = n->bounds.center_y();
        window.move_pointer(x, y);
        frame();
        window.set_button(0, true);
        frame();
        // Ten moves of dx/10 with a frame after each: a drag of 60 points is seen as ten moves of
        // 6, with the button held throughout.
        for (int i = 0; i < 10; ++i) {
            x += dx / 10;
            window.move_pointer(x, y);
            frame();
        }
        window.set_button(0, false);
        frame();
    }
    // A reference into the open window, so it is valid only while the window is open. Tests copy
    // in_s and out_s before a click that may close it.
    [[nodiscard]] const trim_cw::TrimSpan& span() const { return state->details_ui.trim.open->span; }
    [[nodiscard]] std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& t : app->toasts()) out.push_back(t.text);
        return out;
    }
    [[nodiscard]] bool toasted(std::string_view text) const {
        const auto all = toasts();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    [[nodiscard]] std::size_t steps() const { return state->editing.history.undo_steps().size(); }
    [[nodiscard]] const kavro_core::model::Item& cut(std::size_t i) const { return state->doc.project.items[i]; }
};

TEST_F(TrimGui, InAndOutDraggedOverTheStripTrimTheCutInOneStep) {
    open();
    const auto& win = *state->details_ui.trim.open;
    // The cut starts at source second 1 and lasts 2 s, so the window opens on 1 to 3.
    EXPECT_DOUBLE_EQ(win.span.in_s, 1);
    EXPECT_DOUBLE_EQ(win.span.out_s, 3);
    std::size_t shown = 0;
    for (const auto& t : win.textures) shown += t.has_value() ? 1 : 0;
    EXPECT_EQ(shown, editor::details::TRIM_STRIP_THUMBS) << "every thumbnail the job read reaches the strip";

    // One second of the 6 s source is a sixth of the strip.
    const auto* strip_in = node("Trim In handle");
    const auto* strip_out = node("Trim Out handle");
    ASSERT_NE(strip_in, nullptr);
    ASSERT_NE(strip_out, nullptr);
    // The handles stand at 1 s and 3 s, two seconds apart, so half their distance is one second.
    // Measuring it keeps the test independent of the strip's width.
    const float per_second = (strip_out->bounds.center_x() - strip_in->bounds.center_x()) / 2;
    // In goes from 1 to 2 and Out from 3 to 5. In is still a second short of Out after the first
    // drag, so the handles never meet.
    drag("Trim In handle", per_second);
    drag("Trim Out handle", 2 * per_second);
    const double in_s = span().in_s;
    const double out_s = span().out_s;
    EXPECT_NEAR(in_s, 2, 0.05);
    EXPECT_NEAR(out_s, 5, 0.05);
    EXPECT_DOUBLE_EQ(cut(0).shot().video_offset, 1) << "nothing changes before Confirm";

    // Counted after the drags, so the one step more is Confirm's own.
    const std::size_t before = steps();
    click("Confirm");
    EXPECT_FALSE(state->details_ui.trim.open) << "Confirm closes the window";
    EXPECT_EQ(steps(), before + 1);
    // Labels count clips from 1, so the cut at index 0 is clip 1.
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Trim clip 1");
    EXPECT_DOUBLE_EQ(cut(0).shot().video_offset, in_s);
    // The cut starts at 0, so its end equals the span's length: about 5 − 2 = 3 s, which moves the
    // next cut's start from 2 to about 3.
    EXPECT_NEAR(cut(0).end, out_s - in_s, 1e-6);
    EXPECT_NEAR(cut(1).start, cut(0).end, 1e-6) << "the next cut follows the trimmed one";

    state->undo();
    frames(2);
    EXPECT_DOUBLE_EQ(cut(0).shot().video_offset, 1);
    EXPECT_DOUBLE_EQ(cut(0).end, 2);
}

TEST_F(TrimGui, CancelAndEscapeChangeNothing) {
    // A copy, not a reference, so it still holds the old items when compared after each way out.
    const auto items = state->doc.project.items;
    const std::size_t before = steps();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        open();
        drag("Trim In handle", 60);
        // Proves the drag took hold; without it, an unchanged timeline would say nothing about
        // cancelling.
        EXPECT_GT(span().in_s, 1);
        if (escape) {
            window.press_combo(drive, "Escape");
            frames(2);
        } else {
            click("Cancel");
        }
        EXPECT_FALSE(state->details_ui.trim.open);
        EXPECT_EQ(steps(), before);
        EXPECT_TRUE(state->doc.project.items == items);
    }
}

TEST_F(TrimGui, AClipWhoseFileIsGoneIsTrimmedOverAnEmptyStrip) {
    // The project is already open at this point; the file goes before the trim window looks for
    // it.
    fs::remove(media / "clip.mp4");
    open();
    const auto& win = *state->details_ui.trim.open;
    EXPECT_FALSE(win.file);
    for (const auto& t : win.textures) EXPECT_FALSE(t.has_value());
    drag("Trim Out handle", -30);
    const double out_s = span().out_s;
    EXPECT_LT(out_s, 3);
    click("Confirm");
    EXPECT_FALSE(state->details_ui.trim.open);
    // In was not dragged and stays at 1, so the new length is out_s − 1.
    EXPECT_NEAR(cut(0).end, out_s - 1, 1e-6);
}

TEST_F(TrimGui, SpansTheClipCannotPlayAreRefused) {
    const auto items = state->doc.project.items;
    const editor::details::Target first = editor::details::Cut{0};
    struct Case {
        const char* what;
        double in_s;
        double out_s;
    };
    // 1 to 1.02 is 0.02 s, under the 0.033 s of one frame at 30 a second. The NaN case matters
    // because every ordering comparison with NaN is false, so a plain test for Out before In would
    // let it through.
    const Case cases[] = {
        {"shorter than a frame", 1, 1.02}, {"Out before In", 3, 2},           {"past the source's end", 1, 6.5},
        {"before the source", -1, 2},      {"not a number", 1, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called directly, without the window, so the refusal is shown to be in commit_trim itself
        // and not only in what the handles allow.
        EXPECT_FALSE(trim_cw::commit_trim(*state, first, c.in_s, c.out_s));
    }
    EXPECT_TRUE(state->doc.project.items == items);
    // The window's Confirm takes no span of 0.05 s or less and stays open.
    open();
    // The handles are driven towards each other by far more than the gap between them; the
    // assertion below makes sure the span really ended at or under the minimum.
    drag("Trim Out handle", -400);
    drag("Trim In handle", 400);
    ASSERT_LE(span().out_s - span().in_s, trim_cw::TRIM_MIN_SPAN);
    click("Confirm");
    EXPECT_TRUE(state->details_ui.trim.open);
    EXPECT_TRUE(state->doc.project.items == items);
}

TEST_F(TrimGui, SaveAsNewClipPutsTheSpanInTheBinAndLeavesTheTimeline) {
    const auto items = state->doc.project.items;
    const std::size_t bin_before = kavro_core::bin_folders::media_list(state->doc.project.extra).size();
    open();
    drag("Trim Out handle", 120);
    const double in_s = span().in_s;
    const double out_s = span().out_s;
    // Longer than the cut's own 2 s, so a saved clip of the right length must come from the
    // dragged span and not from the cut as it stood.
    ASSERT_GT(out_s - in_s, 2.5);
    click("Save as new clip");
    // The cut runs on a job of its own; the window waits for it.
    if (state->details_ui.trim.open && state->details_ui.trim.open->saving) {
        state->details_ui.trim.open->saving->finish();
    }
    frames(2);
    EXPECT_FALSE(state->details_ui.trim.open) << "the window closes once the clip is in the bin";
    EXPECT_TRUE(state->doc.project.items == items) << "the timeline is left as it was";

    auto bin = kavro_core::bin_folders::media_list(state->doc.project.extra);
    // Fatal, because front() below needs a bin that is not empty. The new clip is expected at the
    // front.
    ASSERT_EQ(bin.size(), bin_before + 1);
    const auto visual = kavro_core::model::read_visual(std::move(bin.front()));
    ASSERT_TRUE(visual);
    EXPECT_EQ(visual->kind, "video");
    const std::string name = fmt::format("clip {}–{}", kavro_core::format::format_timecode(in_s),
                                         kavro_core::format::format_timecode(out_s));
    EXPECT_EQ(kavro_core::json::str_of(visual->extra, "creatorName"), name);
    EXPECT_TRUE(toasted(fmt::format("Saved \"{}\" as a new clip in the media bin.", name)))
        << ::testing::PrintToString(toasts());
    const auto file = kavro_core::media_files::local_file(state->doc.folder, *visual);
    ASSERT_TRUE(file && fs::is_regular_file(*file));
    // The new clip plays the span: the frames copied from the key frame before In lie before its start.
    const auto facts = kavro_media::probe::probe(*file);
    ASSERT_TRUE(facts);
    ASSERT_TRUE(facts->duration);
    // The tolerance is far below the one second between key frames, so a whole extra group of
    // frames counted as playing time would fail here.
    EXPECT_NEAR(*facts->duration, out_s - in_s, 0.15);
}

TEST_F(TrimGui, SaveAsNewClipRefusalsAreSaidAndLeaveNoFile) {
    // Sorted because directory iteration has no set order, which would make equal folders compare
    // as different.
    const auto listing = [this] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(media)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = listing();
    // Too short a span: said at once, nothing started.
    open();
    drag("Trim Out handle", -160);
    // The span must fall between two limits: too short to save as a clip, yet longer than the
    // minimum Confirm asks for, so the refusal seen is the save's own.
    ASSERT_LT(span().out_s - span().in_s, kavro_media::trim::SHORTEST_SECONDS);
    ASSERT_GT(span().out_s - span().in_s, trim_cw::TRIM_MIN_SPAN);
    click("Save as new clip");
    EXPECT_TRUE(state->details_ui.trim.open);
    EXPECT_FALSE(state->details_ui.trim.open->saving);
    EXPECT_TRUE(toasted(editor::span_save::failure_sentence(kavro_media::trim::TrimError::TooShort)))
        << ::testing::PrintToString(toasts());
    click("Cancel");

    // A cut stopped before it began says nothing and leaves nothing.
    const auto ask = editor::span_save::save_ask(*state, editor::details::Cut{0}, trim_cw::TrimSpan{1, 3, 6, 2});
    ASSERT_TRUE(ask) << ask.error();
    // Set before the call, so the cut finds itself stopped from the start. The error's message is
    // empty, which leaves nothing to show.
    const std::atomic<bool> stopped{true};
    const auto cut = editor::span_save::saved_clip(*ask, stopped, nullptr);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().message, "");
    // Covers both the refused save and the stopped cut, and has to come before the clip is removed
    // below, which changes the listing.
    EXPECT_EQ(listing(), before);

    // A clip whose file is gone cannot be cut.
    fs::remove(media / "clip.mp4");
    open();
    click("Save as new clip");
    EXPECT_TRUE(toasted(editor::span_save::SAVE_NO_FILE)) << ::testing::PrintToString(toasts());
    EXPECT_FALSE(state->details_ui.trim.open->saving);
}

}  // namespace
