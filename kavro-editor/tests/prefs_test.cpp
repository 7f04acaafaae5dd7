/*
 * Checks how the preferences survive a trip through their file, and what happens when that file is
 * missing, damaged, unreadable, too large or too full. Most cases put a text into a folder of
 * their own, load it, and then look at the values, the sentence for the user and the files left in
 * the folder. Loading moves a bad file aside and saving writes the new one, so load has to come
 * before save or the user's old file would be overwritten. Keys that the preferences don't know
 * must pass through both steps unchanged. The last case also switches the edition, which is shared
 * by the whole process.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <filesystem>

#include <algorithm>
#include <fstream>

#include "kavro_core/json.h"
#include "kavro_editor/flavor.h"
#include "kavro_editor/home/view.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

namespace fs = std::filesystem;
using kavro_editor::home::view::SortKey;
using kavro_editor::prefs::Prefs;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with a folder of its own. The
// folder has to stay declared before the path that is taken from it, since members are initialised
// in that order.
struct PrefsFile : ::testing::Test {
    const kavro_os::folders::TempFolder folder{"kavro-prefs"};
    const fs::path data = folder.path();
    // Replaces whatever the file held. The stream is a temporary that closes at the end of the
    // statement, so the text is on disk before a load follows.
    void write(std::string_view text) { std::ofstream(data / "kavro-editor.json") << text; }
};

}  // namespace

TEST_F(PrefsFile, MissingOrMalformedGivesDefaults) {
    // The null entry means no file at all, while an empty file already counts as damaged. One
    // known key of the wrong type is enough to give up the whole document, and so is a template
    // that lacks keys, is a list or names a key twice. The template cases say night is false, yet
    // the default true is expected: nothing is kept from a damaged file.
    const char* cases[] = {nullptr,
                           "",
                           "not json",
                           "[1,2]",
                           R"({"sort": "newest"})",
                           R"({"night": "yes"})",
                           R"({"lastOpened": [1]})",
                           R"({"playheads": [["a"]]})",
                           R"({"night": false, "templates": [{"v": 1, "id": "tpl-1"}]})",
                           R"({"night": false, "templates": [[1, "a", "n", "c", "9:16", "portrait", [], [], [], [],)"
                           R"( []]]})",
                           R"({"night": false, "templates": [{"v": 1, "v": 1, "id": "a", "name": "n",)"
                           R"( "createdAt": "c", "frame": "9:16", "orientation": "p", "slots": [], "overlays": [],)"
                           R"( "effects": [], "music": []}]})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text ? text : "(missing)");
        // Clears what the round before may have left, so that the null case really finds no file.
        fs::remove(data / "kavro-editor.json");
        if (text) {
            write(text);
        }
        std::optional<std::string> said;
        const Prefs p = Prefs::load(data, said);
        EXPECT_TRUE(p.night);
        EXPECT_FALSE(p.list_view);
        EXPECT_EQ(p.sort, SortKey::Edited);
        EXPECT_FALSE(p.sort_asc);
        EXPECT_EQ(p.next_shape, "original");
        EXPECT_TRUE(p.last_opened.empty());
        // A file there that gave the defaults is kept aside whole before they are saved in its place.
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string().starts_with("kavro-editor.json.damaged-")) aside.push_back(e.path());
        }
        // Loading alone never puts the defaults on disk; the name stays free until something
        // saves.
        EXPECT_FALSE(fs::exists(data / "kavro-editor.json"));
        ASSERT_EQ(aside.size(), text ? 1u : 0u);
        // Having no file is the normal first start, so nothing is said about it.
        EXPECT_EQ(said.has_value(), text != nullptr);
        if (text) {
            EXPECT_EQ(kavro_os::folders::read_text(aside[0]), std::optional<std::string>(text));
            EXPECT_EQ(*said, fmt::format("Your preferences file was damaged, so it was set aside as {} and the "
                                         "default preferences are in use.",
                                         aside[0].filename().string()));
            // Otherwise the next round would find two files set aside and its count of one would
            // fail.
            fs::remove(aside[0]);
        }
    }
}

// A file that cannot be read at all is kept aside as well: the defaults never replace it.
TEST_F(PrefsFile, AFileThatCannotBeReadIsSetAsideBeforeTheDefaultsReplaceIt) {
    // A folder with something in it stands where the file should be. Reading it as a file fails
    // for any user, whereas taking away permissions would not stop root, and a plain remove cannot
    // clear it because it isn't empty.
    fs::create_directories(data / "kavro-editor.json" / "inside");
    std::optional<std::string> said;
    const Prefs p = Prefs::load(data, said);
    EXPECT_EQ(p.next_shape, "original");
    ASSERT_TRUE(said);
    EXPECT_TRUE(
        said->starts_with("Your preferences file couldn\u2019t be read, so it was set aside as "
                          "kavro-editor.json.unreadable-"))
        << *said;
    EXPECT_FALSE(fs::exists(data / "kavro-editor.json"));
    // Saving only works once the folder has been moved out of the way, as a file cannot replace it
    // under the same name.
    p.save(data);
    EXPECT_TRUE(fs::is_regular_file(data / "kavro-editor.json"));
}

TEST_F(PrefsFile, RoundTripKeepsKeysOfOtherParts) {
    // Two values here are never touched through Prefs below, uiScale and the editor's snapping.
    // They have to come out of the save as they went in, beside the changed ones.
    write(R"({"uiScale": 1.25, "editor": {"snapping": false}, "night": false, "sort": "size",
              "playheads": [["p1", 12.5]]})");
    Prefs p = Prefs::load(data);
    EXPECT_FALSE(p.night);
    EXPECT_EQ(p.sort, SortKey::Size);
    EXPECT_EQ(p.playhead("p1"), 12.5);
    // An id without a stored playhead starts at 0.
    EXPECT_EQ(p.playhead("p2"), 0);
    p.list_view = true;
    p.next_shape = "9:16";
    p.opened("p2");
    p.save(data);

    const auto text = kavro_os::folders::read_text(data / "kavro-editor.json");
    ASSERT_TRUE(text.has_value());
    // The raw text is searched, so these two checks also pin the way numbers and spaces are
    // written.
    EXPECT_NE(text->find("\"uiScale\": 1.25"), std::string::npos) << *text;
    EXPECT_NE(text->find("\"snapping\": false"), std::string::npos) << *text;
    const Prefs again = Prefs::load(data);
    EXPECT_TRUE(again.list_view);
    EXPECT_EQ(again.next_shape, "9:16");
    EXPECT_EQ(again.sort, SortKey::Size);
    EXPECT_EQ(again.last_opened, (std::vector<std::string>{"p2"}));
    EXPECT_EQ(again.playhead("p1"), 12.5);
    // The save also gives the presets folder its copy of the (empty) preset lists.
    EXPECT_TRUE(fs::is_regular_file(data / "presets" / "presets.json"));
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.is_directory()) continue;
        // A save that left a half-written or temporary file behind would show up here by its other
        // extension. The presets folder is skipped above.
        EXPECT_EQ(entry.path().extension(), ".json") << "no temporary file is left: " << entry.path();
    }
}

namespace {

// A kept template of id "tpl-{n as 12 hexadecimal digits}".
std::string a_template(int n) {
    // Doubled braces are literal ones for fmt. The keys are all spelled out because a template
    // that lacks some of them makes the whole file count as damaged.
    return fmt::format(R"({{"v":1,"id":"tpl-{:012x}","name":"T{}","createdAt":"2026-01-02T03:04:05.006Z",)"
                       R"("frame":"16:9","orientation":"landscape","slots":[{{"length":2,"kind":"image"}}],)"
                       R"("overlays":[],"effects":[],"music":[]}})",
                       n, n);
}

}  // namespace

// A file past the size limit is never parsed: it is set aside under a name of its own, the defaults are used, and
// the sentence says where it went. A file at the limit is read.
TEST_F(PrefsFile, AFileTooLargeIsSetAsideWithASentenceAndTheDefaultsAreUsed) {
    const auto zeros = [](std::uint64_t bytes) {  // a JSON array of zeros of exactly `bytes`
        std::string text(bytes, '0');
        text.front() = '[';
        text.back() = ']';
        // For 6 bytes the loop leaves [0,0,] and the step after it blanks the last comma, giving
        // [0,0 ]; 5 bytes give [0,0] directly. The text stays valid JSON at either parity.
        for (std::size_t i = 2; i + 1 < text.size(); i += 2) text[i] = ',';
        if (text[text.size() - 2] == ',') text[text.size() - 2] = ' ';
        return text;
    };
    // An array would count as damaged if it were parsed, so the too-large name and sentence
    // checked below show that the size is judged first.
    write(zeros(kavro_editor::prefs::MAX_PREFS_BYTES + 1));
    std::optional<std::string> said;
    const Prefs p = Prefs::load(data, said);
    EXPECT_TRUE(p.night);
    EXPECT_TRUE(p.templates.empty());
    EXPECT_FALSE(fs::exists(data / "kavro-editor.json"));
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(data)) aside.push_back(entry.path().filename());
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_TRUE(aside[0].string().starts_with("kavro-editor.json.too-large-")) << aside[0];
    EXPECT_EQ(fs::file_size(data / aside[0]), kavro_editor::prefs::MAX_PREFS_BYTES + 1) << "kept whole";
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, fmt::format("Your preferences file was larger than 16 MB, so it was set aside as {} and the "
                                 "default preferences are in use.",
                                 aside[0].string()));
    // Leaves the folder empty for the second half, which needs a file of exactly the limit.
    fs::remove(data / aside[0]);

    const std::string head = R"({"night":false,"x":")";
    // The 2 taken off is for the closing quote and brace. The filling is one long string, so the
    // file reaches the size limit while holding only a few values.
    write(head + std::string(kavro_editor::prefs::MAX_PREFS_BYTES - head.size() - 2, 'a') + "\"}");
    ASSERT_EQ(fs::file_size(data / "kavro-editor.json"), kavro_editor::prefs::MAX_PREFS_BYTES);
    said.reset();
    EXPECT_FALSE(Prefs::load(data, said).night);
    EXPECT_FALSE(said);
    EXPECT_TRUE(fs::exists(data / "kavro-editor.json"));
}

// A file under the size limit made of tiny values would still take half a gigabyte parsed: past the count of
// values it is set aside like a file too large, whichever shape holds them. The count itself is read.
TEST_F(PrefsFile, AFileOfTooManyValuesIsSetAsideLikeOneTooLarge) {
    constexpr std::size_t cap = kavro_editor::prefs::MAX_PREFS_VALUES;
    // Joins n copies with commas and no brackets: three of "0" give 0,0,0. The space is reserved
    // at once because n runs to about two million.
    const auto many = [](std::size_t n, std::string_view item) {
        std::string text;
        text.reserve(n * (item.size() + 1));
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) text += ',';
            text += item;
        }
        return text;
    };
    // Each counts the document, its keys and its lists: one more than the cap.
    const struct {
        const char* what;
        std::string text;
    } shapes[] = {
        {"zeros", "[" + many(cap, "0") + "]"},
        {"zeros beside the known keys", R"({"night":false,"kept":[)" + many(cap - 4, "0") + "]}"},
        {"empty template slots",
         R"({"templates":[{"v":1,"id":"t","name":"Many","createdAt":"","frame":"16:9","orientation":"h",)"
         R"("overlays":[],"effects":[],"music":[],"slots":[)" +
             many(cap - 23, "{}") + "]}]}"},
    };
    // In the second shape the document, two keys, the value of night and the list make 5, and 5 +
    // cap - 4 is one over. In the third the wrapping counts 24: the document, the templates key
    // and its list, the template, and its ten keys with their ten values. The empty slots add cap
    // - 23, again one over.
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.what);
        write(shape.text);
        // Rules out the other limit, so that only the number of values can be the reason for
        // setting the file aside.
        ASSERT_LT(shape.text.size(), kavro_editor::prefs::MAX_PREFS_BYTES);
        std::optional<std::string> said;
        const Prefs p = Prefs::load(data, said);
        // The second shape says false, so true shows that not even a sound key is taken from a
        // file over the limit.
        EXPECT_TRUE(p.night);
        EXPECT_TRUE(p.templates.empty());
        EXPECT_FALSE(fs::exists(data / "kavro-editor.json"));
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(data)) aside.push_back(entry.path().filename());
        ASSERT_EQ(aside.size(), 1U);
        EXPECT_TRUE(aside[0].string().starts_with("kavro-editor.json.too-large-")) << aside[0];
        ASSERT_TRUE(said);
        EXPECT_EQ(*said, fmt::format("Your preferences file held more than 2 million values, so it was set aside "
                                     "as {} and the default preferences are in use.",
                                     aside[0].string()));
        fs::remove(data / aside[0]);
    }

    // At the cap exactly the file is read.
    write(R"({"night":false,"kept":[)" + many(cap - 5, "0") + "]}");
    std::optional<std::string> said;
    // The same five entries around cap - 5 zeros come to the cap itself, which is still allowed;
    // false is the file's own value and not the default.
    EXPECT_FALSE(Prefs::load(data, said).night);
    EXPECT_FALSE(said);
    EXPECT_TRUE(fs::exists(data / "kavro-editor.json"));
}

// The lists are held to their lengths when read, not only when added to: the newest first, each id once.
TEST_F(PrefsFile, ListsAreHeldToTheirLengthsOnLoad) {
    std::string templates, ids, heads;
    // Entry 3 repeats the id of entry 1. The later copy is dropped, so entry 4 moves up to index
    // 3.
    for (int i = 0; i < 30; ++i) templates += (i ? "," : "") + a_template(i == 3 ? 1 : i);
    // Entry 5 repeats p0 in the same way. Each later id moves up one place, which makes p200 the
    // last of the 200 kept.
    for (int i = 0; i < 250; ++i) ids += fmt::format(R"({}"p{}")", i ? "," : "", i == 5 ? 0 : i);
    for (int i = 0; i < 250; ++i) heads += fmt::format(R"({}["p{}",{}])", i ? "," : "", i, i);
    write(fmt::format(R"({{"templates":[{}],"lastOpened":[{}],"playheads":[{}]}})", templates, ids, heads));
    const Prefs p = Prefs::load(data);
    ASSERT_EQ(p.templates.size(), kavro_core::templates::MAX_TEMPLATES);
    EXPECT_EQ(p.templates[0].id, "tpl-000000000000");
    EXPECT_EQ(p.templates[3].id, "tpl-000000000004") << "the repeated id once, at its newest place";
    ASSERT_EQ(p.last_opened.size(), kavro_editor::prefs::MAX_LAST_OPENED);
    EXPECT_EQ(std::count(p.last_opened.begin(), p.last_opened.end(), "p0"), 1);
    EXPECT_EQ(p.last_opened.back(), "p200");
    ASSERT_EQ(p.playheads.size(), kavro_editor::prefs::MAX_LAST_OPENED);
    // No id repeats among the playheads, so the cut falls one earlier than above. The surplus goes
    // from the end, where the oldest are.
    EXPECT_EQ(p.playheads.back().first, "p199");
}

// After 205 projects the list runs from p204 down to p5, the first five having dropped off.
// Opening p150 again moves it to the front instead of adding it twice, so the length stays 200 and
// p204 comes second.
TEST(PrefsOpened, MostRecentFirstAndAtMostTwoHundred) {
    Prefs p;
    for (int i = 0; i < 205; ++i) {
        p.opened(fmt::format("p{}", i));
    }
    p.opened("p150");
    ASSERT_EQ(p.last_opened.size(), 200u);
    EXPECT_EQ(p.last_opened[0], "p150");
    EXPECT_EQ(p.last_opened[1], "p204");
    EXPECT_EQ(std::count(p.last_opened.begin(), p.last_opened.end(), "p150"), 1);
}

TEST(PrefsSave, UnwritableFolderIsQuiet) {
    Prefs p;
    // Linux lets nobody create folders under /proc, not even root, so the save fails whatever
    // rights the tests run with.
    p.save("/proc/kavro-no-such-folder");  // must not throw or crash
    SUCCEED();
}

TEST_F(PrefsFile, TheWholeDocumentIsWrittenInItsKeyOrderAndReadsBackTheSame) {
    // A document of a few keys, some of another owner, and an "editor" section missing most of its keys.
    write(R"({"aiStyle": "calm", "editor": {"bubbleShape": "round", "snapping": false}, "night": false,
              "edit": {"loudness": -99}})");
    // One load and save turns the partial document into a full one: missing keys get their
    // defaults, unknown ones are carried along.
    Prefs::load(data).save(data);
    const auto text = kavro_os::folders::read_text(data / "kavro-editor.json");
    ASSERT_TRUE(text);
    const auto doc = kavro_core::json::parse(*text);
    ASSERT_TRUE(doc && doc->is_object());
    // Boost.JSON keeps an object's keys in the order they were inserted or read, so comparing
    // these lists checks the order as well as the names.
    const auto keys_of = [](const boost::json::object& o) {
        std::vector<std::string> out;
        for (const auto& kv : o) out.emplace_back(kv.key());
        return out;
    };
    const std::vector<std::string> top = {
        "night",         "onboarded",  "betaUpdates", "nextShape",      "listView",      "sort",
        "sortAsc",       "lastOpened", "playheads",   "editor",         "exports",       "exportFolders",
        "adjustPresets", "luts",       "text",        "captionPresets", "stickers",      "transitions",
        "effects",       "animations", "templates",   "laneSizes",      "favourites",    "music",
        "sounds",        "edit",       "shortcuts",   "uiScale",        "exportPresets", "mcpOn",
        "mcpAllowed",    "mcpRefused", "mcpWeb",      "splashReel",     "aiVoice",       "aiStyle"};
    EXPECT_EQ(keys_of(doc->as_object()), top) << "the 35 keys in order, then the others as read";
    const auto& editor = doc->as_object().at("editor").as_object();
    // The section follows the same rule as the document: known keys in their fixed order, then
    // bubbleShape, though it came first in the text that was read.
    const std::vector<std::string> editor_keys = {
        "snapping",    "mainMagnet", "linkage",      "timelineH",   "leftW",      "rightW",      "binList",
        "previewAxis", "axisAudio",  "trackSize",    "waveSize",    "linkKinds",  "framesClock", "previewQuality",
        "guides",      "guideKind",  "rulers",       "rulerGuides", "scope",      "meters",      "binSort",
        "binDesc",     "layout",     "savedLayouts", "record",      "bubbleShape"};
    EXPECT_EQ(keys_of(editor), editor_keys);
    EXPECT_EQ(editor.at("snapping"), boost::json::value(false)) << "what was read is kept";
    // A value that has not been set is written as null, so its key is present in the file all the
    // same.
    EXPECT_TRUE(editor.at("timelineH").is_null());
    EXPECT_TRUE(editor.at("record").is_object());
    EXPECT_EQ(doc->as_object().at("edit").as_object().size(), 18u);
    // A number out of range is put right on its own and the rest of the document stands, unlike a
    // value of the wrong type, which condemns the whole file.
    EXPECT_EQ(doc->as_object().at("edit").as_object().at("loudness"), boost::json::value(-14)) << "repaired";
    EXPECT_TRUE(doc->as_object().at("splashReel").is_null());
    EXPECT_EQ(doc->as_object().at("aiStyle"), boost::json::value("calm"));
    EXPECT_NE(text->find("\"uiScale\": 1.0"), std::string::npos) << "a float is written with its fraction";

    // Read and written again: the same text.
    Prefs::load(data).save(data);
    // A second round has to be a standstill: if key order, number format or repaired values still
    // shifted, the file would change with every save.
    EXPECT_EQ(kavro_os::folders::read_text(data / "kavro-editor.json"), text);
    const Prefs again = Prefs::load(data);
    EXPECT_FALSE(again.night);
    EXPECT_EQ(kavro_editor::prefs::edit_settings(again).loudness, -14);
    EXPECT_FALSE(kavro_editor::prefs::onboarded(again));
    EXPECT_TRUE(kavro_editor::prefs::splash_reel(again).empty());
}

// A fresh file of each edition holds every group that edition reads, with its defaults, and reads back the same:
// the assistant's video and picture-check groups are written before anything changes them, the editor has none.
TEST_F(PrefsFile, AFreshFileHoldsTheGroupsOfItsEdition) {
    // The edition is the process's: put back whatever the test ends on.
    struct Edition {
        // Reads the edition when the object is made, before the loop stores another. The
        // destructor also runs when a failed ASSERT leaves the test early, so later tests in the
        // process don't inherit the changed edition.
        std::uint8_t before = kavro_editor::flavor::FLAVOR.load();
        ~Edition() { kavro_editor::flavor::FLAVOR.store(before); }
    } const kept;
    for (const std::uint8_t edition : {0, 1}) {
        SCOPED_TRACE(edition);
        // Has to come before the load and save, because the edition in force decides which groups
        // go into the file.
        kavro_editor::flavor::FLAVOR.store(edition);
        fs::remove(data / "kavro-editor.json");
        Prefs::load(data).save(data);
        const auto text = kavro_os::folders::read_text(data / "kavro-editor.json");
        ASSERT_TRUE(text);
        const auto doc = kavro_core::json::parse(*text);
        ASSERT_TRUE(doc && doc->is_object());
        const auto& o = doc->as_object();
        if (edition == 0) {
            EXPECT_FALSE(o.contains("aiVideo"));
            EXPECT_FALSE(o.contains("aiCheck"));
            continue;
        }
        ASSERT_TRUE(o.contains("aiVideo") && o.contains("aiCheck"));
        // Objects in Boost.JSON are equal whatever the order of their keys, so this compares names
        // and values only.
        EXPECT_EQ(o.at("aiVideo"), kavro_core::json::parse(R"({"frame": 0, "quality": 1, "cutFree": false,
                                                               "between": 1, "transition": 0.5})"));
        EXPECT_EQ(o.at("aiCheck"),
                  kavro_core::json::parse(R"({"on": true, "strongOnly": true, "partsPerRequest": 12})"));
        const Prefs again = Prefs::load(data);
        // The defaults written to the file and those of the type must agree; a default changed in
        // just one of them fails here or in the comparison above.
        EXPECT_EQ(kavro_editor::prefs::ai_video(again), kavro_editor::prefs::AiVideo{})
            << "the written defaults leave the cut lengths to the video's shape";
        EXPECT_EQ(kavro_editor::prefs::ai_check(again), kavro_editor::prefs::AiCheck{});
        again.save(data);
        EXPECT_EQ(kavro_os::folders::read_text(data / "kavro-editor.json"), text) << "read and written: the same";
    }
}
