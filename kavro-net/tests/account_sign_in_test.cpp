// Sign-in, sign-up, mailed codes, recovery, the two-step code and sign-out against the loopback maker's server:
// what each call sends, what it keeps, and what it leaves alone when the server says no.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "kavro_net/account.h"
#include "support/account_fixture.h"

using namespace kavro_net::account;
using kavro_net_test::AccountRig;
using kavro_net_test::ADA;
using kavro_net_test::error_answer;
using kavro_net_test::json_answer;
using kavro_net_test::MakerServer;
using kavro_net_test::parsed;

namespace {

// What the client sent to a path, checked as the server read it.
void expect_sent(const kavro_net::testing::Asked& asked, const char* method, const std::string& body,
                 const std::string& bearer = "") {
    EXPECT_EQ(asked.method, method);
    EXPECT_EQ(asked.body, body);
    // An empty bearer stands for a call made without a session, which must send no authorization
    // value; likewise a call without a body must name no content type.
    EXPECT_EQ(asked.header("authorization"), bearer.empty() ? "" : "Bearer " + bearer);
    EXPECT_EQ(asked.header("content-type"), body.empty() ? "" : "application/json");
    EXPECT_EQ(asked.header("accept"), "application/json");
    EXPECT_EQ(asked.header("x-kavro-device"), "AAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(asked.header("x-kavro-app"), "editor");
    EXPECT_EQ(asked.header("user-agent"), "Kavro/1.0.0 (Linux 6.1; x64)");
    // Counted rather than compared with "", so that a header sent empty would fail; it goes out
    // once set_beta(true) has been called.
    EXPECT_EQ(asked.count("x-kavro-channel"), 0u);
}

}  // namespace

TEST(AccountSignIn, OpenCallsSendTheirFieldsAndKeepTheSession) {
    struct Case {
        const char* name;
        std::function<AccountResult<AccountState>(Account&)> run;
        const char* path;
        std::string body;
        bool recovery;
    };
    // The password holds quotes, so the expected body shows them escaped as JSON. Just the third
    // row expects the kept session to be marked as recovery.
    const Case cases[] = {
        {"password", [](Account& a) { return a.sign_in("ada@example.com", "pw \"1\""); }, "/v1/auth/sign-in",
         R"({"email":"ada@example.com","password":"pw \"1\""})", false},
        {"mailed code", [](Account& a) { return a.verify_code("ada@example.com", MakerServer::MAIL_CODE); },
         "/v1/auth/code/verify", R"({"email":"ada@example.com","code":"482913"})", false},
        {"recovery code", [](Account& a) { return a.verify_recovery("ada@example.com", MakerServer::RECOVERY_CODE); },
         "/v1/auth/recover/verify", R"({"email":"ada@example.com","code":"771204"})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw \"1\"", "Ada");
        const auto state = c.run(rig.account);
        ASSERT_TRUE(state) << state.error().message;
        EXPECT_EQ(*state, AccountState(SignedIn{ADA, false}));
        ASSERT_EQ(rig.server.count(c.path), 1u);
        expect_sent(rig.server.asked(c.path)[0], "POST", c.body);
        const auto kept = rig.kept();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->user, ADA);
        EXPECT_EQ(kept->recovery, c.recovery);
        EXPECT_FALSE(kept->mfa_pending);
        EXPECT_EQ(kept->last_valid_at, rig.server.now_ms.load());
        // The kept expiry is in seconds: the clock's milliseconds are divided as integers and the
        // token's lifetime is added to the result.
        EXPECT_EQ(kept->expires_at, static_cast<double>(rig.server.now_ms / 1000 + MakerServer::TOKEN_SECONDS));
        EXPECT_TRUE(rig.server.token_works(kept->access_token));
        // The session works for the authorised calls at once.
        EXPECT_TRUE(rig.account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json));
        // A recovery session does not survive the next start; the others do.
        EXPECT_EQ(rig.account.state(), c.recovery ? AccountState(SignedOut{}) : AccountState(SignedIn{ADA, false}));
    }
}

TEST(AccountSignIn, RefusalsPassTheServersWordsAndKeepNothing) {
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    // set_beta acts on the calls that follow it, so it has to come before the sign-in whose
    // channel header is checked.
    rig.account.set_beta(true);
    const auto wrong = rig.account.sign_in("ada@example.com", "nope");
    EXPECT_EQ(wrong, tl::make_unexpected(err("invalid_credentials", "The email or password is wrong.")));
    EXPECT_EQ(rig.server.asked("/v1/auth/sign-in")[0].header("x-kavro-channel"), "beta");
    EXPECT_EQ(rig.account.verify_code("ada@example.com", "000000"),
              tl::make_unexpected(err("code_invalid", "That code is wrong or has expired.")));
    // A 502 does not pass the server's words on: the reply's own code and text give way to a fixed
    // error, unlike the refusals above.
    rig.server.queue("/v1/auth/sign-in", error_answer(502, "bad_gateway", "Bad gateway."));
    EXPECT_EQ(rig.account.sign_in("ada@example.com", "pw"),
              tl::make_unexpected(err("server_error", SERVER_ERROR_TEXT)));
    EXPECT_EQ(rig.store->saves, 0);
    EXPECT_FALSE(rig.store->bytes);
    // The server accepted, but the keychain refused: the call fails.
    rig.store->refuse = true;
    EXPECT_EQ(rig.account.sign_in("ada@example.com", "pw"),
              tl::make_unexpected(err("secrets-unavailable", NO_KEYCHAIN_TEXT)));
    EXPECT_FALSE(rig.store->bytes);
}

TEST(AccountSignIn, MailedCodesChangeNothingLocally) {
    AccountRig rig;
    // These bytes are no readable session, so the check also shows that asking for a code does not
    // tidy an item it cannot read.
    rig.store->bytes = "kept as it was";
    ASSERT_TRUE(rig.account.send_code("ada@example.com"));
    ASSERT_TRUE(rig.account.recover("ada@example.com"));
    expect_sent(rig.server.asked("/v1/auth/code")[0], "POST", R"({"email":"ada@example.com"})");
    expect_sent(rig.server.asked("/v1/auth/recover")[0], "POST", R"({"email":"ada@example.com"})");
    EXPECT_EQ(rig.store->bytes, "kept as it was");
    EXPECT_EQ(rig.store->saves, 0);
    // The queued answer takes the place of the server's own for the next request to that path, and
    // its words reach the caller as they are.
    rig.server.queue("/v1/auth/code", error_answer(429, "too_many_requests", "Wait a minute."));
    EXPECT_EQ(rig.account.send_code("ada@example.com"),
              tl::make_unexpected(err("too_many_requests", "Wait a minute.")));
}

TEST(AccountSignIn, SignUpSignsInOrWaitsForConfirmation) {
    struct Case {
        const char* name;
        bool confirm;
        std::optional<std::string> reply;
        AccountResult<SignUp> expected;
        bool kept;
    };
    // A reply of none lets the server answer by its confirm setting; otherwise the text is queued
    // in its place. The address in Confirm is the server's spelling when it gives one and the
    // typed one when not. A "signed-in" without a session must fail, since there would be nothing
    // to keep.
    const Case cases[] = {
        {"signed in at once", false, std::nullopt,
         SignUp(SignedUp{SignedIn{AccountUser{"u-1", "new@example.com", "Nu", "2026-01-02T03:04:05Z"}, false}}), true},
        {"waits for the address", true, std::nullopt, SignUp(Confirm{"new@example.com"}), false},
        {"waits, with the server's spelling", false, R"({"status":"confirm","email":"New@Example.com"})",
         SignUp(Confirm{"New@Example.com"}), false},
        {"waits, without an address", false, R"({"status":"confirm"})", SignUp(Confirm{"new@example.com"}), false},
        {"signed in without a session", false, R"({"status":"signed-in"})", tl::make_unexpected(not_understood()),
         false},
        {"another status", false, R"({"status":"later"})", tl::make_unexpected(not_understood()), false},
        {"no status", false, R"({"session":{}})", tl::make_unexpected(not_understood()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.confirm_sign_ups(c.confirm);
        if (c.reply) rig.server.queue("/v1/auth/sign-up", json_answer(200, *c.reply));
        EXPECT_EQ(rig.account.sign_up("new@example.com", "secret", "Nu"), c.expected);
        expect_sent(rig.server.asked("/v1/auth/sign-up")[0], "POST",
                    R"({"email":"new@example.com","password":"secret","name":"Nu"})");
        EXPECT_EQ(rig.store->bytes.has_value(), c.kept);
    }
}

TEST(AccountSignIn, TwoStepCode) {
    AccountRig rig;
    // The fourth argument turns the two-step code on for this user, which makes the sign-in below
    // end in MfaPending with the session already kept.
    rig.server.add_user("ada@example.com", "pw", "Ada", true);
    EXPECT_EQ(rig.account.sign_in("ada@example.com", "pw"), AccountState(MfaPending{"ada@example.com"}));
    const auto waiting = *rig.kept();
    EXPECT_TRUE(waiting.mfa_pending);
    // Nothing but the two-step calls may use a waiting session.
    EXPECT_EQ(rig.account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json),
              tl::make_unexpected(err("mfa_required", MFA_FIRST_TEXT)));
    // The call was refused before anything was sent. The waiting mark in the kept item decides
    // this, and state() below goes by the same mark without asking for the user.
    EXPECT_EQ(rig.server.count("/v1/cloud/usage"), 0u);
    EXPECT_EQ(rig.account.state(), AccountState(MfaPending{"ada@example.com"}));
    EXPECT_EQ(rig.server.count("/v1/me"), 0u);

    EXPECT_EQ(rig.account.mfa("000000"), tl::make_unexpected(err("mfa_code_invalid", "That code is wrong.")));
    EXPECT_EQ(rig.kept(), waiting);
    EXPECT_EQ(rig.account.mfa(MakerServer::MFA_CODE), AccountState(SignedIn{ADA, false}));
    // back() takes the second of the two code requests, the one that succeeded; it is authorised
    // with the token of the session that was waiting.
    expect_sent(rig.server.asked("/v1/auth/mfa").back(), "POST", R"({"code":"135790"})", waiting.access_token);
    EXPECT_FALSE(rig.kept()->mfa_pending);
    EXPECT_TRUE(rig.account.call("GET", "/v1/cloud/usage", Empty{}, ReplyAs::Json));
}

TEST(AccountSignIn, TwoStepCodeRefreshesAndRetriesOnce) {
    // unauthorized is the number of 401 answers queued ahead of the server's own. With 1 the first
    // try fails, the refresh follows and the second try reaches the real answer; with 2 both tries
    // use up a queued one and there is no third.
    struct Case {
        const char* name;
        double seconds_left;
        int unauthorized;
        std::size_t code_calls, refreshes;
        bool ok;
    };
    const Case cases[] = {
        {"30 s left: refreshed before the code is sent", 30, 0, 1, 1, true},
        {"a minute left is enough", 60, 0, 1, 0, true},
        {"unauthorized once: refreshed and sent again", 3000, 1, 2, 1, true},
        {"unauthorized twice: the second answer stands", 3000, 2, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada", true);
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        auto kept = *rig.kept();
        // A token is refreshed when less than a minute is left, so one with exactly 60 seconds
        // goes straight out.
        kept.expires_at = static_cast<double>(rig.server.now_ms / 1000) + c.seconds_left;
        // Set by hand, because a password sign-in does not mark the session; without it the later
        // check of the mark could not tell carrying over from a default.
        kept.recovery = true;
        rig.keep(kept);
        for (int i = 0; i < c.unauthorized; ++i) {
            rig.server.queue("/v1/auth/mfa", error_answer(401, "unauthorized", "Expired."));
        }
        const auto state = rig.account.mfa(MakerServer::MFA_CODE);
        EXPECT_EQ(rig.server.count("/v1/auth/mfa"), c.code_calls);
        EXPECT_EQ(rig.server.count("/v1/auth/refresh"), c.refreshes);
        if (c.ok) {
            EXPECT_EQ(state, AccountState(SignedIn{ADA, false}));
            // The recovery mark of the waiting session carries over.
            EXPECT_TRUE(rig.kept()->recovery);
            EXPECT_TRUE(rig.server.token_works(rig.kept()->access_token));
        } else {
            EXPECT_EQ(state, tl::make_unexpected(err("unauthorized", "Expired.")));
            EXPECT_TRUE(rig.kept()->mfa_pending);
        }
    }
}

// This path keeps the tokens it has: after the code is accepted it asks /v1/me for the user with
// the same token and lifts the waiting mark.
TEST(AccountSignIn, TwoStepRecoveryCode) {
    struct Case {
        const char* name;
        std::optional<std::string> me;
        AccountUser user;
    };
    const AccountUser kept_user{"u-1", "ada@example.com", "Ada (kept)", ""};
    const Case cases[] = {
        {"the server's user", std::nullopt, ADA},
        {"an answer without a name keeps the earlier user", R"({"id":"u-1","email":"ada@example.com"})", kept_user},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada", true);
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        auto waiting = *rig.kept();
        // The kept name differs from the server's "Ada", so the result shows which of the two
        // users was taken.
        waiting.user = kept_user;
        rig.keep(waiting);
        if (c.me) rig.server.queue("/v1/me", json_answer(200, *c.me));
        // Moved on so that the new confirmation time, the clock's value after these 5000 ms,
        // differs from the one kept at sign-in.
        rig.server.now_ms += 5000;
        EXPECT_EQ(rig.account.mfa_recovery(MakerServer::MFA_RECOVERY_CODE), AccountState(SignedIn{c.user, false}));
        expect_sent(rig.server.asked("/v1/auth/mfa/recovery")[0], "POST", R"({"code":"abcd-efgh"})",
                    waiting.access_token);
        expect_sent(rig.server.asked("/v1/me")[0], "GET", "", waiting.access_token);
        // Built from the waiting session, so tokens and expiry must be the same; the mark, the
        // user and the confirmation time are what may change. The time is renewed even when the
        // answer about the user was unusable.
        auto expected = waiting;
        expected.mfa_pending = false;
        expected.user = c.user;
        expected.last_valid_at = rig.server.now_ms.load();
        EXPECT_EQ(rig.kept(), expected);
    }
    // A wrong code leaves the wait as it was.
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada", true);
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
    const auto waiting = rig.store->bytes;
    EXPECT_EQ(rig.account.mfa_recovery("zzzz"), tl::make_unexpected(err("mfa_code_invalid", "That code is wrong.")));
    EXPECT_EQ(rig.store->bytes, waiting);
    // The user is asked for after the code is accepted, so a wrong code must end before that
    // request.
    EXPECT_EQ(rig.server.count("/v1/me"), 0u);
}

TEST(AccountSignIn, TwoStepCallsNeedAKeptSession) {
    AccountRig rig;
    EXPECT_EQ(rig.account.mfa("1"), tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT)));
    EXPECT_EQ(rig.account.mfa_recovery("1"), tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT)));
    EXPECT_EQ(rig.server.server().total_hits(), 0u);
}

TEST(AccountSignIn, SignOutForgetsFirstAndAlwaysSucceeds) {
    {
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada");
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        const auto token = rig.kept()->access_token;
        // sign_out returns nothing, so a failed request has no way to reach the caller; what
        // counts is that the item is gone.
        rig.account.sign_out();
        EXPECT_FALSE(rig.store->bytes);
        ASSERT_EQ(rig.server.count("/v1/auth/sign-out"), 1u);
        expect_sent(rig.server.asked("/v1/auth/sign-out")[0], "POST", "", token);
        EXPECT_EQ(rig.server.asked("/v1/auth/sign-out")[0].header("content-length"), "0");
        EXPECT_FALSE(rig.server.token_works(token));
        EXPECT_EQ(rig.account.state(), AccountState(SignedOut{}));
        // Signing out with nothing kept sends nothing.
        rig.account.sign_out();
        EXPECT_EQ(rig.server.count("/v1/auth/sign-out"), 1u);
    }
    // Out of reach: the item is gone all the same.
    kavro_net::testing::RawServer closed(kavro_net::testing::RawMode::Close);
    auto store =
        std::make_shared<kavro_net::store::MemoryStore>(stored_text(Stored{"a", "r", 1.9e9, ADA, 1, false, false}));
    Account account({.base = "http://127.0.0.1:" + std::to_string(closed.port()),
                     .transport = kavro_net::http::make_client(std::chrono::seconds(5)),
                     .store = store});
    account.sign_out();
    EXPECT_FALSE(store->load());
}

TEST(AccountSignIn, AccountCallsRunOneAfterAnother) {
    // A sign-in held at the server keeps the session lock: a token asked for meanwhile waits for it and then
    // sees the new session.
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    // Has to come before the thread starts, otherwise the sign-in could be answered before
    // anything waits for it.
    rig.server.hold("/v1/auth/sign-in");
    std::jthread signing([&] { EXPECT_TRUE(rig.account.sign_in("ada@example.com", "pw")); });
    // Once the request is at the server, the sign-in already holds the session lock, so the second
    // thread cannot get in ahead of it.
    ASSERT_TRUE(rig.server.server().wait_for_hits("/v1/auth/sign-in", 1));
    // Atomic because one thread sets it while another reads it. It is set after access_token has
    // returned, so true means the wait is over.
    std::atomic<bool> got{false};
    std::jthread asking([&] {
        const auto token = rig.account.access_token();
        EXPECT_TRUE(token);
        got = true;
    });
    EXPECT_FALSE(got.load());
    // Nothing could finish before this: the sign-in waits for its answer and access_token waits
    // for the sign-in, so the joins must come after the release.
    rig.server.release_held();
    signing.join();
    asking.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(rig.account.access_token(), rig.kept()->access_token);
}
