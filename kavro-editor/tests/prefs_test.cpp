#include <gtest/gtest.h>

#include <fmt/format.h>
#include <filesystem>

#include <algorithm>
#include <fstream>

#include "kavro_editor/home/view.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "kavro_os/temp_folder.h"

namespace fs = std::filesystem;
using kavro_editor::home::view::SortKey;
using kavro_editor::prefs::Prefs;

namespace {

struct PrefsFile : ::testing::Test {
    const kavro_os::folders::TempFolder folder{"kavro-prefs"};
    const fs::path data = folder.path();
    void write(std::string_view text) { std::ofstream(data / "kavro-editor.json") << text; }
};

}  // namespace

TEST_F(PrefsFile, MissingOrMalformedGivesDefaults) {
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
        fs::remove(data / "kavro-editor.json");
        if (text) {
            write(text);
        }
        const Prefs p = Prefs::load(data);
        EXPECT_TRUE(p.night);
        EXPECT_FALSE(p.list_view);
        EXPECT_EQ(p.sort, SortKey::Edited);
        EXPECT_FALSE(p.sort_asc);
        EXPECT_EQ(p.next_shape, "original");
        EXPECT_TRUE(p.last_opened.empty());
    }
}

TEST_F(PrefsFile, RoundTripKeepsKeysOfOtherParts) {
    write(R"({"uiScale": 1.25, "editor": {"snapping": false}, "night": false, "sort": "size",
              "playheads": [["p1", 12.5]]})");
    Prefs p = Prefs::load(data);
    EXPECT_FALSE(p.night);
    EXPECT_EQ(p.sort, SortKey::Size);
    EXPECT_EQ(p.playhead("p1"), 12.5);
    EXPECT_EQ(p.playhead("p2"), 0);
    p.list_view = true;
    p.next_shape = "9:16";
    p.opened("p2");
    p.save(data);

    const auto text = kavro_os::folders::read_text(data / "kavro-editor.json");
    ASSERT_TRUE(text.has_value());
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
        EXPECT_EQ(entry.path().extension(), ".json") << "no temporary file is left: " << entry.path();
    }
}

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
    p.save("/proc/kavro-no-such-folder");  // must not throw or crash
    SUCCEED();
}
