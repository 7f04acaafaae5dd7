// The brand kit card as a user meets it: opened from the palette, a colour typed in, files picked, both removed,
// and a damaged index set aside without losing the stored files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kavro_editor/app/app.h"
#include "kavro_editor/palette.h"
#include "kavro_os/folders.h"
#include "support/drive.h"

namespace fs = std::filesystem;
using namespace kavro_editor;
using namespace kavro_editor::app;

namespace {

// Drives the brand kit card through the real app on a fresh temporary folder for each test. SetUp
// writes the two sample files and starts the app on that folder, open_from_palette brings the card
// up, and the tests then check both the drawn nodes and app->brand, which holds a value only while
// the card is open.
class BrandCard : public support::AppFrames {
  protected:
    void SetUp() override {
        data = kavro_os::folders::fresh_temp_dir("kavro-brand-card");
        logo = data / "logo.png";
        // Eight signature bytes and 32 filler bytes: enough to be accepted as a picture here,
        // though no real image follows.
        std::ofstream(logo, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(32, '\1');
        notes = data / "notes.mp4";
        std::ofstream(notes, std::ios::binary) << "not a video";
        start_on_store(data);
    }
    void TearDown() override {
        // The app goes first, so nothing it holds still uses the folder when it is deleted.
        app.reset();
        fs::remove_all(data);
    }
    void open_from_palette() {
        // Runs every entry the search "brand" gives, not just the first.
        for (const auto& e : palette::entries(app->home_projects(), "brand")) {
            palette::run(*app, e);
        }
        step();
    }

    fs::path data;
    fs::path logo;
    fs::path notes;
};

TEST_F(BrandCard, ColoursAndFilesAreAddedAndRemoved) {
    open_from_palette();
    ASSERT_TRUE(app->brand.has_value());
    EXPECT_NE(node("No brand colours yet."), nullptr);

    click("New colour");
    window.type_text(*this, "FF8800");
    step();
    click("Add colour");
    // Fatal on failure, because the next line reads colours[0].
    ASSERT_EQ(app->brand->kit.colours.size(), 1u) << app->brand->hex << " " << ::testing::PrintToString(toast_texts());
    EXPECT_EQ(app->brand->kit.colours[0].hex, "#ff8800");
    EXPECT_NE(node("#ff8800"), nullptr);

    click("New colour");
    window.type_text(*this, "zz");
    step();
    click("Add colour");
    EXPECT_TRUE(toasted("Not a colour."));
    EXPECT_EQ(app->brand->kit.colours.size(), 1u);

    // One pick returns both files, so a refused file must not stop the other from being added.
    app->set_dialogs(Dialogs::canned({logo, notes}, std::nullopt));
    click("Add files\u2026");
    step();
    EXPECT_TRUE(toasted("notes.mp4 wasn\u2019t added to the brand kit: This file can't be used here."));
    ASSERT_EQ(app->brand->kit.files.size(), 1u) << "the picture is kept, the false video is not";
    EXPECT_EQ(app->brand->kit.files[0].name, "logo.png");

    click("Remove the file logo.png");
    EXPECT_TRUE(app->brand->kit.files.empty());
    click("Remove the colour #ff8800");
    EXPECT_TRUE(app->brand->kit.colours.empty());
    click("Done");
    EXPECT_FALSE(app->brand.has_value());
}

TEST_F(BrandCard, ADamagedIndexIsSetAsideAndTheCardStillOpens) {
    const fs::path brand = data / "data" / "presets" / "brand";
    fs::create_directories(brand);
    // JSON cut off inside its array. The app is already running, so the kit must be read after
    // this write for the damage to be met.
    std::ofstream(brand / "kit.json") << "{\"colours\": [";
    open_from_palette();
    ASSERT_TRUE(app->brand.has_value());
    EXPECT_TRUE(app->brand->kit.colours.empty());
    EXPECT_FALSE(fs::exists(brand / "kit.json"));
    bool aside = false;
    for (const auto& e : fs::directory_iterator(brand)) {
        // Only the prefix is compared, as the rest of the name is not fixed here.
        aside = aside || e.path().filename().string().starts_with("kit.json.damaged-");
    }
    EXPECT_TRUE(aside) << "the damaged index is kept beside, not overwritten";
    window.press_combo(*this, "Escape");
    step();
    EXPECT_FALSE(app->brand.has_value());
}

}  // namespace
