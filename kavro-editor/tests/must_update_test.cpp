// The blocking update screen: while the server's rules say the running version is below the lowest one served,
// the screen "Update Kavro to go on" is all the window shows, with the rules' note and a check; a check whose
// rules no longer say so brings the pages back.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/os.h"
#include "kavro_editor/updates/front.h"
#include "kavro_editor/updates/must_update.h"
#include "kavro_os/fs.h"
#include "kavro_os/system_words.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/env.h"
#include "support/app_on_project.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

using namespace kavro_editor;
namespace fs = std::filesystem;
using kavro_net::update::UpdateRules;
using kavro_net::update::UpdateState;
using kavro_net::update::UpdateStatus;

namespace {

// An updater whose checks count and find the latest version, or, with a download address set, 2.0.0 on offer
// there.
class CountingUpdater final : public updates::AppUpdater {
  public:
    CountingUpdater(std::shared_ptr<std::atomic<int>> checks, std::shared_ptr<std::string> offer,
                    updates::StatusHook hook)
        : checks_(std::move(checks)), offer_(std::move(offer)), hook_(std::move(hook)) {}
    UpdateStatus status() override { return {.version = "1.2.0"}; }
    UpdateStatus check(bool) override {
        ++*checks_;
        UpdateStatus next{.version = "1.2.0", .state = UpdateState::Latest};
        if (!offer_->empty()) {
            next.state = UpdateState::Available;
            next.new_version = "2.0.0";
            next.manual_url = *offer_;
        }
        hook_(next);
        return next;
    }
    bool install() override { return false; }
    bool install_on_quit() override { return false; }
    void clean_up() override {}

  private:
    std::shared_ptr<std::atomic<int>> checks_;
    std::shared_ptr<std::string> offer_;
    updates::StatusHook hook_;
};

struct MustUpdate : support::AppOnProject {
    std::shared_ptr<std::atomic<int>> checks = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::string> offer = std::make_shared<std::string>();
    std::shared_ptr<std::pair<std::mutex, UpdateRules>> rules = std::make_shared<std::pair<std::mutex, UpdateRules>>();
    updates::Updates* front = nullptr;

    void use_front() {
        const updates::UpdaterMaker make = [c = checks, o = offer](const updates::StatusHook& hook,
                                                                   const updates::SharedFailed&) {
            return std::make_unique<CountingUpdater>(c, o, hook);
        };
        auto made = updates::Updates::start({.version = "1.2.0", .base = "https://updates.example.invalid/editor"},
                                            data / "front", make, true);
        made->set_rules_source([r = rules] {
            const std::lock_guard lock(r->first);
            return std::optional<UpdateRules>(r->second);
        });
        front = made.get();
        app->use_updates(std::move(made));
    }
    void serve(UpdateRules next) {
        const std::lock_guard lock(rules->first);
        rules->second = std::move(next);
    }
    // The front offering 2.0.0 at `address` while the rules serve 2.0.0 as the lowest version: the screen is up
    // with "Download". The dialogs are the caller's, set before.
    void show_required_offer(std::string address) {
        *offer = std::move(address);
        use_front();
        serve(UpdateRules{"", "2.0.0", false});
        front->check(false);
        ASSERT_TRUE(front->must_update().has_value());
        frame();
        frame();
    }
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
};

}  // namespace

TEST(MustUpdateWords, TheLeadSaysHowThisCopyIsUpdated) {
    EXPECT_EQ(updates::ui::must_update_lead("1.2.0"),
              std::string("This version (1.2.0) is no longer supported. ") + std::string(kavro_os::words::UPDATE_HOW));
}

TEST_F(MustUpdate, AVersionBelowTheServersLowestShowsOnlyTheScreenUntilTheRulesChange) {
    use_front();
    serve(UpdateRules{"  Please update: this version loses captions.  ", "2.0.0", false});
    front->check(false);
    ASSERT_EQ(front->must_update(), "  Please update: this version loses captions.  ");
    frame();
    frame();
    EXPECT_NE(node("Update Kavro to go on"), nullptr);
    EXPECT_NE(node(updates::ui::must_update_lead("1.2.0")), nullptr);
    EXPECT_NE(node("Please update: this version loses captions."), nullptr) << "the note, trimmed";
    EXPECT_EQ(node("Trip"), nullptr) << "no page is drawn under the screen";
    EXPECT_TRUE(app->toasts().empty());

    // A check asks the rules again; the server's lower minimum lets the pages back.
    const int before = checks->load();
    serve(UpdateRules{"", "1.0.0", false});
    const auto* again = node("Check again");
    ASSERT_NE(again, nullptr);
    window.click(drive, again->bounds.center_x(), again->bounds.center_y());
    ASSERT_TRUE(frames_until([&] { return node("Update Kavro to go on") == nullptr; }));
    EXPECT_EQ(checks->load(), before + 1);
    EXPECT_FALSE(front->must_update());
    EXPECT_NE(node("Trip"), nullptr);
}

// A required update the check found, with its download address, is downloaded from the screen: "Download" hands
// the address to the desktop's opener, as the About page's "Download" does, and checks nothing; "Check again"
// stays beside it.
TEST_F(MustUpdate, AVersionOnOfferIsDownloadedFromTheScreen) {
    app->set_dialogs(editor::Dialogs::canned({}, std::nullopt));
    ASSERT_NO_FATAL_FAILURE(show_required_offer("https://updates.kavro.example/files/Kavro-2.0.0.tar.xz"));
    EXPECT_NE(node("Kavro 2.0.0 is out. Update Kavro the way you installed it."), nullptr);
    EXPECT_NE(node("Check again"), nullptr) << "checking again stays beside it";
    const auto* download = node("Download");
    ASSERT_NE(download, nullptr);
    const int before = checks->load();
    window.click(drive, download->bounds.center_x(), download->bounds.center_y());
    ASSERT_TRUE(frames_until([&] { return !app->dialogs().opened().empty(); }));
    EXPECT_EQ(app->dialogs().opened(), std::vector<std::string>{*offer});
    EXPECT_EQ(checks->load(), before);
    EXPECT_NE(node("Update Kavro to go on"), nullptr) << "the screen stays until the new version runs";

    // An address not of the feed's kind is not opened.
    *offer = "file:///etc/passwd";
    front->check(false);
    frame();
    frame();
    const auto* again = node("Download");
    ASSERT_NE(again, nullptr);
    window.click(drive, again->bounds.center_x(), again->bounds.center_y());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(app->dialogs().opened().size(), 1u);

    // "Check again" beside it asks the rules again: a server that lowered its lowest version lets the pages back.
    serve(UpdateRules{"", "1.0.0", false});
    const int now = checks->load();
    const auto* check = node("Check again");
    ASSERT_NE(check, nullptr);
    window.click(drive, check->bounds.center_x(), check->bounds.center_y());
    ASSERT_TRUE(frames_until([&] { return node("Update Kavro to go on") == nullptr; }));
    EXPECT_EQ(checks->load(), now + 1);
}

// The screen draws no toasts: a "Download" that nothing on this computer could open says so on the screen itself,
// with the address, and puts no toast aside for later; a later press that opens it takes the sentence away.
TEST_F(MustUpdate, ADownloadNothingCouldOpenIsSaidOnTheScreen) {
    app->set_dialogs(editor::Dialogs());
    ASSERT_NO_FATAL_FAILURE(show_required_offer("https://updates.kavro.example/files/Kavro-2.0.0.tar.xz"));
    const fs::path bin = data / "bin";
    fs::create_directories(bin);
    const fs::path ran = data / "ran.txt";
    const auto opener = [&](int code) {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << ran.string() << "'\nexit " << code
                                        << "\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    };
    kavro_test::EnvGuard env;
    env.set("PATH", bin.string());
    const auto download = [&] {
        const auto* button = node("Download");
        if (button == nullptr) return false;
        window.click(drive, button->bounds.center_x(), button->bounds.center_y());
        return frames_until([&] { return !app->dialogs().revealing(); });
    };
    const std::string said = os::not_opened_text(*offer);

    opener(1);  // the opener finds no browser
    ASSERT_TRUE(download());
    frame();
    EXPECT_EQ(kavro_os::read_all(ran).value_or(""), *offer + "\n");
    const auto* sentence = node(said);
    ASSERT_NE(sentence, nullptr) << "said on the screen";
    EXPECT_GT(sentence->bounds.min_y, node("Download")->bounds.max_y) << "under the buttons";
    EXPECT_TRUE(app->toasts().empty()) << "no toast waits behind the screen";
    EXPECT_NE(node("Update Kavro to go on"), nullptr);

    opener(0);
    ASSERT_TRUE(download());
    frame();
    EXPECT_EQ(kavro_os::read_all(ran).value_or(""), *offer + "\n" + *offer + "\n");
    EXPECT_EQ(node(said), nullptr) << "an address that opened says nothing";
    EXPECT_TRUE(app->toasts().empty());
}

TEST_F(MustUpdate, NoMinimumOrAnEmptyNoteShowsNoSecondParagraph) {
    use_front();
    serve(UpdateRules{"   ", "9.0.0", false});
    front->check(false);
    frame();
    frame();
    EXPECT_NE(node("Update Kavro to go on"), nullptr);
    std::size_t paragraphs = 0;
    for (const auto& n : app->a11y().nodes()) {
        if (n.label.find_first_not_of(' ') == std::string::npos && !n.label.empty()) ++paragraphs;
    }
    EXPECT_EQ(paragraphs, 0u) << "a blank note is not drawn";
    serve(UpdateRules{});
    front->check(false);
    frame();
    frame();
    EXPECT_EQ(node("Update Kavro to go on"), nullptr);
}

namespace {

namespace net = kavro_net::account;
using kavro_net_test::MakerServer;

// The program as it starts for a user of the maker's server: no feed of its own, the account client on a loopback
// maker's server whose update rules the test sets.
class MustUpdateFromTheServer : public support::AppFrames {
  protected:
    void SetUp() override {
        server.add_user("ada@example.com", "correct horse", "Ada");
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
    }
    void TearDown() override { app.reset(); }
    updates::Updates& front() { return dynamic_cast<updates::Updates&>(app->updates()); }
    void type_into(std::string_view field, std::string_view text) {
        click(field, Role::TextField);
        step();
        window.type_text(*this, text);
        step();
    }

    MakerServer server;
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-must-update"};
};

}  // namespace

TEST_F(MustUpdateFromTheServer, TheServersLowestVersionBlocksTheSignedInPagesUntilItDrops) {
    server.set_update_rules(R"({"minVersion":"999.0.0","note":"This version can no longer save to your account."})");
    // Nothing is asked before the schedule's first check or the user's.
    EXPECT_EQ(server.count("/v1/app/updates"), 0u);
    EXPECT_TRUE(front().next_check().has_value());
    front().check(false);
    ASSERT_EQ(server.count("/v1/app/updates"), 1u);
    EXPECT_EQ(server.asked("/v1/app/updates")[0].query, "app=editor");
    EXPECT_EQ(front().must_update(), "This version can no longer save to your account.");

    // Signing in comes first; the blocking screen is all the pages show after it.
    step();
    EXPECT_EQ(node("Update Kavro to go on"), nullptr);
    type_into("Email", "ada@example.com");
    type_into("Password", "correct horse");
    click("Sign in", Role::Button);
    step();
    app->account_ui()->celebrate_until.reset();
    step();
    step();
    EXPECT_NE(node("Update Kavro to go on"), nullptr);
    EXPECT_NE(node("This version can no longer save to your account."), nullptr);
    EXPECT_NE(node(updates::ui::must_update_lead(KAVRO_VERSION)), nullptr);
    EXPECT_EQ(node("Your account"), nullptr) << "no page under the screen";

    // The server lowers its minimum; "Check again" asks it and the pages come back.
    server.set_update_rules(R"({"minVersion":"0.0.1"})");
    click("Check again", Role::Button);
    ASSERT_TRUE(support::frames_until([this] { step(); }, [&] { return node("Update Kavro to go on") == nullptr; }));
    EXPECT_EQ(server.count("/v1/app/updates"), 2u);
    EXPECT_FALSE(front().must_update());
    EXPECT_NE(node("Your account"), nullptr) << "the signed-in pages are back";
}

TEST_F(MustUpdateFromTheServer, ARulesAnswerThatFailsOrIsNotJsonKeepsTheLastRules) {
    server.set_update_rules(R"({"minVersion":"999.0.0"})");
    front().check(false);
    ASSERT_EQ(front().must_update(), "");
    for (const char* body : {"not json", "[1,2]"}) {
        SCOPED_TRACE(body);
        server.set_update_rules(body);
        front().check(false);
    }
    // "[1,2]" is JSON without rules: no minimum, so nothing blocks.
    EXPECT_FALSE(front().must_update());
    server.set_update_rules(R"({"minVersion":"999.0.0"})");
    front().check(false);
    server.queue("/v1/app/updates", kavro_net::testing::Answer{
                                        .status = 503, .content_type = "text/plain", .headers = {}, .body = "down"});
    front().check(false);
    EXPECT_EQ(front().must_update(), "") << "a failed request keeps the old rules";
}

TEST_F(MustUpdateFromTheServer, OnTheBetaChannelTheRulesAndTheAccountCallsAskForTheBeta) {
    EXPECT_FALSE(client->beta());
    app->join_beta();
    ASSERT_EQ(server.count("/v1/app/updates"), 1u) << "joining checks at once";
    EXPECT_EQ(server.asked("/v1/app/updates")[0].query, "app=editor&channel=beta");
    EXPECT_TRUE(client->beta()) << "the account client sends the beta channel";
    app->beta_switch(false);
    EXPECT_FALSE(client->beta());
    front().check(false);
    ASSERT_EQ(server.count("/v1/app/updates"), 2u);
    EXPECT_EQ(server.asked("/v1/app/updates")[1].query, "app=editor");
}
