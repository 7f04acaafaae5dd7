// Two-step set-up and the signed-in devices against the loopback maker's server: the set-up from enrolment to a
// sign-in with a code, the fresh sessions these calls keep, and what they make of replies they cannot read.
#include <gtest/gtest.h>

#include "kavro_net/account.h"
#include "kavro_net_testing/fake_http.h"
#include "support/account_fixture.h"

using namespace kavro_net::account;
using kavro_net_test::AccountRig;
using kavro_net_test::ADA;
using kavro_net_test::json_answer;
using kavro_net_test::MakerServer;
using kavro_net_test::parsed;
using Codes = std::vector<std::string>;

TEST(AccountSecurity, TwoStepSetUpThenSignInWithACode) {
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));

    const auto enrolment = rig.account.mfa_enroll();
    ASSERT_TRUE(enrolment) << enrolment.error().message;
    EXPECT_EQ(enrolment->at("factorId"), MakerServer::FACTOR_ID);
    EXPECT_EQ(rig.server.asked("/v1/me/mfa/enroll")[0].body, "{}");

    const auto before = *rig.kept();
    EXPECT_EQ(rig.account.mfa_confirm(MakerServer::FACTOR_ID, "000000"),
              tl::make_unexpected(err("mfa_code_invalid", "That code is wrong.")));
    EXPECT_EQ(rig.kept(), before);
    EXPECT_EQ(rig.account.mfa_confirm(MakerServer::FACTOR_ID, MakerServer::MFA_CODE),
              Codes({"abcd-efgh", "ijkl-mnop"}));
    EXPECT_EQ(rig.server.asked("/v1/me/mfa/confirm").back().body, R"({"factorId":"factor-1","code":"135790"})");
    // The server ended the session it set up with; the fresh one is kept and works.
    EXPECT_FALSE(rig.server.token_works(before.access_token));
    EXPECT_TRUE(rig.server.token_works(rig.kept()->access_token));
    EXPECT_EQ(rig.account.state(), AccountState(SignedIn{ADA, false}));

    // Signing in from now on asks for the code.
    rig.account.sign_out();
    EXPECT_EQ(rig.account.sign_in("ada@example.com", "pw"), AccountState(MfaPending{"ada@example.com"}));
    EXPECT_EQ(rig.account.mfa(MakerServer::MFA_CODE), AccountState(SignedIn{ADA, false}));
    EXPECT_EQ(rig.account.mfa_new_codes(MakerServer::MFA_CODE), Codes({"qrst-uvwx"}));
    ASSERT_TRUE(rig.account.mfa_disable(MakerServer::MFA_CODE));
    rig.account.sign_out();
    EXPECT_EQ(rig.account.sign_in("ada@example.com", "pw"), AccountState(SignedIn{ADA, false}));
}

TEST(AccountSecurity, FreshSessionsKeepTheRecoveryMarkAndBadRepliesAreRefused) {
    const std::string session = R"("session":{"accessToken":"a9","refreshToken":"r9","expiresAt":1900000000,)"
                                R"("user":{"id":"u-1","email":"ada@example.com","name":"Ada"}})";
    struct Case {
        const char* name;
        std::string reply;
        AccountResult<Codes> expected;
        bool session_kept;
    };
    const Case cases[] = {
        {"session and codes", "{" + session + R"(,"recoveryCodes":[]})", Codes{}, true},
        {"codes without a session", R"({"recoveryCodes":["a"]})", tl::make_unexpected(not_understood()), false},
        {"a session without codes", "{" + session + "}", tl::make_unexpected(not_understood()), true},
        {"a code that is not text", "{" + session + R"(,"recoveryCodes":["a",1]})",
         tl::make_unexpected(not_understood()), true},
        {"codes that are not a list", "{" + session + R"(,"recoveryCodes":"a"})", tl::make_unexpected(not_understood()),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig;
        rig.server.add_user("ada@example.com", "pw", "Ada");
        ASSERT_TRUE(rig.account.verify_recovery("ada@example.com", MakerServer::RECOVERY_CODE));
        const auto before = *rig.kept();
        rig.server.queue("/v1/me/mfa/recovery-codes", json_answer(200, c.reply));
        EXPECT_EQ(rig.account.mfa_new_codes("1"), c.expected);
        if (c.session_kept) {
            EXPECT_EQ(rig.kept()->access_token, "a9");
            EXPECT_TRUE(rig.kept()->recovery);
        } else {
            EXPECT_EQ(rig.kept(), before);
        }
    }
}

TEST(AccountSecurity, DevicesAndActivity) {
    AccountRig rig;
    rig.server.add_user("ada@example.com", "pw", "Ada");
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
    const auto devices = rig.account.sessions();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2u);
    EXPECT_EQ((*devices)[1].at("id"), "s 2/b");
    const auto events = rig.account.activity();
    ASSERT_TRUE(events);
    EXPECT_EQ(*events,
              std::vector<Value>{parsed(R"({"action":"sign_in","detail":"Linux","at":"2026-12-28T06:00:00Z"})")});
    // Anything but a list is an empty one.
    rig.server.queue("/v1/me/sessions", json_answer(200, R"({"sessions":[]})"));
    EXPECT_EQ(rig.account.sessions(), std::vector<Value>{});

    // Signing the others out leaves this computer signed in.
    const auto earlier = rig.kept()->access_token;
    ASSERT_TRUE(rig.account.sign_in("ada@example.com", "pw"));
    ASSERT_TRUE(rig.account.sign_out_others());
    EXPECT_EQ(rig.server.asked("/v1/me/sessions/sign-out-others")[0].body, "{}");
    EXPECT_FALSE(rig.server.token_works(earlier));
    EXPECT_TRUE(rig.server.token_works(rig.kept()->access_token));
}

TEST(AccountSecurity, DeviceSignOutEncodesTheId) {
    auto fake = std::make_shared<kavro_net::testing::FakeHttp>();
    fake->answer(kavro_net::http::HttpReply{.status = 204});
    auto store =
        std::make_shared<kavro_net::store::MemoryStore>(stored_text(Stored{"at", "rt", 4e9, ADA, 1, false, false}));
    Account account({.base = "https://api.example.test", .transport = fake, .store = store});
    ASSERT_TRUE(account.sign_out_device("s 2/b\xC3\xA9"));
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->requests()[0].method, "DELETE");
    EXPECT_EQ(fake->requests()[0].url, "https://api.example.test/v1/me/sessions/s%202%2Fb%C3%A9");
    EXPECT_EQ(store->load(), stored_text(Stored{"at", "rt", 4e9, ADA, 1, false, false}));
}
