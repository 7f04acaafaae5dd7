// The account side of the interface: the words of its errors, how a failure reaches the sign-in screen, the
// e-mail test, the local test account, and the worker's calls against a loopback maker's server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kavro_editor/account/account_ui.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

using namespace kavro_editor::account;
namespace net = kavro_net::account;
using kavro_net_test::MakerServer;

// An inline worker over a client of the loopback server, its session in a store the test looks into.
struct Rig {
    Rig() {
        server.add_user("ada@example.com", "correct horse", "Ada");
        server.add_user("grace@example.com", "hopper pass", "Grace", true);
        client = std::make_shared<Account>(net::AccountOptions{
            .base = server.base(),
            .user_agent = "Kavro/1.0.0 (Linux 6.1; x64)",
            .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
            .app = "editor",
            .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
            .store = store,
            .clock = [this] { return server.now_ms.load(); },
        });
    }
    AccountUi ui() { return AccountUi(client, true); }

    MakerServer server;
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<Account> client;
};

std::vector<Job> jobs_of(const std::vector<Message>& messages) {
    std::vector<Job> out;
    for (const auto& m : messages) out.push_back(m.first);
    return out;
}

}  // namespace

TEST(AccountWords, EachCodeItsSentenceAndEveryOtherTheCatchAll) {
    const std::pair<const char*, const char*> cases[] = {
        {"offline", "Kavro can\u2019t reach its server. Check the internet connection and try again."},
        {"Offline", "Something went wrong. Try again."},
        {"stalled", "The Kavro server stopped answering. Try again."},
        {"invalid_request", "Check what you typed and try again."},
        {"invalid-argument", "Check what you typed and try again."},
        {"invalid_credentials", "Wrong email or password."},
        {"secrets-unavailable",
         "This computer\u2019s keychain isn\u2019t available, so Kavro can\u2019t keep you signed in."},
        {"mfa_code_invalid", "That code is wrong or too old."},
        {"", "Something went wrong. Try again."},
        {"teapot", "Something went wrong. Try again."},
    };
    for (const auto& [code, words] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(error_words({code, "the server's own message"}), words);
    }
}

TEST(AccountTrouble, FailuresBecomeAFieldOrAScreenWideTrouble) {
    using trouble::Field;
    struct Case {
        const char* code;
        bool caps;
        Spot password_spot;
        Trouble want;
    };
    const Case cases[] = {
        {"offline", false, Spot::Password, trouble::Offline{}},
        {"too_many_requests", false, Spot::Password, trouble::TooMany{}},
        {"server_error", false, Spot::Password, trouble::Server{}},
        {"wrong_password", true, Spot::NewPassword,
         Field{"w", "Caps Lock is on \u2014 that may be it \u21ea", Spot::Password}},
        {"invalid_credentials", false, Spot::Password,
         Field{"w", "Hmm, that password doesn\u2019t look right \U0001F914", Spot::Password}},
        {"weak_password", false, Spot::NewPassword,
         Field{"w", "Let\u2019s pick a stronger password \U0001F512", Spot::NewPassword}},
        {"weak_password", false, Spot::Password,
         Field{"w", "Let\u2019s pick a stronger password \U0001F512", Spot::Password}},
        {"email_taken", false, Spot::Password, Field{"w", "That email already has an account \U0001F642", Spot::Email}},
        {"code_invalid", false, Spot::Password, Field{"w", "That code didn\u2019t work \U0001F914", Spot::Code}},
        {"CODE_INVALID", false, Spot::Password, trouble::Other{"w"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(trouble::trouble_of(c.code, "w", c.caps, c.password_spot), c.want);
    }
}

TEST(AccountTrouble, EmailShapes) {
    const std::pair<const char*, bool> cases[] = {
        {"ada@example.com", false},
        {"  ada@example.com\t", false},
        {"a..b@ex..ample.com", false},
        {"jos\u00e9@b\u00fccher.de", false},
        {"", true},
        {"ada.example.com", true},
        {"@example.com", true},
        {"ada@example", true},
        {"ada@.com", true},
        {"ada@example.", true},
        {"ada@exa@mple.com", true},
        {"ada @example.com", true},
        {"ada\u00a0@example.com", true},
        {"ada@example.com\u3000x", true},
    };
    for (const auto& [text, wrong] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trouble::email_looks_wrong(text), wrong);
    }
}

TEST(LocalTestAccount, StartsSignedInAnswersAtOnceAndSignsOut) {
    AccountUi ui(nullptr, true);
    ASSERT_TRUE(ui.signed_in());
    EXPECT_EQ(ui.user()->id, "test-account");
    EXPECT_FALSE(ui.wants_sign_in());
    ui.sign_out();
    EXPECT_FALSE(ui.busy) << "the test account never waits";
    EXPECT_EQ(jobs_of(ui.poll(true, {})), std::vector<Job>{Job::SignOut});
    EXPECT_TRUE(ui.wants_sign_in());
    std::optional<AccountState> state = ui.state;
    EXPECT_TRUE(std::holds_alternative<out::State>(test_answer(Job::CheckSession, state)));
    EXPECT_TRUE(
        std::holds_alternative<net::SignedOut>(std::get<out::State>(test_answer(Job::CheckSession, state)).state));
    // Any address that passes the test and any password sign the test user in, with the celebration.
    ui.email = "someone@example.org";
    ui.password = "x";
    ui.sign_in();
    (void)ui.poll(true, {});
    ASSERT_TRUE(ui.signed_in());
    EXPECT_EQ(ui.user()->id, "test-account");
    EXPECT_TRUE(ui.celebrate_until.has_value());
}

TEST(AccountWorker, AnAddressWithoutAtIsAMistakeAndNeverSent) {
    Rig rig;
    AccountUi ui = rig.ui();
    (void)ui.poll(true, {});
    ui.email = "ada.example.com";
    ui.password = "correct horse";
    ui.sign_in();
    EXPECT_FALSE(ui.busy);
    ASSERT_TRUE(ui.mistake_shown);
    EXPECT_EQ(ui.mistake_shown->first, Spot::Email);
    ASSERT_TRUE(ui.said);
    EXPECT_EQ(ui.said->text, "Hmm, an email needs an @ \U0001F642");
    EXPECT_EQ(rig.server.count("/v1/auth/sign-in"), 0u);
    EXPECT_TRUE(ui.poll(true, {}).empty());
}

TEST(AccountWorker, SignInSignOutAndTheKeptSession) {
    Rig rig;
    AccountUi ui = rig.ui();
    EXPECT_EQ(jobs_of(ui.poll(true, {})), std::vector<Job>{Job::CheckSession});
    ASSERT_TRUE(ui.state);
    EXPECT_TRUE(std::holds_alternative<net::SignedOut>(*ui.state));
    EXPECT_TRUE(ui.wants_sign_in());

    ui.email = "  ada@example.com ";
    ui.password = "correct horse";
    ui.sign_in();
    (void)ui.poll(true, {});
    ASSERT_TRUE(ui.signed_in());
    EXPECT_EQ(ui.user()->email, "ada@example.com");
    EXPECT_TRUE(ui.password.empty()) << "the password leaves the form once signed in";
    EXPECT_TRUE(ui.celebrate_until);
    ASSERT_TRUE(rig.store->bytes) << "the session is kept";

    // A new start with the same store finds the session.
    AccountUi again = rig.ui();
    (void)again.poll(true, {});
    EXPECT_TRUE(again.signed_in());

    ui.sign_out();
    (void)ui.poll(true, {});
    EXPECT_TRUE(std::holds_alternative<net::SignedOut>(*ui.state));
    EXPECT_EQ(ui.email, "ada@example.com") << "the address stays filled in";
    EXPECT_FALSE(rig.store->bytes) << "signing out forgets the kept session";
}

TEST(AccountWorker, TwoStepSignInWithAnAppCodeAndARecoveryCode) {
    for (const bool recovery : {false, true}) {
        SCOPED_TRACE(recovery ? "recovery code" : "app code");
        Rig rig;
        AccountUi ui = rig.ui();
        (void)ui.poll(true, {});
        ui.email = "grace@example.com";
        ui.password = "hopper pass";
        ui.sign_in();
        (void)ui.poll(true, {});
        ASSERT_TRUE(ui.state);
        ASSERT_TRUE(std::holds_alternative<net::MfaPending>(*ui.state));
        EXPECT_TRUE(ui.wants_sign_in());
        // A wrong code is a mistake on the code field, even after the view changed.
        ui.code = "000000";
        ui.view = SignInView::EmailCode;
        ui.mfa();
        (void)ui.poll(true, {});
        ASSERT_TRUE(ui.mistake_shown);
        EXPECT_EQ(ui.mistake_shown->first, Spot::Code);
        if (recovery) {
            ui.recovery_code = MakerServer::MFA_RECOVERY_CODE;
            ui.mfa_recovery();
        } else {
            ui.code = MakerServer::MFA_CODE;
            ui.mfa();
        }
        (void)ui.poll(true, {});
        ASSERT_TRUE(ui.signed_in());
        EXPECT_EQ(ui.user()->email, "grace@example.com");
        EXPECT_FALSE(ui.mistake_shown);
    }
}

TEST(AccountWorker, ThirdWrongPasswordRaisesTheHintUntilASuccess) {
    Rig rig;
    AccountUi ui = rig.ui();
    (void)ui.poll(true, {});
    ui.email = "ada@example.com";
    for (int i = 1; i <= 3; ++i) {
        ui.password = "wrong " + std::to_string(i);
        ui.sign_in();
        (void)ui.poll(true, {});
        EXPECT_EQ(ui.wrong_passwords, i);
        EXPECT_EQ(ui.hint_at != NEVER, i == 3);
        ASSERT_TRUE(ui.mistake_shown);
        EXPECT_EQ(ui.mistake_shown->first, Spot::Password);
        EXPECT_EQ(ui.mistake_shown->second, "Wrong email or password.");
    }
    EXPECT_TRUE(std::any_of(ui.reactions.begin(), ui.reactions.end(),
                            [](const auto& r) { return r.second == Reaction::LookAtHint; }));
    // Typing into the password field drops the waiting reactions but the hint's.
    ui.typed_in(Spot::Password);
    ASSERT_EQ(ui.reactions.size(), 1u);
    EXPECT_EQ(ui.reactions[0].second, Reaction::LookAtHint);
    ui.password = "correct horse";
    ui.sign_in();
    (void)ui.poll(true, {});
    EXPECT_TRUE(ui.signed_in());
    EXPECT_EQ(ui.wrong_passwords, 0);
}

TEST(AccountWorker, ScreenWideTroublesAndTryAgain) {
    struct Case {
        int status;
        const char* body;
        std::size_t kind;  // index in Trouble
    };
    const Case cases[] = {
        {503, R"({"error":{"code":"server_error","message":"down"}})", 3},
        {429, R"({"error":{"code":"too_many_requests","message":"slow down"}})", 2},
        {400, R"({"error":{"code":"account_blocked","message":"no"}})", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Rig rig;
        AccountUi ui = rig.ui();
        (void)ui.poll(true, {});
        rig.server.queue("/v1/auth/sign-in", kavro_net::testing::Answer{.status = static_cast<std::uint16_t>(c.status),
                                                                        .content_type = "application/json",
                                                                        .body = c.body});
        ui.email = "ada@example.com";
        ui.password = "correct horse";
        ui.sign_in();
        (void)ui.poll(true, {});
        ASSERT_TRUE(ui.trouble);
        EXPECT_EQ(ui.trouble->index(), c.kind);
        EXPECT_FALSE(ui.signed_in());
        if (c.kind == 2) {
            EXPECT_EQ(ui.nap_secs, 60);
            // The nap ends in `tick`, which says so once.
            ui.tick(*ui.nap_until + 0.01);
            EXPECT_FALSE(ui.trouble);
            ASSERT_TRUE(ui.said);
            EXPECT_EQ(ui.said->text, "I\u2019m awake! Try again \U0001F642");
        }
        ui.try_again();
        (void)ui.poll(true, {});
        EXPECT_TRUE(ui.signed_in()) << "the same call again, now answered";
        EXPECT_FALSE(ui.trouble);
    }
}

TEST(AccountWorker, NapsDoubleWithinAQuarterOfAnHourOfTheLastOne) {
    Rig rig;
    AccountUi ui = rig.ui();
    (void)ui.poll(true, {});
    ui.email = "ada@example.com";
    ui.password = "correct horse";
    const auto refuse = [&] {
        rig.server.queue("/v1/auth/sign-in", kavro_net::testing::Answer{
                                                 .status = 429,
                                                 .content_type = "application/json",
                                                 .body = R"({"error":{"code":"too_many_requests","message":"no"}})"});
        ui.sign_in();
        (void)ui.poll(true, {});
    };
    refuse();
    EXPECT_EQ(ui.nap_secs, 60);
    refuse();
    EXPECT_EQ(ui.nap_secs, 120);
    // Long after the last nap ended, the next starts short again.
    *ui.nap_until -= 120 + 900 + 1;
    refuse();
    EXPECT_EQ(ui.nap_secs, 60);
}

TEST(AccountWorker, EmailedCodeAndAFailureAfterTheFormChanged) {
    Rig rig;
    AccountUi ui = rig.ui();
    (void)ui.poll(true, {});
    ui.view = SignInView::EmailCode;
    ui.email = "ada@example.com";
    ui.send_code();
    (void)ui.poll(true, {});
    EXPECT_TRUE(ui.code_sent);
    ASSERT_TRUE(ui.notice);
    EXPECT_EQ(*ui.notice, "We sent a 6-digit code to ada@example.com.");
    EXPECT_TRUE(ui.resend_at);
    // A wrong code whose answer comes after the user went to another form is not shown there.
    ui.code = "111111";
    ui.verify_code();
    ui.view = SignInView::Password;
    (void)ui.poll(true, {});
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ui.mistake_shown);
    ui.view = SignInView::EmailCode;
    ui.code = MakerServer::MAIL_CODE;
    ui.verify_code();
    (void)ui.poll(true, {});
    EXPECT_TRUE(ui.signed_in());
    EXPECT_FALSE(ui.notice) << "a state of another kind clears the notice";
}

TEST(AccountWorker, WorkerThreadsAnswerThroughPollAndWakeTheWindow) {
    Rig rig;
    // Shared with the workers: a job the sign-in starts (the quiet photo request) may wake after the test's end.
    struct Woken {
        std::atomic<int> count{0};
        std::mutex m;
        std::condition_variable cv;
    };
    const auto woken = std::make_shared<Woken>();
    const std::function<void()> wake = [woken] {
        {
            const std::lock_guard held(woken->m);
            ++woken->count;
        }
        woken->cv.notify_all();
    };
    AccountUi ui(rig.client, false);
    std::vector<Job> seen;
    const auto wait_for = [&](Job job) {
        for (int rounds = 0; rounds < 600; ++rounds) {
            for (auto j : jobs_of(ui.poll(true, wake))) seen.push_back(j);
            if (std::find(seen.begin(), seen.end(), job) != seen.end()) return true;
            std::unique_lock held(woken->m);
            woken->cv.wait_for(held, std::chrono::milliseconds(100));
        }
        return false;
    };
    ASSERT_TRUE(wait_for(Job::CheckSession));
    ui.email = "ada@example.com";
    ui.password = "correct horse";
    ui.sign_in();
    EXPECT_EQ(ui.busy, Job::SignIn);
    ASSERT_TRUE(wait_for(Job::SignIn));
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(ui.signed_in());
    EXPECT_GE(woken->count.load(), 1);
    // The sign-in asks for the photo quietly: its worker is let finish before the server and client go.
    if (ui.photo_quietly) {
        EXPECT_TRUE(wait_for(Job::Photo));
    }
}

TEST(AccountPages, ProfileRenameTwoStepSetUpAndDevices) {
    Rig rig;
    AccountUi ui = rig.ui();
    (void)ui.poll(true, {});
    ui.email = "ada@example.com";
    ui.password = "correct horse";
    ui.sign_in();
    (void)ui.poll(true, {});
    ASSERT_TRUE(ui.signed_in());
    ui.start(Job::Profile, {});
    ui.start(Job::Rename, {"Ada L."});
    ui.start(Job::Sessions, {});
    EXPECT_EQ(jobs_of(ui.poll(true, {})), (std::vector<Job>{Job::Profile, Job::Rename, Job::Sessions}));
    ASSERT_TRUE(ui.profile);
    EXPECT_FALSE(ui.profile->mfa);
    EXPECT_EQ(ui.user()->name, "Ada L.");
    EXPECT_FALSE(ui.devices.empty());

    ui.start(Job::MfaEnroll, {});
    (void)ui.poll(true, {});
    ASSERT_TRUE(ui.enrolment && ui.enrolment->is_object());
    ui.start(Job::MfaConfirm, {MakerServer::FACTOR_ID, MakerServer::MFA_CODE});
    (void)ui.poll(true, {});
    EXPECT_FALSE(ui.error.has_value()) << ui.error.value_or("");
    EXPECT_TRUE(ui.profile->mfa);
    EXPECT_FALSE(ui.recovery_codes.empty());

    // The next sign-in asks for the code.
    ui.sign_out();
    (void)ui.poll(true, {});
    ui.password = "correct horse";
    ui.sign_in();
    (void)ui.poll(true, {});
    ASSERT_TRUE(std::holds_alternative<net::MfaPending>(*ui.state));

    // A failing page call sets the error line with its words.
    ui.code = MakerServer::MFA_CODE;
    ui.mfa();
    (void)ui.poll(true, {});
    ui.start(Job::ChangePassword, {"a new password", "not the password"});
    (void)ui.poll(true, {});
    ASSERT_TRUE(ui.error);
    EXPECT_EQ(*ui.error, "The current password is wrong.");
}
