// The request path to the maker's server: headers in their order, bodies, the mapping of answers to replies and
// errors, the token refresh and its one retry, and what the client makes of hostile answers.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <fstream>
#include <future>

#include "kavro_core/json.h"
#include "kavro_net/account.h"
#include "kavro_net_testing/fake_http.h"
#include "kavro_net_testing/test_server.h"
#include "kavro_os/temp_folder.h"
#include "support/account_fixture.h"

namespace fs = std::filesystem;
using namespace kavro_net::account;
using kavro_net::http::HttpReply;
using kavro_net::http::Unreachable;
using kavro_net::testing::FakeHttp;
using kavro_net_test::AccountRig;
using kavro_net_test::error_answer;
using kavro_net_test::json_answer;
using kavro_net_test::MakerServer;
using kavro_net_test::parsed;
using Headers = std::vector<std::pair<std::string, std::string>>;

namespace {

Stored session(std::string access, double expires_at, std::uint64_t last_valid_at = 0) {
    return Stored{std::move(access), "rt-0", expires_at, AccountUser{"u-1", "ada@example.com", "Ada", ""},
                  last_valid_at,     false,  false};
}

}  // namespace

TEST(AccountRequest, SendsItsHeadersInOrderAndTheBodyAsGiven) {
    struct Case {
        const char* name;
        bool full_record;
        bool beta;
        Body body;
        std::optional<std::string> token;
        ReplyAs as;
        Headers headers;
        std::optional<kavro_net::http::HttpBody> sent;
    };
    kavro_core::json::Object o;
    o.emplace("b", 1);
    o.emplace("a", "x y");
    const Case cases[] = {
        {"json body, token, beta",
         true,
         true,
         Value(o),
         "tok",
         ReplyAs::Json,
         {{"accept", "application/json"},
          {"user-agent", "Kavro/1.0.0 (Linux 6.1; x64)"},
          {"x-kavro-device", "dev"},
          {"x-kavro-app", "ai"},
          {"x-kavro-channel", "beta"},
          {"authorization", "Bearer tok"},
          {"content-type", "application/json"}},
         kavro_net::http::HttpBody{R"({"b":1,"a":"x y"})", "application/json"}},
        {"bytes body, raw, no token",
         true,
         false,
         Bytes{std::string("\x89PNG\0", 5), "image/png"},
         std::nullopt,
         ReplyAs::Bytes,
         {{"accept", "*/*"},
          {"user-agent", "Kavro/1.0.0 (Linux 6.1; x64)"},
          {"x-kavro-device", "dev"},
          {"x-kavro-app", "ai"},
          {"content-type", "image/png"}},
         kavro_net::http::HttpBody{std::string("\x89PNG\0", 5), "image/png"}},
        {"a record without the optional headers",
         false,
         false,
         Empty{},
         "t",
         ReplyAs::Json,
         {{"accept", "application/json"}, {"authorization", "Bearer t"}},
         // No content type; an empty body so that the length 0 is said.
         kavro_net::http::HttpBody{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeHttp>();
        fake->answer(HttpReply{.status = 204});
        AccountOptions options{.base = "https://api.example.test//",
                               .transport = fake,
                               .store = std::make_shared<kavro_net::store::MemoryStore>()};
        if (c.full_record) {
            options.user_agent = "Kavro/1.0.0 (Linux 6.1; x64)";
            options.device = "dev";
            options.app = "ai";
        }
        Account account(std::move(options));
        account.set_beta(c.beta);
        ASSERT_TRUE(account.request("PATCH", "/v1/me", c.body, c.token, c.as));
        const auto sent = fake->requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "PATCH");
        // Trailing slashes of the base give way to exactly one between base and path.
        EXPECT_EQ(sent[0].url, "https://api.example.test/v1/me");
        EXPECT_EQ(sent[0].headers, c.headers);
        EXPECT_EQ(sent[0].body, c.sent);
    }
}

TEST(AccountRequest, MapsEveryKindOfAnswer) {
    using Outcome = FakeHttp::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        ReplyAs as;
        AccountResult<Reply> expected;
    };
    auto reply = [](std::uint16_t status, std::string body, std::string type = "application/json") {
        return Outcome(HttpReply{.status = status, .content_type = std::move(type), .location = {}, .body = body});
    };
    auto error = [](const char* code, std::string_view message) {
        return AccountResult<Reply>(tl::make_unexpected(err(code, message)));
    };
    const Case cases[] = {
        {"no answer at all", tl::make_unexpected(Unreachable{}), ReplyAs::Json, error("offline", OFFLINE_TEXT)},
        {"an answer that stopped coming", tl::make_unexpected(Unreachable{.stalled = true}), ReplyAs::Json,
         error("stalled", STALLED_TEXT)},
        {"a redirect is not success",
         Outcome(HttpReply{.status = 302, .content_type = {}, .location = "https://elsewhere.test/", .body = "{}"}),
         ReplyAs::Json, error("offline", OFFLINE_TEXT)},
        {"204 is null even when bytes were asked for", reply(204, "ignored"), ReplyAs::Bytes, Reply(Value(nullptr))},
        {"200 with an empty body", reply(200, ""), ReplyAs::Json, Reply(Value(nullptr))},
        {"200 that is not JSON", reply(200, "<html>", "text/html"), ReplyAs::Json, Reply(Value(nullptr))},
        {"200 JSON", reply(200, R"({"a":[1,2]})"), ReplyAs::Json, Reply(parsed(R"({"a":[1,2]})"))},
        {"200 bytes asked for", reply(200, "JPEG", "image/jpeg"), ReplyAs::Bytes, Reply(Bytes{"JPEG", "image/jpeg"})},
        {"an error without a message repeats its code", reply(401, R"({"error":{"code":"unauthorized"}})"),
         ReplyAs::Json, error("unauthorized", "unauthorized")},
        {"the server's own code and words pass through",
         reply(400, R"({"error":{"code":"invalid_code","message":"That code has expired."}})"), ReplyAs::Bytes,
         error("invalid_code", "That code has expired.")},
        {"a code that is not text", reply(400, R"({"error":{"code":7,"message":"x"}})"), ReplyAs::Json,
         error("server_error", SERVER_ERROR_TEXT)},
        {"an error status without an error object", reply(404, "Not Found", "text/plain"), ReplyAs::Json,
         error("server_error", SERVER_ERROR_TEXT)},
        {"5xx hides the server's code", reply(503, R"({"error":{"code":"busy","message":"Busy."}})"), ReplyAs::Json,
         error("server_error", SERVER_ERROR_TEXT)},
        {"an informational status", reply(101, R"({"error":{"code":"x"}})"), ReplyAs::Json,
         error("server_error", SERVER_ERROR_TEXT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeHttp>();
        fake->answer(c.outcome);
        Account account({.base = "https://api.example.test",
                         .transport = fake,
                         .store = std::make_shared<kavro_net::store::MemoryStore>()});
        EXPECT_EQ(account.request("GET", "/v1/me", Empty{}, std::nullopt, c.as), c.expected);
    }
}

TEST(AccountRequest, UserAgentAndPathPieces) {
    EXPECT_EQ(user_agent_on("1.0.0", "macOS", "14.5", "aarch64"), "Kavro/1.0.0 (macOS 14.5; arm64)");
    EXPECT_EQ(user_agent_on("1.0.0", "macOS", "14.5", "x86_64"), "Kavro/1.0.0 (macOS 14.5; x64)");
    EXPECT_EQ(user_agent_on("1.0.0", "Linux", "", "riscv64"), "Kavro/1.0.0 (Linux ; riscv64)");
    // Anything outside printable ASCII, a line break too, would not be a valid header value.
    EXPECT_EQ(user_agent_on("1.0.0", "macOS", "14\xC3\xA9.5\r\n", "arm64"), "Kavro/1.0.0 (macOS 14.5; arm64)");

    EXPECT_EQ(urlencode("a b/\xC3\xA9~'"), "a%20b%2F%C3%A9~'");
    EXPECT_EQ(urlencode("AZaz09!()*-._"), "AZaz09!()*-._");
    EXPECT_EQ(urlencode(std::string("%\0+", 3)), "%25%00%2B");
}

TEST(AccountRequest, DeviceIdIsKeptAndABadOneReplaced) {
    const auto is_id = [](const std::string& id) {
        return id.size() == 24 &&
               id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
                   std::string::npos;
    };
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool kept;
    };
    const Case cases[] = {
        {"no file", std::nullopt, false},
        {"a valid id", R"({"id":"abcdefghijklmnopqrstuv-_"})", true},
        {"23 characters", R"({"id":"abcdefghijklmnopqrstuv-"})", false},
        {"a plus sign", R"({"id":"abcdefghijklmnopqrstuv+_"})", false},
        {"not JSON", "abcdefghijklmnopqrstuv-_", false},
        {"not a string", R"({"id":123456789012345678901234})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kavro_os::folders::TempFolder root("kavro-device");
        const auto data = root / "data" / "folder";
        if (c.file) {
            fs::create_directories(data);
            std::ofstream(data / "device.json") << *c.file;
        }
        const auto id = device_id(data);
        EXPECT_TRUE(is_id(id)) << id;
        if (c.kept) {
            EXPECT_EQ(id, "abcdefghijklmnopqrstuv-_");
        }
        // The id is written back and read again the same on the next start.
        EXPECT_EQ(device_id(data), id);
        EXPECT_NE(device_id(root / "other"), id);
    }
}

TEST(AccountRequest, AuthorisedCallRefreshesNearExpiryAndRetriesOnce) {
    struct Case {
        const char* name;
        double seconds_left;
        int unauthorized_answers;
        std::size_t usage_calls, refreshes;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"a fresh token is used as kept", 3000, 0, 1, 0, std::nullopt},
        {"under five minutes left: refreshed first", 299, 0, 1, 1, std::nullopt},
        {"one unauthorized: refreshed and sent again", 3000, 1, 2, 1, std::nullopt},
        {"two unauthorized: the second is the answer", 3000, 2, 2, 1, "unauthorized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada");
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        auto kept = *rig.kept();
        kept.expires_at = static_cast<double>(rig.server.now_ms / 1000) + c.seconds_left;
        rig.keep(kept);
        for (int i = 0; i < c.unauthorized_answers; ++i) {
            rig.server.queue("/v1/cloud/usage", error_answer(401, "unauthorized", "Token expired."));
        }
        const auto reply = rig.account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json);
        EXPECT_EQ(rig.server.count("/v1/cloud/usage"), c.usage_calls);
        EXPECT_EQ(rig.server.count("/v1/auth/refresh"), c.refreshes);
        if (c.error) {
            ASSERT_FALSE(reply);
            EXPECT_EQ(reply.error(), err("unauthorized", "Token expired."));
        } else {
            ASSERT_TRUE(reply) << reply.error().message;
            EXPECT_EQ(json_of(*reply), parsed(R"({"used":1024,"limit":1048576})"));
        }
        // Every request carried the token the store held when it was sent, and the store ends with the newest.
        const auto asked = rig.server.asked("/v1/cloud/usage");
        EXPECT_EQ(asked.back().header("authorization"), "Bearer " + rig.kept()->access_token);
        if (c.refreshes > 0) {
            const auto refresh = rig.server.asked("/v1/auth/refresh").front();
            EXPECT_EQ(refresh.body, R"({"refreshToken":")" + kept.refresh_token + R"("})");
            EXPECT_EQ(refresh.header("authorization"), "");
            EXPECT_EQ(rig.kept()->last_valid_at, rig.server.now_ms.load());
        }
    }
}

TEST(AccountRequest, AuthorisedCallWithoutAUsableSessionSendsNothing) {
    struct Case {
        const char* name;
        std::optional<Stored> kept;
        AccountError error;
    };
    Stored waiting = session("at-1", 4e9);
    waiting.mfa_pending = true;
    const Case cases[] = {
        {"no session", std::nullopt, err("unauthorized", SIGN_IN_FIRST_TEXT)},
        {"waiting for the two-step code", waiting, err("mfa_required", MFA_FIRST_TEXT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        if (c.kept) rig.keep(*c.kept);
        const auto reply = rig.account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.error);
        EXPECT_EQ(rig.server.server().total_hits(), 0u);
    }
}

TEST(AccountRequest, RefreshThatFailsLeavesTheSessionAsItWas) {
    struct Case {
        const char* name;
        std::optional<kavro_net::testing::Answer> answer;
        bool refuse_save;
        AccountError error;
    };
    const Case cases[] = {
        {"refresh token refused", std::nullopt, false, err("unauthorized", "Your session has ended. Sign in again.")},
        {"5xx", error_answer(500, "oops", "Oops."), false, err("server_error", SERVER_ERROR_TEXT)},
        {"a session without its user", json_answer(200, R"({"accessToken":"a","refreshToken":"r","expiresAt":1})"),
         false, not_understood()},
        {"the keyring refuses the new session",
         json_answer(200, R"({"accessToken":"a","refreshToken":"r",)"
                          R"("expiresAt":1,"user":{"id":"1","email":"e",)"
                          R"("name":"n"}})"),
         true, err("secrets-unavailable", NO_KEYCHAIN_TEXT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada");
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        rig.server.revoke_refresh_tokens();
        if (c.answer) rig.server.queue("/v1/auth/refresh", *c.answer);
        const auto before = rig.store->bytes;
        rig.store->refuse = c.refuse_save;
        const auto token = rig.account.access_token(Account::Force::Yes);
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error(), c.error);
        EXPECT_EQ(rig.store->bytes, before);
    }
}

TEST(AccountRequest, HostileAnswers) {
    // A redirect to another host is an error, and that host never hears from the client.
    {
        AccountRig rig;
        kavro_net::testing::TestServer other({.host = "127.0.0.3"});
        rig.server.queue("/v1/auth/sign-in",
                         kavro_net::testing::Answer{.status = 307,
                                                    .content_type = "text/plain",
                                                    .headers = {{"location", other.url("/v1/auth/sign-in")}},
                                                    .body = ""});
        const auto state = rig.account.sign_in("ada@example.com", "pw");
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), err("offline", OFFLINE_TEXT));
        EXPECT_EQ(other.total_hits(), 0u);
        EXPECT_FALSE(rig.store->bytes);
    }
    // A server that takes the request and does not answer in time was reached: its answer stalled.
    {
        AccountRig rig(std::chrono::milliseconds(300));
        rig.server.hold("/v1/auth/sign-in");
        const auto state = rig.account.sign_in("ada@example.com", "pw");
        rig.server.release_held();
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), err("stalled", STALLED_TEXT));
        EXPECT_GE(rig.server.count("/v1/auth/sign-in"), 1u);
        EXPECT_EQ(rig.store->saves, 0);
    }
    // Megabyte tokens, a user without a name, a session that is a list: not kept, and the earlier session stays.
    const std::string huge(1 << 20, 'k');
    const std::string user = R"("user":{"id":"u","email":"e@x","name":"N"})";
    const std::string bodies[] = {
        R"({"accessToken":")" + huge + R"(","refreshToken":"r","expiresAt":1,)" + user + "}",
        R"({"accessToken":"a","refreshToken":")" + huge + R"(","expiresAt":1,)" + user + "}",
        R"({"accessToken":"a\nb","refreshToken":"r","expiresAt":1,)" + user + "}",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"user":{"id":"u","email":"e@x"}})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":"soon",)" + user + "}",
        R"({"refreshToken":"r","expiresAt":1,)" + user + "}",
        R"([{"accessToken":"a"}])",
        "",
        // Over the bound of an account answer: not read at all.
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1,)" + user + R"(,"pad":")" +
            std::string(1100 << 10, 'p') + "\"}",
    };
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.substr(0, 80));
        AccountRig rig;
        const auto earlier = stored_text(session("at-old", 4e9));
        rig.store->bytes = earlier;
        rig.server.queue("/v1/auth/sign-in", json_answer(200, body));
        const auto state = rig.account.sign_in("ada@example.com", "pw");
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), not_understood());
        EXPECT_EQ(rig.store->bytes, earlier);
        EXPECT_EQ(rig.store->saves, 0);
    }
}

TEST(AccountRequest, SpeaksToAnHttpsServer) {
    kavro_net_test::MakerServer server(kavro_net::testing::Scheme::Https);
    server.add_user("ada@example.com", "pw", "Ada");
    auto store = std::make_shared<kavro_net::store::MemoryStore>();
    kavro_net::http::HttpOptions http;
    http.ca_file = server.server().ca_file();
    Account account({.base = server.base(),
                     .transport = std::make_shared<kavro_net::http::HttpClient>(http),
                     .store = store,
                     .clock = [&server] { return server.now_ms.load(); }});
    ASSERT_EQ(server.base().rfind("https://", 0), 0u);
    const auto state = account.sign_in("ada@example.com", "pw");
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(*state, AccountState(SignedIn{AccountUser{"u-1", "ada@example.com", "Ada", "2026-01-02T03:04:05Z"}}));
    // A client that does not trust the server's authority gets nothing through.
    Account untrusting(
        {.base = server.base(), .transport = kavro_net::http::make_client(std::chrono::seconds(5)), .store = store});
    EXPECT_EQ(untrusting.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json).error().code, "offline");
}

TEST(AccountRequest, AClockYearsOffStillWorks) {
    constexpr std::int64_t TEN_YEARS_MS = 10LL * 365 * 86'400'000;
    for (const std::int64_t off : {TEN_YEARS_MS, -TEN_YEARS_MS}) {
        SCOPED_TRACE(off);
        MakerServer server;
        server.add_user("ada@example.com", "pw", "Ada");
        auto store = std::make_shared<kavro_net::store::MemoryStore>();
        Account account({.base = server.base(),
                         .transport = kavro_net::http::make_client(std::chrono::seconds(15)),
                         .store = store,
                         .clock = [&server, off] {
                             return static_cast<std::uint64_t>(static_cast<std::int64_t>(server.now_ms.load()) + off);
                         }});
        ASSERT_TRUE(account.sign_in("ada@example.com", "pw"));
        // Ahead, every token looks expired and is refreshed first; behind, the server's "unauthorized" would
        // bring the refresh. Either way the calls go through and the session stays.
        ASSERT_TRUE(account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json));
        ASSERT_TRUE(account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json));
        EXPECT_EQ(account.state(), AccountState(SignedIn{kavro_net_test::ADA, false}));
        EXPECT_EQ(server.count("/v1/auth/refresh") > 0, off > 0);
        ASSERT_TRUE(store->load());
    }
}
