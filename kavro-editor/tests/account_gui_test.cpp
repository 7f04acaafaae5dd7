// The sign-in screen, its trouble hints, the account menu and the Account and Security pages, drawn by the
// application over a client of a loopback maker's server (its calls run inline).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <thread>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/account/sign_in.h"
#include "kavro_editor/icons.h"
#include "kavro_media/picture.h"
#include "kavro_net_testing/library_server.h"
#include "kavro_os/fs.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace {

namespace net = kavro_net::account;
using kavro_net_test::MakerServer;

class AccountScreens : public support::AppFrames {
  protected:
    void SetUp() override {
        server.add_user("ada@example.com", "correct horse", "Ada");
        server.add_user("grace@example.com", "hopper pass", "Grace", true);
        client = std::make_shared<net::Account>(net::AccountOptions{
            .base = server.base(),
            .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
            .app = "editor",
            .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
            .store = store,
            .clock = [this] { return server.now_ms.load(); },
        });
        start_on_store(folder.path());
        app->use_account(client, true);
        step();
        step();
    }
    // The application (and the client's open connection) goes before the server it talks to.
    void TearDown() override { app.reset(); }
    kavro_editor::account::AccountUi& account() { return *app->account_ui(); }
    // Clicks the field and types into it.
    void type_into(std::string_view field, std::string_view text) {
        click(field, Role::TextField);
        step();
        window.type_text(*this, text);
        step();
    }
    // Ends the short celebration after a sign-in at once, and draws the pages.
    void until_pages() {
        account().celebrate_until.reset();
        step();
        step();
    }
    // Turns the wheel over the sheet until the labelled node lies well inside the window.
    void into_view(std::string_view label) {
        window.move_pointer(720, 470);
        for (int i = 0; i < 60; ++i) {
            const auto* n = node(label);
            const float y = n != nullptr ? n->bounds.center_y() : 2000;
            if (y > 150 && y < 780) break;
            window.scroll_wheel(0, y >= 780 ? -3 : 3);
            step();
        }
        step();
    }
    void sign_in_as(std::string_view email, std::string_view password) {
        type_into("Email", email);
        type_into("Password", password);
        click("Sign in", Role::Button);
        step();
    }

    MakerServer server;
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-account-gui"};
};

// The same server answering the library's requests too.
class AccountLibrary : public AccountScreens {
  protected:
    // Draws frames until `done` holds, with a generous bound.
    template <class F>
    bool frames_until(F done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    kavro_net::testing::LibraryServer library{server.server()};
};

}  // namespace

TEST_F(AccountScreens, SignedOutShowsTheSignInScreenInPlaceOfThePages) {
    EXPECT_NE(node("Welcome back"), nullptr);
    EXPECT_NE(node("Email", Role::TextField), nullptr);
    EXPECT_NE(node("Password", Role::TextField), nullptr);
    EXPECT_EQ(node("Your account"), nullptr) << "the home page is not drawn";
    sign_in_as("ada@example.com", "correct horse");
    ASSERT_TRUE(account().signed_in());
    EXPECT_NE(node("Welcome back! \U0001F389"), nullptr) << "the success is celebrated on the sign-in screen";
    until_pages();
    EXPECT_NE(node("Your account"), nullptr);
    EXPECT_EQ(node("Welcome back"), nullptr);
    ASSERT_TRUE(store->bytes);
}

TEST_F(AccountScreens, TheMascotCoversItsEyesOnThePasswordAndWatchesTheEmail) {
    auto& a = account();
    EXPECT_TRUE(a.replayed) << "the intro starts on the first frame";
    // The account clock jumps ahead between frames, past the intro and far enough for the eyes to settle.
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            a.start_at -= std::chrono::seconds(1);
            step();
        }
    };
    frames(3);
    click("Password", Role::TextField);
    frames(14);
    EXPECT_TRUE(a.face.eyes_shut);
    EXPECT_FALSE(a.face.peeking);
    EXPECT_EQ(a.face.closed, 1.0f) << "shut, and stepped every frame";
    EXPECT_EQ(a.face.mood, kavro_editor::account::Mood::Happy);
    a.show_password = true;
    frames(1);
    EXPECT_TRUE(a.face.peeking) << "it peeks while the password is shown";

    type_into("Email", "ada@example.com");  // 15 characters: 0.45 × 15 − 5 = 1.75
    frames(1);
    EXPECT_FALSE(a.face.eyes_shut);
    EXPECT_EQ(a.face.mood, kavro_editor::account::Mood::Neutral);
    EXPECT_FLOAT_EQ(a.face.look_target.first, 1.75f);
    EXPECT_FLOAT_EQ(a.face.look_target.second, 4.0f);
}

TEST_F(AccountScreens, TheHeroColumnStandsBesideTheCardThatShakesOnAMistake) {
    auto& a = account();
    EXPECT_EQ(node("Kavro"), nullptr) << "no heading over the field";
    const auto* hero = node("Edit videos that move.");
    ASSERT_NE(hero, nullptr);
    // The headline's box starts at the hero column's left, 69 above the centre; the card 446 right of it.
    const float hx = hero->bounds.min_x, cy = hero->bounds.min_y + 69;
    EXPECT_NEAR(hero->bounds.width(), 370, 0.01);
    const auto field_left = [&] {
        const auto* n = node("Email", Role::TextField);
        return n != nullptr ? n->bounds.min_x : -1.0f;
    };
    const float rest = field_left();
    EXPECT_NEAR(rest, hx + 418 + 28 + 30 + 38, 0.01) << "the e-mail's edit in the card's column, past its icon";

    sign_in_as("ada@example.com", "wrong one");
    ASSERT_TRUE(a.mistake_shown.has_value());
    // The mascot's line in its bubble, its lower-left corner beside the face.
    const auto* said = node("Hmm, that password doesn\u2019t look right \U0001F914");
    ASSERT_NE(said, nullptr);
    EXPECT_NEAR(said->bounds.min_x, hx + 118.7f, 0.01);
    EXPECT_NEAR(said->bounds.max_y, cy - 172.12f, 0.01);
    // Into the shake the card stands 8 (1 − t) sin(7πt) from its place, t = 2 × the seconds since the mistake at
    // the frame's time (the face keeps the time it was stepped to); after half a second it is back.
    for (const double since : {0.1, 0.5}) {
        a.card_shake_at = a.now() - since;
        step();
        const double t = 2 * (a.face.last - a.card_shake_at);
        const double offset = t < 1 ? 8 * (1 - t) * std::sin(7 * std::numbers::pi * t) : 0.0;
        EXPECT_NEAR(field_left() - rest, offset, 0.05) << t;
        if (since < 0.2) {
            EXPECT_LT(t, 1) << "drawn within the shake";
        }
    }
}

TEST_F(AccountScreens, CapsLockOnThePasswordShowsThePillAndSaysItOnce) {
    auto& a = account();
    window.caps_lock_on = true;
    type_into("Email", "ada@example.com");
    EXPECT_FALSE(a.caps) << "read only on a password field";
    EXPECT_EQ(node("\u21EA Caps Lock on"), nullptr);
    window.caps_lock_on = false;
    click("Password", Role::TextField);
    step();
    EXPECT_FALSE(a.caps);
    // Caps Lock goes on while the password has the focus.
    window.caps_lock_on = true;
    step();
    EXPECT_TRUE(a.caps);
    ASSERT_TRUE(a.said.has_value());
    EXPECT_EQ(a.said->text, "Caps Lock is on \u21EA");
    EXPECT_EQ(a.face.mood, kavro_editor::account::Mood::Surprised);
    step();
    EXPECT_NE(node("\u21EA Caps Lock on"), nullptr) << "the pill from the next frame on";
    EXPECT_NE(node("Caps Lock is on \u21EA"), nullptr) << "the bubble";
    const double said_at = a.said->at;
    // The pill stays beside the password while the e-mail has the focus, and coming back says nothing again.
    click("Email", Role::TextField);
    step();
    EXPECT_NE(node("\u21EA Caps Lock on"), nullptr);
    click("Password", Role::TextField);
    step();
    ASSERT_TRUE(a.said.has_value());
    EXPECT_EQ(a.said->at, said_at);
    window.caps_lock_on = false;
    step();
    step();
    EXPECT_FALSE(a.caps);
    EXPECT_EQ(node("\u21EA Caps Lock on"), nullptr);

    // The eye shows the password and the mascot peeks, surprised.
    click("Show password", Role::Button);
    EXPECT_TRUE(a.show_password);
    EXPECT_TRUE(a.face.peeking);
    EXPECT_EQ(a.face.mood, kavro_editor::account::Mood::Surprised);
    EXPECT_NE(node("Hide password", Role::Button), nullptr);

    // A form without a password field drops the pill.
    window.caps_lock_on = true;
    click("Password", Role::TextField);
    step();
    EXPECT_TRUE(a.caps);
    click("Email code", Role::Button);
    step();
    EXPECT_FALSE(a.caps);
}

// The eye beside the password leaves the keyboard in it, with the caret where it was: typing right after a click on
// it goes on in the password, shown or hidden, and replaces nothing.
TEST_F(AccountScreens, TheEyeKeepsTheKeyboardAndTheCaretInThePassword) {
    auto& a = account();
    type_into("Password", "hrse");
    for (int i = 0; i < 3; ++i) {
        window.press_combo(*this, "ArrowLeft");
        step();
    }
    click("Show password", Role::Button);
    ASSERT_TRUE(a.show_password);
    window.type_text(*this, "o");
    step();
    EXPECT_EQ(a.password, "horse") << "typed at the caret of the shown password";
    click("Hide password", Role::Button);
    ASSERT_FALSE(a.show_password);
    window.type_text(*this, "!");
    step();
    EXPECT_EQ(a.password, "ho!rse") << "typed at the caret of the hidden password";
    EXPECT_EQ(a.focus_spot, kavro_editor::account::Spot::Password);
}

TEST_F(AccountScreens, TroubleHintsUnderTheFieldAndOnTheScreen) {
    // An address without "@" never leaves the form.
    sign_in_as("ada.example.com", "whatever");
    EXPECT_NE(node("Enter your email like name@example.com"), nullptr);
    EXPECT_NE(node("Hmm, an email needs an @ \U0001F642"), nullptr);
    EXPECT_EQ(server.count("/v1/auth/sign-in"), 0u);

    // A wrong password is said under the password field.
    sign_in_as("ada@example.com", "wrong one");
    EXPECT_NE(node("Wrong email or password."), nullptr);
    EXPECT_NE(node("Hmm, that password doesn\u2019t look right \U0001F914"), nullptr);

    // A server failure is a screen-wide trouble with "Try again", which repeats the call.
    server.queue("/v1/auth/sign-in", kavro_net::testing::Answer{.status = 503,
                                                                .content_type = "application/json",
                                                                .body = R"({"error":{"code":"down","message":"x"}})"});
    type_into("Password", "correct horse");
    click("Sign in", Role::Button);
    step();
    EXPECT_NE(node("Something went wrong on our side."), nullptr);
    EXPECT_NE(node("Our server is dizzy \u2014 try again in a moment \U0001F635"), nullptr);
    click("Try again", Role::Button);
    step();
    EXPECT_TRUE(account().signed_in());
}

// The sentence of a wrong password sits right under the password field, in the field's column, and what follows
// it on the form moves down by its height.
TEST_F(AccountScreens, AWrongPasswordIsSaidRightUnderItsField) {
    const auto* button_before = node("Sign in", Role::Button);
    ASSERT_NE(button_before, nullptr);
    const float button_top = button_before->bounds.min_y;
    sign_in_as("ada@example.com", "wrong one");
    step();
    const auto* field = node("Password", Role::TextField);
    const auto* said = node("Wrong email or password.");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(said, nullptr);
    EXPECT_GE(said->bounds.min_y, field->bounds.max_y - 1) << "below the field";
    EXPECT_LT(said->bounds.min_y, field->bounds.max_y + 24) << "right under it, not far below";
    EXPECT_LT(std::abs(said->bounds.min_x - field->bounds.min_x), 60) << "in the field's column";
    const auto* button = node("Sign in", Role::Button);
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->bounds.min_y, said->bounds.max_y) << "the button moved down past the sentence";
    EXPECT_GT(button->bounds.min_y, button_top);
}

TEST_F(AccountScreens, TwoStepCodeFormSignsInByItself) {
    sign_in_as("grace@example.com", "hopper pass");
    EXPECT_NE(node("Two-step verification"), nullptr);
    EXPECT_TRUE(std::holds_alternative<net::MfaPending>(*account().state));
    type_into("Code", MakerServer::MFA_CODE);
    step();
    EXPECT_TRUE(account().signed_in()) << "six digits start the call without the button";
    until_pages();
    EXPECT_NE(node("Your account"), nullptr);
}

TEST_F(AccountScreens, CreateAnAccountAndTheFormSwitches) {
    click("Create an account", Role::Button);
    step();  // the card takes its new height
    EXPECT_NE(node("Create your account"), nullptr);
    type_into("Full name", "Lin");
    type_into("Email", "lin@example.com");
    type_into("Password (8 or more characters)", "a long password");
    click("Create account", Role::Button);
    step();
    ASSERT_TRUE(account().signed_in());
    EXPECT_EQ(account().user()->name, "Lin");
}

TEST_F(AccountScreens, TheSwitchOpensTheEmailCodeWhoseFieldKeepsSixDigitsAndSignsIn) {
    auto& a = account();
    ASSERT_NE(node("Password", Role::Button), nullptr) << "the switch's segment";
    type_into("Email", "ada@example.com");
    click("Email code", Role::Button);
    step();
    EXPECT_EQ(a.view, kavro_editor::account::SignInView::EmailCode);
    EXPECT_EQ(a.face.mood, kavro_editor::account::Mood::Surprised);
    EXPECT_EQ(node("Password", Role::TextField), nullptr);
    EXPECT_NE(node("We\u2019ll email you a 6-digit code. No password needed."), nullptr);
    click("Send code", Role::Button);
    step();
    ASSERT_TRUE(a.code_sent);
    EXPECT_EQ(server.count("/v1/auth/code"), 1u);
    EXPECT_NE(node("Send a new code in 0:59"), nullptr) << "a minute ahead, counted in whole seconds";
    EXPECT_EQ(node("Send a new code", Role::Button), nullptr);
    // 125 seconds read 2:05; under a whole second left the link is back.
    for (const auto& [left, shown] : {std::pair{std::chrono::milliseconds(125'500), "Send a new code in 2:05"},
                                      std::pair{std::chrono::milliseconds(400), "Send a new code"}}) {
        a.resend_at = kavro_editor::account::AccountUi::Clock::now() + left;
        step();
        EXPECT_NE(node(shown), nullptr) << shown;
    }
    EXPECT_NE(node("Send a new code", Role::Button), nullptr);

    // Letters, spaces and a seventh digit are dropped as they are typed: what remains is the code, and six
    // digits start its check without the button.
    click("Code", Role::TextField);
    step();
    window.type_text(*this, "48 29x");
    step();
    EXPECT_EQ(a.code, "4829");
    EXPECT_EQ(server.count("/v1/auth/code/verify"), 0u);
    window.type_text(*this, "1-397");
    step();
    const auto asked = server.asked("/v1/auth/code/verify");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find(MakerServer::MAIL_CODE), std::string::npos) << asked[0].body;
    ASSERT_TRUE(a.signed_in());
}

TEST_F(AccountScreens, EnterSignsInOnlyOnThePasswordFormAndOnlyWithAPassword) {
    auto& a = account();
    type_into("Email", "ada@example.com");
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    EXPECT_EQ(server.count("/v1/auth/sign-in"), 0u) << "no password yet";
    type_into("Password", "correct horse");
    // Enter while the e-mail has the focus.
    click("Email", Role::TextField);
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    EXPECT_EQ(server.count("/v1/auth/sign-in"), 1u);
    EXPECT_TRUE(a.signed_in());
}

// Tab takes the keyboard to the card's next field and Shift+Tab to the one before, round the card, so an address,
// Tab, a password typed at once and Enter sign in: nothing typed right after the Tab is lost or lands in the field
// left.
TEST_F(AccountScreens, TabMovesBetweenTheFieldsAndWhatIsTypedRightAfterItReachesTheNextOne) {
    using kavro_editor::account::Spot;
    auto& a = account();
    const auto press = [&](std::string combo) {
        window.press_combo(*this, std::move(combo));
        step();
        step();
    };
    type_into("Email", "ada@example.com");
    // Typed in the frame right after the Tab, before the toolkit has handed the keyboard over.
    window.press_combo(*this, "Tab");
    window.type_text(*this, "correct horse");
    step();
    step();
    EXPECT_EQ(a.focus_spot, Spot::Password);
    EXPECT_EQ(a.email, "ada@example.com");
    EXPECT_EQ(a.password, "correct horse");
    press("Shift+Tab");
    EXPECT_EQ(a.focus_spot, Spot::Email);
    press("Shift+Tab");
    EXPECT_EQ(a.focus_spot, Spot::Password) << "round the card";
    EXPECT_EQ(a.email, "ada@example.com");
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    EXPECT_EQ(server.count("/v1/auth/sign-in"), 1u);
    EXPECT_TRUE(a.signed_in());
}

TEST_F(AccountScreens, EnterStartsNothingOnTheOtherForms) {
    auto& a = account();
    click("Create an account", Role::Button);
    step();
    type_into("Full name", "Lin");
    type_into("Email", "lin@example.com");
    type_into("Password (8 or more characters)", "a long password");
    window.press_key(*this, kavro_os::window::Headless::Key::Enter);
    step();
    EXPECT_EQ(server.count("/v1/auth/sign-up"), 0u);
    EXPECT_FALSE(a.signed_in());
    // Seven characters (one of them two bytes long) are too few.
    a.password = "s\u00e9curit";
    step();
    ASSERT_NE(node("Create account", Role::Button), nullptr);
    EXPECT_FALSE(node("Create account", Role::Button)->enabled);
    a.password += "y";
    step();
    EXPECT_TRUE(node("Create account", Role::Button)->enabled);
}

TEST_F(AccountScreens, ANapDisablesTheSendingButtonsAndCountsDown) {
    auto& a = account();
    type_into("Email", "ada@example.com");
    type_into("Password", "correct horse");
    a.trouble = kavro_editor::account::trouble::TooMany{};
    struct Case {
        double left;
        const char* label;
    };
    for (const Case c :
         {Case{60, "Try again in 60 s"}, Case{59.2, "Try again in 60 s"}, Case{0.3, "Try again in 1 s"}}) {
        a.nap_until = a.now() + c.left;
        step();
        const auto* b = node(c.label, Role::Button);
        ASSERT_NE(b, nullptr) << c.label;
        EXPECT_FALSE(b->enabled);
    }
    EXPECT_EQ(node("Too many tries. Wait a few minutes and try again."), nullptr) << "no trouble line for a nap";
    a.nap_until = a.now() - 1;
    step();
    ASSERT_NE(node("Sign in", Role::Button), nullptr);
    EXPECT_TRUE(node("Sign in", Role::Button)->enabled);
}

TEST_F(AccountScreens, ForgotPasswordResetsWithACodeAndANewPassword) {
    auto& a = account();
    type_into("Email", "ada@example.com");
    click("Forgot password?", Role::Button);
    step();
    EXPECT_EQ(a.view, kavro_editor::account::SignInView::Reset);
    EXPECT_NE(node("Reset your password"), nullptr);
    click("Send code", Role::Button);
    step();
    ASSERT_TRUE(a.code_sent);
    EXPECT_EQ(server.count("/v1/auth/recover"), 1u);
    type_into("Code", MakerServer::MAIL_CODE);
    EXPECT_EQ(server.count("/v1/auth/recover/verify"), 0u) << "the reset code waits for the button";
    type_into("New password", "short");
    EXPECT_FALSE(node("Set new password", Role::Button)->enabled);
    click("Back", Role::Button);
    step();
    EXPECT_EQ(a.view, kavro_editor::account::SignInView::Password);
    EXPECT_FALSE(a.code_sent);
}

TEST_F(AccountScreens, NoConnectionIsOneLineWithTryAgain) {
    auto& a = account();
    a.trouble = kavro_editor::account::trouble::Offline{};
    a.error = "not shown while the trouble is";
    step();
    EXPECT_NE(node("No internet connection."), nullptr);
    EXPECT_NE(node("Try again", Role::Button), nullptr);
    EXPECT_EQ(node("not shown while the trouble is"), nullptr);
    a.trouble.reset();
    step();
    EXPECT_NE(node("not shown while the trouble is"), nullptr) << "the error line";
    a.error = "";
    step();
    EXPECT_EQ(node("Try again", Role::Button), nullptr);
}

TEST_F(AccountScreens, ASignUpToConfirmTakesTheMailedCodeByItself) {
    server.confirm_sign_ups(true);
    auto& a = account();
    click("Create an account", Role::Button);
    step();
    type_into("Full name", "Lin");
    type_into("Email", "lin@example.com");
    type_into("Password (8 or more characters)", "a long password");
    click("Create account", Role::Button);
    step();
    ASSERT_EQ(a.view, kavro_editor::account::SignInView::ConfirmEmail);
    step();
    EXPECT_NE(node("Confirm your email"), nullptr);
    EXPECT_NE(node("Send a new code in 0:59"), nullptr);
    type_into("Code", MakerServer::MAIL_CODE);
    step();
    EXPECT_TRUE(a.signed_in()) << "six digits start the check";
}

TEST_F(AccountScreens, ARecoveryCodeWaitsForItsButton) {
    sign_in_as("grace@example.com", "hopper pass");
    click("Use a recovery code instead", Role::Button);
    step();
    EXPECT_TRUE(account().use_recovery);
    ASSERT_NE(node("Verify code", Role::Button), nullptr);
    EXPECT_FALSE(node("Verify code", Role::Button)->enabled);
    type_into("Recovery code", MakerServer::MFA_RECOVERY_CODE);
    EXPECT_EQ(account().recovery_code, MakerServer::MFA_RECOVERY_CODE) << "any text, not only digits";
    EXPECT_FALSE(account().signed_in());
    click("Verify code", Role::Button);
    step();
    EXPECT_TRUE(account().signed_in());
}

TEST(AccountMenu, EveryItemsIconIsInTheIconSet) {
    for (const auto& item : kavro_editor::account::MENU_ITEMS) {
        SCOPED_TRACE(item.label);
        EXPECT_TRUE(kavro_editor::icons::list::known(item.icon)) << item.icon;
    }
}

TEST_F(AccountScreens, AccountMenuPagesAndSignOut) {
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    click("Your account");
    EXPECT_NE(node("Ada"), nullptr);
    EXPECT_NE(node("ada@example.com"), nullptr);
    for (const char* item : {"Account", "Security", "Keys", "Sign out"}) {
        SCOPED_TRACE(item);
        EXPECT_NE(node(item, Role::Button), nullptr);
    }
    click("Account", Role::Button);
    step();
    EXPECT_EQ(app->settings_sheet().page(), 5);
    EXPECT_FALSE(account().menu_open);
    EXPECT_NE(node("Full name", Role::TextField), nullptr);
    EXPECT_NE(node("Save name", Role::Button), nullptr);
    EXPECT_GE(server.count("/v1/me"), 1u) << "the page asked for the profile";
    EXPECT_EQ(
        node("Signing in to a Kavro account is not part of this version, so there is nothing to change here yet."),
        nullptr);

    // Security: two-step set-up shows the key, then a code turns it on and shows the recovery codes.
    app->sheets().open_settings(6);
    step();
    click("Turn on 2-step verification", Role::Button);
    step();
    EXPECT_NE(node("Scan this QR code with an authenticator app, then enter the 6-digit code it shows."), nullptr);
    EXPECT_NE(node("Can\u2019t scan? Enter this key: JBSWY3DPEHPK3PXP"), nullptr);
    // The server's picture shows in its white 160-point box once rasterised.
    const auto* qr = node("Two-step QR code");
    ASSERT_NE(qr, nullptr);
    EXPECT_FLOAT_EQ(qr->bounds.width(), 160);
    EXPECT_FLOAT_EQ(qr->bounds.height(), 160);
    type_into("Code from your app", MakerServer::MFA_CODE);
    click("Turn on", Role::Button);
    step();
    EXPECT_NE(node("Recovery codes \u2014 keep them somewhere safe:"), nullptr);
    EXPECT_TRUE(account().profile && account().profile->mfa);

    // Sign out from the Account page: the sheet closes and the sign-in screen shows with the address kept.
    app->sheets().open_settings(5);
    step();
    into_view("Sign out of Kavro");
    click("Sign out of Kavro", Role::Button);
    step();
    EXPECT_FALSE(app->settings_sheet().page());
    EXPECT_NE(node("Welcome back"), nullptr);
    EXPECT_EQ(account().email, "ada@example.com");
    EXPECT_FALSE(store->bytes) << "the kept session is forgotten";
}

// A wrong code while turning two-step sign-in on: the page says the server's refusal where it can be read, keeps
// the code to mend and the step open, and two-step stays off.
TEST_F(AccountScreens, AWrongTwoStepCodeIsSaidOnTheSecurityPage) {
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    app->sheets().open_settings(6);
    step();
    click("Turn on 2-step verification", Role::Button);
    step();
    type_into("Code from your app", "000000");
    click("Turn on", Role::Button);
    step();
    step();
    const auto* said = node("That code is wrong or too old.");
    ASSERT_NE(said, nullptr) << "the refusal is said";
    const auto sheet = kavro_editor::account::sheet_rect({0, 0, 1440, 940});
    EXPECT_GE(said->bounds.min_y, sheet.min_y);
    EXPECT_LE(said->bounds.max_y, sheet.max_y) << "inside the sheet, not below what it shows";
    EXPECT_NE(node("Turn on", Role::Button), nullptr) << "the code step stays open";
    EXPECT_EQ(account().page_code, "000000");
    EXPECT_FALSE(account().profile && account().profile->mfa);
}

TEST_F(AccountScreens, OfflinePillWhileTheServerCannotConfirmTheSession) {
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    account().state = net::AccountState{net::SignedIn{*account().user(), true}};
    step();
    const auto* pill = node(std::string(kavro_editor::account::OFFLINE_PILL));
    ASSERT_NE(pill, nullptr);
    EXPECT_NEAR(pill->bounds.center_x(), 720, 1) << "centred in the window";
}

TEST_F(AccountLibrary, ServiceRunsWhileSignedInAndFetchesTheIndex) {
    using kavro_net::testing::LibraryServer;
    const std::string id = LibraryServer::id_of(7);
    library.put(id, kavro_net::testing::ServedItem{LibraryServer::listing(id, "sticker", 1)});
    const auto& hub = app->network().library;
    step();
    EXPECT_FALSE(hub.on()) << "nobody is signed in";
    EXPECT_EQ(library.count("/v1/library"), 0u);

    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    ASSERT_TRUE(hub.on());
    EXPECT_EQ(hub.who(), account().user()->id);
    ASSERT_TRUE(frames_until([&] { return hub.index() && hub.index()->rows().size() == 1; }));
    const auto asked = library.asked("/v1/library");
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.front().header("authorization").starts_with("Bearer ")) << "asked as the signed-in account";

    account().sign_out();
    step();
    step();
    EXPECT_FALSE(account().signed_in());
    EXPECT_FALSE(hub.on()) << "signing out stops the service";
    EXPECT_EQ(hub.who(), "");
    EXPECT_EQ(hub.uses_account(), kavro_editor::library::THIS_COMPUTER) << "signed out, uses are this computer's";
    EXPECT_TRUE(hub.online()) << "without a service nothing is said to be offline";
    EXPECT_FALSE(hub.mark("sticker", "dl:" + id)) << "no download is left waiting";
}

// The Account page's photo, e-mail change and deletion, and the Security page's recent activity.
TEST_F(AccountScreens, AccountPageChangesThePhotoTheAddressAndDeletesTheAccount) {
    kavro_media::picture::Picture wide{std::vector<std::uint8_t>(300 * 200 * 4, 200), 300, 200};
    const auto png = kavro_media::picture::png(wide);
    ASSERT_TRUE(png);
    const auto picture = folder.path() / "me.png";
    const auto note = folder.path() / "note.png";
    ASSERT_TRUE(kavro_os::atomic_write(picture, std::string(png->begin(), png->end())));
    ASSERT_TRUE(kavro_os::atomic_write(note, "not a picture"));
    app->set_dialogs(kavro_editor::editor::Dialogs::canned({note, picture}, std::nullopt));
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    app->sheets().open_settings(5);
    step();
    step();

    // The details read from the server: this sign-in's time, not an empty row.
    into_view("Last sign-in");
    EXPECT_NE(node("2027-01-15 08:00"), nullptr) << "the server's lastSignInAt, cut to the minute";

    // A file that is not a picture is refused with one sentence; a picture goes up as a 256 × 256 JPEG.
    click("Upload", Role::Button);
    step();
    EXPECT_NE(node(kavro_editor::account::PHOTO_UNREADABLE), nullptr);
    EXPECT_EQ(node("Remove", Role::Button), nullptr) << "no photo yet";
    click("Upload", Role::Button);
    step();
    const auto puts = server.asked("/v1/me/avatar");
    ASSERT_FALSE(puts.empty());
    const auto& put = puts.back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.header("content-type"), "image/jpeg");
    ASSERT_GE(put.body.size(), 3U);
    EXPECT_EQ(put.body.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_LE(put.body.size(), kavro_editor::account::PHOTO_BYTES);
    EXPECT_EQ(node(kavro_editor::account::PHOTO_UNREADABLE), nullptr);
    click("Remove", Role::Button);
    step();
    EXPECT_EQ(server.asked("/v1/me/avatar").back().method, "DELETE");
    EXPECT_EQ(node("Remove", Role::Button), nullptr);

    // A new address: the code mailed to it finishes the change.
    type_into("New email", "ada@lovelace.example");
    type_into("Current password", "correct horse");
    click("Change email", Role::Button);
    step();
    EXPECT_NE(node("We sent a 6-digit code to ada@lovelace.example."), nullptr);
    type_into("Email code", MakerServer::MAIL_CODE);
    click("Verify email", Role::Button);
    step();
    EXPECT_NE(node("Your email changed."), nullptr);
    EXPECT_EQ(account().user()->email, "ada@lovelace.example");
    EXPECT_TRUE(server.password_of("ada@lovelace.example"));

    // Recent activity on the Security page.
    app->sheets().open_settings(6);
    step();
    step();
    into_view("Recent activity");
    EXPECT_NE(node("Recent activity"), nullptr);
    EXPECT_NE(node("Account change"), nullptr) << "a sign-in of an unknown kind";
    EXPECT_NE(node("2026-12-28 06:00"), nullptr);

    // Deleting asks for the password first, then signs out.
    app->sheets().open_settings(5);
    step();
    into_view("Delete account\u2026");
    click("Delete account\u2026", Role::Button);
    step();
    into_view("Delete my account");
    ASSERT_NE(node("Delete my account", Role::Button), nullptr);
    EXPECT_FALSE(node("Delete my account", Role::Button)->enabled) << "no password yet";
    type_into("Password to delete", "correct horse");
    click("Delete my account", Role::Button);
    step();
    step();
    EXPECT_FALSE(account().signed_in());
    EXPECT_FALSE(server.password_of("ada@lovelace.example")) << "the account is gone";
    EXPECT_FALSE(store->bytes);
}

// A first profile load that fails shows only the sentence and "Try again"; a failed reload keeps what was loaded.
TEST_F(AccountScreens, AccountPageThatCouldNotLoadOffersTryAgain) {
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    server.queue("/v1/me", kavro_net_test::error_answer(503, "server_error", "Down."));
    app->sheets().open_settings(5);
    step();
    step();
    EXPECT_TRUE(account().load_failed);
    EXPECT_NE(node(kavro_editor::account::LOAD_FAILED), nullptr);
    EXPECT_EQ(node("Upload", Role::Button), nullptr) << "nothing else of the page";
    EXPECT_FALSE(account().error) << "a failed load is not a red message";
    EXPECT_EQ(server.count("/v1/me/sessions") + server.count("/v1/me/activity"), 0U) << "the Security page's loads";
    account().busy = kavro_editor::account::Job::Rename;
    step();
    ASSERT_NE(node("Try again", Role::Button), nullptr);
    EXPECT_TRUE(node("Try again", Role::Button)->enabled) << "enabled while a job runs";
    account().busy.reset();
    click("Try again", Role::Button);
    step();
    step();
    EXPECT_FALSE(account().load_failed);
    EXPECT_EQ(node(kavro_editor::account::LOAD_FAILED), nullptr);
    EXPECT_NE(node("Account ID"), nullptr);

    server.queue("/v1/me", kavro_net_test::error_answer(503, "server_error", "Down."));
    account().open_page(5);
    step();
    step();
    EXPECT_TRUE(account().load_failed);
    EXPECT_TRUE(account().profile) << "the loaded profile is kept";
    EXPECT_NE(node("Account ID"), nullptr);
    EXPECT_EQ(node(kavro_editor::account::LOAD_FAILED), nullptr);
}

// The top bar shows the account's photo, asked for once per sign-in from the account server.
TEST_F(AccountScreens, TopBarShowsThePhotoAskedForOnce) {
    kavro_media::picture::Picture red{std::vector<std::uint8_t>(8 * 8 * 4, 255), 8, 8};
    const auto png = kavro_media::picture::png(red);
    ASSERT_TRUE(png);
    ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
    ASSERT_TRUE(client->set_avatar(std::string(png->begin(), png->end()), "image/png"));
    client->sign_out();
    const auto puts = server.count("/v1/me/avatar");

    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(server.count("/v1/me/avatar"), puts + 1);
    ASSERT_TRUE(account().photo);
    EXPECT_EQ(*account().photo, std::string(png->begin(), png->end()));
    EXPECT_EQ(app->textures().decodes(), 1) << "decoded once for the top bar";
    EXPECT_FALSE(account().busy) << "the quiet request holds no button back";

    // The Account page shows the photo held; a session check asks for nothing more.
    app->sheets().open_settings(5);
    step();
    step();
    account().check();
    step();
    step();
    EXPECT_EQ(server.count("/v1/me/avatar"), puts + 1);
    EXPECT_NE(node("Remove", Role::Button), nullptr);
    EXPECT_EQ(app->textures().decodes(), 1) << "the page's disc uses the same texture";

    // A new sign-in asks again.
    account().sign_out();
    step();
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    EXPECT_EQ(server.count("/v1/me/avatar"), puts + 2);
}

// Without a photo: a failed quiet request says nothing and the next page visit asks again.
TEST_F(AccountScreens, AFailedPhotoRequestIsQuietAndAskedAgain) {
    server.queue("/v1/me/avatar", kavro_net_test::error_answer(503, "server_error", "Down."));
    sign_in_as("ada@example.com", "correct horse");
    until_pages();
    EXPECT_EQ(server.count("/v1/me/avatar"), 1U);
    EXPECT_FALSE(account().error);
    EXPECT_FALSE(account().photo_asked);
    app->sheets().open_settings(5);
    step();
    step();
    EXPECT_EQ(server.count("/v1/me/avatar"), 2U);
    EXPECT_FALSE(account().error) << "no photo is no failure";
    EXPECT_EQ(node("Remove", Role::Button), nullptr);
}

TEST(AccountWords, TheBubbleTakesTheEmojiAfterTheLastSpace) {
    struct Case {
        std::string_view line, words, emoji;
    };
    for (const auto& c : {
             Case{"Welcome back! \U0001F389", "Welcome back!", "\U0001F389"},
             Case{"Caps Lock is on \u21EA", "Caps Lock is on \u21EA", ""},  // outside the emoji ranges
             Case{"Nice \u2600", "Nice", "\u2600"},
             Case{"\U0001F389", "\U0001F389", ""},  // no space: no emoji part
             Case{"Try again", "Try again", ""},
         }) {
        const auto [words, emoji] = kavro_editor::account::bubble_parts(c.line);
        EXPECT_EQ(words, c.words) << c.line;
        EXPECT_EQ(emoji, c.emoji) << c.line;
    }
}

TEST(AccountWords, Initials) {
    using kavro_editor::account::initials;
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"blue green red", "BR"},    {"   ", "?"}, {"", "?"}, {"\u00df", "SS"}, {"ada", "A"}, {" Ada  Lovelace ", "AL"},
        {"\u00e9lise b", "\u00c9B"},
    };
    for (const auto& [name, want] : cases) EXPECT_EQ(initials(name), want) << name;
}

TEST(AccountWords, EventsAndTimes) {
    using kavro_editor::account::event_words;
    using kavro_editor::account::time_cut;
    EXPECT_EQ(event_words("sign_in", "password"), "Signed in with password");
    EXPECT_EQ(event_words("sign_in", std::nullopt), "Account change");
    EXPECT_EQ(event_words("sign_out", "anything"), "Signed out");
    EXPECT_EQ(event_words("Sign_out", std::nullopt), "Account change") << "codes are compared exactly";
    EXPECT_EQ(event_words("blocked_by_admin", std::nullopt), "Blocked by Kavro");
    EXPECT_EQ(time_cut("2026-12-28T06:00:00Z", 16), "2026-12-28 06:00");
    EXPECT_EQ(time_cut("2026-12-28", 16), "");
    EXPECT_EQ(time_cut("2026-12-2\xC3\xA9", 10), "") << "a cut inside a character";
    using kavro_editor::account::PhotoError;
    EXPECT_EQ(kavro_editor::account::square_photo("not a picture"),
              tl::make_unexpected(
                  PhotoError{PhotoError::Code::Unreadable, std::string(kavro_editor::account::PHOTO_UNREADABLE)}));
}
