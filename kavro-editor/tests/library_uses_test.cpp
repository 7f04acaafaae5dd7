// The data folder's record of library uses has one keeper: the library tabs count their uses through the
// application's library hub, so a use counted by a tab and one counted by the hub (or saved by its service after a
// report) never overwrite each other in the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../kavro-core/tests/support/temp_dir.h"
#include "kavro_core/library_uses/uses.h"
#include "kavro_editor/editor/panels.h"
#include "kavro_editor/library/chips.h"
#include "kavro_editor/library/hub.h"

namespace {

namespace fs = std::filesystem;
namespace uses = kavro_core::library_uses;
namespace chips = kavro_editor::library::chips;

TEST(LibraryUses, ATabsUseAndTheHubsUseBothStayInTheFile) {
    kavro_test::TempDir dir;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    kavro_editor::library::LibraryHub app_hub(nullptr, data);
    kavro_editor::editor::LibraryHub tabs;
    tabs.uses_file = data / uses::USES_FILE;
    tabs.service = &app_hub;

    chips::record_use(tabs, "effect", "qm:glow");
    app_hub.record({{"sticker", "st:star"}}, 1'800'000'000'000);
    chips::record_use(tabs, "effect", "qm:glow");

    const auto kept = uses::Uses::load(data / uses::USES_FILE);
    const auto effects = kept.mine(chips::THIS_COMPUTER, "effect");
    ASSERT_EQ(effects.size(), 1U) << "the tab's uses were lost to the hub's save";
    EXPECT_EQ(effects[0].first, "qm:glow");
    EXPECT_EQ(effects[0].second.count, 2U);
    ASSERT_EQ(kept.mine(chips::THIS_COMPUTER, "sticker").size(), 1U) << "the hub's use was lost to the tab's save";

    // What the tabs order their "Used by me" chip by is that same record.
    const auto chip = chips::input(tabs, "sticker", {}, {});
    ASSERT_EQ(chip.mine.size(), 1U);
    EXPECT_EQ(chip.mine[0].first, "st:star");
}

TEST(LibraryUses, TabsWithoutTheHubKeepTheirUsesInMemoryOnly) {
    kavro_test::TempDir dir;
    kavro_editor::editor::LibraryHub tabs;
    tabs.uses_file = dir / uses::USES_FILE;
    chips::record_use(tabs, "effect", "qm:glow");
    EXPECT_FALSE(fs::exists(tabs.uses_file)) << "only the application's hub writes the record";
    EXPECT_EQ(chips::input(tabs, "effect", {}, {}).mine.size(), 1U);
}

}  // namespace
