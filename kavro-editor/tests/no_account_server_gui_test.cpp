// A normal start with no account server set up: nobody is signed in, the sign-in screen is not shown, every
// account-bound feature says in the user's words what is off without sending a request (how to name a server is for
// the log), and the local features stay usable. With a server given, the same application talks to it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "editor/media/library_search_jobs.h"
#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/applog.h"
#include "kavro_editor/help_check.h"
#include "kavro_net/account.h"
#include "kavro_os/temp_folder.h"
#include "support/account_of.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace net = kavro_net::account;
using kavro_editor::account::Job;
using kavro_net_test::MakerServer;

// Every test here gets a fresh app on its own temporary folder, already told that it has no
// account server. Frames, clicks and label lookups come from AppFrames.
class NoAccountServer : public support::AppFrames {
  protected:
    // The feedback trigger and the missing server are both set before the first frame, so the
    // frames stepped here already show them and a test can look up labels at once.
    void SetUp() override {
        start_on_store(folder.path());
        app->show_feedback_trigger();
        app->use_no_account_server();
        step();
        step();
    }
    // The app belongs to the base class, which outlives this class's members. Without this reset
    // the temporary folder would be destroyed while the app still existed.
    void TearDown() override { app.reset(); }
    // Asks the app on each call instead of keeping a reference, and must not be called once the
    // app is reset.
    kavro_editor::account::AccountUi& account() { return *app->account_ui(); }
    bool says_no_server() { return node(net::NO_SERVER_WORDS) != nullptr; }

    kavro_os::folders::TempFolder folder{"kavro-no-server"};
};

}  // namespace

TEST_F(NoAccountServer, NobodyIsSignedInAndTheHomeShowsWithoutTheSignInScreen) {
    // Being signed out and wanting the sign-in screen are separate answers: here both must be
    // false, or the pages would be hidden behind a form that cannot succeed.
    EXPECT_FALSE(account().signed_in());
    EXPECT_FALSE(account().wants_sign_in());
    EXPECT_EQ(node("Welcome back"), nullptr) << "no sign-in screen in place of the pages";
    EXPECT_EQ(node("Test"), nullptr) << "no pretend user in the header";
    ASSERT_NE(node("Your account"), nullptr);

    click("Your account");
    EXPECT_NE(node("Not signed in"), nullptr);
    EXPECT_NE(node("No account server is set up"), nullptr);
    for (const char* item : {"Account", "Security", "Keys"}) {
        SCOPED_TRACE(item);
        EXPECT_NE(node(item, Role::Button), nullptr);
    }
    EXPECT_EQ(node("Sign out", Role::Button), nullptr) << "nobody to sign out";
}

TEST_F(NoAccountServer, TheAccountPagesSayNoServerIsSetUpAndOfferNoAccountControls) {
    // Settings pages 5 and 6 are Account and Security, as the table in the next test names them.
    for (const int page : {5, 6}) {
        SCOPED_TRACE(page);
        app->sheets().open_settings(page);
        step();
        step();
        EXPECT_TRUE(says_no_server());
        EXPECT_EQ(node("Delete account", Role::Button), nullptr);
        EXPECT_EQ(node("Full name", Role::TextField), nullptr);
        EXPECT_EQ(node("Turn on 2-step verification", Role::Button), nullptr);
    }
}

// What each account-bound place says is for the user, who can do nothing about a build setting: no variable's name
// on any screen, and the log keeps it for the developer.
TEST_F(NoAccountServer, EveryPlaceSaysWhatIsOffInTheUsersWordsAndTheLogSaysHowToNameAServer) {
    // Spelled out instead of taken from a shared constant, so that a change of wording fails here.
    constexpr std::string_view SAID =
        "This copy of Kavro has no account server, so sign-in, cloud backup and the Kavro library are off; "
        "everything else works.";
    // Reads only the labels of the latest frame, so it has to run again after each place is opened
    // and stepped.
    const auto no_developer_words = [this] {
        for (const auto& n : app->a11y().nodes()) {
            EXPECT_EQ(n.label.find("KAVRO_"), std::string::npos) << n.label;
        }
    };
    // The order matters: the first two entries leave the settings sheet open, and the feedback
    // entry closes it before clicking its trigger.
    const struct {
        const char* place;
        std::function<void()> open;
    } places[] = {
        {"Account", [this] { app->sheets().open_settings(5); }},
        {"Security", [this] { app->sheets().open_settings(6); }},
        {"feedback",
         [this] {
             app->settings_sheet().close();
             step();
             click("Send feedback", Role::Button);
             step();
             click("Your note", Role::TextField);
             window.type_text(*this, "Hello");
             step();
             click("Send", Role::Button);
         }},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.place);
        p.open();
        step();
        step();
        EXPECT_NE(node(SAID), nullptr);
        no_developer_words();
    }
    // The library's words are asked for directly, with a Network that has nothing filled in, and
    // must be the same sentence.
    EXPECT_EQ(kavro_editor::editor::library_search::sign_in_words(kavro_editor::editor::Network{}), SAID)
        << "the Kavro library";

    const kavro_os::folders::TempFolder dir("kavro-check-words");
    const auto rows = kavro_editor::help_check::run_checks(*kavro_editor::help_check::system_probes(dir.path(), ""));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().detail, "This copy of Kavro has no account server") << "the computer check";

    // SetUp's call came before this listener existed, so the app is told again that it has no
    // server, and the warning is caught this time.
    const kavro_editor::applog::Listen log;
    app->use_no_account_server();
    EXPECT_TRUE(log.heard(kavro_editor::applog::Level::Warn, "kavro_editor::account", "KAVRO_ACCOUNT_BASE"));
}

TEST_F(NoAccountServer, EveryAccountCallIsRefusedInWordsAndNothingPretendsToSucceed) {
    // Inputs go by position: SignIn takes the email and then the password, while MfaEnroll takes
    // none.
    const struct {
        Job job;
        std::vector<std::string> inputs;
    } calls[] = {
        {Job::DeleteAccount, {"any password"}},
        {Job::SignIn, {"ada@example.com", "any password"}},
        {Job::Rename, {"Ada"}},
        {Job::MfaEnroll, {}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(static_cast<int>(c.job));
        // Cleared before each job, so a refusal left by the previous one cannot pass for this
        // one's.
        account().error.reset();
        account().start(c.job, c.inputs);
        step();
        EXPECT_EQ(account().error, std::string(net::NO_SERVER_WORDS));
        EXPECT_FALSE(account().signed_in());
        // Stops the test before the next line dereferences an empty state.
        ASSERT_TRUE(account().state);
        EXPECT_TRUE(std::holds_alternative<net::SignedOut>(*account().state));
    }
    // The same refusal through the form's own fields and sign_in(), where the loop above passed
    // its inputs to start().
    account().email = "ada@example.com";
    account().password = "whatever";
    account().sign_in();
    step();
    EXPECT_FALSE(account().signed_in()) << "no password signs in without a server";
}

TEST_F(NoAccountServer, FeedbackSaysNoServerIsSetUpAndKeepsTheNote) {
    click("Send feedback", Role::Button);
    step();
    click("Your note", Role::TextField);
    window.type_text(*this, "Hello");
    step();
    click("Send", Role::Button);
    step();
    EXPECT_TRUE(says_no_server());
    // The refused send must leave the typed text in place, so the user does not lose it.
    EXPECT_EQ(app->feedback_ui.note, "Hello");
}

TEST_F(NoAccountServer, TheComputerCheckAsksTheServerTheAccountUsesAndNoneWithoutOne) {
    // An empty address stands for no server, the same value the probes below are given.
    EXPECT_EQ(kavro_editor::help_check::account_server(*app), "");

    // A probe over no server answers without asking anything, and its row says what to set.
    const kavro_os::folders::TempFolder dir("kavro-check-none");
    auto probes = kavro_editor::help_check::system_probes(dir.path(), "");
    EXPECT_FALSE(probes->server_set());
    EXPECT_FALSE(probes->server_ms());
    const auto rows = kavro_editor::help_check::run_checks(*probes);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().label, "Internet and the Kavro server");
    EXPECT_EQ(rows.back().detail, net::NO_SERVER_SHORT);

    // Started with a server: the check asks that one, the same the account client talks to.
    MakerServer server;
    // From here the app that started without a server is switched to a real client, and
    // account_server must follow it.
    auto client = support::account_of(server);
    app->use_account(client, true);
    step();
    EXPECT_EQ(kavro_editor::help_check::account_server(*app), server.base());
    EXPECT_TRUE(kavro_editor::help_check::system_probes(dir.path(), kavro_editor::help_check::account_server(*app))
                    ->server_ms());
    // Exactly one request: switching the account and drawing a frame ask nothing of this address,
    // only server_ms does.
    EXPECT_EQ(server.server().hits("/v1/health"), 1u) << "the account's own server was asked";
    // The server and client are locals that end with this body, before TearDown runs, so the app
    // using them has to go first.
    app.reset();
}
