// A library item downloaded while the editor waits for it is usable the moment the library says it is here: the
// application's library hub installs what it downloaded for the effect engine before it publishes it, so the
// waiting action that puts the effect on is not refused while the folder's watch has yet to look.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "kavro_core/anim_recipe.h"
#include "kavro_core/animation.h"
#include "kavro_core/edits/live_text.h"
#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/library/chips.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/fs.h"
#include "kavro_qm/library.h"
#include "kavro_text/live.h"
#include "kavro_text/model.h"
#include "support/account_of.h"
#include "support/dejavu_book.h"
#include "support/editor_gui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;

class LibraryDownload : public support::EditorGui {
  protected:
    LibraryDownload() : EditorGui("kavro-library-download") {}

    /// A client of `server` signed in as its one user.
    static std::shared_ptr<kavro_net::account::Account> signed_in(kavro_net_test::MakerServer& server) {
        server.add_user("ada@example.com", "correct horse", "Ada");
        auto client = support::account_of(server);
        EXPECT_TRUE(client->sign_in("ada@example.com", "correct horse"));
        return client;
    }
    void click(std::string_view label, std::optional<Role> role = Role::Button) {
        press(label, role);
        frames(2);
    }
};

// An item of the program's own library that the maker's server lists: `listing` with its app id, group, name and
// origin.
std::string builtin_listing(const std::string& id, const std::string& kind, const std::string& app,
                            const std::string& group, const std::string& name) {
    auto listing = *kavro_core::json::parse(LibraryServer::listing(id, kind, 1));
    listing.as_object()["name"] = name;
    listing.as_object()["appId"] = app;
    listing.as_object()["group"] = group;
    listing.as_object()["origin"] = "builtin";
    return kavro_core::json::to_text(listing);
}

// An engine effect the maker's server lists as `id`, under the engine's name "qm:{name}".
ServedItem sketch_item(const std::string& id, const std::string& name) {
    auto listing = *kavro_core::json::parse(LibraryServer::listing(id, "effect", 1));
    listing.as_object()["appId"] = "qm:" + name;
    listing.as_object()["engine"] = "data";
    return ServedItem{kavro_core::json::to_text(listing),
                      fmt::format(R"({{"preset":{{"id":"{}","name":"Loopback sketch","category":"artistic",)"
                                  R"("layers":[{{"use":"stylize","with":{{"mode":"sketch"}}}}],"controls":[]}}}})",
                                  name)};
}

TEST_F(LibraryDownload, AWaitingEffectIsPutOnOnceItsDownloadEnds) {
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    // The engine's effects are the process's: each run of the test downloads one this process never held.
    static int run = 0;
    const std::string name = fmt::format("loopback-sketch-{}", ++run);
    const std::string EFFECT = "qm:" + name;
    const std::string id = LibraryServer::id_of(41);
    library.put(id, sketch_item(id, name));
    auto client = support::account_of(server);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
    ASSERT_EQ(kavro_qm::library::library()->effect(EFFECT), nullptr) << "not on this computer yet";

    app->use_account(client, true);
    auto& hub = app->network().library;
    ASSERT_TRUE(frames_until([&] { return hub.on(); })) << "the service runs once signed in";
    // Asked for as soon as the service runs, before its index came: the action waits for the download (the
    // service's own filling of the shelves may fetch the item first; it is usable the same moment either way).
    const std::size_t before = steps();
    kavro_editor::library::tiles::download_then(
        state->library, *state, "effect", EFFECT, "Loopback sketch", [EFFECT](kavro_editor::editor::Session& s) {
            (void)kavro_editor::editor::effects::add_effect_at(s, EFFECT, std::nullopt, s.playhead);
        });
    const auto on = [&] {
        return std::any_of(state->doc.effects.begin(), state->doc.effects.end(),
                           [&](const auto& clip) { return clip.effect == EFFECT; });
    };
    const auto refused = [&] {
        // What the editor says shows as a toast.
        return std::any_of(app->toasts().begin(), app->toasts().end(),
                           [](const auto& t) { return t.text.find("isn\u2019t downloaded") != std::string::npos; });
    };
    ASSERT_TRUE(frames_until([&] { return on() || refused(); }))
        << "index asks " << library.count("/v1/library") << ", item asks " << library.count("/v1/library/items")
        << ", rows " << (hub.index() ? hub.index()->rows().size() : 0) << ", mark "
        << static_cast<int>(hub.mark("effect", EFFECT).value_or(kavro_editor::library::Mark{9}));
    EXPECT_FALSE(refused()) << "refused before the effect engine learnt of the download";
    EXPECT_TRUE(on());
    EXPECT_EQ(steps(), before + 1) << "one undo step";
    EXPECT_NE(kavro_qm::library::library()->effect(EFFECT), nullptr);
    EXPECT_EQ(hub.mark("effect", EFFECT), std::nullopt);
    // The application's open connections end before the servers do.
    app.reset();
}

}  // namespace

namespace {

// A clip animation the library lists but this computer lacks shows on the Motion page with its download badge;
// picking it downloads it, then puts it on the cut in one step.
TEST_F(LibraryDownload, AMotionTileNotOnThisComputerIsDownloadedThenPutOnTheCut) {
    kavro_net_test::MakerServer server;
    LibraryServer library(server.server());
    // The recipes are the process's: each run lists one this process never held.
    static int run = 0;
    const std::string recipe = fmt::format("kv-loopback-rise-{}", ++run);
    const std::string id = LibraryServer::id_of(51);
    library.put(id, ServedItem{builtin_listing(id, "animation", "anim:clip:" + recipe, "clip-move", "Loopback rise"),
                               R"({"recipe":{"kind":"move","from":{"alpha":0},"ease":"linear"}})"});
    auto client = signed_in(server);
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
    // The item waits on the server until the test has seen it offered (the service may fetch listed items itself).
    library.hold(true);
    app->use_account(client, true);
    const auto listed = [&] {
        const auto entry = kavro_core::anim_recipe::recipe_entry(recipe);
        return entry && entry->recipe == nullptr;
    };
    ASSERT_TRUE(frames_until(listed)) << "the index's animation is offered before it is kept";

    state->editing.pick.cut = 0;
    frames(2);
    ASSERT_TRUE(state->command_table.run(*state, "speedPanel").has_value());
    frames(2);
    click("Motion");
    click("Search animations", std::nullopt);
    window.type_text(drive, "loopback");
    frames(2);
    const bool badge = node("Click to download it.") != nullptr || node("Downloading\u2026") != nullptr;
    const std::size_t before = steps();
    if (!badge) library.hold(false);
    ASSERT_TRUE(badge) << "the tile's badge says what a click does";
    click("Loopback rise");
    EXPECT_EQ(steps(), before) << "nothing is put on before the download";
    EXPECT_NE(node("Downloading\u2026"), nullptr) << "the badge turns while it downloads";
    library.hold(false);
    const auto on = [&] {
        const auto a = kavro_core::animation::clip_animation(state->doc.project.items[0].extra);
        return a && a->in && a->in->id == recipe;
    };
    ASSERT_TRUE(frames_until([&] { return on() || toasts().find("download") != std::string::npos; })) << toasts();
    EXPECT_TRUE(on()) << toasts();
    EXPECT_EQ(steps(), before + 1) << "one undo step";
    const auto entry = kavro_core::anim_recipe::recipe_entry(recipe);
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->recipe, nullptr) << "kept now";
    app.reset();
}

// A library font this computer lacks, picked in a title's font list, is downloaded first and then chosen for the
// title in one step; until it is here its row's mark says what a click does.
TEST_F(LibraryDownload, ALibraryFontPickedInTheListIsDownloadedThenChosen) {
    kavro_net_test::MakerServer server;
    LibraryServer library(server.server());
    const std::string id = LibraryServer::id_of(61);
    const std::string file = kavro_os::read_all("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf").value_or("");
    ASSERT_FALSE(file.empty());
    auto listing = *kavro_core::json::parse(builtin_listing(id, "font", "f-loopback", "serif", "Loopback Serif"));
    const auto with_file = *kavro_core::json::parse(LibraryServer::listing(id, "font", 1, file));
    listing.as_object()["file"] = with_file.as_object().at("file");
    listing.as_object()["font"] = kavro_core::json::Object{{"family", "Loopback Serif"}};
    library.put(id, ServedItem{kavro_core::json::to_text(listing), "{}", file});
    auto client = signed_in(server);
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
    kavro_text::live::set_world(std::make_shared<const kavro_text::live::TextWorld>(
        kavro_text::live::TextWorld::of(kavro_text::test::dejavu_book(), {})));
    library.hold(true);  // the font waits on the server until it is picked
    app->use_account(client, true);
    const auto offered = [&] {
        const auto world = kavro_text::live::world();
        if (!world || !world->catalogue) return false;
        return std::any_of(world->catalogue->fonts.begin(), world->catalogue->fonts.end(),
                           [](const auto& f) { return f.family == "Loopback Serif" && f.download; });
    };
    ASSERT_TRUE(frames_until(offered)) << "the index's font is offered before it is kept";

    click("Text");
    if (node("Default text", Role::Button) == nullptr) click("Add text");
    const auto* box = node("Default text", Role::Button);
    ASSERT_NE(box, nullptr);
    window.move_pointer(box->bounds.center_x(), box->bounds.center_y());
    frames(2);
    click("Add Default text");
    const auto family = [&]() -> std::string {
        for (const auto& o : state->doc.overlays) {
            if (const auto* recipe = kavro_core::edits::live_text::title_recipe(o)) {
                const auto g = kavro_text::model::glyphworks_graphic_of(*recipe);
                return g ? g->typography.font_family : std::string();
            }
        }
        return {};
    };
    const std::string first = family();
    ASSERT_FALSE(first.empty()) << "a title was added";
    click(first);
    state->text_ui.font_find.query = "loopback";
    frames(2);
    const bool mark = node("Click to download it.") != nullptr;
    const std::size_t before = steps();
    click("Loopback Serif: Not on this computer");
    EXPECT_EQ(steps(), before) << "nothing is chosen before the download";
    library.hold(false);
    ASSERT_TRUE(mark) << "the row's mark says what a click does";
    ASSERT_TRUE(frames_until([&] { return family() != first || toasts().find("download") != std::string::npos; }))
        << toasts();
    EXPECT_EQ(family(), "Loopback Serif") << toasts();
    EXPECT_EQ(steps(), before + 1) << "one undo step";
    EXPECT_EQ(last_label(), "Changed a text");
    EXPECT_TRUE(app->network().library.live()->current()->get("font", "f-loopback")) << "kept now";
    app.reset();
}

}  // namespace
