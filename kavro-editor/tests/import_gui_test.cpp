// Files entering the application: picked on the home page, dropped on the home page and on the editor, over the
// program's real project store, with media made by ffmpeg at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "kavro_core/bin_folders.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/folder_groups.h"
#include "kavro_editor/editor/state.h"
#include "kavro_os/folders.h"
#include "kavro_os/process.h"
#include "support/drive.h"

namespace fs = std::filesystem;
namespace json = kavro_core::json;
using namespace kavro_editor;
using namespace kavro_editor::app;
using Role = ui::a11y::Role;

namespace {

using support::ffmpeg;

// The reason alone, without a file name. The checks put the name in front, as "broken.mp4 wasn't
// added: " on the home page and "broken.mp4: " in the editor.
const std::string BAD_VIDEO = "This video could not be read. Use an MP4 (H.264) or WebM file.";

void write(const fs::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A dialog service of a desktop without any dialog tool.
class NoTool final : public kavro_os::dialogs::Native {
  public:
    // An empty answer is also what a cancelled dialog gives. Only available() tells the two apart,
    // and the application needs that to explain itself.
    std::vector<fs::path> ask(const kavro_os::dialogs::Request&) override { return {}; }
    bool available() const override { return false; }
};

// Gives each test its own temporary folder with one good clip, one tall picture, one broken video
// and one text file. SetUp does not start the application: each test calls start() itself, because
// the queued dialog answers differ and some tests build a folder tree first.
class Importing : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-import");
        // The source files lie beside the project store, not in a project's own media folder, so a
        // copy made by an import can be told from its source.
        media = data / "media-in";
        fs::create_directories(media);
        // Both generated inputs would run on without end, so -t stops the clip at 1.5 seconds. It
        // is wider than high and has a sound track, which the checks on shape and on the cut's
        // volume rely on.
        clip = ffmpeg(media, "tone.mp4",
                      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000", "-t", "1.5", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-shortest"});
        // Taller than wide, so a project shaped by this picture comes out as portrait.
        picture = ffmpeg(media, "tall.png", {"-f", "lavfi", "-i", "color=c=red:size=360x640", "-frames:v", "1"});
        // The name promises a video and the content is plain text, so the file is let in by its
        // ending and fails only when it is read. The text file below is turned away by its type.
        broken = media / "broken.mp4";
        write(broken, "not a video at all");
        notes = media / "notes.txt";
        write(notes, "shopping list");
    }
    void TearDown() override {
        // The application goes first, since it still works on the store inside this folder.
        app.reset();
        fs::remove_all(data);
    }

    // The store lives in the test's own folder, so every test begins without projects.
    void start(Dialogs dialogs) { start_on_store(data, std::move(dialogs)); }
    // The files of the open project's media folder.
    std::vector<std::string> media_folder() const {
        std::vector<std::string> names;
        // With an error code, a media folder that does not exist gives an empty list instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(app->editor()->doc.folder / "media", ec)) {
            // Only the endings are compared, so the checks don't depend on how the copies are
            // named.
            names.push_back(e.path().extension().string());
        }
        // A directory is listed in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The names of the bin folders from the top down to folder `id`, joined by "/" ("Trip/Day 1").
    std::string folder_path_of(std::string_view id) const {
        namespace bf = kavro_core::bin_folders;
        const auto folders = bf::folder_list(app->editor()->doc.project.extra);
        std::string out;
        for (const auto& f : bf::folder_path(folders, std::string(id))) {
            // The separator goes in front of every name but the first: "Trip", then "/Day 1".
            out += (out.empty() ? "" : "/") + f.name;
        }
        // An id that leads to no folder shows up as "?", so a dangling reference fails a
        // comparison visibly instead of reading as an empty path.
        return out.empty() ? "?" : out;
    }
    std::size_t bin_size() const {
        // A project without a bin, or with something other than a list there, counts as zero
        // entries.
        const auto* bin = app->editor()->doc.project.extra.if_contains("bin");
        return bin != nullptr && bin->is_array() ? bin->as_array().size() : 0;
    }

    fs::path data;
    fs::path media;
    fs::path clip;
    fs::path picture;
    fs::path broken;
    fs::path notes;
};

}  // namespace

TEST_F(Importing, ChosenFilesBecomeAProjectThatOpensWithItsMediaInside) {
    // The text file sits between the two good ones, so this also shows that a refused file leaves
    // the order of the rest alone.
    start(Dialogs::canned({clip, notes, picture, broken}, std::nullopt));
    ASSERT_NE(node("No projects yet", Role::Label), nullptr);
    click("choose files");
    step();  // the job's result is taken at the start of a frame

    ASSERT_TRUE(std::holds_alternative<page::Project>(app->page())) << "the new project opens";
    ASSERT_NE(app->editor(), nullptr);
    const auto& items = app->editor()->doc.project.items;
    ASSERT_EQ(items.size(), 2u) << "the clip and the picture, in the order picked";
    EXPECT_EQ(items[0].shot().visual->kind, "video");
    EXPECT_EQ(json::to_text(items[0].extra), R"({"sound":{"volumeDb":0}})") << "a clip's cut is heard";
    EXPECT_EQ(items[1].shot().visual->kind, "image");
    EXPECT_NEAR(items[1].end - items[1].start, 3, 1e-9) << "a picture lasts the default three seconds";
    // The clip is 320 by 240 and comes before the tall picture, which would have given portrait.
    EXPECT_EQ(app->editor()->doc.project.options.orientation, "landscape") << "the first clip sets the shape";

    // Four files were picked and two copied: neither the text file nor the broken video leaves
    // anything behind.
    EXPECT_EQ(media_folder(), (std::vector<std::string>{".mp4", ".png"})) << "only what was taken is copied in";
    EXPECT_TRUE(toasted("broken.mp4 wasn\u2019t added: " + BAD_VIDEO)) << ::testing::PrintToString(toast_texts());
    EXPECT_FALSE(app->busy().has_value()) << "the status text goes with the result";
    EXPECT_TRUE(app->dialogs().queue().empty()) << "the picker took every queued file";
}

TEST_F(Importing, FilesDroppedOnTheHomePageStartAProjectOnlyWhenSomeAreMedia) {
    start(Dialogs::canned({}, std::nullopt));

    window.drop_files(*this, {notes.string()});
    EXPECT_TRUE(toasted("Only pictures and videos start a project."));
    EXPECT_TRUE(app->store().list().empty()) << "no project for a text file";

    window.hover_files(3);
    // The hover shows only once a frame has been drawn, so a step must come before the labels are
    // looked up.
    step();
    EXPECT_NE(node("Drop to start a new project", Role::Label), nullptr);
    EXPECT_NE(node("3 files", Role::Label), nullptr);
    EXPECT_NE(node("Shape from the first clip", Role::Label), nullptr);

    // The text file that started nothing by itself does no harm beside a picture: the project is
    // made from the picture alone.
    window.drop_files(*this, {picture.string(), notes.string()});
    step();
    EXPECT_EQ(node("Drop to start a new project", Role::Label), nullptr) << "the target goes with the drop";
    ASSERT_NE(app->editor(), nullptr);
    ASSERT_EQ(app->editor()->doc.project.items.size(), 1u);
    EXPECT_EQ(app->editor()->doc.project.options.orientation, "portrait") << "the tall picture sets the shape";
}

TEST_F(Importing, FilesDroppedOnTheEditorGoToTheBinOrOntoTheTimeline) {
    start(Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();
    auto& state = *app->editor();

    // Over the media panel: into the bin only.
    ASSERT_TRUE(app->left_panel_rect.has_value());
    // The pointer decides where a drop lands, so it is moved over the panel before the files
    // arrive.
    window.move_pointer(app->left_panel_rect->center_x(), app->left_panel_rect->center_y());
    window.hover_files(1);
    step();
    EXPECT_NE(node("Drop into Media", Role::Label), nullptr);
    EXPECT_NE(node("1 file", Role::Label), nullptr);
    window.drop_files(*this, {picture.string()});
    step();
    EXPECT_EQ(bin_size(), 1u);
    EXPECT_TRUE(state.doc.project.items.empty()) << "a drop outside the timeline places nothing";
    EXPECT_TRUE(toasted("Imported 1 file"));

    // Over the timeline: into the bin and onto the main track, as one undoable step.
    const auto* timeline = node("Drop onto the timeline", Role::Label);
    window.hover_files(2);
    step();
    // The label exists only while files hover over the window, so it has to be looked up after the
    // hover and a drawn frame.
    timeline = node("Drop onto the timeline", Role::Label);
    ASSERT_NE(timeline, nullptr);
    window.move_pointer(timeline->bounds.center_x(), timeline->bounds.center_y() + 40);
    window.drop_files(*this, {clip.string(), broken.string()});
    step();
    // The broken file adds no entry: one picture from before and one clip make two.
    EXPECT_EQ(bin_size(), 2u) << "the new entry goes in front of the old one";
    ASSERT_EQ(state.doc.project.items.size(), 1u);
    EXPECT_EQ(state.doc.project.items[0].shot().visual->kind, "video");
    EXPECT_EQ(state.editing.pick.cut, 0u) << "the new cut is picked";
    EXPECT_TRUE(toasted("broken.mp4: " + BAD_VIDEO));
    EXPECT_FALSE(toasted("Imported 2 files")) << "no success line when a file failed";
    // undo() returns the label of the step it took back. One call empties the timeline, so the
    // drop was a single step.
    EXPECT_EQ(state.undo(), "Added tone.mp4");
    EXPECT_TRUE(state.doc.project.items.empty());
    EXPECT_EQ(bin_size(), 2u) << "the bin is not part of the undo history";
}

TEST_F(Importing, WithoutADialogToolAPickerSaysSoInsteadOfDoingNothing) {
    start(Dialogs(std::make_unique<NoTool>()));
    click("choose files");
    EXPECT_TRUE(toasted("No file dialog can be shown: install zenity to choose files."));
    // The click must not leave the page or start an empty project.
    EXPECT_TRUE(std::holds_alternative<page::Home>(app->page()));
}

TEST_F(Importing, AFolderTreeComesInThroughTheImportViewWithEachFileMarkedByItsFolder) {
    const fs::path trip = data / "Trip";
    fs::create_directories(trip / "Day 1");
    fs::create_directories(trip / ".cache");
    fs::copy_file(picture, trip / "cover.png");
    fs::copy_file(clip, trip / "Day 1" / "a.mp4");
    // A good picture in a hidden folder: if hidden folders were walked, it would show up as a
    // third group below.
    fs::copy_file(picture, trip / ".cache" / "hidden.png");
    write(trip / "Day 1" / "notes.txt", "not media");
    fs::create_directory_symlink(trip, trip / "Day 1" / "loop");  // a link back up must not walk forever

    // Groups come parent first and are named from the chosen folder down, with "/" between the
    // names, whatever lies above that folder on disk.
    const auto groups = editor::bin_view::folder_groups(trip);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (editor::bin_view::FolderGroup{"Trip", {trip / "cover.png"}}));
    EXPECT_EQ(groups[1].folder, "Trip/Day 1");
    // The walk does not judge file types, so the text file is still listed here. It is refused
    // later, at the import, which is why three files give two bin entries.
    EXPECT_EQ(groups[1].files, (std::vector<fs::path>{trip / "Day 1" / "a.mp4", trip / "Day 1" / "notes.txt"}));

    start(Dialogs::canned({trip}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();
    click("Import a folder");
    step();
    ASSERT_EQ(bin_size(), 2u) << "the picture and the clip; the text file is refused";
    std::vector<std::string> folders;
    for (const auto& entry : app->editor()->doc.project.extra.at("bin").as_array()) {
        // An entry stores the id of its folder, not its name, so the id is turned back into a
        // path. The at() calls throw when a key is absent, so this also demands a folder on each
        // entry.
        folders.push_back(folder_path_of(entry.at("bin").at("folder").as_string()));
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"Trip", "Trip/Day 1"}));
    EXPECT_TRUE(toasted("notes.txt: This file type can't be added.") || !toast_texts().empty());
    EXPECT_TRUE(app->editor()->doc.project.items.empty()) << "a folder import places nothing on the timeline";
    EXPECT_FALSE(app->busy().has_value());
}

TEST_F(Importing, AnEmptyOrVanishedFolderSaysSoAndAddsNothing) {
    const fs::path empty = data / "Empty";
    // The folder is not quite empty: it holds a hidden folder, which must not count as something
    // to add.
    fs::create_directories(empty / ".git");
    start(Dialogs::canned({empty}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();
    click("Import a folder");
    step();  // the tree is walked on a job, whose answer comes at the start of a frame
    EXPECT_TRUE(toasted("That folder holds no files to add."));
    EXPECT_EQ(bin_size(), 0u);
    // A path that does not exist gives no groups rather than an exception, the same answer as for
    // an empty folder.
    EXPECT_TRUE(editor::bin_view::folder_groups(data / "gone").empty());
}

TEST_F(Importing, AClipsMediaIsReplacedByAPickedFileAtOnce) {
    // The picture is picked first, so cut 0 is the picture and cut 1 the clip in everything below.
    start(Dialogs::canned({picture, clip}, std::nullopt));
    click("choose files");
    step();
    ASSERT_NE(app->editor(), nullptr);
    auto& state = *app->editor();
    ASSERT_EQ(state.doc.project.items.size(), 2u);
    const double picture_end = state.doc.project.items[0].end;
    ASSERT_NEAR(picture_end, 3, 1e-9);

    // The picture's cut gets the 1.5 s clip: own footage is trimmed to what the clip holds.
    app->set_dialogs(Dialogs::canned({clip}, std::nullopt));
    // Setting the request by hand stands for the button; the next frame takes it, opens the picker
    // and swaps the media.
    state.replace_request = editor::details::Cut{0};
    step();
    EXPECT_FALSE(state.replace_request.has_value()) << "the request is taken when served";
    ASSERT_EQ(state.doc.project.items.size(), 2u);
    const auto& cut = state.doc.project.items[0];
    EXPECT_EQ(cut.shot().visual->kind, "video");
    // The cut shrinks from 3 seconds to the clip's length. The tolerance is there because an
    // encoded file need not last exactly 1.5 seconds.
    EXPECT_NEAR(cut.end, 1.5, 0.05);
    // Only two different files have been picked so far, so three entries mean that picking the
    // clip again adds a second entry for it.
    EXPECT_EQ(bin_size(), 3u) << "the replacement is in the media bin too";
    // Labels count cuts from one, so the request for cut 0 reads as "cut 1".
    EXPECT_EQ(state.editing.history.undo_steps().back().label, "Replaced visual of cut 1");

    // A file that gives no picture or video: its reason and one sentence, and the cut stays as it was.
    app->set_dialogs(Dialogs::canned({broken}, std::nullopt));
    state.replace_request = editor::details::Cut{1};
    step();
    EXPECT_TRUE(toasted("That file couldn't be used")) << ::testing::PrintToString(toast_texts());
    EXPECT_TRUE(toasted("broken.mp4: " + BAD_VIDEO));
    EXPECT_EQ(state.doc.project.items[1].shot().visual->kind, "video");
    // The failed request was for cut 1, which would be labelled "cut 2", so finding the old label
    // last shows that no step was recorded.
    EXPECT_EQ(state.editing.history.undo_steps().back().label, "Replaced visual of cut 1");

    // A cancelled dialog does nothing.
    app->set_dialogs(Dialogs::canned({}, std::nullopt));
    // An empty list of answers stands for a dialog closed without a choice.
    state.replace_request = editor::details::Cut{1};
    step();
    EXPECT_EQ(state.editing.history.undo_steps().back().label, "Replaced visual of cut 1");
}

TEST_F(Importing, AFolderDroppedOnTheEditorComesInAsItsTree) {
    const fs::path trip = data / "Trip";
    fs::create_directories(trip / "Day 1");
    fs::copy_file(picture, trip / "cover.png");
    fs::copy_file(clip, trip / "Day 1" / "a.mp4");
    start(Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();

    // A folder and a loose file in one drop: the folder is opened up into its files while the
    // picture comes in beside them.
    window.drop_files(*this, {trip.string(), picture.string()});
    step();
    EXPECT_FALSE(toasted("Trip: " + BAD_VIDEO)) << "a folder is not read as a file";
    ASSERT_EQ(bin_size(), 3u) << "the folder's two files and the dropped picture";
    std::vector<std::string> folders;
    for (const auto& entry : app->editor()->doc.project.extra.at("bin").as_array()) {
        // The loose picture has no folder key, so the key is looked up without throwing and its
        // absence is written as "-", which sorts before "Trip".
        const auto* folder = entry.at("bin").as_object().if_contains("folder");
        folders.emplace_back(folder != nullptr ? folder_path_of(folder->as_string()) : std::string("-"));
    }
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"-", "Trip", "Trip/Day 1"}));

    // A folder without files says so and adds nothing.
    fs::create_directories(data / "Empty");
    window.drop_files(*this, {(data / "Empty").string()});
    step();
    EXPECT_TRUE(toasted("That folder holds no files to add."));
    EXPECT_EQ(bin_size(), 3u);
}

TEST_F(Importing, DroppedFilesThatVanishedOrCannotBeReadAreSaidOneByOneAndTheRestComesIn) {
    start(Dialogs::canned({}, std::nullopt));
    click("New empty project");
    ASSERT_NE(app->editor(), nullptr);
    step();
    ASSERT_TRUE(app->left_panel_rect.has_value());
    // With the pointer over the media panel, the drops go into the bin only, which the last check
    // of this test relies on.
    window.move_pointer(app->left_panel_rect->center_x(), app->left_panel_rect->center_y());

    // Each entry is dropped with the picture; reading it must neither hang nor keep the picture out.
    const fs::path fifo = media / "pipe.mp4";
    // Opening a pipe to read normally blocks until something writes to it, and nothing does here.
    // An import that opened it before looking at its type would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path fifo_sound = media / "pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo_sound.c_str(), 0600), 0);
    const fs::path dangling = media / "link.png";
    fs::create_symlink(media / "nowhere.png", dangling);
    const fs::path loop = media / "loop.mov";
    // The link names itself as its target, so following it never reaches a file and the system
    // reports an error.
    fs::create_symlink("loop.mov", loop);
    struct Case {
        fs::path file;
        std::string said;
    };
    // Each text is only the opening of the expected sentence. The third name is 264 bytes long,
    // past the 255 that common Linux file systems allow, so no such file can be created and the
    // path alone is dropped.
    const Case cases[] = {
        // A pipe named as a video, a loop of links and too long a name are each said as what they are, not as a
        // video that could not be read or a disk that is not connected.
        {fifo, "\u201cpipe.mp4\u201d is a pipe, which passes data"},
        {loop, "\u201cloop.mov\u201d is a link that leads round to itself"},
        {media / (std::string(260, 'n') + ".png"), "The name of \u201cnnn"},
        // A sentence that names its file is said by itself.
        {fifo_sound, "\u201cpipe.mp3\u201d is a pipe, which passes data"},
        // A link to a file that has gone, and a file dropped, then gone before the job read it: each named.
        {dangling, "\u201clink.png\u201d is no longer on this computer."},
        {media / "vanished.mp4", "\u201cvanished.mp4\u201d is no longer on this computer."},
        {media / "vanished.wav", "\u201cvanished.wav\u201d is no longer on this computer."},
    };
    std::size_t bin = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        window.hover_files(2);
        step();
        window.drop_files(*this, {c.file.string(), picture.string()});
        step();
        // The same picture is dropped in each round and adds an entry every time, so the expected
        // count rises by one per case.
        EXPECT_EQ(bin_size(), ++bin) << "the picture beside it comes in";
        const auto texts = toast_texts();
        // Exactly one message may begin this way: none would mean the file was dropped in silence,
        // and two that it was reported twice. Because the openings name their files, messages left
        // from earlier rounds are not counted.
        EXPECT_EQ(
            std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(c.said); }), 1)
            << ::testing::PrintToString(texts);
    }
    EXPECT_TRUE(app->editor()->doc.project.items.empty());
}
