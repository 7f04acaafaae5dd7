// The MCP relay client against the loopback maker's server: the requests as sent, the poll reply's reading, the
// token and status errors, and messages carried from an assistant to the answering computer and back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "kavro_core/json.h"
#include "kavro_net/mcp_link.h"
#include "support/account_fixture.h"

using namespace kavro_net::mcp_link;
using kavro_net::account::err;
using kavro_net_test::AccountRig;
using kavro_net_test::error_answer;
using kavro_net_test::json_answer;
using kavro_net_test::parsed;

namespace {

constexpr auto POLL = "/v1/mcp/link/poll";
constexpr auto REPLY = "/v1/mcp/link/reply";

// Ada signed in, and a relay client of her account whose token calls are counted.
struct LinkRig : AccountRig {
    LinkRig() {
        server.add_user("ada@example.com", "pw", "Ada");
        // With no hold, a poll that finds nothing waiting comes back at once instead of keeping
        // the test waiting.
        server.set_relay_hold(std::chrono::milliseconds(0));
        EXPECT_TRUE(account.sign_in("ada@example.com", "pw"));
    }
    // The token callback captures this rig, so the rig must outlive the client it returns. Each
    // token call is counted by whether a fresh token was demanded, which lets a test tell an
    // ordinary request from a retry.
    [[nodiscard]] LinkApi api(std::string base = {}) {
        return LinkApi(transport, base.empty() ? server.base() : base, [this](bool force) {
            (force ? forced : plain) += 1;
            return account.access_token(force ? kavro_net::account::Account::Force::Yes
                                              : kavro_net::account::Account::Force::No);
        });
    }
    // Atomic because a test may poll from a second thread.
    std::atomic<int> plain{0}, forced{0};
};

// The status stays 0 for the kinds that come without an HTTP answer to report.
LinkError error_of(LinkError::Kind kind, std::uint16_t status = 0) { return LinkError{kind, status}; }

}  // namespace

TEST(McpLink, PollAndReplySendTheirBodiesWithTheTokenAndNothingElse) {
    LinkRig rig;
    // Slashes at the end of the base are cut off, or the paths joined to it would begin with
    // several.
    const auto api = rig.api(rig.server.base() + "///");
    EXPECT_EQ(api.base(), rig.server.base());
    const auto tools = parsed(R"([{"name":"timeline","inputSchema":{"type":"object"}}])");
    ASSERT_TRUE(api.poll("dev-1", "Ada's desk", true, tools));
    // Without a tool list the body has no "tools" key at all, rather than a null.
    ASSERT_TRUE(api.poll("dev-1", "Ada's desk", false, std::nullopt));
    ASSERT_TRUE(api.reply("msg-9", parsed(R"({"jsonrpc":"2.0","id":3,"result":{}})")));

    const auto polls = rig.server.asked(POLL);
    ASSERT_EQ(polls.size(), 2U);
    EXPECT_EQ(polls[0].method, "POST");
    // The bodies are compared as text, so the order of the keys is fixed here as well.
    EXPECT_EQ(polls[0].body, R"({"device":{"id":"dev-1","name":"Ada's desk"},"start":true,"tools":)"
                             R"([{"name":"timeline","inputSchema":{"type":"object"}}]})");
    EXPECT_EQ(polls[1].body, R"({"device":{"id":"dev-1","name":"Ada's desk"},"start":false})");
    const auto replies = rig.server.asked(REPLY);
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].body, R"({"id":"msg-9","msg":{"jsonrpc":"2.0","id":3,"result":{}}})");
    for (const auto& asked : {polls[0], polls[1], replies[0]}) {
        // Finding the text at position 0 makes this a test of the prefix.
        EXPECT_EQ(asked.header("authorization").rfind("Bearer at-", 0), 0U);
        // Skips the seven characters of "Bearer " to leave the bare token.
        EXPECT_TRUE(rig.server.token_works(asked.header("authorization").substr(7)));
        EXPECT_EQ(asked.header("accept"), "application/json");
        EXPECT_EQ(asked.header("content-type"), "application/json");
        // The relay is told nothing of the device or edition in headers, unlike the account server.
        EXPECT_EQ(asked.count("x-kavro-device") + asked.count("x-kavro-app") + asked.count("x-kavro-channel"), 0U);
    }
    // The second poll named no tools, and the list from the first one still stands.
    EXPECT_EQ(rig.server.relay_tools("ada@example.com"), R"([{"name":"timeline","inputSchema":{"type":"object"}}])");
    // Three requests took one token call each, and none demanded a fresh token.
    EXPECT_EQ(rig.plain.load(), 3);
    EXPECT_EQ(rig.forced.load(), 0);
}

TEST(McpLink, APollReplyIsReadWithoutEverFailing) {
    struct Case {
        const char* name;
        kavro_net::testing::Answer answer;
        Polled expected;
    };
    // A successful status with an unusable body reads as an empty poll, not as an error. Of the
    // six entries in the first case two survive: an entry needs an id that is a non-empty string,
    // and its other keys fall back to empty text when they are missing or of another type. Only a
    // real true counts as active, so "yes" reads as false.
    const Case cases[] = {
        {"odd messages and a text for active",
         json_answer(200, R"({"messages":[{"id":""},7,{"id":"m1"},{"session":"s"},)"
                          R"({"id":5,"line":"x"},{"id":"m2","session":"s","client":"Claude","line":"{}"}],)"
                          R"("active":"yes"})"),
         Polled{{LinkMessage{"m1", "", "", ""}, LinkMessage{"m2", "s", "Claude", "{}"}}, false}},
        {"a 204", kavro_net::testing::Answer{.status = 204, .content_type = "text/plain", .headers = {}, .body = ""},
         Polled{}},
        {"an empty 200", json_answer(200, ""), Polled{}},
        {"not JSON", json_answer(200, "<html>"), Polled{}},
        {"a list", json_answer(200, R"([{"id":"m1"}])"), Polled{}},
        {"messages not a list", json_answer(200, R"({"messages":{"id":"m1"},"active":true})"), Polled{{}, true}},
        {"keys of other types", json_answer(200, R"({"messages":[{"id":"m","session":1,"client":null,"line":[]}]})"),
         Polled{{LinkMessage{"m", "", "", ""}}, false}},
    };
    LinkRig rig;
    const auto api = rig.api();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.queue(POLL, c.answer);
        EXPECT_EQ(api.poll("dev", "pc", false, std::nullopt), c.expected);
    }
}

TEST(McpLink, TokenAndStatusFailuresMapToTheirKinds) {
    LinkRig rig;
    // Makes a client whose token source gives the same answer however it is asked, and counts the
    // calls through the pointer.
    const auto tokens = [&](kavro_net::account::AccountResult<std::string> answer, int* calls) {
        return LinkApi(rig.transport, rig.server.base(), [answer, calls](bool) {
            ++*calls;
            return answer;
        });
    };
    int calls = 0;
    // A token failure with the code "offline" stays a connection problem, while one that asks for
    // a further sign-in step is reported as signed out.
    EXPECT_EQ(tokens(tl::make_unexpected(err("offline", "No internet.")), &calls).poll("d", "n", true, std::nullopt),
              tl::make_unexpected(error_of(LinkError::Kind::Offline)));
    EXPECT_EQ(tokens(tl::make_unexpected(err("mfa_required", "Code.")), &calls).reply("m", Value(nullptr)),
              tl::make_unexpected(error_of(LinkError::Kind::SignedOut)));
    // One call per request: a failed token call is not repeated with a forced refresh.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(rig.server.count(POLL) + rig.server.count(REPLY), 0U) << "nothing is sent without a token";

    // Two 401s: exactly two requests and one forced refresh.
    const auto api = rig.api();
    rig.server.queue(POLL, error_answer(401, "unauthorized", "No."));
    rig.server.queue(POLL, error_answer(401, "unauthorized", "No."));
    EXPECT_EQ(api.poll("d", "n", false, std::nullopt), tl::make_unexpected(error_of(LinkError::Kind::SignedOut)));
    EXPECT_EQ(rig.server.count(POLL), 2U);
    EXPECT_EQ(rig.forced.load(), 1);
    // The retry carries a different token from the one just refused.
    EXPECT_NE(rig.server.asked(POLL)[0].header("authorization"), rig.server.asked(POLL)[1].header("authorization"));

    struct Case {
        const char* name;
        kavro_net::testing::Answer answer;
        LinkError expected;
    };
    // These statuses are passed on with their number. The redirect is among them: it is reported
    // as a 302 and not as the answer of the place it points to.
    const Case cases[] = {
        {"a 500", error_answer(500, "server_error", "Oops."), error_of(LinkError::Kind::Status, 500)},
        {"a 403", error_answer(403, "forbidden", "No."), error_of(LinkError::Kind::Status, 403)},
        {"a redirect to another host",
         kavro_net::testing::Answer{
             .status = 302, .content_type = "text/plain", .headers = {{"location", "http://127.0.0.9/"}}, .body = ""},
         error_of(LinkError::Kind::Status, 302)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.queue(REPLY, c.answer);
        EXPECT_EQ(api.reply("m", Value(nullptr)), tl::make_unexpected(c.expected));
    }

    // An expired token is refreshed once and the request goes through.
    rig.server.expire_access_tokens();
    const auto before = rig.server.count(POLL);
    EXPECT_TRUE(api.poll("d", "n", false, std::nullopt));
    // Two more requests: the one refused for its old token and its repeat with the new one.
    EXPECT_EQ(rig.server.count(POLL), before + 2);

    // A relay that does not answer at all.
    const LinkApi unreachable(rig.transport, "http://127.0.0.1:1",
                              [](bool) { return kavro_net::account::AccountResult<std::string>("t"); });
    // The token is given, so what fails is the connection itself, and that has no status to
    // report.
    EXPECT_EQ(unreachable.poll("d", "n", true, std::nullopt), tl::make_unexpected(error_of(LinkError::Kind::Offline)));
}

TEST(McpLink, CarriesAnAssistantsMessageToTheAnsweringComputerAndBack) {
    LinkRig rig;
    const auto api = rig.api();
    // The message is sent before any computer polls, so the relay has to keep it until the first
    // poll.
    const auto id = rig.server.relay_send("ada@example.com", "Claude", R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    const auto polled = api.poll("desk", "Desk", true, parsed("[]"));
    ASSERT_TRUE(polled);
    EXPECT_TRUE(polled->active);
    ASSERT_EQ(polled->messages.size(), 1U);
    EXPECT_EQ(polled->messages[0].id, id);
    EXPECT_EQ(polled->messages[0].client, "Claude");
    // The line is itself JSON held in a string, so it is parsed separately from the poll reply.
    const auto line = kavro_core::json::parse(polled->messages[0].line);
    ASSERT_TRUE(line);
    ASSERT_TRUE(api.reply(id, parsed(R"({"jsonrpc":"2.0","id":1,"result":{}})")));
    EXPECT_EQ(rig.server.relay_reply("ada@example.com", id, std::chrono::seconds(5)),
              R"({"jsonrpc":"2.0","id":1,"result":{}})");

    // Another computer of the account starts its link: it answers from now on, and the first is told so.
    const auto laptop = api.poll("laptop", "Laptop", true, std::nullopt);
    ASSERT_TRUE(laptop);
    EXPECT_TRUE(laptop->active);
    // Sent after the laptop took over, so it is meant for the laptop.
    rig.server.relay_send("ada@example.com", "Claude", "{}");
    // A poll with start false does not take the link back, so the desk learns that it is no longer
    // the active one.
    const auto desk = api.poll("desk", "Desk", false, std::nullopt);
    ASSERT_TRUE(desk);
    EXPECT_FALSE(desk->active);
    EXPECT_TRUE(desk->messages.empty());
    // The message is still there, which shows that the desk's poll did not use it up.
    EXPECT_EQ(api.poll("laptop", "Laptop", false, std::nullopt)->messages.size(), 1U);
}

TEST(McpLink, AHeldPollEndsWhenAMessageArrives) {
    LinkRig rig;
    // Replaces the rig's zero hold, so that a poll with nothing to fetch stays open at the relay.
    rig.server.set_relay_hold(std::chrono::seconds(50));
    const auto api = rig.api();
    // Starts as an error, so a poll that never stored its result would fail the check below.
    LinkResult<Polled> polled = tl::make_unexpected(error_of(LinkError::Kind::Offline));
    std::thread poller([&] { polled = api.poll("desk", "Desk", true, std::nullopt); });
    // The message goes in once the poll waits at the relay.
    for (int i = 0; i < 2000 && rig.server.count(POLL) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above is bounded at 2000 steps of 5 ms, about 10 seconds, so a poll that never
    // arrives cannot hang the test there.
    const auto id = rig.server.relay_send("ada@example.com", "Claude", "{}");
    // The result is written by the other thread and may be read only after this join.
    poller.join();
    ASSERT_TRUE(polled);
    ASSERT_EQ(polled->messages.size(), 1U);
    EXPECT_EQ(polled->messages[0].id, id);
}
