// The kept session: its JSON form in the secret item, the server's session replies, and the start-up check with
// its refresh, its offline grace of seven days and its sign-outs.
#include <gtest/gtest.h>

#include "kavro_core/json.h"
#include "kavro_net/account.h"
#include "kavro_net_testing/test_server.h"
#include "support/account_fixture.h"

using namespace kavro_net::account;
using kavro_net_test::AccountRig;
using kavro_net_test::ADA;
using kavro_net_test::error_answer;
using kavro_net_test::json_answer;
using kavro_net_test::parsed;

namespace {

constexpr std::uint64_t DAY_MS = 86'400'000;

}  // namespace

TEST(AccountSession, StoredFormIsCompactAndOrdered) {
    Stored s{"at", "rt", 1.8e9, AccountUser{"u", "e@x", "N\"", ""}, 1'800'000'000'123, false, false};
    // The whole text is compared, so member order and the lack of spaces count. 1.8e9 has to come
    // out as 1800000000 without exponent or fraction, the empty createdAt is still written, and
    // the two false flags leave no member behind.
    EXPECT_EQ(stored_text(s),
              R"({"accessToken":"at","refreshToken":"rt","expiresAt":1800000000,)"
              R"("user":{"id":"u","email":"e@x","name":"N\"","createdAt":""},"lastValidAt":1800000000123})");
    s.expires_at = 1.5;
    s.recovery = true;
    s.mfa_pending = true;
    const auto text = stored_text(s);
    EXPECT_NE(text.find(R"("expiresAt":1.5,)"), std::string::npos);
    EXPECT_NE(text.find(R"(,"recovery":true,"mfaPending":true})"), std::string::npos);
    // The round trip is checked before the expiry becomes NaN, because NaN compares unequal to
    // itself and an equality of the whole record could not hold.
    EXPECT_EQ(stored_of(text), s);
    // JSON has no NaN, so the writer puts null there and the text stays parseable.
    s.expires_at = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(stored_text(s).find(R"("expiresAt":null,)"), std::string::npos);
}

// A row is readable when both tokens are there and the user has its id, email and name as strings;
// the expiry, the confirmation time and the flags fall back to defaults instead of spoiling the
// session.
TEST(AccountSession, StoredReaderTakesWhatItCanAndRefusesTheRest) {
    const std::string user = R"("user":{"id":"u","email":"e@x","name":"N"})";
    const std::string tokens = R"("accessToken":"a","refreshToken":"r")";
    struct Case {
        std::string text;
        std::optional<double> expires_at;  // none: unreadable
        std::uint64_t last_valid_at;
        bool recovery;
    };
    // The second row's lastValidAt is 2^64 - 1, the largest value the field holds; read through a
    // double it would round to 2^64 and no longer fit, so the integer has to be taken as such.
    const Case cases[] = {
        {"{" + tokens + R"(,"expiresAt":12,)" + user + R"(,"lastValidAt":5})", 12.0, 5, false},
        {"{" + tokens + R"(,"expiresAt":-3.25,)" + user + R"(,"lastValidAt":18446744073709551615})", -3.25,
         18446744073709551615u, false},
        // A string expiry counts as expired; a negative or fractional confirmation time as never confirmed.
        {"{" + tokens + R"(,"expiresAt":"later",)" + user + R"(,"lastValidAt":-5})", 0.0, 0, false},
        {"{" + tokens + "," + user + R"(,"lastValidAt":1.5,"recovery":false})", 0.0, 0, false},
        {"{" + tokens + "," + user + R"(,"recovery":"yes","mfaPending":1})", 0.0, 0, false},
        {"{" + tokens + "," + user + R"(,"recovery":true})", 0.0, 0, true},
        {R"({"accessToken":"a",)" + user + "}", std::nullopt, 0, false},
        {"{" + tokens + R"(,"user":{"id":"u","email":"e@x","name":7}})", std::nullopt, 0, false},
        {"{" + tokens + R"(,"user":"u"})", std::nullopt, 0, false},
        {"[" + tokens + "]", std::nullopt, 0, false},
        {"not json", std::nullopt, 0, false},
        {std::string("{\"accessToken\":\"a\0", 17), std::nullopt, 0, false},
        {"", std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto s = stored_of(c.text);
        ASSERT_EQ(s.has_value(), c.expires_at.has_value());
        if (!s) continue;
        EXPECT_EQ(s->expires_at, *c.expires_at);
        EXPECT_EQ(s->last_valid_at, c.last_valid_at);
        EXPECT_EQ(s->recovery, c.recovery);
        // Holds for the row with "mfaPending":1 too: a number does not set the flag, just as "yes"
        // does not set recovery.
        EXPECT_FALSE(s->mfa_pending);
        EXPECT_EQ(s->user, (AccountUser{"u", "e@x", "N", ""}));
    }
}

// The server's reply is read more strictly than the kept item: a missing expiry, which stored_of
// takes as 0, makes the whole reply not understood.
TEST(AccountSession, SessionReplyNeedsEveryMember) {
    const SessionReply full{"a", "r", AccountUser{"u", "e@x", "N", "2026"}, 1.8e9, true};
    EXPECT_EQ(session_of(parsed(R"({"accessToken":"a","refreshToken":"r","expiresAt":1800000000,"mfaRequired":true,)"
                                R"("user":{"id":"u","email":"e@x","name":"N","createdAt":"2026"},"extra":1})")),
              full);
    // Each object here lacks or spoils one member and is otherwise complete, so a failure points
    // at that member; the last two texts are valid JSON but no objects.
    const char* unreadable[] = {
        R"({"refreshToken":"r","expiresAt":1,"user":{"id":"u","email":"e","name":"n"}})",
        R"({"accessToken":"a","expiresAt":1,"user":{"id":"u","email":"e","name":"n"}})",
        R"({"accessToken":"a","refreshToken":"r","user":{"id":"u","email":"e","name":"n"}})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":null,"user":{"id":"u","email":"e","name":"n"}})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1})",
        R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"user":{"id":1,"email":"e","name":"n"}})",
        R"({"accessToken":1,"refreshToken":"r","expiresAt":1,"user":{"id":"u","email":"e","name":"n"}})",
        R"("a session")",
        "null",
    };
    for (const auto* text : unreadable) {
        SCOPED_TRACE(text);
        EXPECT_EQ(session_of(parsed(text)), tl::make_unexpected(not_understood()));
    }
    // Only JSON true asks for the two-step code; an integer expiry and a missing "createdAt" are fine.
    const auto r = session_of(parsed(R"({"accessToken":"a","refreshToken":"r","expiresAt":-7,"mfaRequired":"true",)"
                                     R"("user":{"id":"u","email":"e","name":"n"}})"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->mfa_required);
    EXPECT_EQ(r->expires_at, -7.0);
    EXPECT_EQ(r->user.created_at, "");
}

TEST(AccountSession, KeepReplaceAndStateOf) {
    AccountRig rig;
    // The guard lives to the end of the test, so each keep, replace_session and load below runs
    // while the session is held.
    const auto held = rig.account.hold_session();
    const SessionReply reply{"a1", "r1", ADA, 1.9e9, true};
    // keep returns the state that follows from what it wrote: mfaRequired in the reply makes it
    // MfaPending with the user's email, even with the recovery mark passed as the second argument.
    EXPECT_EQ(rig.account.keep(reply, true), AccountState(MfaPending{"ada@example.com"}));
    const Stored kept{"a1", "r1", 1.9e9, ADA, rig.server.now_ms.load(), true, true};
    EXPECT_EQ(rig.kept(), kept);
    EXPECT_EQ(rig.account.load(), kept);

    // The new session is read from the "session" member of a larger reply. It carries no
    // mfaRequired, so the waiting mark that keep set above is gone and the state below is signed
    // in.
    ASSERT_TRUE(rig.account.replace_session(
        parsed(R"({"ok":true,"session":{"accessToken":"a2","refreshToken":"r2","expiresAt":5,)"
               R"("user":{"id":"u-1","email":"ada@example.com","name":"Ada"}}})"),
        false));
    EXPECT_EQ(Account::state_of(*rig.kept()),
              AccountState(SignedIn{AccountUser{"u-1", "ada@example.com", "Ada", ""}, false}));
    // A reply without a session changes nothing; a refused write says the keychain is out of reach.
    EXPECT_EQ(rig.account.replace_session(parsed(R"({"ok":true})"), false), tl::make_unexpected(not_understood()));
    EXPECT_EQ(rig.kept()->access_token, "a2");
    // From here the store turns writes away. The item still holds "a2" afterwards, so a failed
    // keep leaves the earlier session in place.
    rig.store->refuse = true;
    EXPECT_EQ(rig.account.keep(reply, false), tl::make_unexpected(err("secrets-unavailable", NO_KEYCHAIN_TEXT)));
    EXPECT_EQ(rig.kept()->access_token, "a2");
    // Garbage in the item reads as no session and stays until overwritten.
    rig.store->bytes = "{garbage";
    EXPECT_FALSE(rig.account.load());
    EXPECT_EQ(rig.store->bytes, "{garbage");
}

// Each row starts from a real signed-in session, edits the kept item and the server, runs state()
// once, then checks three things: the result, the number of requests by path, and what is left in
// the item.
TEST(AccountSession, StartUpCheck) {
    using kavro_net::testing::Answer;
    // The defaults describe an ordinary start: 50 minutes of token left, confirmed a day ago, no
    // marks. A row names just what differs, and a row without expected means signed out.
    struct Case {
        const char* name;
        double seconds_left = 3000;
        std::uint64_t confirmed_ms_ago = DAY_MS;
        bool recovery = false, mfa_pending = false;
        bool server_expired_tokens = false, server_revoked_refresh = false;
        std::vector<std::pair<std::string, Answer>> queued{};
        AccountResult<AccountState> expected = AccountState(SignedOut{});
        std::size_t me_calls = 0, refreshes = 0;
        // Kept means equal to the item before the check, Confirmed a renewed user and confirmation
        // time, Gone no item, and Waiting the earlier item with just the two-step mark added.
        enum class Item { Kept, Confirmed, Gone, Waiting } item = Item::Kept;
    };
    const auto offline_me = error_answer(503, "down", "Down.");
    // The limit on the grace is exclusive: confirmed 7 × 86,400,000 - 3,600,000 = 601,200,000 ms
    // ago (6 days 23 hours) still gives offline, confirmed exactly 604,800,000 ms ago gives signed
    // out. That last item stays, so a later start with the server back can still confirm it.
    const Case cases[] = {
        {.name = "confirmed by the server",
         .expected = AccountState(SignedIn{ADA, false}),
         .me_calls = 1,
         .item = Case::Item::Confirmed},
        {.name = "under a minute left: refreshed first",
         .seconds_left = 59,
         .expected = AccountState(SignedIn{ADA, false}),
         .me_calls = 1,
         .refreshes = 1,
         .item = Case::Item::Confirmed},
        {.name = "a token the server dropped: refreshed and asked again",
         .server_expired_tokens = true,
         .expected = AccountState(SignedIn{ADA, false}),
         .me_calls = 2,
         .refreshes = 1,
         .item = Case::Item::Confirmed},
        {.name = "refresh refused: signed out and forgotten",
         .server_expired_tokens = true,
         .server_revoked_refresh = true,
         .me_calls = 1,
         .refreshes = 1,
         .item = Case::Item::Gone},
        {.name = "a recovery session ends at the next start", .recovery = true, .item = Case::Item::Gone},
        {.name = "waiting for the two-step code: no request",
         .mfa_pending = true,
         .expected = AccountState(MfaPending{"ada@example.com"})},
        {.name = "server trouble within seven days: offline",
         .confirmed_ms_ago = 7 * DAY_MS - 3'600'000,
         .queued = {{"/v1/me", offline_me}},
         .expected = AccountState(SignedIn{ADA, true}),
         .me_calls = 1},
        {.name = "server trouble at seven days: signed out, item kept",
         .confirmed_ms_ago = 7 * DAY_MS,
         .queued = {{"/v1/me", offline_me}},
         .me_calls = 1},
        {.name = "an answer without a user counts as server trouble",
         .queued = {{"/v1/me", json_answer(200, R"({"id":"u-1"})")}},
         .expected = AccountState(SignedIn{ADA, true}),
         .me_calls = 1},
        {.name = "a refresh that fails with server trouble",
         .seconds_left = 10,
         .queued = {{"/v1/auth/refresh", error_answer(500, "x", "x")}},
         .expected = AccountState(SignedIn{ADA, true}),
         .refreshes = 1},
        {.name = "the server asks for the two-step code",
         .queued = {{"/v1/me", error_answer(403, "mfa_required", "Code first.")}},
         .expected = AccountState(MfaPending{"ada@example.com"}),
         .me_calls = 1,
         .item = Case::Item::Waiting},
        {.name = "another code is the check's error",
         .queued = {{"/v1/me", error_answer(403, "account_locked", "This account is locked.")}},
         .expected = tl::make_unexpected(err("account_locked", "This account is locked.")),
         .me_calls = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada");
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        auto kept = *rig.kept();
        const auto now = rig.server.now_ms.load();
        // The division is done on integers, so the expiry counts from the current whole second.
        // With 59 added the token is under the one-minute margin and is refreshed before use.
        kept.expires_at = static_cast<double>(now / 1000) + c.seconds_left;
        kept.last_valid_at = now - c.confirmed_ms_ago;
        kept.recovery = c.recovery;
        kept.mfa_pending = c.mfa_pending;
        // The server knows the user as "Ada", so the name in the result tells whether it came from
        // the server or from the item.
        kept.user.name = "Ada (kept)";
        rig.keep(kept);
        if (c.server_expired_tokens) rig.server.expire_access_tokens();
        if (c.server_revoked_refresh) rig.server.revoke_refresh_tokens();
        for (const auto& [path, answer] : c.queued) rig.server.queue(path, answer);

        auto expected = c.expected;
        // What the check gives offline is the user as kept.
        if (expected && std::holds_alternative<SignedIn>(*expected) && std::get<SignedIn>(*expected).offline) {
            std::get<SignedIn>(*expected).user = kept.user;
        }
        EXPECT_EQ(rig.account.state(), expected);
        EXPECT_EQ(rig.server.count("/v1/me"), c.me_calls);
        EXPECT_EQ(rig.server.count("/v1/auth/refresh"), c.refreshes);
        switch (c.item) {
            case Case::Item::Kept:
                // Equality covers last_valid_at: an offline start must not renew it, or the seven
                // days would begin again at each start and never run out.
                EXPECT_EQ(rig.kept(), kept);
                break;
            case Case::Item::Confirmed:
                ASSERT_TRUE(rig.kept());
                EXPECT_EQ(rig.kept()->user, ADA);
                EXPECT_EQ(rig.kept()->last_valid_at, now);
                // After a refresh the new access token has to be the one kept; the dropped one
                // would fail here.
                EXPECT_TRUE(rig.server.token_works(rig.kept()->access_token));
                break;
            case Case::Item::Gone:
                EXPECT_FALSE(rig.store->bytes);
                break;
            case Case::Item::Waiting: {
                auto waiting = kept;
                // Everything else is unchanged, last_valid_at included: being asked for the code
                // does not count as a confirmation.
                waiting.mfa_pending = true;
                EXPECT_EQ(rig.kept(), waiting);
                break;
            }
        }
        if (c.recovery) {
            // The server heard the sign-out of the recovery session's token.
            ASSERT_EQ(rig.server.count("/v1/auth/sign-out"), 1u);
            EXPECT_EQ(rig.server.asked("/v1/auth/sign-out")[0].header("authorization"), "Bearer " + kept.access_token);
        }
    }
}

TEST(AccountSession, StartUpCheckOutOfReach) {
    // Nothing listens: the recovery session is still forgotten, a normal one is kept and offline.
    kavro_net::testing::RawServer closed(kavro_net::testing::RawMode::Close);
    for (const bool recovery : {true, false}) {
        SCOPED_TRACE(recovery ? "recovery" : "normal");
        auto store = std::make_shared<kavro_net_test::CountingStore>();
        constexpr std::uint64_t NOW = 1'800'000'000'000;
        // The expiry lies 1.9e9 - 1.8e9 = 1e8 seconds ahead and the confirmation a day back, so no
        // refresh is due and the normal session is well within its grace.
        const Stored kept{"a", "r", 1.9e9, ADA, NOW - DAY_MS, recovery, false};
        store->bytes = stored_text(kept);
        Account account({.base = "http://127.0.0.1:" + std::to_string(closed.port()),
                         .transport = kavro_net::http::make_client(std::chrono::seconds(5)),
                         .store = store,
                         .clock = [] { return NOW; }});
        const auto state = account.state();
        if (recovery) {
            EXPECT_EQ(state, AccountState(SignedOut{}));
            // The sign-out could not be delivered, yet the item must go: a recovery session is not
            // allowed to outlive the start.
            EXPECT_FALSE(store->bytes);
        } else {
            EXPECT_EQ(state, AccountState(SignedIn{ADA, true}));
            EXPECT_EQ(store->bytes, stored_text(kept));
        }
    }
}

TEST(AccountSession, StartUpCheckWithARefusedWrite) {
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
    const auto before = rig.store->bytes;
    rig.store->refuse = true;
    // The server confirms the user, but the renewed session cannot be written. That is reported as
    // an error instead of signed in, and the bytes from before stay whole.
    EXPECT_EQ(rig.account.state(), tl::make_unexpected(err("secrets-unavailable", NO_KEYCHAIN_TEXT)));
    EXPECT_EQ(rig.store->bytes, before);
}
