// The media bin panel as a person uses it, over the program's real project store with media made by ffmpeg at
// test time: importing, filtering, sorting, folders, dragging onto the timeline, marks, removing and deleting.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "fake_audio.h"
#include "kavro_core/bin_folders.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace bin_gui_test {
namespace {

namespace fs = std::filesystem;
namespace bf = kavro_core::bin_folders;
using namespace kavro_editor;
using Role = ui::a11y::Role;
using support::ffmpeg;

class BinPanel : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-bin");
        media = data / "media-in";
        fs::create_directories(media);
        clip = ffmpeg(media, "beach.mp4",
                      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "libx264", "-g", "30", "-pix_fmt",
                       "yuv420p", "-c:a", "aac", "-shortest"});
        picture = ffmpeg(media, "cover.png", {"-f", "lavfi", "-i", "color=c=red:size=320x240", "-frames:v", "1"});
        song = ffmpeg(media, "anthem.wav", {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100", "-t", "3"});
    }
    void TearDown() override {
        app.reset();
        fs::remove_all(data);
    }

    // A new empty project with `files` imported through the bin's import button.
    void open_with(std::deque<fs::path> files) {
        start_on_store(data, app::Dialogs::canned(std::move(files), std::nullopt));
        click("New empty project");
        ASSERT_NE(app->editor(), nullptr);
        state = app->editor();
        step();
        click("Import files \u2014 or drag and drop them here");
        step();
        step();
    }
    // Frames until `done` holds, at most `limit` of them (the cache's workers answer between frames).
    template <class Done>
    bool frames_until(Done done, int limit = 20000) {
        for (int k = 0; k < limit && !done(); ++k) {
            step();
        }
        return done();
    }
    // The last clickable node with this label inside `area`.
    const ui::a11y::Node* node_in(std::string_view label, const ui::Rect& area) {
        const ui::a11y::Node* found = nullptr;
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == label && n.role == Role::Button && n.bounds.center_x() >= area.min_x &&
                n.bounds.center_x() <= area.max_x && n.bounds.center_y() >= area.min_y &&
                n.bounds.center_y() <= area.max_y) {
                found = &n;
            }
        }
        return found;
    }
    // A node of the bin panel (the left panel).
    const ui::a11y::Node* bin_node(std::string_view label) { return node_in(label, *app->left_panel_rect); }
    // The header's new-folder button (a crumb may carry the same name).
    void new_folder() {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == "New folder" && n.role == Role::Button) {
                window.click(*this, n.bounds.center_x(), n.bounds.center_y());
                step();
                return;
            }
        }
        FAIL() << "no new-folder button";
    }
    void click_bin(std::string_view label) {
        const auto* n = bin_node(label);
        ASSERT_NE(n, nullptr) << "no node " << label << " in the bin";
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        step();
    }
    // A menu row: menus float over the panel, drawn after it.
    void choose(std::string_view row) {
        const auto* n = node(row, Role::Button);
        ASSERT_NE(n, nullptr) << "no menu row " << row;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        step();
    }
    // Presses on (x0, y0), moves to (x1, y1) over some frames and lets go.
    void drag(float x0, float y0, float x1, float y1) {
        window.move_pointer(x0, y0);
        step();
        window.set_button(0, true);
        step();
        for (int i = 1; i <= 6; ++i) {
            const float f = static_cast<float>(i) / 6;
            window.move_pointer(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f);
            step();
        }
        window.set_button(0, false);
        step();
        step();
    }
    void right_click_bin(std::string_view label) {
        const auto* n = bin_node(label);
        ASSERT_NE(n, nullptr) << "no node " << label << " in the bin";
        window.move_pointer(n->bounds.center_x(), n->bounds.center_y());
        step();
        window.set_button(1, true);
        step();
        window.set_button(1, false);
        step();
    }
    void drag_node(std::string_view label, float x1, float y1) {
        const auto* n = bin_node(label);
        ASSERT_NE(n, nullptr) << "no node " << label << " in the bin";
        drag(n->bounds.center_x(), n->bounds.center_y(), x1, y1);
    }
    // Window points of the timeline: a time on a lane box.
    [[nodiscard]] float x_at(double t) const {
        const auto& last = *state->timeline_view.last;
        return static_cast<float>(last.origin.first + 16 + t * state->zoom);
    }
    [[nodiscard]] float y_of(const kavro_core::timeline::geometry::LaneBox& box) const {
        return static_cast<float>(state->timeline_view.last->origin.second + box.top + box.height / 2);
    }
    std::vector<std::string> shown_titles() {
        std::vector<std::string> out;
        for (const auto& item : state->bin_items()) {
            out.push_back(item.title);
        }
        return out;
    }
    std::string title_of(std::string_view kind) {
        for (const auto& item : state->bin_items()) {
            if (item.kind == kind) {
                return item.title;
            }
        }
        return {};
    }

    fs::path data;
    fs::path media;
    fs::path clip;
    fs::path picture;
    fs::path song;
    editor::EditorState* state = nullptr;
};

}  // namespace

TEST_F(BinPanel, AnEmptyBinsStartCardOpensEachWayIn) {
    start_on_store(data, app::Dialogs::canned({clip}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    state = app->editor();
    step();
    ASSERT_NE(node("Import files \u2014 or drag and drop them here"), nullptr) << "the drop zone";
    struct Case {
        const char* shortcut;
        std::uint8_t view;  // the media view it opens
        const char* said;   // what it says instead, when its service is not in this build
        bool card = false;  // it opens the "Clip from a link" card over the view instead
    };
    const Case cases[] = {
        {"Stock library", 3, nullptr}, {"From a link", 6, nullptr, true}, {"Favourites", 1, nullptr},
        {"Yours", 4, nullptr},         {"Record voice", 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        state->media_view = 6;
        step();
        click(c.shortcut);
        step();
        EXPECT_EQ(state->media_view, c.view);
        EXPECT_EQ(state->link_ui.open, c.card);
        if (c.card) {
            ASSERT_NE(node("Clip from a link"), nullptr);
            click("Cancel");
            step();
            EXPECT_FALSE(state->link_ui.open) << "Cancel closes the card";
        }
        if (c.said != nullptr) {
            EXPECT_TRUE(toasted(c.said)) << ::testing::PrintToString(toast_texts());
        }
    }
    EXPECT_TRUE(state->recorder_open) << "Record voice opens the voiceover recorder";
    // The drop zone asks for files, which land in the bin.
    state->media_view = 6;
    step();
    click("Import files \u2014 or drag and drop them here");
    step();
    step();
    EXPECT_EQ(state->bin_items().size(), 1u) << ::testing::PrintToString(toast_texts());
    EXPECT_EQ(node("Stock library"), nullptr) << "a bin with media shows it instead of the start card";
}

// Why a link could not be read is said whole on the card: the sentence without a system reader wraps inside the
// card, its last words there too, above the card's buttons.
TEST_F(BinPanel, TheLinkCardSaysAFailureWholeInsideTheCard) {
    start_on_store(data, app::Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    state = app->editor();
    step();
    click("From a link");
    step();
    ASSERT_TRUE(state->link_ui.open);
    const std::string why =
        "yt-dlp could not be checked: this app has no checksum for this system. Install the system's yt-dlp "
        "package to read web video.";
    state->link_ui.stage = editor::link::stage::Failed{why};
    step();
    step();
    // The card is the widest area of its name (its title carries the name too).
    std::optional<ui::Rect> card;
    for (const auto& n : app->a11y().nodes()) {
        if (n.label == "Clip from a link" && (!card || n.bounds.width() > card->width())) card = n.bounds;
    }
    const auto* cancel = node("Cancel", Role::Button);
    ASSERT_TRUE(card.has_value());
    ASSERT_NE(cancel, nullptr);
    const auto* said = node(why);
    ASSERT_NE(said, nullptr) << "the sentence is shown whole, not cut";
    EXPECT_GE(said->bounds.min_x, card->min_x);
    EXPECT_LE(said->bounds.max_x, card->max_x);
    EXPECT_GT(said->bounds.height(), 20.0f) << "it takes more than one line";
    EXPECT_LE(said->bounds.max_y, cancel->bounds.min_y) << "its last line is above the buttons";
}

TEST_F(BinPanel, ImportedMediaIsListedFilteredSortedPlacedFoldedRemovedAndDeleted) {
    open_with({clip, picture, song});
    ASSERT_EQ(state->bin_items().size(), 3u) << ::testing::PrintToString(toast_texts());
    const std::string clip_title = title_of("video");
    const std::string picture_title = title_of("image");
    const std::string song_title = title_of("audio");
    for (const auto& title : {clip_title, picture_title, song_title}) {
        EXPECT_NE(bin_node(title), nullptr) << title << " shows as a tile";
    }
    EXPECT_TRUE(frames_until([&] {
        (void)bin_node(clip_title);
        return state->media.thumb_textures() >= 2;
    })) << "the clip and the picture get their thumbnails from the media cache";

    // Filter to sounds, then back to everything.
    click_bin("Filter: All");
    choose("Audio");
    EXPECT_EQ(state->bin.filter, editor::media_actions::BinFilter::Audio);
    step();
    EXPECT_NE(bin_node(song_title), nullptr);
    EXPECT_EQ(bin_node(clip_title), nullptr) << "only sounds show";
    click_bin("Filter: Audio");
    choose("All");
    step();

    // Sort by name, then by date added: the tiles follow.
    click_bin("Sort: Date added");
    choose("Name");
    step();
    auto by_name = shown_titles();
    EXPECT_TRUE(std::is_sorted(by_name.begin(), by_name.end(),
                               [](const std::string& a, const std::string& b) { return bf::natural_cmp(a, b) < 0; }));
    const auto* first = bin_node(by_name.front());
    const auto* second = bin_node(by_name[1]);
    ASSERT_TRUE(first && second);
    EXPECT_LT(std::pair(first->bounds.min_y, first->bounds.min_x),
              std::pair(second->bounds.min_y, second->bounds.min_x))
        << "the first by name is drawn first";
    click_bin("Sort: Name");
    choose("Date added");
    EXPECT_EQ(state->bin.sort, editor::media_actions::BinSort::DateAdded);
    step();

    // The clip onto the main track, the song onto a music lane: one undo step each.
    ASSERT_TRUE(state->timeline_view.last.has_value());
    const auto steps = [&] { return state->editing.history.undo_steps().size(); };
    std::size_t was = steps();
    drag_node(clip_title, x_at(1), y_of(state->timeline_view.last->layout.main));
    ASSERT_EQ(state->doc.project.items.size(), 1u);
    EXPECT_EQ(state->doc.project.items[0].shot().visual->kind, "video");
    EXPECT_EQ(steps(), was + 1);
    ASSERT_FALSE(state->timeline_view.last->layout.music.empty());
    was = steps();
    drag_node(song_title, x_at(1), y_of(state->timeline_view.last->layout.music[0]));
    ASSERT_EQ(state->doc.music.size(), 1u) << ::testing::PrintToString(toast_texts());
    EXPECT_EQ(state->doc.music[0].track.title, song_title);
    EXPECT_EQ(steps(), was + 1);

    // Marks on the clip: clicking its tile previews it and shows the In/Out bar; the Out handle dragged to the
    // middle marks 0 to 2 s, and the clip added then lasts just that.
    click_bin(clip_title);
    ASSERT_TRUE(state->preview.has_value());
    step();
    const auto* out = bin_node("Out");
    const auto* in = bin_node("In");
    ASSERT_TRUE(in && out);
    const float middle = (in->bounds.center_x() + out->bounds.center_x()) / 2;
    drag(out->bounds.center_x(), out->bounds.center_y(), middle, out->bounds.center_y());
    const auto range = state->bin_range_of(state->bin_items().front().id);
    ASSERT_TRUE(range);
    EXPECT_NEAR(range->in, 0, 1e-9);
    EXPECT_NEAR(range->out, 2, 0.11);
    window.move_pointer(bin_node(clip_title)->bounds.center_x(), bin_node(clip_title)->bounds.center_y());
    step();
    click_bin("Add " + clip_title);
    ASSERT_EQ(state->doc.project.items.size(), 2u);
    const auto& added = state->doc.project.items[1];
    EXPECT_NEAR(added.end - added.start, range->out - range->in, 1e-3) << "the cut uses the marked part";
    EXPECT_NEAR(added.shot().video_offset, range->in, 1e-9);

    // A folder two levels deep, and the picture moved into it by dragging.
    new_folder();
    ASSERT_NE(bin_node("Open New folder"), nullptr);
    drag_node(picture_title, bin_node("Open New folder")->bounds.center_x(),
              bin_node("Open New folder")->bounds.center_y());
    EXPECT_TRUE(toasted("Moved to New folder"));
    click_bin("Open New folder");
    EXPECT_NE(bin_node(picture_title), nullptr) << "the open folder shows what it holds";
    new_folder();
    ASSERT_NE(bin_node("Open New folder"), nullptr);
    drag_node(picture_title, bin_node("Open New folder")->bounds.center_x(),
              bin_node("Open New folder")->bounds.center_y());
    const auto folders = bf::folder_list(state->doc.project.extra);
    ASSERT_EQ(folders.size(), 2u);
    const auto entries = bf::media_list(state->doc.project.extra);
    const auto pic =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return bf::facts_of(e).folder.has_value(); });
    ASSERT_NE(pic, entries.end());
    EXPECT_EQ(bf::folder_path(folders, bf::facts_of(*pic).folder).size(), 2u) << "two levels deep";
    click_bin("Import");  // the top crumb
    EXPECT_FALSE(state->bin.folder.has_value());

    // Removing the clip from the bin keeps its cuts; deleting the song takes its music clip too, as one step.
    right_click_bin(clip_title);
    choose("Remove from the bin");
    EXPECT_EQ(bin_node(clip_title), nullptr);
    EXPECT_EQ(state->doc.project.items.size(), 2u) << "the timeline keeps the clip";
    was = steps();
    window.move_pointer(bin_node(song_title)->bounds.center_x(), bin_node(song_title)->bounds.center_y());
    step();
    click_bin("Delete " + song_title);
    EXPECT_TRUE(state->doc.music.empty());
    EXPECT_EQ(bin_node(song_title), nullptr);
    EXPECT_EQ(steps(), was + 1);
    EXPECT_EQ(state->editing.history.undo_steps().back().label, "Deleted " + song_title);
}

// A picture dragged onto the main track lasts the photo length of the Editing settings, as one added any other way
// does; one dragged over the main track, onto a new layer track, lasts 5 s whatever that setting says.
TEST_F(BinPanel, APictureDraggedOntoTheMainTrackLastsThePhotoLength) {
    struct Case {
        const char* what;
        std::optional<double> photo_seconds;  // the setting, none for its default
        double lasts;
    };
    const Case cases[] = {{"the default setting", std::nullopt, 3.0}, {"a photo length of 7.5 s", 7.5, 7.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_with({picture});
        if (c.photo_seconds) {
            auto e = prefs::edit_settings(app->prefs());
            e.photo_seconds = *c.photo_seconds;
            prefs::set_edit_settings(app->prefs(), e);
        }
        ASSERT_EQ(prefs::edit_settings(app->prefs()).photo_seconds, c.lasts);
        const std::string title = title_of("image");
        ASSERT_TRUE(state->timeline_view.last.has_value());
        drag_node(title, x_at(1), y_of(state->timeline_view.last->layout.main));
        ASSERT_EQ(state->doc.project.items.size(), 1u) << ::testing::PrintToString(toast_texts());
        const auto& first = state->doc.project.items[0];
        EXPECT_NEAR(first.end - first.start, c.lasts, 1e-6) << "the first picture of an empty video";
        drag_node(title, x_at(first.end + 1), y_of(state->timeline_view.last->layout.main));
        ASSERT_EQ(state->doc.project.items.size(), 2u) << ::testing::PrintToString(toast_texts());
        const auto& second = state->doc.project.items[1];
        EXPECT_NEAR(second.end - second.start, c.lasts, 1e-6) << "a picture after the last cut";
        const auto& main = state->timeline_view.last->layout.main;
        drag_node(title, x_at(0.5), static_cast<float>(state->timeline_view.last->origin.second + main.top - 20));
        ASSERT_EQ(state->doc.overlays.size(), 1u) << ::testing::PrintToString(toast_texts());
        const auto& layer = state->doc.overlays[0];
        EXPECT_NEAR(layer.end - layer.start, 5.0, 1e-6) << "a picture on a layer track";
        app.reset();
        fs::remove_all(data / "data");
        fs::remove_all(data / "projects");
    }
}

// A sound's tile plays it on the preview stream, leaving the project's playback and history alone; a second click
// stops it, and taking the sound out of the bin stops it too.
TEST_F(BinPanel, ASoundsTilePlaysOnThePreviewStreamUntilClickedAgainOrRemoved) {
    open_with({song});
    const std::string title = title_of("audio");
    ASSERT_FALSE(title.empty());
    std::string id;
    for (const auto& item : state->bin_items()) {
        if (item.is_sound()) id = item.id;
    }
    auto output = std::make_shared<fake_audio::Output>();
    state->listen.use(output, std::nullopt);
    const std::size_t steps = state->editing.history.undo_steps().size();
    click_bin(title);
    EXPECT_TRUE(state->listen.playing(id));
    EXPECT_FALSE(state->playing);
    EXPECT_EQ(state->editing.history.undo_steps().size(), steps);
    click_bin(title);
    EXPECT_FALSE(state->listen.busy()) << "a second click stops it";

    click_bin(title);
    ASSERT_TRUE(state->listen.playing(id));
    right_click_bin(title);
    choose("Remove from the bin");
    EXPECT_FALSE(state->listen.busy()) << "a sound taken out of the bin stops playing";
}

TEST_F(BinPanel, BadInputIsSaidInOneSentenceAndNothingIsHalfAdded) {
    // Two files of one name from two folders, and one that is no video at all.
    fs::create_directories(media / "other");
    const fs::path twin =
        ffmpeg(media / "other", "cover.png", {"-f", "lavfi", "-i", "color=c=blue:size=320x240", "-frames:v", "1"});
    const fs::path broken = media / "broken.mp4";
    std::ofstream(broken) << "not a video";
    open_with({picture, twin, broken, clip});
    EXPECT_TRUE(toasted("broken.mp4: This video could not be read. Use an MP4 (H.264) or WebM file."))
        << ::testing::PrintToString(toast_texts());
    ASSERT_EQ(state->bin_items().size(), 3u) << "the broken file adds nothing";
    std::size_t covers = 0;
    for (const auto& n : app->a11y().nodes()) {
        covers += n.label == "cover.png" && n.role == Role::Button ? 1 : 0;
    }
    EXPECT_EQ(covers, 2u) << "both files of one name show";

    // The clip's file vanishes after the import: using it says so and changes nothing.
    std::string clip_title;
    for (const auto& item : state->bin_items()) {
        if (item.kind == "video") {
            clip_title = item.title;
            fs::remove(state->doc.folder / std::string(*kavro_core::model::local_path(*item.visual())));
        }
    }
    const auto before = state->doc.project.items;
    drag_node(clip_title, x_at(1), y_of(state->timeline_view.last->layout.main));
    EXPECT_EQ(state->doc.project.items, before);
    EXPECT_TRUE(toasted("The file of beach.mp4 is no longer on this computer: import it again."))
        << ::testing::PrintToString(toast_texts());
    window.move_pointer(bin_node(clip_title)->bounds.center_x(), bin_node(clip_title)->bounds.center_y());
    step();
    click_bin("Add " + clip_title);
    EXPECT_EQ(state->doc.project.items, before);

    // A folder tree stored deeper than ten levels reads back ten deep; no eleventh level is made, and the panel
    // still draws.
    bf::Folders deep;
    std::optional<std::string> parent;
    for (int k = 0; k < 14; ++k) {
        deep.push_back({fmt::format("f-deep{:04}", k), fmt::format("Level {}", k + 1), parent});
        parent = deep.back().id;
    }
    state->doc.project.extra["binFolders"] = bf::write_folders(deep);
    state->bin.folder = "f-deep0013";
    step();
    EXPECT_NE(bin_node("Level 14"), nullptr) << "the crumbs reach the deepest folder";
    new_folder();
    EXPECT_TRUE(toasted("No new folder here: 10 levels deep and 200 folders at most."));
    EXPECT_EQ(bf::folder_list(state->doc.project.extra).size(), 14u);
}

TEST_F(BinPanel, AFolderOfTenThousandFilesFillsTheBinAndSaysTheRestOnce) {
    const fs::path big = data / "Big";
    fs::create_directories(big);
    for (int k = 0; k < 10000; ++k) {
        fs::copy_file(picture, big / fmt::format("p{:05}.png", k));
    }
    start_on_store(data, app::Dialogs::canned({big}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    state = app->editor();
    step();
    click("Import a folder");
    step();
    step();
    EXPECT_EQ(bf::media_list(state->doc.project.extra).size(), 300u) << "the bin's room";
    EXPECT_TRUE(toasted("9700 files weren\u2019t added: The media bin holds 300 files at most."))
        << ::testing::PrintToString(toast_texts());
    EXPECT_LT(app->toasts().size(), 10u) << "not a line per file";
    const auto folders = bf::folder_list(state->doc.project.extra);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].name, "Big") << "the folder comes in as a bin folder";
    click_bin("Open Big");
    EXPECT_NE(bin_node("p00000.png"), nullptr);
}

}  // namespace bin_gui_test
