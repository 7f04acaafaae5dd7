// An assistant on the web reaches the editor's tools through the maker's relay: its lines are fetched with the
// relay client, answered by the MCP server as any connection's are, and the answers posted back.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "kavro_editor/mcp/protocol.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_net/account.h"
#include "kavro_net/mcp_link.h"
#include "mcp_fixture.h"
#include "support/maker_server.h"

namespace protocol = kavro_editor::mcp::protocol;
namespace bj = boost::json;
using kavro_net::mcp_link::LinkApi;
using mcp_test::Call;
using mcp_test::call_line;
using mcp_test::Reply;
using mcp_test::Served;

// Plays both ends in one thread: the assistant's lines are left at the relay, the editor's side
// polls and answers them, and then the assistant's side collects the replies.
TEST(McpRelay, AWebAssistantsToolCallsReachTheEditorThroughTheRelay) {
    // The name is on the allowed list and must match the one the lines are sent under below;
    // otherwise the call would wait for the person's permission.
    Served served({"Claude"});
    // Echoes tool, application and arguments, so the one text checked at the end proves that all
    // three made the trip.
    served.answer_with([](const Call& c) {
        return Reply::text(fmt::format("{} by {}: {}", c.tool, c.app, kavro_core::json::to_text(c.args)));
    });
    kavro_net_test::MakerServer relay;
    relay.add_user("ada@example.com", "pw", "Ada");
    relay.set_relay_hold(std::chrono::milliseconds(0));
    auto transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::seconds(60));
    // The clock refers to the relay, which is declared earlier and so outlives the account. Both
    // read the same time.
    auto account = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = relay.base(),
        .transport = transport,
        .store = std::make_shared<kavro_net::store::MemoryStore>(),
        .clock = [&relay] { return relay.now_ms.load(); },
    });
    ASSERT_TRUE(account->sign_in("ada@example.com", "pw"));
    const auto api = LinkApi::of_account(transport, relay.base(), account);

    const auto email = std::string("ada@example.com");
    // Both lines are sent before the poll, which is why a single poll is expected to bring two
    // messages.
    const auto list = relay.relay_send(email, "Claude", R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
    const auto call = relay.relay_send(email, "Claude", call_line(2, "set_playhead", R"({"seconds":2.5})"));
    const auto polled = api->poll("desk", "Desk", true, bj::value(kavro_editor::mcp::tools::list()));
    ASSERT_TRUE(polled);
    EXPECT_TRUE(polled->active);
    ASSERT_EQ(polled->messages.size(), 2U);
    for (const auto& message : polled->messages) {
        // A copy, since the handler takes the name by reference and may write to it. No initialize
        // is sent here, so the name the relay gives is the one the call runs under.
        std::string app = message.client;
        const auto answer = protocol::handle(message.line, app, *served.hub.shared());
        ASSERT_TRUE(answer);
        // The reply goes back under the relay's own message id; the JSON-RPC id travels inside the
        // answer.
        ASSERT_TRUE(api->reply(message.id, *answer));
    }

    const auto tools = relay.relay_tools(email);
    ASSERT_TRUE(tools);
    // The relay holds the tool list that the poll handed over, apart from the answer to tools/list
    // checked next.
    EXPECT_EQ(*kavro_core::json::parse(*tools), bj::value(kavro_editor::mcp::tools::list()));
    const auto listed = relay.relay_reply(email, list, std::chrono::seconds(20));
    ASSERT_TRUE(listed);
    EXPECT_EQ(kavro_core::json::parse(*listed)->at("result").at("tools"), bj::value(kavro_editor::mcp::tools::list()));
    const auto called = relay.relay_reply(email, call, std::chrono::seconds(20));
    ASSERT_TRUE(called);
    const auto answer = *kavro_core::json::parse(*called);
    EXPECT_EQ(answer.at("id"), bj::value(2));
    EXPECT_EQ(answer.at("result").at("content").at(0).at("text"),
              bj::value(R"(set_playhead by Claude: {"seconds":2.5})"));
}
