// The user's keymap as the application reads it from the preferences at start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/keymap.h"
#include "kavro_editor/prefs.h"
#include "kavro_os/folders.h"
#include "kavro_os/headless.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
namespace keymap = kavro_editor::editor::keymap;

namespace {

struct StoredKeymap : ::testing::Test {
    fs::path data = kavro_os::folders::fresh_temp_dir("kavro-keymap-prefs");
    kavro_os::window::Headless window{1440, 940};
    keymap::Keymap saved = keymap::current();
    void TearDown() override {
        keymap::set_current(saved);
        fs::remove_all(data);
    }
    void write_prefs(const std::string& text) {
        fs::create_directories(data / "d");
        std::ofstream(data / "d" / prefs::FILE_NAME) << text;
    }
};

}  // namespace

TEST_F(StoredKeymap, StartUpInstallsItAndSaysWhatIsWrong) {
    const struct {
        const char* shortcuts;
        const char* split_key;  // what Mod+KeyB / KeyS run afterwards
        std::optional<std::string> toast_start;
    } cases[] = {
        {R"({"keys":{"split":["F4"]},"order":["split"]})", "F4", std::nullopt},
        // A damaged keymap: the built-in keys, one flagged sentence, the rest of the preferences kept.
        {R"({"keys":["F4"]})", "Mod+KeyB", "Your keyboard shortcuts could not be read"},
        {R"("split")", "Mod+KeyB", "Your keyboard shortcuts could not be read"},
        // A clash: the user's key wins and the clash is said.
        {R"({"keys":{"split":["KeyS"]}})", "KeyS", "S is the key of both \"Split at the playhead\""},
        // Unknown actions are dropped and said; the rest is used.
        {R"({"keys":{"nope":["F1"],"split":["F4"]},"order":["nope","split"]})", "F4",
         "The shortcut for \"nope\" was left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcuts);
        write_prefs(std::string(R"({"night": false, "shortcuts": )") + c.shortcuts + "}");
        app::KavroApp app(app::Folders{data / "d", data / "p"}, window, app::JobMode::Inline);
        EXPECT_EQ(keymap::current().action_for(c.split_key), "split");
        EXPECT_FALSE(app.prefs().night) << "the other preferences are read";
        if (c.toast_start) {
            ASSERT_EQ(app.toasts().size(), 1U);
            EXPECT_TRUE(app.toasts()[0].text.starts_with(*c.toast_start)) << app.toasts()[0].text;
            EXPECT_TRUE(app.toasts()[0].flagged);
        } else {
            EXPECT_TRUE(app.toasts().empty());
        }
    }
}
