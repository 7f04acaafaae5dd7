// An outside tool that puts on a library item this computer does not keep waits for its download; when the
// maker's server refuses the download, the call is answered with the editor's own sentence about it as soon as the
// editor says it, and the screen shows that sentence as it shows any refused download. Before, the sentence was
// taken from the frame's messages, which the toasts had emptied by then, and the call waited for the hub's limit.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "kavro_core/json.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/editor/state.h"
#include "kavro_editor/mcp/hub.h"
#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "kavro_net_testing/library_server.h"
#include "support/account_of.h"
#include "support/editor_gui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

using kavro_editor::mcp::Reply;
using kavro_net::testing::LibraryServer;
using kavro_net::testing::ServedItem;

class McpLibraryRefusal : public support::EditorGui {
  protected:
    McpLibraryRefusal() : EditorGui("kavro-mcp-library-refusal") {}

    [[nodiscard]] bool toasted(std::string_view sentence) const {
        return std::any_of(app->toasts().begin(), app->toasts().end(),
                           [&](const auto& t) { return t.text == sentence; });
    }
};

// A library item the maker's server lists under the engine's name `app`, as `name` of `group`.
ServedItem listed(const std::string& id, const std::string& kind, const std::string& app, const std::string& name,
                  const std::string& group) {
    auto listing = *kavro_core::json::parse(LibraryServer::listing(id, kind, 1));
    listing.as_object()["appId"] = app;
    listing.as_object()["name"] = name;
    listing.as_object()["group"] = group;
    listing.as_object()["engine"] = "data";
    return ServedItem{kavro_core::json::to_text(listing), "{}"};
}

TEST_F(McpLibraryRefusal, ARefusedDownloadIsAnsweredWithItsSentenceAtOnceAndShown) {
    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    LibraryServer library(server.server());
    // The engine's items are the process's: each run names ones this process never held.
    static int run = 0;
    ++run;
    const std::string effect = fmt::format("refused-sketch-{}", run);
    const std::string filter = fmt::format("refused-look-{}", run);
    library.put(LibraryServer::id_of(71),
                listed(LibraryServer::id_of(71), "effect", "qm:" + effect, "Far sketch", "light"));
    library.put(LibraryServer::id_of(72),
                listed(LibraryServer::id_of(72), "filter", "qm:" + filter, "Far look", "food"));
    auto client = support::account_of(server);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    // Every download of the server is refused, its shelves' own filling included.
    for (int i = 0; i < 100; ++i) {
        library.queue("/v1/library/items", kavro_net_test::error_answer(403, "forbidden", "Not for this account."));
    }
    ASSERT_NO_FATAL_FAILURE(open_with_clip(support::clip_project({"", ""})));
    app->use_account(client, true);
    auto& hub = app->network().library;
    ASSERT_TRUE(frames_until([&] { return hub.index() && hub.index()->rows().size() == 2; })) << "the index came";

    struct Case {
        const char* tool;
        std::string args;
        std::string name;
    };
    const Case cases[] = {
        {"apply_effect", R"({"name":"Far sketch","at":1})", "Far sketch"},
        {"apply_filter", R"({"name":"Far look","cut":0})", "Far look"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string saved = kavro_core::json::to_text(state->doc.data());
        const std::size_t before = steps();
        const auto asked = std::chrono::steady_clock::now();
        const Reply r = mcp_call(c.tool, c.args);
        const auto waited = std::chrono::steady_clock::now() - asked;
        const std::string refused =
            fmt::format("\u201c{}\u201d couldn\u2019t be downloaded. Try again in a moment.", c.name);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(reply_text(r), refused);
        EXPECT_LT(waited, std::chrono::seconds(30)) << "answered when the refusal came, not at a limit";
        EXPECT_TRUE(toasted(refused)) << "shown as a refused download is: " << toasts();
        EXPECT_EQ(kavro_core::json::to_text(state->doc.data()), saved);
        EXPECT_EQ(steps(), before);
    }
    // The application's open connections end before the servers do.
    app.reset();
}

}  // namespace
