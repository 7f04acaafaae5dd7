// The Stock shelf driven through the whole application against a stand-in Pexels that never finishes its answer:
// leaving the shelf stops the search at once, without the frame waiting for it, and the shelf shows no stale
// results when it is shown again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor_fixture.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/editor/stock_shelf.h"
#include "kavro_net/keys.h"
#include "kavro_net_testing/test_server.h"
#include "support/drive.h"
#include "support/editor_gui.h"

namespace stock_shelf_gui_test {
namespace {

class StockShelfGui : public support::EditorGui {
  protected:
    StockShelfGui() : EditorGui("kavro-stock-shelf") {}
};

// The toast of a finished download once gave the length the site listed for the clip, whatever the file held: it
// gives the length read from the file that arrived, and none when the file has none.
TEST(StockShelfWords, TheAddedToastGivesTheLengthOfTheFileThatArrived) {
    namespace json = kavro_core::json;
    using kavro_core::model::Visual;
    const auto visual = [](std::string kind, json::Object extra) {
        return Visual{"v1", std::move(kind), json::Kept(std::move(extra))};
    };
    const Visual listed = visual("video", {{"source", "pexels"}, {"creatorName", "Ann"}, {"durationSeconds", 13}});
    struct Case {
        Visual arrived;
        std::string said;
    };
    const Case cases[] = {
        {visual("video", {{"durationSeconds", 4.4}}), "Added Pexels \u00b7 Ann \u00b7 0:04"},
        {visual("video", {{"durationSeconds", 75.6}}), "Added Pexels \u00b7 Ann \u00b7 1:16"},
        {visual("video", {}), "Added Pexels \u00b7 Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(kavro_editor::editor::stock_shelf::added_text(listed, c.arrived), c.said);
    }
    EXPECT_EQ(kavro_editor::editor::stock_shelf::caption(listed), "Pexels \u00b7 Ann \u00b7 0:13")
        << "the tile still shows what the site lists before the download";
    const Visual photo = visual("image", {{"source", "pexels"}, {"creatorName", "Bo"}});
    EXPECT_EQ(kavro_editor::editor::stock_shelf::added_text(photo, visual("image", {{"durationSeconds", 5}})),
              "Added Pexels \u00b7 Bo")
        << "a picture has no length";
}

TEST_F(StockShelfGui, LeavingTheShelfStopsItsSearchWithoutWaiting) {
    kavro_net::testing::TestServer server(kavro_net::testing::Scheme::Https);
    server.route("GET", "/videos/search", [](const kavro_net::testing::Asked&) {
        kavro_net::testing::Answer a;
        a.content_type = "application/json";
        a.chunks = {R"({"videos":[)"};
        a.hold_open = true;
        return a;
    });
    ::setenv("KAVRO_PEXELS_API", ("https://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    ::setenv("KAVRO_CA_FILE", server.ca_file().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
    ::unsetenv("KAVRO_PEXELS_API");
    ::unsetenv("KAVRO_CA_FILE");
    ASSERT_TRUE(app->network().keys->save(kavro_net::keys::KeyField::PexelsApiKey, "pk"));

    auto& shelf = state->stock_shelf;
    state->left_tab = 0;
    state->media_view = 3;
    state->library_ui.library_shelf = 1;  // Stock
    frames(2);
    shelf.query = "sea";
    frame();
    press("Search", Role::Button);
    frames(2);
    ASSERT_TRUE(server.wait_for_hits("/videos/search", 1));
    EXPECT_TRUE(shelf.search_job.running());
    EXPECT_NE(node("Searching\u2026"), nullptr);

    state->library_ui.library_shelf = 2;  // Backgrounds
    frames(2);
    EXPECT_FALSE(shelf.search_job.running()) << "the search stops when its shelf closes";
    EXPECT_FALSE(shelf.searched);
    for (int i = 0; i < 1000 && shelf.search_job.stopping() > 0; ++i) {
        shelf.search_job.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(shelf.search_job.stopping(), 0U) << "the stopped search ends within moments";

    state->library_ui.library_shelf = 1;
    frames(3);
    EXPECT_EQ(node("Searching\u2026"), nullptr);
    EXPECT_EQ(node("Nothing found. Try other words."), nullptr) << "a stopped search is no answer";
    EXPECT_TRUE(shelf.found.empty());
    EXPECT_TRUE(shelf.errors.empty());

    // A second search replaces a running first one: the first is stopped, not waited for.
    press("Search", Role::Button);
    frames(2);
    ASSERT_TRUE(server.wait_for_hits("/videos/search", 2));
    press("Search", Role::Button);
    frames(2);
    ASSERT_TRUE(server.wait_for_hits("/videos/search", 3));
    EXPECT_TRUE(shelf.search_job.running());
    app.reset();  // its kept connections close before the stand-in stops
}

}  // namespace
}  // namespace stock_shelf_gui_test
