// An assistant on the web driving the running application through the loopback maker's relay: the link runs only
// for a signed-in account with AI connections and Claude on the web on, its edits are undo steps of the editor,
// and the connection chip names it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "editor_fixture.h"
#include "kavro_core/json.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/app/mcp_tools.h"
#include "kavro_editor/editor/state.h"
#include "kavro_net/account.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "support/dejavu_book.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace bj = boost::json;
namespace web = kavro_editor::mcp::web_link;
using kavro_editor::app::mcp_tools::put_settings;
using kavro_editor::app::mcp_tools::settings_of;

// Runs the application headless against a local fake maker server and plays both ends of the link:
// a test puts JSON-RPC lines into the relay as the assistant, and the frames it draws let the
// application answer them. SetUp signs the account client in, writes a project, and then gives the
// client and the relay's address to the application. The tests change the switches through set()
// or by clicking the page, and wait with frames_until(), because the link and the answers arrive
// some frames later. State is read back from the link, the accessibility tree, the undo history
// and the requests the server has counted.
class McpWeb : public ::testing::Test, public kavro_os::window::App {
  protected:
    kavro_text::test::WithTextWorld world{kavro_text::test::dejavu_book()};
    kavro_os::folders::TempFolder root{"kavro-mcp-web"};
    kavro_os::window::Headless window{1440, 940};
    kavro_net_test::MakerServer relay;
    // Declared after the relay, so it is destroyed before it; the clock given to it in SetUp reads
    // relay.now_ms and must not outlive that server.
    std::shared_ptr<kavro_net::account::Account> client;
    std::unique_ptr<kavro_editor::app::KavroApp> app;

    void SetUp() override {
        relay.add_user("ada@example.com", "pw", "Ada");
        relay.set_relay_hold(std::chrono::milliseconds(100));
        // The client takes its time from relay.now_ms instead of the machine's clock. It signs in
        // before the application exists, so use_account() receives an account that already has a
        // user.
        client = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
            .base = relay.base(),
            .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
            .app = "editor",
            .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
            .store = std::make_shared<kavro_net_test::CountingStore>(),
            .clock = [this] { return relay.now_ms.load(); },
        });
        ASSERT_TRUE(client->sign_in("ada@example.com", "pw"));
        editor_fixture::write_project(
            root / "projects", "trip-1",
            editor_fixture::saved_project("trip-1", "Trip", "own", 3, [](int) { return false; }, {}));
        app = std::make_unique<kavro_editor::app::KavroApp>(
            kavro_editor::app::Folders{root / "data", root / "projects"}, window, kavro_editor::app::JobMode::Inline);
        app->use_account(client, true);
        // Set before the first frame is drawn, so that a link started later goes to the local
        // server. The page test expects this address with "/mcp" appended.
        app->mcp().relay_base = relay.base();
        window.frame(*this);
        window.frame(*this);
        ASSERT_TRUE(app->account_ui()->signed_in());
    }
    // The application and its account client go before the server they talk to.
    void TearDown() override { app.reset(); }
    // The fixture is itself the window's App: window.frame(*this) comes back here and draws the
    // application. No frame may be drawn after TearDown, when app is null.
    void frame(kavro_os::window::Context& ctx) override { app->ui(ctx); }
    void on_exit() override {}
    kavro_os::window::ClearColor clear_color() const override { return {}; }

    // Draws frames until `done` holds, at most a minute.
    template <class F>
    bool frames_until(F done) {
        // The condition is asked before each frame, so one that already holds draws nothing, and
        // once more on return, so one met by the last frame still counts. It therefore has to be
        // repeatable. 6000 rounds of 10 ms make the minute.
        for (int i = 0; i < 6000 && !done(); ++i) {
            window.frame(*this);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // Changes the stored settings in place of the page, keeping the fields it does not name. The
    // link does not react here: callers draw at least one frame before they look at it.
    void set(bool on, bool web_on) {
        auto s = settings_of(app->prefs());
        s.on = on;
        s.web = web_on;
        s.allowed = {"Claude (web)"};
        put_settings(app->prefs(), s);
    }
    web::State state() { return app->mcp().web_link().state(); }
    // Sends a line through the relay as an assistant on the web and draws frames until it is answered.
    bj::value relayed(const std::string& line) {
        const auto id = relay.relay_send("ada@example.com", "Claude", line);
        std::optional<std::string> answer;
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        // Replies are matched by the id relay_send gave, so answers to earlier lines are passed
        // over.
        EXPECT_TRUE(frames_until([&] {
            for (const auto& [of, text] : relay.relay_replies("ada@example.com")) {
                if (of == id) answer = text;
            }
            return answer.has_value();
        })) << line;
        // Without an answer the result is a JSON null, and a caller's at("result") then throws and
        // ends its test.
        return answer ? *kavro_core::json::parse(*answer) : bj::value(nullptr);
    }
    bool shows(std::string_view label) { return support::last_node(app->a11y(), label) != nullptr; }
};

}  // namespace

TEST_F(McpWeb, AnAssistantOnTheWebEditsTheOpenProjectThroughTheRelay) {
    app->open("trip-1");
    ASSERT_TRUE(frames_until([&] { return app->editor() != nullptr; }));
    auto& ed = *app->editor();
    const auto steps = [&] { return ed.editing.history.undo_steps().size(); };

    // AI connections on but Claude on the web off: no link.
    set(true, false);
    window.frame(*this);
    EXPECT_FALSE(app->mcp().web_link().running());
    // A link that started and stopped again would pass the check of running(); the server's count
    // shows that no poll was sent at all.
    EXPECT_EQ(relay.count("/v1/mcp/link/poll"), 0U);

    set(true, true);
    ASSERT_TRUE(frames_until([&] { return state() == web::State::Linked; }));
    EXPECT_EQ(app->mcp().web_link().account_key(), app->account_ui()->user()->id);
    ASSERT_TRUE(frames_until([&] { return shows("Claude (web) connected"); }));

    // Counted before the playhead moves, so "before + 1" below also shows that set_playhead
    // records no undo step of its own.
    const std::size_t before = steps();
    const auto moved = relayed(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"set_playhead",)"
                               R"("arguments":{"seconds":3}}})");
    EXPECT_EQ(moved.at("result").at("isError"), bj::value(false)) << kavro_core::json::to_text(moved);
    const auto split = relayed(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_action",)"
                               R"("arguments":{"id":"split"}}})");
    EXPECT_EQ(split.at("id"), bj::value(2));
    EXPECT_EQ(split.at("result").at("isError"), bj::value(false)) << kavro_core::json::to_text(split);
    EXPECT_EQ(steps(), before + 1) << "the split is one undo step";
    // One item more than the 3 passed to saved_project in SetUp.
    EXPECT_EQ(ed.doc.project.items.size(), 4u);
    window.frame(*this);
    EXPECT_TRUE(shows("Claude (web) is working \u00b7 run action"));

    // Another account signed in: the link starts again for it. Signed out, or Claude on the web off: it stops.
    auto& account = *app->account_ui();
    // A copy, kept so that the real user can be put back after the state has been overwritten
    // twice.
    const auto signed_in = account.state;
    // The state is replaced directly, without a sign-in at the server, which was never told of
    // this user. That is why the test checks whose key the link carries and does not wait for
    // Linked.
    account.state = kavro_net::account::AccountState{
        kavro_net::account::SignedIn{kavro_net::account::AccountUser{"user-grace", "grace@example.com", "Grace", ""}}};
    window.frame(*this);
    EXPECT_EQ(app->mcp().web_link().account_key(), "user-grace");
    account.state = kavro_net::account::AccountState{kavro_net::account::SignedOut{}};
    window.frame(*this);
    EXPECT_EQ(state(), web::State::Off);
    EXPECT_FALSE(app->mcp().web_link().running());
    account.state = signed_in;
    // Stopping shows after one frame, but linking again needs an exchange with the relay and has
    // to be waited for.
    ASSERT_TRUE(frames_until([&] { return state() == web::State::Linked; }));
    set(true, false);
    window.frame(*this);
    EXPECT_EQ(state(), web::State::Off);
    // The link is already Off here, while the hub may drop the assistant from its list some frames
    // later.
    EXPECT_TRUE(frames_until([&] { return app->mcp().hub().shared()->connected().empty(); }));
}

// The AI connections page: switching Claude on the web on switches AI connections on too, the status line follows
// the link, the connector address is copied, and "Disconnect Claude" asks the relay to forget the assistants.
TEST_F(McpWeb, ThePageSwitchesClaudeOnTheWebOnAndSaysHowTheLinkStands) {
    app->sheets().open_settings(10);
    window.frame(*this);
    window.frame(*this);
    EXPECT_TRUE(shows("Allow AI connections"));
    // Clicks the centre of the node as it was last drawn, then draws another frame so that the
    // effect can be read. A failed ASSERT leaves this lambda, not the whole test.
    const auto click = [&](std::string_view label) {
        const auto* n = support::last_node(app->a11y(), label);
        ASSERT_NE(n, nullptr) << label;
        window.click(*this, n->bounds.center_x(), n->bounds.center_y());
        window.frame(*this);
    };
    EXPECT_FALSE(shows("Claude on the web: Copy link")) << "the address shows only while the switch is on";
    click("Claude on the web");
    // set() is not used in this test, so both switches can only have come on through the one
    // click.
    const auto s = settings_of(app->prefs());
    EXPECT_TRUE(s.on && s.web) << "switching Claude on the web on switches AI connections on";
    ASSERT_TRUE(frames_until([&] { return shows("Linked \u2014 this computer answers Claude."); }));
    EXPECT_TRUE(shows(relay.base() + "/mcp"));

    click("Claude on the web: Copy link");
    EXPECT_EQ(window.clipboard_text, relay.base() + "/mcp");
    click("Claude on the web: Disconnect");
    // The request reaches the server some time after the click. The wait asks for exactly one, so
    // a repeated request would not satisfy it.
    EXPECT_TRUE(frames_until([&] { return relay.count("/v1/mcp/connections") == 1; }));
    EXPECT_EQ(relay.asked("/v1/mcp/connections").at(0).method, "DELETE");
    std::vector<std::string> toasts;
    for (const auto& t : app->toasts()) toasts.push_back(t.text);
    // The whole list is compared in order, so an extra toast from the steps before would fail here
    // as well.
    EXPECT_EQ(toasts, (std::vector<std::string>{
                          "Link copied \u2014 in Claude: Customize \u203a Connectors \u203a Add custom connector.",
                          "Claude disconnected \u2014 it asks you to sign in again next time."}));

    // Both are needed: with an expired access token alone the client could fetch a new one with
    // its refresh token, and the page would have no reason to ask for a sign-in.
    relay.expire_access_tokens();
    relay.revoke_refresh_tokens();
    EXPECT_TRUE(frames_until([&] { return shows("Sign in to Kavro again to link Claude."); }));
}
