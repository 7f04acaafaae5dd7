// The profile, photo, email, password and deletion calls against the loopback maker's server: what each sends,
// what it leaves in the kept session, and the gates and retry every session call shares.
#include <gtest/gtest.h>

#include <functional>

#include "kavro_net/account.h"
#include "support/account_fixture.h"

using namespace kavro_net::account;
using kavro_net_test::AccountRig;
using kavro_net_test::ADA;
using kavro_net_test::error_answer;
using kavro_net_test::json_answer;
using kavro_net_test::MakerServer;
using PhotoResult = AccountResult<std::optional<Photo>>;

namespace {

// A rig with Ada signed in.
struct SignedInRig : AccountRig {
    // Signs in through a real request, so each test starts with one sign-in on the server's list.
    // With two-step on, the session is usable only after the code is given. The checks use EXPECT
    // because ASSERT macros cannot be used in a constructor.
    explicit SignedInRig(bool mfa = false) {
        server.add_user("ada@example.com", "pw", "Ada", mfa);
        EXPECT_TRUE(account.sign_in("ada@example.com", "pw"));
        if (mfa) {
            EXPECT_TRUE(account.mfa(MakerServer::MFA_CODE));
        }
    }
    /// Marks the kept session as made by recovery.
    void as_recovery() {
        // Changes one flag on a copy and stores it back; the token stays the one the server knows.
        // A session must already be kept.
        auto s = *kept();
        s.recovery = true;
        keep(s);
    }
};

}  // namespace

TEST(AccountProfile, SessionCallsSendTheirRequests) {
    // The calls return different result types, so run reduces each to whether it succeeded. The
    // body is a std::string because the photo holds a zero byte, which would cut a C string short.
    struct Case {
        const char* name;
        std::function<bool(Account&)> run;
        const char* method;
        const char* path;
        std::string body;
        std::string content_type;
    };
    // Calls without a body expect no content type either. Fields not given are left out of the
    // JSON rather than sent as null, as the two password cases show.
    const Case cases[] = {
        {"profile", [](Account& a) { return a.profile().has_value(); }, "GET", "/v1/me", "", ""},
        {"rename", [](Account& a) { return a.rename("Ada L").has_value(); }, "PATCH", "/v1/me", R"({"name":"Ada L"})",
         "application/json"},
        {"photo upload",
         [](Account& a) { return a.set_avatar(std::string("\xFF\xD8\0x", 4), "image/jpeg").has_value(); }, "PUT",
         "/v1/me/avatar", std::string("\xFF\xD8\0x", 4), "image/jpeg"},
        {"photo removal", [](Account& a) { return a.remove_avatar().has_value(); }, "DELETE", "/v1/me/avatar", "", ""},
        {"email change", [](Account& a) { return a.change_email("new@example.com", "pw").has_value(); }, "POST",
         "/v1/me/email", R"({"email":"new@example.com","password":"pw"})", "application/json"},
        {"password with the current one", [](Account& a) { return a.change_password("n3w", "pw").has_value(); }, "POST",
         "/v1/me/password", R"({"newPassword":"n3w","currentPassword":"pw"})", "application/json"},
        {"password without it: the server decides",
         [](Account& a) { return a.change_password("n3w", std::nullopt).has_value(); }, "POST", "/v1/me/password",
         R"({"newPassword":"n3w"})", "application/json"},
        {"deletion", [](Account& a) { return a.delete_account("pw", std::nullopt).has_value(); }, "POST",
         "/v1/me/delete", R"({"password":"pw"})", "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since a changed password or a deleted account would spoil the
        // next one.
        SignedInRig rig;
        // Read before the call, because deletion empties the store.
        const auto token = rig.kept()->access_token;
        rig.server.now_ms += 1000;
        EXPECT_TRUE(c.run(rig.account));
        const auto asked = rig.server.asked(c.path);
        // Stops here when nothing was sent, as back() on an empty list is undefined.
        ASSERT_FALSE(asked.empty());
        const auto& last = asked.back();
        EXPECT_EQ(last.method, c.method);
        EXPECT_EQ(last.body, c.body);
        EXPECT_EQ(last.header("content-type"), c.content_type);
        EXPECT_EQ(last.header("authorization"), "Bearer " + token);
    }
}

TEST(AccountProfile, ProfileRenewsTheKeptUser) {
    SignedInRig rig;
    rig.server.now_ms += 5000;
    // The queued answer takes the place of the server's own for the next request to this path. Its
    // odd types test the reading: "yes" is not a boolean and counts as false, 7 is not an avatar
    // and gives none, and the missing creation date becomes empty.
    rig.server.queue("/v1/me",
                     json_answer(200, R"({"id":"u-1","email":"ada@example.com","name":"Ada Lovelace",)"
                                      R"("emailVerified":"yes","lastSignInAt":"2026-12-01","avatar":7,"mfa":true})"));
    const auto profile = rig.account.profile();
    ASSERT_TRUE(profile) << profile.error().message;
    EXPECT_EQ(*profile, (AccountProfile{AccountUser{"u-1", "ada@example.com", "Ada Lovelace", ""}, false, "2026-12-01",
                                        std::nullopt, true}));
    EXPECT_EQ(rig.kept()->user.name, "Ada Lovelace");
    // The clock moved 5 seconds after the sign-in, so equality shows that the profile call itself
    // renewed this time.
    EXPECT_EQ(rig.kept()->last_valid_at, rig.server.now_ms.load());

    // A user without a name is not understood, and the kept session stays.
    const auto before = rig.store->bytes;
    rig.server.queue("/v1/me", json_answer(200, R"({"id":"u-1","email":"ada@example.com"})"));
    EXPECT_EQ(rig.account.profile(), tl::make_unexpected(not_understood()));
    // Comparing the stored bytes catches a change in any field, the time of last validity
    // included.
    EXPECT_EQ(rig.store->bytes, before);

    // The name as the server sent it back.
    EXPECT_EQ(rig.account.rename("Countess   "),
              AccountState(SignedIn{AccountUser{"u-1", "ada@example.com", "Countess", ADA.created_at}, false}));
    EXPECT_EQ(rig.kept()->user.name, "Countess");
}

TEST(AccountProfile, Photo) {
    SignedInRig rig;
    // Having no photo is a success with an empty value, not an error.
    EXPECT_EQ(rig.account.avatar(), PhotoResult(std::nullopt));
    EXPECT_EQ(rig.server.asked("/v1/me/avatar").back().header("accept"), "*/*");
    // The length is given explicitly because the data ends in two zero bytes; without it they
    // would be lost.
    const std::string picture("\x89PNG\r\n\x1a\n\0\0", 10);
    ASSERT_TRUE(rig.account.set_avatar(picture, "image/png"));
    EXPECT_EQ(rig.account.avatar(), PhotoResult(Photo{picture, "image/png"}));
    ASSERT_TRUE(rig.account.remove_avatar());
    EXPECT_EQ(rig.account.avatar(), PhotoResult(std::nullopt));
    // An empty answer is no photo; other errors are errors.
    rig.server.queue("/v1/me/avatar",
                     kavro_net::testing::Answer{.status = 204, .content_type = "", .headers = {}, .body = ""});
    EXPECT_EQ(rig.account.avatar(), PhotoResult(std::nullopt));
    // The code and text of the server's answer are both "x", but the caller gets the client's own
    // code and text for a server failure.
    rig.server.queue("/v1/me/avatar", error_answer(500, "x", "x"));
    EXPECT_EQ(rig.account.avatar(), tl::make_unexpected(err("server_error", SERVER_ERROR_TEXT)));
}

TEST(AccountProfile, EmailChangeKeepsTheNewSessionAndEndsTheOld) {
    // Both kinds of session take the same path; what differs is the flag that must carry over to
    // the new session.
    for (const bool recovery : {false, true}) {
        SCOPED_TRACE(recovery ? "recovery session" : "normal session");
        SignedInRig rig;
        if (recovery) rig.as_recovery();
        const auto old_token = rig.kept()->access_token;
        ASSERT_TRUE(rig.account.change_email("new@example.com", "pw"));
        // A wrong code must leave the old session in use, so the right code can still be tried
        // afterwards.
        EXPECT_EQ(rig.account.verify_email("new@example.com", "000000"),
                  tl::make_unexpected(err("code_invalid", "That code is wrong or has expired.")));
        EXPECT_EQ(rig.kept()->access_token, old_token);
        const auto state = rig.account.verify_email("new@example.com", MakerServer::MAIL_CODE);
        EXPECT_EQ(state, AccountState(SignedIn{AccountUser{"u-1", "new@example.com", "Ada", ADA.created_at}, false}));
        EXPECT_EQ(rig.kept()->recovery, recovery);
        EXPECT_NE(rig.kept()->access_token, old_token);
        EXPECT_TRUE(rig.server.token_works(rig.kept()->access_token));
        EXPECT_FALSE(rig.server.token_works(old_token));
        // The sign-out carries the old token. Sent with the new one, it would end the session that
        // was just kept.
        EXPECT_EQ(rig.server.asked("/v1/auth/sign-out").back().header("authorization"), "Bearer " + old_token);
    }
}

// Setting a password on a recovery session is followed by a sign-in with the new password. Without
// two-step, the new session replaces the recovery one, which is then ended. With two-step, the new
// session would still wait for a code, so it is ended and the recovery session stays, without its
// flag.
TEST(AccountProfile, PasswordChangeOnARecoverySession) {
    struct Case {
        const char* name;
        bool mfa;
    };
    for (const auto& c : {Case{"no two-step: signed in afresh", false}, Case{"two-step on: the session stays", true}}) {
        SCOPED_TRACE(c.name);
        SignedInRig rig(c.mfa);
        rig.as_recovery();
        // A copy from before the change, to tell later which of the two sessions was kept.
        const auto recovery = *rig.kept();
        rig.server.now_ms += 7000;
        ASSERT_TRUE(rig.account.change_password("n3w", "ignored"));
        // A recovery session never sends the current password.
        EXPECT_EQ(rig.server.asked("/v1/me/password").back().body, R"({"newPassword":"n3w"})");
        EXPECT_EQ(rig.server.password_of("ada@example.com"), "n3w");
        // The rig's own sign-in used the old password, so the last request is the one made by the
        // password change.
        const auto sign_in = rig.server.asked("/v1/auth/sign-in").back();
        EXPECT_EQ(sign_in.body, R"({"email":"ada@example.com","password":"n3w"})");
        // The sign-in goes out without the recovery token; header gives an empty string for an
        // absent header.
        EXPECT_EQ(sign_in.header("authorization"), "");
        const auto kept = *rig.kept();
        EXPECT_FALSE(kept.recovery);
        EXPECT_FALSE(kept.mfa_pending);
        EXPECT_EQ(kept.last_valid_at, rig.server.now_ms.load());
        const auto ended = rig.server.asked("/v1/auth/sign-out").back().header("authorization");
        if (c.mfa) {
            // The half-made session of the sign-in is ended; the former one carries on as an ordinary session.
            EXPECT_EQ(kept.access_token, recovery.access_token);
            EXPECT_NE(ended, "Bearer " + recovery.access_token);
        } else {
            EXPECT_NE(kept.access_token, recovery.access_token);
            EXPECT_EQ(ended, "Bearer " + recovery.access_token);
            EXPECT_FALSE(rig.server.token_works(recovery.access_token));
        }
        // Whichever session is kept must be one that the server still accepts.
        EXPECT_TRUE(rig.server.token_works(kept.access_token));
    }
    // A sign-in that fails leaves the recovery session as it was; the server has the new password already.
    SignedInRig rig;
    rig.as_recovery();
    const auto before = rig.store->bytes;
    // The password request itself succeeds; just the sign-in after it fails.
    rig.server.queue("/v1/auth/sign-in", error_answer(503, "down", "Down."));
    EXPECT_EQ(rig.account.change_password("n3w", std::nullopt),
              tl::make_unexpected(err("server_error", SERVER_ERROR_TEXT)));
    // Unchanged bytes mean the recovery flag is still set too.
    EXPECT_EQ(rig.store->bytes, before);
}

TEST(AccountProfile, DeletionForgetsTheSession) {
    SignedInRig rig;
    EXPECT_EQ(rig.account.delete_account("wrong", std::nullopt),
              tl::make_unexpected(err("wrong_password", "The password is wrong.")));
    // A refused deletion keeps the session.
    EXPECT_TRUE(rig.store->bytes);
    ASSERT_TRUE(rig.account.delete_account("pw", "135790"));
    // The code joins the body only when one is given; the request table above covers the call
    // without it.
    EXPECT_EQ(rig.server.asked("/v1/me/delete").back().body, R"({"password":"pw","code":"135790"})");
    EXPECT_FALSE(rig.store->bytes);
    // Deletion drops the session from the store without a sign-out request.
    EXPECT_EQ(rig.server.count("/v1/auth/sign-out"), 0u);
}

TEST(AccountProfile, EverySessionCallSharesTheGatesAndTheRetry) {
    // No session, or one waiting for its code: nothing is sent.
    {
        AccountRig rig;
        // The rig starts without a session here, unlike in the other tests.
        EXPECT_EQ(rig.account.profile(), tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT)));
        EXPECT_EQ(rig.account.verify_email("a", "b"), tl::make_unexpected(err("unauthorized", SIGN_IN_FIRST_TEXT)));
        rig.server.add_user("ada@example.com", "pw", "Ada", true);
        // Sign-in succeeds for a two-step account but leaves the session waiting for its code, so
        // the next call gets a different error from the one for no session.
        ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
        EXPECT_EQ(rig.account.remove_avatar(), tl::make_unexpected(err("mfa_required", MFA_FIRST_TEXT)));
        EXPECT_EQ(rig.server.count("/v1/me/avatar"), 0u);
    }
    // seconds_left is the time until the token expires and unauthorized the number of 401 answers
    // queued. calls counts the requests to the email path, the repeated one included.
    struct Case {
        const char* name;
        double seconds_left;
        int unauthorized;
        std::size_t calls, refreshes;
        bool ok;
    };
    // The limit is strict: 60 seconds left is enough, 59.9 is not. A 401 leads to one refresh and
    // one repeat, so one queued 401 makes 2 calls and succeeds, while two use up both calls and
    // the error is returned.
    const Case cases[] = {
        {"exactly a minute left: not refreshed", 60, 0, 1, 0, true},
        {"59.9 s left: refreshed first", 59.9, 0, 1, 1, true},
        {"unauthorized, refreshed, accepted", 3000, 1, 2, 1, true},
        {"unauthorized twice: no third request", 3000, 2, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInRig rig;
        auto kept = *rig.kept();
        // The server's clock is in milliseconds and the expiry in seconds. Dividing by 1000.0
        // keeps the fraction, without which the two cases around a minute could not be told apart.
        kept.expires_at = static_cast<double>(rig.server.now_ms.load()) / 1000.0 + c.seconds_left;
        rig.keep(kept);
        // Queued after the sign-in and for the email path alone, so the refresh between the two
        // calls is still answered normally.
        for (int i = 0; i < c.unauthorized; ++i) {
            rig.server.queue("/v1/me/email", error_answer(401, "unauthorized", "Expired."));
        }
        const auto done = rig.account.change_email("new@example.com", "pw");
        EXPECT_EQ(done.has_value(), c.ok);
        EXPECT_EQ(rig.server.count("/v1/me/email"), c.calls);
        EXPECT_EQ(rig.server.count("/v1/auth/refresh"), c.refreshes);
        // The body is the same the second time.
        for (const auto& asked : rig.server.asked("/v1/me/email")) {
            EXPECT_EQ(asked.body, R"({"email":"new@example.com","password":"pw"})");
        }
    }
}
