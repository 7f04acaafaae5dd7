// The all-media view of the media panel in the real application, headless, over the program's project store with
// media made by ffmpeg at test time: a renamed file is marked missing, "Find file…" relinks every use in one step or
// refuses a stand-in that cannot play there, the search and the kind filter narrow the tiles, the star keeps stock
// media among the favourites, and linked media are copied in on a job.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "kavro_core/json.h"
#include "kavro_core/model.h"
#include "kavro_core/music.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using namespace kavro_editor;
using namespace kavro_editor::app;
using Role = ui::a11y::Role;

namespace {

using support::ffmpeg;

// Shared fixture: SetUp only makes the folder and the source files, and each test starts the
// application itself through start_on_store, so a test can choose what its file dialogs answer.
// The helpers below work on the open project and can be used only once app->editor() is non-null,
// hence the ASSERT_NE after each opening.
class AllMedia : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-all-media");
        // The sources get their own subfolder, as the same data folder is also handed to
        // start_on_store.
        const fs::path media = data / "media-in";
        fs::create_directories(media);
        const auto clip_of = [&](std::string_view name, double seconds) {
            return ffmpeg(media, std::string(name),
                          {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t", fmt::format("{}", seconds),
                           "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p"});
        };
        // The lengths matter to the relink tests: the cuts play all 2 s of the first clip, so the
        // 3 s one can stand in for it and the 0.5 s one cannot.
        clip = clip_of("beach.mp4", 2);
        longer = clip_of("beach take 2.mp4", 3);
        shorter = clip_of("beach short.mp4", 0.5);
        picture = ffmpeg(media, "sunset.png", {"-f", "lavfi", "-i", "color=c=red:size=320x240", "-frames:v", "1"});
    }
    void TearDown() override {
        // The application goes first, so that nothing it owns is still using the folder when it is
        // deleted.
        app.reset();
        fs::remove_all(data);
    }

    editor::EditorState& state() { return *app->editor(); }

    // Lets the session's clock run ahead, so the shown view looks at its files again.
    void later() {
        // Taking the larger of the last value and the real time keeps the clock from going
        // backwards. If it was set to t+3 and only one real second has passed, the next call gives
        // t+6. After the first call the session sees a clock that stands still between calls.
        now = std::max(now, std::chrono::steady_clock::now()) + std::chrono::seconds(3);
        state().clock = [this] { return now; };
    }
    // Runs frames until the media jobs have ended and their results are taken.
    void settle() {
        // A frame may start jobs, finish() waits for them, and the next frame takes their results,
        // which may start more. Three rounds cover such chains, and the last step takes what the
        // final finish() left.
        for (int k = 0; k < 3; ++k) {
            step();
            state().media_work.finish();
        }
        step();
    }
    // Reads the path from the current project, so the answer changes after a relink or an undo.
    // The cut must have a visual. Without a local path the result is the project folder itself,
    // which fails the is_regular_file checks.
    fs::path file_of(std::size_t cut) {
        const auto& v = *state().doc.project.items[cut].shot().visual;
        return state().doc.folder / std::string(kavro_core::model::local_path(v).value_or(""));
    }
    bool shown(std::string_view label) { return node(label) != nullptr; }

    fs::path data;
    fs::path clip;
    fs::path longer;
    fs::path shorter;
    fs::path picture;
    editor::Instant now = std::chrono::steady_clock::now();
};

}  // namespace

TEST_F(AllMedia, ARenamedFileIsMarkedMissingAndRelinkedEverywhereInOneStep) {
    start_on_store(data, Dialogs::canned({clip, picture}, std::nullopt));
    click("choose files");
    step();
    ASSERT_NE(app->editor(), nullptr);
    ASSERT_EQ(state().doc.project.items.size(), 2U);
    // The clip a second time on the main track, and once on a layer track.
    const auto clip_visual = *state().doc.project.items[0].shot().visual;
    ASSERT_TRUE(state().add_to_own_video({clip_visual}, std::nullopt, 3));
    // The clip is now used three times, as cuts 0 and 2 and as layer 0, with the picture as cut 1.
    // The "3 places" expected below counts these.
    ASSERT_TRUE(state().add_overlay(clip_visual, std::nullopt, 0).has_value());
    click("Everything");
    settle();
    ASSERT_TRUE(shown("beach.mp4")) << "the clip's tile";
    ASSERT_TRUE(shown("sunset.png"));
    EXPECT_FALSE(shown("File missing"));

    // Only the disk changes here: the project still names the old path, which is what makes the
    // file missing.
    fs::rename(file_of(0), file_of(0).parent_path() / "renamed.mp4");
    later();
    settle();
    // Missing media are kept by visual id, so one entry stands for all three uses.
    EXPECT_TRUE(state().media_work.missing().contains(clip_visual.id));
    ASSERT_TRUE(shown("File missing")) << "the tile is marked";

    // A clip shorter than what the cuts play is refused, and nothing changes.
    const auto before = state().snapshot();
    // The dialog's answer has to be swapped before the click that opens it.
    app->set_dialogs(Dialogs::canned({shorter}, std::nullopt));
    click("Find file\u2026");
    settle();
    EXPECT_TRUE(toasted("That clip is 0.5 s long, but the project plays 2.0 s of the missing one."))
        << ::testing::PrintToString(toast_texts());
    EXPECT_EQ(state().snapshot(), before);

    // A picture for a clip is refused as well.
    app->set_dialogs(Dialogs::canned({picture}, std::nullopt));
    click("Find file\u2026");
    settle();
    EXPECT_TRUE(toasted("The missing file is a video: pick a video to put in its place."));
    EXPECT_EQ(state().snapshot(), before);

    // 3 s covers the 2.0 s the project plays, so this clip is accepted.
    app->set_dialogs(Dialogs::canned({longer}, std::nullopt));
    click("Find file\u2026");
    settle();
    EXPECT_TRUE(toasted("The file is used in 3 places.")) << ::testing::PrintToString(toast_texts());
    const auto& items = state().doc.project.items;
    EXPECT_EQ(items[0].shot().visual->id, items[2].shot().visual->id);
    EXPECT_NE(items[0].shot().visual->id, clip_visual.id);
    EXPECT_EQ(state().doc.overlays[0].visual.id, items[0].shot().visual->id);
    EXPECT_TRUE(fs::is_regular_file(file_of(0)));
    later();
    settle();
    EXPECT_FALSE(shown("File missing"));
    ASSERT_TRUE(shown("beach take 2.mp4"));

    EXPECT_EQ(state().undo(), "Linked a missing file");
    // The snapshot was taken after the rename, so undo brings back the references to the missing
    // file; the file on disk stays renamed.
    EXPECT_EQ(state().snapshot(), before) << "one step took every use back";
}

TEST_F(AllMedia, ThePicturePageOfACutWithAMissingFileFindsItForEveryUse) {
    start_on_store(data, Dialogs::canned({clip, picture}, std::nullopt));
    click("choose files");
    step();
    ASSERT_NE(app->editor(), nullptr);
    const auto clip_visual = *state().doc.project.items[0].shot().visual;
    ASSERT_TRUE(state().add_to_own_video({clip_visual}, std::nullopt, 3));
    ASSERT_TRUE(state().add_overlay(clip_visual, std::nullopt, 0).has_value());
    constexpr std::string_view SAID = "This visual could not be loaded. Pick another one below, or use your own file.";
    // Clearing the whole pick first leaves cut 0 as the only thing selected.
    state().editing.pick = {};
    state().editing.pick.cut = 0;
    step();
    step();
    // Proves the page is open, as the check for no card would also pass on any other page.
    ASSERT_TRUE(shown("Cut 1") && shown("Transform")) << "the cut's Picture page is shown";
    EXPECT_FALSE(shown(SAID)) << "a file that is there has no card";

    fs::rename(file_of(0), file_of(0).parent_path() / "renamed.mp4");
    // Unlike the tiles, this page needs no later(): the next frame already notices the missing
    // file.
    step();
    ASSERT_TRUE(shown(SAID)) << "the Picture page says the file is missing";
    app->set_dialogs(Dialogs::canned({longer}, std::nullopt));
    click("Find file\u2026");
    settle();
    EXPECT_TRUE(toasted("The file is used in 3 places.")) << ::testing::PrintToString(toast_texts());
    const auto& items = state().doc.project.items;
    EXPECT_NE(items[0].shot().visual->id, clip_visual.id);
    EXPECT_EQ(items[2].shot().visual->id, items[0].shot().visual->id);
    EXPECT_EQ(state().doc.overlays[0].visual.id, items[0].shot().visual->id) << "the layer's use too";
    EXPECT_TRUE(fs::is_regular_file(file_of(0)));
    step();
    EXPECT_FALSE(shown(SAID));
}

TEST_F(AllMedia, SearchKindsAndStars) {
    start_on_store(data, Dialogs::canned({clip, picture}, std::nullopt));
    click("choose files");
    step();
    ASSERT_NE(app->editor(), nullptr);
    // Stock media without a local file. The tile's label comes from the source and the creator,
    // while the title appears only in what the search can match.
    const auto stock = kavro_core::model::read_visual_text(
                           R"({"id":"px-1","kind":"image","source":"pexels","creatorName":"Ana","title":"Blue sea"})")
                           .value();
    ASSERT_TRUE(state().add_overlay(stock, std::nullopt, 0).has_value());
    click("Everything");
    settle();
    ASSERT_TRUE(shown("Pexels \u00b7 Ana"));

    struct Case {
        const char* search;
        const char* kind;
        std::vector<std::string> tiles;
    };
    const std::vector<std::string> all = {"beach.mp4", "sunset.png", "Pexels \u00b7 Ana"};
    // Words match in any order ("sea blue" finds "Blue sea") and in any case. Search and kind must
    // both hold: "sunset" matches the picture, but under "Clips" nothing is left.
    const Case cases[] = {
        {"", "All", all},
        {"sea blue", "All", {"Pexels \u00b7 Ana"}},
        {"BEACH", "All", {"beach.mp4"}},
        {"", "Photos", {"sunset.png", "Pexels \u00b7 Ana"}},
        {"", "Clips", {"beach.mp4"}},
        {"sunset", "Clips", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + " / " + c.kind);
        click(c.kind, Role::Button);
        const auto* field = node("Search media", Role::TextField);
        ASSERT_NE(field, nullptr);
        window.click(*this, field->bounds.center_x(), field->bounds.center_y());
        step();
        // Empties the field of the previous case's text. The longest search, "sea blue", has 8
        // characters, so 12 presses are enough; a search of more than 12 would need more.
        for (int k = 0; k < 12; ++k) window.press_key(*this, kavro_os::window::Headless::Key::Backspace);
        window.type_text(*this, c.search);
        step();
        step();
        // Going through every tile, and not just the expected ones, also catches a tile that
        // should have been filtered out.
        for (const auto& tile : all) {
            const bool kept = std::find(c.tiles.begin(), c.tiles.end(), tile) != c.tiles.end();
            EXPECT_EQ(shown(tile), kept) << tile;
        }
        EXPECT_EQ(shown("No picture or clip matches."), c.tiles.empty());
    }
    // The last case left "sunset" and "Clips" set, which hide the stock tile needed next.
    for (int k = 0; k < 12; ++k) window.press_key(*this, kavro_os::window::Headless::Key::Backspace);
    click("All", Role::Button);

    // Stock media can be starred; the user's own files cannot.
    const auto* tile = node("Pexels \u00b7 Ana");
    ASSERT_NE(tile, nullptr);
    // The star belongs to the hovered tile, so the pointer must rest on it before the click.
    window.move_pointer(tile->bounds.center_x(), tile->bounds.center_y());
    step();
    step();
    EXPECT_EQ(node("Add to favourites: sunset.png"), nullptr);
    click("Add to favourites: Pexels \u00b7 Ana");
    step();
    click("Favourites");
    settle();
    EXPECT_TRUE(shown("Pexels \u00b7 Ana")) << "the starred picture is among the favourites";
    EXPECT_FALSE(shown("beach.mp4"));
    // Looked up afresh, since the tile is now laid out in another view.
    const auto again = node("Pexels \u00b7 Ana");
    ASSERT_NE(again, nullptr);
    window.move_pointer(again->bounds.center_x(), again->bounds.center_y());
    step();
    click("Remove from favourites: Pexels \u00b7 Ana");
    step();
    EXPECT_TRUE(shown("No favourites yet. Hover a picture or clip and click its star."));
}

TEST_F(AllMedia, LinkedMediaAreCopiedInOnAJob) {
    start_on_store(data, Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    auto settings = prefs::edit_settings(app->prefs());
    // Must be set before the import, so that the file is used from where it lies instead of being
    // copied in.
    settings.link_media = true;
    prefs::set_edit_settings(app->prefs(), settings);
    app->set_dialogs(Dialogs::canned({clip}, std::nullopt));
    click("Import files \u2014 or drag and drop them here");
    step();
    // Onto the main track as well, so the copy reaches the cut.
    state().add_read(app->read_one(clip), true, 3);
    ASSERT_FALSE(state().doc.project.items.empty());
    // Without this the later check that the cut is no longer linked could pass with nothing
    // copied.
    ASSERT_TRUE(kavro_core::model::linked_path(*state().doc.project.items[0].shot().visual).has_value());
    click("Everything");
    settle();
    click("Copy media into the project");
    settle();
    // The count is of records, not of distinct files: all three refer to the same beach.mp4.
    EXPECT_TRUE(toasted("3 files copied into the project."))
        << ::testing::PrintToString(toast_texts()) << ": two bin records and the cut";
    EXPECT_FALSE(kavro_core::model::linked_path(*state().doc.project.items[0].shot().visual).has_value());
    EXPECT_TRUE(fs::is_regular_file(file_of(0)));
    EXPECT_EQ(state().linked_count(), 0U);
    EXPECT_FALSE(shown("Copy media into the project")) << "nothing is linked any more";
    // The whole copy is one undo step, under the button's own label.
    EXPECT_EQ(state().undo(), "Copy media into the project");
}

TEST_F(AllMedia, MadeMediaListsTheSoundsTheEditorMade) {
    start_on_store(data, Dialogs::canned({clip}, std::nullopt));
    click("choose files");
    step();
    ASSERT_NE(app->editor(), nullptr);
    click("Processed");
    settle();
    EXPECT_TRUE(shown("Clips you reverse, merge or render, and sounds you separate or record, show here."));
    // Both sounds get the same source, address and times, so apart from the id only the title can
    // decide which one is listed as a recording.
    const auto sound = [](std::string id, std::string title) {
        kavro_core::music::MusicClip c;
        c.id = std::move(id);
        c.start = 0.5;
        c.end = 1.5;
        c.track.source = "file";
        c.track.url = "media/music-12.wav";
        c.track.title = std::move(title);
        c.track.duration = 1;
        return c;
    };
    ASSERT_TRUE(state().edit({.label = "Sounds"}, [&](editor::Snapshot s) {
        s.music.push_back(sound("m1", "Voiceover 3"));
        s.music.push_back(sound("m2", "Voice 3"));
        return s;
    }));
    step();
    EXPECT_TRUE(shown("Sounds"));
    EXPECT_TRUE(shown("Recording"));
    EXPECT_FALSE(shown("Voice 3")) << "a clip that is no recording is not listed";
    // Clicking the entry selects its music clip and moves the playhead to the clip's start, 0.5 s.
    click("Voiceover 3");
    EXPECT_EQ(state().editing.pick.music, "m1");
    EXPECT_DOUBLE_EQ(state().playhead, 0.5);
}
