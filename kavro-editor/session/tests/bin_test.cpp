// The media bin's actions on a session with no window: listing, folders, marks, removing and deleting media, and
// putting items on the timeline.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kavro_core/bin_folders.h"
#include "kavro_core/edits/music.h"
#include "kavro_editor/editor/session.h"
#include "kavro_os/temp_folder.h"

namespace bin_test {
namespace {

namespace json = kavro_core::json;
namespace bf = kavro_core::bin_folders;
namespace fs = std::filesystem;
using kavro_editor::editor::Point;
using kavro_editor::editor::Session;
using kavro_editor::editor::media_actions::BinFilter;
using kavro_editor::editor::media_actions::BinSort;

// Own sound files in a project folder, by their places in it: the bin looks only at whether they are there.
void write_sounds(const fs::path& folder, std::initializer_list<const char*> urls) {
    fs::create_directories(folder / "media");
    // The four bytes are no playable sound, just enough for the file to exist. Each stream is a
    // temporary, so it is flushed and closed at the end of its statement, before a session looks
    // for the file.
    for (const char* url : urls) std::ofstream(folder / url) << "RIFF";
}

// A clip, a picture and a sound in the bin of an empty own project.
class Bin : public ::testing::Test {
  protected:
    void SetUp() override {
        write_sounds(folder.path(), {"media/music-0123456789ab.wav", "media/music-0123456789ac.wav"});
        kavro_core::model::Project project;
        project.kind = kavro_core::model::Kind::Own;
        // The stored order has the dates 300, 100, 200, so a list left unsorted does not pass for
        // one sorted by date. Tests also rely on the positions: entry 0 is clip-10 and entry 1 is
        // pic-2.
        project.extra["bin"] = *json::parse(R"([
            {"id": "clip-10", "kind": "video", "creatorName": "clip 10", "durationSeconds": 12,
             "bin": {"addedAt": 300, "bytes": 4000}},
            {"id": "pic-2", "kind": "image", "creatorName": "clip 2", "bin": {"addedAt": 100, "bytes": 9000}},
            {"id": "nameless", "kind": "image", "bin": {"addedAt": 200}}])");
        // The second sound has the "extracted" mark and no "bin" object. It counts in sound_list
        // but is left out of bin_items, so tests that count stored sounds start from 2 while the
        // lists show one.
        project.extra["binAudio"] = *json::parse(R"([
            {"id": "aud-0123456789ab", "track": {"source": "file", "url": "media/music-0123456789ab.wav",
             "title": "Song", "author": "", "page": null, "license": null, "duration": 30},
             "bin": {"addedAt": 400, "bytes": 100}},
            {"id": "aud-0123456789ac", "track": {"source": "file", "url": "media/music-0123456789ac.wav",
             "title": "Taken from a clip", "author": "", "page": null, "license": null, "duration": 3},
             "extracted": true}])");
        session =
            std::make_unique<Session>("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder.path()));
    }
    // Joins the ids in the order bin_items gives them, with one space between; an empty list gives
    // an empty string. The result follows session->bin, so a change of its folder, filter or sort
    // shows in the next call.
    std::string shown() const {
        std::string out;
        for (const auto& item : session->bin_items()) {
            out += (out.empty() ? "" : " ") + item.id;
        }
        return out;
    }
    kavro_os::folders::TempFolder folder{"kavro-bin"};
    std::unique_ptr<Session> session;
};

TEST_F(Bin, ListsFilterAndSortWhatTheOpenFolderHolds) {
    struct Case {
        BinFilter filter;
        BinSort sort;
        bool descending;
        const char* want;
    };
    // The dates run 100, 200, 300, 400. By name, "clip 2" comes before "clip 10", which plain text
    // order would turn around, and the nameless picture sorts last under its shown title "Your
    // file". By length, descending, 30 s and 12 s come before the pictures, which have none. By
    // size it is 9000, 4000, 100, then the entry without bytes.
    const Case cases[] = {
        {BinFilter::All, BinSort::DateAdded, false, "pic-2 nameless clip-10 aud-0123456789ab"},
        {BinFilter::All, BinSort::Name, false, "pic-2 clip-10 aud-0123456789ab nameless"},
        {BinFilter::All, BinSort::Length, true, "aud-0123456789ab clip-10 pic-2 nameless"},
        {BinFilter::All, BinSort::FileSize, true, "pic-2 clip-10 aud-0123456789ab nameless"},
        {BinFilter::Audio, BinSort::DateAdded, false, "aud-0123456789ab"},
        {BinFilter::Photos, BinSort::DateAdded, false, "pic-2 nameless"},
        {BinFilter::Videos, BinSort::DateAdded, false, "clip-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("filter {} sort {}", static_cast<int>(c.filter), static_cast<int>(c.sort)));
        session->bin.filter = c.filter;
        session->bin.sort = c.sort;
        session->bin.descending = c.descending;
        EXPECT_EQ(shown(), c.want);
    }
    // Back to the default state: the top folder, no filter, oldest first. That order puts the
    // nameless picture (200) second, which is why index 1 is read below.
    session->bin = {};
    const auto items = session->bin_items();
    EXPECT_EQ(items[1].title, "Your file") << "a picture without a name";
    session->bin_pick_all();
    EXPECT_EQ(session->bin.picked.size(), 4u) << "the extracted sound is never shown nor picked";
}

TEST_F(Bin, FoldersHoldItemsAndGiveThemBackWhenDeleted) {
    const auto trip = session->bin_new_folder(std::nullopt, "Trip");
    ASSERT_TRUE(trip);
    const auto day = session->bin_new_folder(trip, "Day 1");
    ASSERT_TRUE(day);
    EXPECT_TRUE(session->bin_move({"clip-10", "aud-0123456789ab"}, day));
    EXPECT_FALSE(session->bin_move({"clip-10"}, day)) << "already there";
    EXPECT_FALSE(session->bin_move({"pic-2"}, std::string("f-gone0000"))) << "an unknown folder";
    EXPECT_EQ(shown(), "pic-2 nameless");
    session->bin.folder = day;
    EXPECT_EQ(shown(), "clip-10 aud-0123456789ab");
    // "Day 1" lies inside "Trip", so this move would make each the ancestor of the other, and a
    // walk up to the top level would never end.
    EXPECT_FALSE(session->bin_move_folder(*trip, day)) << "into its own folder";

    // The deleted folder is the open one, so two things have to move together: its items to the
    // parent, and the session's open folder, which would otherwise name an id that is gone.
    session->bin_delete_folder(*day);
    EXPECT_EQ(session->bin.folder, trip) << "the open folder goes one level up";
    EXPECT_EQ(shown(), "clip-10 aud-0123456789ab") << "its items move up with it";
    session->bin_delete_folder(*trip);
    EXPECT_FALSE(session->doc.project.extra.contains("binFolders")) << "the last folder takes the key with it";

    // A tree stored deeper than ten levels reads back ten deep, and no eleventh level is made.
    std::optional<std::string> parent;
    // Builds the chain f-deep0000 … f-deep0011, twelve levels, each folder the parent of the next.
    // It is written straight into the project because bin_new_folder refuses to go past ten.
    bf::Folders deep;
    for (int k = 0; k < 12; ++k) {
        deep.push_back({fmt::format("f-deep{:04}", k), "Level", parent});
        parent = deep.back().id;
    }
    session->doc.project.extra["binFolders"] = bf::write_folders(deep);
    const auto read = bf::folder_list(session->doc.project.extra);
    // folder_path includes the folder itself, so 10 means that the deepest folder was kept and now
    // sits on level ten. A child of it would be on level eleven, which the next call refuses.
    EXPECT_EQ(bf::folder_path(read, std::string("f-deep0011")).size(), 10u);
    EXPECT_FALSE(session->bin_new_folder(std::string("f-deep0011"), "Too deep"));
}

TEST_F(Bin, MarksOnClipsFollowThePreviewClock) {
    EXPECT_FALSE(session->set_bin_range("pic-2", bf::Range{0, 1})) << "pictures carry no marks";
    // A range needs a length above zero and a start not before zero: 5 … 5 is empty, and -1 … 3
    // begins before the clip does.
    EXPECT_FALSE(session->set_bin_range("clip-10", bf::Range{5, 5}));
    EXPECT_FALSE(session->set_bin_range("clip-10", bf::Range{-1, 3}));

    auto visual = kavro_editor::editor::bin_view::visual_of(session->doc.project.extra.get().at("bin").at(0));
    ASSERT_TRUE(visual);
    session->preview_visual(*visual, "clip-10");
    // The marks below are given a moment counted from this start, so the test sets the clock
    // itself and needs no waiting.
    const auto start = session->preview->started;
    using std::chrono::milliseconds;
    // 3.04 s after the start the preview shows 3.04, which is stored rounded as 3. There is no out
    // mark yet, so the range ends with the clip at 12 s.
    ASSERT_TRUE(session->set_bin_point(Point::In, start + milliseconds(3040)));
    EXPECT_EQ(session->bin_range_of("clip-10"), (bf::Range{3, 12}));
    // The preview now loops over 3 … 12: 1.96 s after starting it shows 4.96, marked out at 5.0.
    ASSERT_TRUE(session->set_bin_point(Point::Out, start + milliseconds(1960)));
    EXPECT_EQ(session->bin_range_of("clip-10"), (bf::Range{3, 5}));
    EXPECT_TRUE(session->set_bin_range("clip-10", std::nullopt));
    EXPECT_EQ(session->bin_range_of("clip-10"), (bf::Range{0, 12}));

    // A marked clip lands on the main track with its marked part only.
    ASSERT_TRUE(session->set_bin_range("clip-10", bf::Range{2, 6}));
    auto marked = kavro_editor::editor::bin_view::visual_of(session->doc.project.extra.get().at("bin").at(0));
    ASSERT_TRUE(session->use_visual(*marked, 3));
    ASSERT_EQ(session->doc.project.items.size(), 1u);
    const auto& cut = session->doc.project.items[0];
    // The marks 2 … 6 give a cut of 6 - 2 = 4 s, and a video_offset of 2 makes it begin in the
    // file at the in mark.
    EXPECT_NEAR(cut.end - cut.start, 4, 1e-6);
    EXPECT_NEAR(cut.shot().video_offset, 2, 1e-6);
}

TEST_F(Bin, RemovingKeepsTheTimelineAndDeletingTakesEveryUseAsOneStep) {
    auto clip = kavro_editor::editor::bin_view::visual_of(session->doc.project.extra.get().at("bin").at(0));
    ASSERT_TRUE(session->use_visual(*clip, 3));
    ASSERT_TRUE(session->use_visual(*clip, 3));
    // The default order is oldest first and the sound has the latest date, 400, so it is the last
    // item. is_sound is asserted before std::get is used, which throws if the source holds another
    // type.
    const auto song = session->bin_items().back();
    ASSERT_TRUE(song.is_sound());
    ASSERT_TRUE(session->add_sound(std::get<json::Object>(song.source), std::nullopt, 1).has_value());
    ASSERT_EQ(session->doc.music.size(), 1u);
    EXPECT_NEAR(session->doc.music[0].end - session->doc.music[0].start, 30, 1e-6);

    session->remove_from_bin("pic-2");
    EXPECT_EQ(shown(), "nameless clip-10 aud-0123456789ab");

    // Both are taken after pic-2 has left the bin, because that removal is an undo step too and
    // would spoil the count. `before` is a copy, so the deletion does not change it.
    const auto before = session->doc.project.items;
    const std::size_t steps = session->editing.history.undo_steps().size();
    session->bin.picked = {"clip-10", "aud-0123456789ab"};
    // The picked clip and song are in use on the timeline, so this call takes their cuts and music
    // as well. With nothing in use it takes them from the bin alone and the step gets another
    // label, as the next test shows.
    ASSERT_TRUE(session->bin_remove_picked());
    for (const auto& cut : session->doc.project.items) {
        EXPECT_TRUE(!cut.shot().visual || cut.shot().visual->id != "clip-10") << "both cuts of the clip went";
    }
    EXPECT_TRUE(session->doc.music.empty()) << "the song's clip went";
    EXPECT_EQ(session->editing.history.undo_steps().size(), steps + 1) << "one undo step";
    // The label counts bin items, not uses: it says two files, although two cuts and one music
    // clip went with them.
    EXPECT_EQ(session->editing.history.undo_steps().back().label,
              "Deleted 2 files and removed the sound \u201cSong\u201d");
    EXPECT_EQ(shown(), "nameless");
    EXPECT_EQ(bf::sound_list(session->doc.project.extra).size(), 1u) << "only the sound taken from a clip stays";
    EXPECT_FALSE(session->bin_remove_picked()) << "nothing picked";

    EXPECT_EQ(session->undo(), "Deleted 2 files and removed the sound \u201cSong\u201d");
    EXPECT_EQ(session->doc.project.items, before) << "undo brings the cuts back";
}

// Taking items out of the bin is an undo step like any other: Undo puts them back where they were and Redo takes them
// out again, a redo kept from before is gone, and what came into the bin meanwhile (outside the undo history) stays
// through both. Before, the bin was written outside the history: Undo undid the step before and Redo stayed lit.
TEST_F(Bin, RemovingIsAStepUndoPutsBackAndRedoTakesOutAgain) {
    auto clip = kavro_editor::editor::bin_view::visual_of(session->doc.project.extra.get().at("bin").at(0));
    // Using the clip and undoing it leaves a step to redo, which the first removal must clear. It
    // also leaves the timeline without the clip, so the removals below touch the bin alone.
    ASSERT_TRUE(session->use_visual(*clip, 3));
    ASSERT_TRUE(session->undo());
    ASSERT_FALSE(session->editing.history.redo_steps().empty());
    const std::string all = shown();

    struct Case {
        const char* name;
        std::function<void()> remove;
        const char* left;
    };
    const Case cases[] = {
        {"a picture", [&] { session->remove_from_bin("pic-2"); }, "nameless clip-10 aud-0123456789ab"},
        {"a sound", [&] { session->remove_audio_from_bin("aud-0123456789ab"); }, "pic-2 nameless clip-10"},
        {"the picked items",
         [&] {
             // The picks are set right before the call because a removal empties the set. An
             // ASSERT returns from the function it stands in, so here it leaves the lambda and not
             // the test; the checks after c.remove() still run.
             session->bin.picked = {"nameless", "aud-0123456789ab"};
             ASSERT_TRUE(session->bin_remove_picked());
         },
         "pic-2 clip-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.remove();
        EXPECT_EQ(shown(), c.left);
        // In the first round the step to redo was the clip's; in later rounds it is the removal
        // undone at the end of the round before.
        EXPECT_TRUE(session->editing.history.redo_steps().empty()) << "a new step leaves nothing to redo";
        ASSERT_FALSE(session->editing.history.undo_steps().empty());
        EXPECT_EQ(session->editing.history.undo_steps().back().label, "Removed from the media bin");

        // A picture imported meanwhile is no part of the step.
        auto list = bf::media_list(session->doc.project.extra);
        // Put at the front with the latest date, 500, so it is first in the stored list but last
        // in the shown one. Writing the list directly adds no undo step.
        list.insert(list.begin(), *json::parse(R"({"id": "new-1", "kind": "image", "bin": {"addedAt": 500}})"));
        bf::set_media_list(session->doc.project.extra, std::move(list));

        EXPECT_EQ(session->undo(), "Removed from the media bin");
        EXPECT_EQ(shown(), all + " new-1") << "back, and the import stays";
        std::string stored;
        // The shown order comes from the dates and would hide an entry put back in the wrong
        // place, so the stored order is read as well.
        for (const auto& e : bf::media_list(session->doc.project.extra)) stored += std::string(bf::id_of(e)) + " ";
        EXPECT_EQ(stored, "new-1 clip-10 pic-2 nameless ") << "each entry in its place";
        EXPECT_EQ(session->redo(), "Removed from the media bin");
        EXPECT_EQ(shown(), std::string(c.left) + " new-1");
        ASSERT_TRUE(session->undo());
        EXPECT_EQ(shown(), all + " new-1");

        auto back = bf::media_list(session->doc.project.extra);
        std::erase_if(back, [](const json::Value& e) { return bf::id_of(e) == "new-1"; });
        bf::set_media_list(session->doc.project.extra, std::move(back));
        ASSERT_EQ(shown(), all);
    }
}

// A sound refused for starting too near the end of the video is named as what it is: music, a sound effect or a
// voice. Before, every sound was refused "for music". An own sound whose file has gone is refused as the bin refuses
// any item whose file has gone; before, a clip of a file that was not there was put on the timeline.
TEST(BinSounds, ASoundTooNearTheEndIsRefusedAsWhatItIs) {
    kavro_core::model::Project project;  // a video made from a script, 10 s long: its sounds end with it
    project.duration = 10;
    project.extra["binAudio"] = *json::parse(R"([
        {"id": "aud-0123456789ab", "track": {"source": "file", "url": "media/music-0123456789ab.wav",
         "title": "Song", "author": "", "page": null, "license": null, "duration": 30}},
        {"id": "aud-0123456789ac", "track": {"source": "file", "url": "media/music-0123456789ac.wav",
         "title": "Talk", "author": "", "page": null, "license": null, "duration": 30, "speech": true}}])");
    const kavro_os::folders::TempFolder folder("kavro-bin-sounds");
    // Both files must be there, or add_sound would refuse because of the missing file and not
    // because of the time.
    write_sounds(folder.path(), {"media/music-0123456789ab.wav", "media/music-0123456789ac.wav"});
    Session session("p", kavro_core::editor_doc::EditorDoc::make(std::move(project), folder.path()));
    const auto sounds = bf::sound_list(session.doc.project.extra);
    ASSERT_EQ(sounds.size(), 2u);
    using kavro_core::edits::music::AddKind;
    struct Case {
        const char* what;
        std::size_t sound;
        // Left empty, the track itself decides: "speech": true makes it a voice, otherwise it
        // counts as music.
        std::optional<AddKind> as;
        std::string said;
    };
    const Case cases[] = {
        {"a song as it comes", 0, std::nullopt, "Too close to the end of the video for music."},
        {"a song as a sound effect", 0, AddKind::SoundEffect, "Too close to the end of the video for a sound effect."},
        {"a spoken file as it comes", 1, std::nullopt, "Too close to the end of the video for a voice."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A start at 9.7 leaves 0.3 s of the 10 s video, too little for each of the three kinds
        // tried here.
        const auto added = session.add_sound(sounds[c.sound].as_object(), std::nullopt, 9.7, c.as);
        ASSERT_FALSE(added.has_value());
        EXPECT_EQ(added.error().sentence, c.said);
        EXPECT_TRUE(session.doc.music.empty());
    }
    // An own sound whose file went from the project is refused wherever it would go, saying what to do.
    fs::remove(folder.path() / "media/music-0123456789ab.wav");
    // At 1 s there are 9 s left, so the time cannot be the reason here. `sounds` still holds the
    // entry, as just the file was removed.
    const auto gone = session.add_sound(sounds[0].as_object(), std::nullopt, 1);
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().sentence, "The file of Song is no longer on this computer: import it again.");
    EXPECT_TRUE(session.doc.music.empty());
}

TEST_F(Bin, FilesReadLandInTheOpenFolderAndFolderTreesBecomeBinFolders) {
    const auto open = session->bin_new_folder(std::nullopt, "Shoot");
    ASSERT_TRUE(open);
    session->bin.folder = open;
    kavro_media::import::ReadFiles read;
    read.bin_entries.push_back(
        json::Object{{"id", "new-pic"}, {"kind", "image"}, {"bin", json::Object{{"addedAt", 9}}}});
    // The folder is given as a path of names here, not as an id. add_read makes those folders
    // under the open one, which gives the path "Shoot", "Trip", "Day 1" checked below.
    read.bin_entries.push_back(
        json::Object{{"id", "tree-pic"}, {"kind", "image"}, {"bin", json::Object{{"folder", "Trip/Day 1"}}}});
    for (int k = 0; k < 7; ++k) {
        read.failed.push_back({fmt::format("n{}.txt", k), "This file type can't be added."});
    }
    read.failed.push_back({"broken.mp4", "This video could not be read."});
    read.failed.push_back({"gone.wav", "\u201cgone.wav\u201d is no longer on this computer."});
    session->messages.clear();
    session->add_read(std::move(read), false, 3);

    EXPECT_EQ(shown(), "new-pic") << "the open folder gets what was read";
    const auto folders = bf::folder_list(session->doc.project.extra);
    // Searched by name, since the folder's id was made during add_read.
    const auto tree = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.name == "Day 1"; });
    ASSERT_NE(tree, folders.end());
    const auto path = bf::folder_path(folders, tree->id);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].name, "Shoot");
    EXPECT_EQ(path[1].name, "Trip");
    session->bin.folder = tree->id;
    EXPECT_EQ(shown(), "tree-pic");
    EXPECT_EQ(session->messages, (std::vector<std::string>{"7 files weren\u2019t added: This file type can't be added.",
                                                           "broken.mp4: This video could not be read.",
                                                           "\u201cgone.wav\u201d is no longer on this computer."}))
        << "many files of one reason are said once, and a sentence naming its file is said alone";
}

TEST_F(Bin, UsingAPictureInAScriptProjectNeedsAPickedCut) {
    // Clearing the kind turns the fixture's own project into a script one, where use_visual needs
    // a picked cut; this new session has none.
    session->doc.project.kind.reset();
    auto pic = kavro_editor::editor::bin_view::visual_of(session->doc.project.extra.get().at("bin").at(1));
    session->messages.clear();
    EXPECT_FALSE(session->use_visual(*pic, 3));
    ASSERT_FALSE(session->messages.empty());
    EXPECT_EQ(session->messages.back(), "Select a cut first.");
}

TEST(BinSounds, EverySoundWhateverFolderIsOpenAndWhateverTheFilter) {
    json::Object extra;
    extra["binAudio"] = *json::parse(R"([
        {"id": "aud-0000000000a1", "track": {"source": "file", "url": "media/music-0000000000a1.wav", "title": "Top", "author": "", "page": null, "license": null, "duration": 30},
         "bin": {"addedAt": 400}},
        {"id": "aud-0000000000a2", "track": {"source": "file", "url": "media/music-0000000000a2.wav", "title": "Deep", "author": "", "page": null, "license": null, "duration": 5},
         "bin": {"addedAt": 100, "folder": "f1"}},
        {"id": "aud-0000000000a3", "track": {"source": "file", "url": "media/music-0000000000a3.wav", "title": "Taken", "author": "", "page": null, "license": null, "duration": 3},
         "extracted": true}])");
    const json::Kept project(std::move(extra));
    struct Case {
        std::optional<std::string> folder;
        BinFilter filter;
        BinSort sort;
        bool descending;
        const char* want;
    };
    // Photos and Videos would hide the sounds if the filter were applied, and "gone" names no
    // folder. The sort does apply: dates 100 and 400, names descending "Top" then "Deep", lengths
    // 5 s and 30 s.
    const Case cases[] = {
        {std::nullopt, BinFilter::Photos, BinSort::DateAdded, false, "aud-0000000000a2 aud-0000000000a1"},
        {"f1", BinFilter::Videos, BinSort::DateAdded, false, "aud-0000000000a2 aud-0000000000a1"},
        {"gone", BinFilter::All, BinSort::Name, true, "aud-0000000000a1 aud-0000000000a2"},
        {std::nullopt, BinFilter::Audio, BinSort::Length, false, "aud-0000000000a2 aud-0000000000a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("folder {} filter {}", c.folder.value_or("top"), static_cast<int>(c.filter)));
        kavro_editor::editor::bin_view::BinState state;
        state.folder = c.folder;
        state.filter = c.filter;
        state.sort = c.sort;
        state.descending = c.descending;
        std::string out;
        for (const auto& item : kavro_editor::editor::bin_view::bin_sounds(project, state)) {
            EXPECT_TRUE(item.is_sound());
            out += (out.empty() ? "" : " ") + item.id;
        }
        EXPECT_EQ(out, c.want);
    }
}

}  // namespace
}  // namespace bin_test

namespace bin_test {
namespace {

// A sound added again from the same stored file is the item Media holds already, moved first: before, each add put
// another item for the same file.
TEST_F(Bin, TheSameSoundAddedAgainIsOneItem) {
    const auto track = [](std::string_view hex, std::string_view title) {
        return json::Object{{"source", "file"}, {"url", fmt::format("media/music-{}.wav", hex)},
                            {"title", title},   {"author", ""},
                            {"page", nullptr},  {"license", nullptr},
                            {"duration", 8}};
    };
    // sound_list includes both of the fixture's sounds, so this is 2 and the list must end at 4,
    // not 5.
    const std::size_t before = bf::sound_list(session->doc.project.extra).size();
    ASSERT_TRUE(session->add_own_sound(track("0000000000b1", "Song"), 100));
    ASSERT_TRUE(session->add_own_sound(track("0000000000b2", "Other"), 100));
    // The url is that of the first add, so the id aud-0000000000b1 is found again. Its entry moves
    // to the front; without that move b2, added later, would come first.
    ASSERT_TRUE(session->add_own_sound(track("0000000000b1", "Song"), 100));
    const auto sounds = bf::sound_list(session->doc.project.extra);
    ASSERT_EQ(sounds.size(), before + 2);
    EXPECT_EQ(bf::sound_facts_of(sounds[0].as_object()).id, "aud-0000000000b1");
    EXPECT_EQ(bf::sound_facts_of(sounds[1].as_object()).id, "aud-0000000000b2");
}

}  // namespace
}  // namespace bin_test
