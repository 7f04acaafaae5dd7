// The web link against the loopback maker's relay: the names it forms, its back-off and tool list after failures,
// and assistants on the web answered through the same gates as a socket connection.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/mcp/protocol.h"
#include "kavro_editor/mcp/tools.h"
#include "kavro_editor/mcp/web_link.h"
#include "kavro_net/account.h"
#include "kavro_net/mcp_link.h"
#include "mcp_fixture.h"
#include "support/maker_server.h"

namespace {

namespace bj = boost::json;
namespace web_link = kavro_editor::mcp::web_link;
using mcp_test::Call;
using mcp_test::call_line;
using mcp_test::eventually;
using mcp_test::Reply;
using mcp_test::Served;
using mcp_test::threads_now;
using web_link::State;

constexpr auto POLL = "/v1/mcp/link/poll";
const std::string ADA = "ada@example.com";

// Ada signed in at the loopback maker's server, whose relay holds an idle poll briefly; a link that records its
// back-off waits (and the state it was in) instead of sleeping, and its log lines.
struct LinkRig {
    LinkRig() {
        relay.add_user(ADA, "pw", "Ada");
        relay.set_relay_hold(std::chrono::milliseconds(100));
        EXPECT_TRUE(account->sign_in(ADA, "pw"));
        // The poller may outlive the rig by a moment: what it touches is shared.
        link.pause = [record = record, state = link.shared_state()](std::chrono::milliseconds time,
                                                                    const std::stop_token&) {
            const std::lock_guard lock(record->mutex);
            record->pauses.emplace_back(time, state->get());
            // A little breath between failures, so that a failing poller does not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        };
        link.log = [this](std::string_view line) { logged.emplace_back(line); };
    }
    ~LinkRig() { link.stop(); }
    void start(Served& served) {
        link.start("user-ada", web_link::link_api(account, relay.base()), served.hub.shared(),
                   web_link::Device{"desk", [] { return std::string("Ada's desk"); }});
    }
    std::vector<std::pair<std::chrono::milliseconds, State>> waits() {
        const std::lock_guard lock(record->mutex);
        return record->pauses;
    }
    // Whether each poll so far carried the tool list.
    std::vector<bool> with_tools() const {
        std::vector<bool> out;
        for (const auto& asked : relay.asked(POLL)) {
            const auto body = kavro_core::json::parse(asked.body);
            out.push_back(body && body->as_object().contains("tools"));
        }
        return out;
    }

    kavro_net_test::MakerServer relay;
    std::shared_ptr<kavro_net::account::Account> account =
        std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
            .base = relay.base(),
            .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::seconds(60)),
            .store = std::make_shared<kavro_net::store::MemoryStore>(),
            .clock = [this] { return relay.now_ms.load(); },
        });
    struct Record {
        std::mutex mutex;
        std::vector<std::pair<std::chrono::milliseconds, State>> pauses;
    };
    std::shared_ptr<Record> record = std::make_shared<Record>();
    web_link::WebLink link;
    std::vector<std::string> logged;
};

bj::value reply_of(LinkRig& rig, const std::string& id) {
    const auto text = rig.relay.relay_reply(ADA, id, std::chrono::seconds(20));
    EXPECT_TRUE(text) << "no answer to " << id;
    return text ? *kavro_core::json::parse(*text) : bj::value(nullptr);
}

}  // namespace

TEST(WebLinkNames, ClientAndComputerNames) {
    struct Client {
        std::string_view raw, name;
    };
    for (const auto& c : {Client{"", "Claude (web)"}, Client{"   ", "Claude (web)"}, Client{"Claude", "Claude (web)"},
                          Client{"Claude (web)", "Claude (web)"}, Client{" Phone ", "Phone (web)"}}) {
        EXPECT_EQ(web_link::client_name(c.raw), c.name) << "'" << c.raw << "'";
    }
    EXPECT_EQ(web_link::link_name(), "Claude (web)");

    struct Computer {
        std::string_view facts, name;
    };
    const std::string hundred(100, 'x');
    const std::string facts_100 = fmt::format(R"({{"computer":"{}"}})", hundred);
    for (const auto& c : {Computer{R"({"cpu":"M9"})", "This computer"}, Computer{R"({"computer":7})", "This computer"},
                          Computer{"[]", "This computer"}, Computer{R"({"computer":" \t "})", "This computer"},
                          Computer{R"({"computer":" Ada\tis\nhere\u0085 "})", "Adaishere"},
                          Computer{R"({"computer":"Ada’s desk"})", "Ada’s desk"},
                          Computer{facts_100, std::string_view(hundred).substr(0, 80)}}) {
        EXPECT_EQ(web_link::computer_name(*kavro_core::json::parse(c.facts)), c.name) << c.facts;
    }

    std::vector<long> waits;
    auto wait = web_link::FIRST_BACK_OFF;
    for (int i = 0; i < 8; ++i, wait = web_link::next_back_off(wait)) {
        waits.push_back(static_cast<long>(wait.count() / 1000));
    }
    EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
}

// Three failed polls wait 2, 4 and 8 s and the link says the relay can't be reached; a success resets the wait;
// the tool list goes with the first poll and the first after each failure only.
TEST(WebLink, BacksOffAfterFailuresAndSendsTheToolsAgainAfterEach) {
    Served served({"Claude (web)"});
    LinkRig rig;
    for (int i = 0; i < 3; ++i) {
        rig.relay.queue(POLL, kavro_net_test::error_answer(502, "bad_gateway", "Try again."));
    }
    EXPECT_EQ(rig.link.state(), State::Off);
    rig.start(served);
    EXPECT_TRUE(rig.link.running());
    ASSERT_TRUE(eventually([&] { return rig.link.state() == State::Linked; }));
    const auto waits = rig.waits();
    ASSERT_EQ(waits.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(waits[i].first, std::chrono::milliseconds(2000 << i));
        EXPECT_EQ(waits[i].second, State::Unreachable);
    }
    ASSERT_TRUE(eventually([&] { return rig.with_tools().size() >= 6; }));
    auto tools = rig.with_tools();
    EXPECT_EQ(std::vector<bool>(tools.begin(), tools.begin() + 6),
              (std::vector<bool>{true, true, true, true, false, false}));
    EXPECT_EQ(served.hub.shared()->connected(), std::vector<std::string>{"Claude (web)"});
    const auto sent = rig.relay.relay_tools(ADA);
    ASSERT_TRUE(sent);
    EXPECT_EQ(*kavro_core::json::parse(*sent), bj::value(kavro_editor::mcp::tools::list()));

    // One more failure: the entry goes, the wait is 2 s again, and the next poll sends the tools again.
    rig.relay.queue(POLL, kavro_net_test::error_answer(500, "oops", "Broken."));
    ASSERT_TRUE(eventually([&] { return rig.waits().size() == 4; }));
    EXPECT_EQ(rig.waits()[3].first, std::chrono::milliseconds(2000));
    ASSERT_TRUE(eventually([&] {
        const auto t = rig.with_tools();
        return std::count(t.begin() + 4, t.end(), true) == 1 && t.back() == false;
    }));
    EXPECT_TRUE(eventually([&] { return rig.link.state() == State::Linked; }));

    rig.link.stop();
    EXPECT_EQ(rig.link.state(), State::Off);
    EXPECT_FALSE(rig.link.account_key());
    EXPECT_TRUE(eventually([&] { return served.hub.shared()->connected().empty(); }));
    EXPECT_EQ(rig.logged, (std::vector<std::string>{std::string(web_link::LOG_ON), std::string(web_link::LOG_OFF)}));
}

// An assistant on the web is one more application to the server: the person is asked about "Claude (web)" on its
// first tool call, every message is answered (a notification with an empty result, a line that is not JSON with
// the parse error), calls go through the hub, and AI connections switched off answer with their sentence.
TEST(WebLink, AnAssistantOnTheWebIsAskedAboutAndAnsweredLikeAnyApplication) {
    Served served(std::vector<std::string>{});
    served.answer_with([](const Call& c) {
        return Reply::text(fmt::format("{} by {}: {}", c.tool, c.app, kavro_core::json::to_text(c.args)));
    });
    LinkRig rig;
    rig.start(served);
    ASSERT_TRUE(eventually([&] { return rig.link.state() == State::Linked; }));
    EXPECT_EQ(rig.link.account_key(), "user-ada");
    EXPECT_EQ(rig.relay.relay_active(ADA), "desk");

    const auto call = rig.relay.relay_send(ADA, "Claude", call_line(7, "set_playhead", R"({"seconds":2.5})"));
    ASSERT_TRUE(eventually([&] { return served.hub.asking() == "Claude (web)"; }));
    EXPECT_TRUE(rig.relay.relay_replies(ADA).empty()) << "the call waits for the person's answer";
    served.hub.answer("Claude (web)", true);
    const auto answered = reply_of(rig, call);
    EXPECT_EQ(answered.at("id"), bj::value(7));
    EXPECT_EQ(answered.at("result").at("content").at(0).at("text"),
              bj::value(R"(set_playhead by Claude (web): {"seconds":2.5})"));
    EXPECT_EQ(answered.at("result").at("isError"), bj::value(false));

    struct Case {
        std::string client, line, answer;
    };
    for (const auto& c : {
             Case{"Claude", R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                  R"({"jsonrpc":"2.0","id":null,"result":{}})"},
             Case{"Claude", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
                  R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
             Case{"Claude", "not json",
                  R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
             Case{"Claude", R"({"jsonrpc":"2.0","id":"p","method":"ping"})",
                  R"({"jsonrpc":"2.0","id":"p","result":{}})"},
         }) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(reply_of(rig, rig.relay.relay_send(ADA, c.client, c.line)), *kavro_core::json::parse(c.answer));
    }

    // Another application on the web is asked about on its own; refused, its call says so and never runs.
    const auto phone = rig.relay.relay_send(ADA, "Phone", call_line(8, "set_playhead", "{}"));
    ASSERT_TRUE(eventually([&] { return served.hub.asking() == "Phone (web)"; }));
    served.hub.answer("Phone (web)", false);
    const auto refused = reply_of(rig, phone);
    EXPECT_EQ(refused.at("result").at("isError"), bj::value(true));
    EXPECT_EQ(refused.at("result").at("content").at(0).at("text"),
              bj::value("The person using Kavro didn't allow Phone (web) to edit their videos."));

    served.sync(false);
    const auto off = reply_of(rig, rig.relay.relay_send(ADA, "Claude", call_line(9, "set_playhead", "{}")));
    EXPECT_EQ(off.at("result").at("content").at(0).at("text"), bj::value(kavro_editor::mcp::protocol::OFF));
}

// Many relayed calls waiting on the permission question are held as data on the link's one connection, not a
// thread each; once allowed, each is answered once, none turned away, and they share the places as one application.
TEST(WebLink, RelayedCallsWaitAsDataAndAreEachAnsweredOnce) {
    constexpr int CALLS = 300;
    Served served(std::vector<std::string>{});
    std::mutex shares_mutex;
    std::set<std::string> shares;
    served.answer_with([&](const Call& c) {
        {
            const std::lock_guard lock(shares_mutex);
            shares.insert(c.share_as);
        }
        return Reply::text(fmt::format("{} {}", c.tool, kavro_core::json::to_text(c.args)));
    });
    LinkRig rig;
    rig.start(served);
    ASSERT_TRUE(eventually([&] { return rig.link.state() == State::Linked; }));
    const std::size_t threads_before = threads_now();

    std::vector<std::string> sent;
    for (int n = 1; n <= CALLS; ++n) {
        sent.push_back(rig.relay.relay_send(ADA, "Claude", call_line(n, "get_state", fmt::format(R"({{"n":{}}})", n))));
    }
    // Relayed after them all, and answered while they wait: once it is, every call has been taken.
    const auto ping = rig.relay.relay_send(ADA, "Claude", R"({"jsonrpc":"2.0","id":"p","method":"ping"})");
    EXPECT_EQ(reply_of(rig, ping).at("id"), bj::value("p"));
    ASSERT_EQ(served.hub.asking(), "Claude (web)");
    EXPECT_LE(threads_now(), threads_before + 4) << "no thread for each waiting call";

    served.hub.answer("Claude (web)", true);
    for (int n = 1; n <= CALLS; ++n) {
        SCOPED_TRACE(n);
        const auto answer = reply_of(rig, sent[n - 1]);
        EXPECT_EQ(answer.at("id"), bj::value(n));
        EXPECT_EQ(answer.at("result").at("content").at(0).at("text"),
                  bj::value(fmt::format(R"(get_state {{"n":{}}})", n)));
    }
    const auto replies = rig.relay.relay_replies(ADA);
    EXPECT_EQ(replies.size(), static_cast<std::size_t>(CALLS + 1)) << "each message answered once";
    const std::lock_guard lock(shares_mutex);
    EXPECT_EQ(shares, std::set<std::string>{"Claude (web)"}) << "the link's calls share the places as one";
}

// Another computer of the account takes over: this one stays linked in name only and drops out of the connected
// applications; a refused sign-in is said as such.
TEST(WebLink, AnotherComputerAnswersAndARefusedSignInIsSaid) {
    Served served({"Claude (web)"});
    LinkRig rig;
    rig.start(served);
    ASSERT_TRUE(eventually([&] { return rig.link.state() == State::Linked; }));
    ASSERT_TRUE(eventually([&] { return served.hub.shared()->connected().size() == 1; }));

    const auto laptop = web_link::link_api(rig.account, rig.relay.base());
    ASSERT_TRUE(laptop->poll("laptop", "Laptop", true, std::nullopt));
    ASSERT_TRUE(eventually([&] { return rig.link.state() == State::Elsewhere; }));
    EXPECT_TRUE(eventually([&] { return served.hub.shared()->connected().empty(); }));
    EXPECT_EQ(rig.relay.relay_active(ADA), "laptop");

    rig.relay.expire_access_tokens();
    rig.relay.revoke_refresh_tokens();
    ASSERT_TRUE(eventually([&] { return !rig.waits().empty(); }));
    EXPECT_EQ(rig.waits().front().second, State::SignInRefused);
    EXPECT_TRUE(served.hub.shared()->connected().empty());
}
