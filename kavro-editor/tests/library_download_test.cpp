// A library item downloaded while the editor waits for it is usable the moment the library says it is here: the
// application's library hub installs what it downloaded for the effect engine before it publishes it, so the
// waiting action that puts the effect on is not refused while the folder's watch has yet to look.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/effect_clips.h"
#include "kavro_editor/library/chips.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_qm/library.h"
#include "support/editor_gui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;

class LibraryDownload : public support::EditorGui {
  protected:
    LibraryDownload() : EditorGui("kavro-library-download") {}
};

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
    auto client = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = server.base(),
        .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
        .app = "editor",
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
        .store = std::make_shared<kavro_net_test::CountingStore>(),
        .clock = [&server] { return server.now_ms.load(); },
    });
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
