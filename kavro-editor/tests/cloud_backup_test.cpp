// The account backup of projects: the hub's switch, words and sync thread against a loopback maker's server, and
// the dialog of the projects on the account drawn by the application.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/store.h"
#include "kavro_core/utc.h"

#include <fmt/format.h>
#include "kavro_editor/account/settings_sheet.h"
#include "kavro_editor/app/app.h"
#include "kavro_editor/chat/screens.h"
#include "kavro_editor/cloud/dialog.h"
#include "kavro_editor/cloud/hub.h"
#include "kavro_editor/flavor.h"
#include "kavro_net/cloud.h"
#include "kavro_os/fs.h"
#include "kavro_os/headless.h"
#include "kavro_os/temp_folder.h"
#include "support/drive.h"
#include "support/fake_stores.h"
#include "support/frames_until.h"
#include "support/maker_server.h"

namespace {

namespace fs = std::filesystem;
namespace net = kavro_net::account;
namespace cloud = kavro_editor::cloud;
using kavro_net::cloud::Kind;
using kavro_net_test::MakerServer;

std::shared_ptr<net::Account> client_of(MakerServer& server, std::shared_ptr<kavro_net_test::CountingStore> store) {
    return std::make_shared<net::Account>(net::AccountOptions{
        .base = server.base(),
        .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
        .app = "editor",
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
        .store = std::move(store),
        .clock = [&server] { return server.now_ms.load(); },
    });
}

void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Polls until `done` holds, for at most a minute.
template <class F>
bool eventually(F done) {
    for (int i = 0; i < 1200; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

TEST(CloudHubWords, AmountsAndTheSwitchFile) {
    struct Amount {
        std::uint64_t bytes;
        std::string_view words;
    };
    for (const Amount a : {Amount{0, "0.0 MB"}, Amount{367'001'600, "350.0 MB"}, Amount{5'368'709'120, "5 GB"},
                           Amount{1'610'612'736, "1.5 GB"}, Amount{1'342'177'280, "1.3 GB"}}) {
        EXPECT_EQ(cloud::amount_words(a.bytes), a.words) << a.bytes;
    }
    struct File {
        std::string_view text;
        bool on;
    };
    for (const File f :
         {File{R"({"enabled":false})", false}, File{R"({"enabled":0})", true}, File{R"({"enabled":"no"})", true},
          File{"not json", true}, File{"[false]", true}, File{"{}", true}}) {
        EXPECT_EQ(cloud::enabled_in(f.text), f.on) << f.text;
    }
    kavro_os::folders::TempFolder folder{"kavro-cloud-hub"};
    {
        cloud::CloudHub hub(folder.path() / "data", folder.path() / "projects");
        EXPECT_TRUE(hub.enabled()) << "no file: backup is on";
        hub.set_enabled(false);
        EXPECT_EQ(*kavro_os::read_all(folder.path() / "data" / "cloud.json"), R"({"enabled":false})");
    }
    cloud::CloudHub again(folder.path() / "data", folder.path() / "projects");
    EXPECT_FALSE(again.enabled());
    EXPECT_FALSE(again.running());
    again.saw({{"trip", "1"}});  // not running: nothing is recorded
    EXPECT_EQ(again.status("trip"), std::nullopt);
    EXPECT_EQ(again.usage_words(true), std::nullopt);
}

// A switch file that cannot be read is kept beside it, whole, before the next switch writes a fresh one.
TEST(CloudHubWords, ASwitchFileThatCannotBeReadIsSetAsideBeforeTheNextSwitch) {
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: a FIFO
        const char* aside;
    };
    const Case cases[] = {
        {"not JSON", "{\"enabled\":fal", ".damaged-"},
        {"not an object", "[false]", ".damaged-"},
        {"a FIFO", std::nullopt, ".unreadable-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kavro_os::folders::TempFolder folder{"kavro-cloud-hub"};
        const fs::path file = folder.path() / "data" / "cloud.json";
        if (c.text) {
            write(file, *c.text);
        } else {
            fs::create_directories(file.parent_path());
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        cloud::CloudHub hub(folder.path() / "data", folder.path() / "projects");
        EXPECT_TRUE(hub.enabled());
        hub.set_enabled(false);
        EXPECT_EQ(*kavro_os::read_all(file), R"({"enabled":false})");
        std::vector<fs::path> asides;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().rfind(std::string("cloud.json") + c.aside, 0) == 0)
                asides.push_back(e.path());
        ASSERT_EQ(asides.size(), 1u);
        if (c.text) {
            EXPECT_EQ(*kavro_os::read_all(asides[0]), *c.text);
        }
    }
}

TEST(CloudDialogWords, DaysAndFacts) {
    EXPECT_EQ(cloud::dialog::day("not a time"), "");
    kavro_net::cloud::CloudProject p{"a", "Trip", "bad", "", 0, 245.9, 0};
    EXPECT_EQ(cloud::dialog::facts(p), "  \u00b7  4:06  \u00b7  0.0 MB") << "245.9 s, to the nearest second";
    p.duration = 0;
    p.size = 5ull << 30;
    EXPECT_EQ(cloud::dialog::facts(p), "  \u00b7  5 GB");
    p.updated_at = "2026-03-07T12:00:00Z";
    EXPECT_TRUE(cloud::dialog::facts(p).starts_with("Mar ")) << cloud::dialog::facts(p);
    EXPECT_NE(cloud::dialog::facts(p).find(", 2026"), std::string::npos);
}

// The sync thread uploads a changed project, reports its state, skips a listing that changed nothing, and
// forgets its record on sign-out.
TEST(CloudHubSync, UploadsSeenProjectsOnTheirOwnThread) {
    MakerServer server;
    server.add_user("ada@example.com", "pw", "Ada");
    auto client = client_of(server, std::make_shared<kavro_net_test::CountingStore>());
    ASSERT_TRUE(client->sign_in("ada@example.com", "pw"));
    kavro_os::folders::TempFolder folder{"kavro-cloud-hub"};
    write(folder.path() / "projects" / "trip" / "project.json",
          R"({"id":"trip","name":"Trip","updatedAt":"2026-03-07T10:00:00Z","items":[]})");
    {
        cloud::CloudHub hub(folder.path() / "data", folder.path() / "projects", cloud::system_now, 0);
        hub.start(client, nullptr);
        ASSERT_TRUE(hub.running());
        hub.saw({{"trip", "2026-03-07T10:00:00Z"}, {"Bad Id", "x"}});
        ASSERT_TRUE(eventually([&] { return hub.status("trip") && hub.status("trip")->kind == Kind::Saved; }));
        ASSERT_TRUE(eventually([&] { return hub.status("Bad Id").has_value(); }));
        EXPECT_EQ(hub.status("Bad Id")->kind, Kind::Failed);
        EXPECT_TRUE(server.cloud_project("ada@example.com", "trip"));
        EXPECT_EQ(server.count("/v1/cloud/projects/"), 1u);
        hub.saw({{"trip", "2026-03-07T10:00:00Z"}});  // the same stamp: nothing queued
        ASSERT_TRUE(eventually([&] { return hub.usage_words(false).has_value(); }));
        EXPECT_NE(hub.usage_words(false)->find(" of 1.0 MB"), std::string::npos) << *hub.usage_words(false);
        hub.stop();
        EXPECT_FALSE(hub.running());
        EXPECT_EQ(hub.status("trip"), std::nullopt);
        EXPECT_EQ(hub.usage_words(true), std::nullopt) << "the space used is read again after the next start";
    }
    // The record was reset with the sign-out: the state file holds no digest.
    ASSERT_TRUE(eventually([&] {
        auto text = kavro_os::read_all(folder.path() / "data" / "cloud-state.json");
        return text && *text == R"({"v":1,"projects":{}})";
    }));
    EXPECT_EQ(server.count("/v1/cloud/projects/"), 1u);
}

// The assistant edition over a projects folder holding the owner's project "trip", with an account client signed in
// at the stand-in; the edition is put back after.
class CloudAssistantEdition : public ::testing::Test {
  protected:
    void SetUp() override {
        kavro_editor::flavor::FLAVOR.store(1);
        server.add_user("ada@example.com", "pw", "Ada");
        client = client_of(server, std::make_shared<kavro_net_test::CountingStore>());
        ASSERT_TRUE(client->sign_in("ada@example.com", "pw"));
        const auto project =
            kavro_core::store::empty_own_project("trip", "Trip", kavro_core::utc::system_clock()(), "16:9");
        write(folder.path() / "p" / "trip" / "project.json", kavro_core::json::to_text(project));
    }
    void TearDown() override { kavro_editor::flavor::FLAVOR.store(edition); }
    [[nodiscard]] kavro_editor::app::Folders folders() const {
        return kavro_editor::app::Folders{folder.path() / "d", folder.path() / "p"};
    }
    [[nodiscard]] bool saved() { return server.cloud_project("ada@example.com", "trip").has_value(); }

    const std::uint8_t edition = kavro_editor::flavor::FLAVOR.load();
    MakerServer server;
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-cloud-ai"};
};

// A sign-in after the project list was read starts the backup, which then hears of every project (the assistant
// edition never shows the editor's home, whose listing would tell it): the owner's project is saved to the account.
TEST_F(CloudAssistantEdition, ItsListedProjectsAreSavedToTheAccount) {
    kavro_os::window::Headless window{1400, 900};
    kavro_editor::app::KavroApp app(folders(), window, kavro_editor::app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    window.frame(drive);
    ASSERT_TRUE(app.chat) << "the assistant edition";
    // Signed in once the lists were read, as on the sign-in screen: the backup starts later than the listing.
    app.use_account(client, true);
    EXPECT_TRUE(eventually([&] {
        window.frame(drive);
        return saved();
    })) << "the project the assistant's lists show reaches the account";
}

// A project the assistant made from a script is a project like the owner's own: beside "trip", one started as the
// video run starts its project (its kept stock file in it) reaches the account, counts in the projects' size and is
// listed; and a project that comes into the folder later is in the chat's lists at the next listing, no Refresh.
TEST_F(CloudAssistantEdition, EveryProjectOfTheFolderIsSavedCountedAndListed) {
    kavro_core::store::Store store(folder.path() / "p", kavro_core::utc::system_clock());
    const auto made = store.create("Honey that never spoils");
    ASSERT_TRUE(made) << made.error().message;
    write(made->folder / "media" / "stock" / "clip.mp4", std::string(40'000, 'v'));
    kavro_os::window::Headless window{1400, 900};
    kavro_editor::app::KavroApp app(folders(), window, kavro_editor::app::JobMode::Inline);
    support::Drive drive(app);
    window.frame(drive);
    window.frame(drive);
    app.use_account(client, true);
    ASSERT_TRUE(eventually([&] {
        window.frame(drive);
        return saved() && server.cloud_project("ada@example.com", made->id).has_value();
    })) << "both projects reach the account";
    struct Listed {
        std::string id;
        bool own;
    };
    std::uint64_t bytes = 0;
    for (const Listed& p : {Listed{"trip", true}, Listed{made->id, false}}) {
        SCOPED_TRACE(p.id);
        const auto& home = app.home_projects();
        const auto row = std::find_if(home.begin(), home.end(), [&](const auto& h) { return h.id == p.id; });
        ASSERT_NE(row, home.end()) << "listed";
        EXPECT_EQ(row->own, p.own);
        EXPECT_EQ(row->folder_size, kavro_core::fsx::folder_bytes(folder.path() / "p" / p.id));
        bytes += row->folder_size.value_or(0);
    }
    EXPECT_GE(bytes, 40'000u);
    EXPECT_EQ(app.projects_bytes(), bytes) << "the rail counts every project";

    // A project made behind the chat's back (a template, an import, another window) is in its lists once the
    // application's listing has seen it.
    const auto later = store.create("Later");
    ASSERT_TRUE(later);
    (void)app.refresh();
    window.frame(drive);
    window.frame(drive);
    ASSERT_TRUE(app.chat && app.chat->live.listing());
    const auto& rows = app.chat->live.listing()->projects;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == later->id; }));
}

// The editor's home lists the projects of the owner's own footage only, and the rail's figure counts those: a
// home that lists nothing doesn't show the room the assistant's projects take.
TEST(CloudEditorEdition, TheRailCountsTheProjectsTheHomeLists) {
    const std::uint8_t edition = kavro_editor::flavor::FLAVOR.load();
    kavro_editor::flavor::FLAVOR.store(0);
    kavro_os::folders::TempFolder folder{"kavro-rail"};
    const auto own = kavro_core::store::empty_own_project("trip", "Trip", kavro_core::utc::system_clock()(), "16:9");
    write(folder.path() / "p" / "trip" / "project.json", kavro_core::json::to_text(own));
    kavro_core::store::Store store(folder.path() / "p", kavro_core::utc::system_clock());
    const auto made = store.create("Script video");
    ASSERT_TRUE(made);
    write(made->folder / "media" / "stock" / "clip.mp4", std::string(40'000, 'v'));
    {
        kavro_os::window::Headless window{1400, 900};
        kavro_editor::app::KavroApp app(kavro_editor::app::Folders{folder.path() / "d", folder.path() / "p"}, window,
                                        kavro_editor::app::JobMode::Inline);
        support::Drive drive(app);
        window.frame(drive);
        (void)app.refresh();
        ASSERT_EQ(app.home_projects().size(), 1u);
        EXPECT_EQ(app.home_projects()[0].id, "trip");
        EXPECT_EQ(app.projects_bytes(), kavro_core::fsx::folder_bytes(folder.path() / "p" / "trip"));
        EXPECT_GT(kavro_core::fsx::folder_bytes(made->folder), 40'000u);
        // With none of the owner's own, the home says it has no projects and the rail counts none.
        std::filesystem::remove_all(folder.path() / "p" / "trip");
        (void)app.refresh();
        window.frame(drive);
        ASSERT_TRUE(app.home_projects().empty());
        EXPECT_EQ(app.projects_bytes(), 0u);
    }
    kavro_editor::flavor::FLAVOR.store(edition);
}

// The same with a job that keeps running (a model download, a long turn): the lists are not read again while it
// runs, yet a backup started then hears of the projects already listed.
TEST_F(CloudAssistantEdition, AProjectListedBeforeTheSignInIsSavedWhileAJobKeepsRunning) {
    kavro_os::window::Headless window{1400, 900};
    kavro_editor::app::KavroApp app(folders(), window, kavro_editor::app::JobMode::Threads);
    support::Drive drive(app);
    ASSERT_TRUE(eventually([&] {
        window.frame(drive);
        return app.projects_listed() && app.jobs().running() == 0;
    }));
    std::atomic<bool> release{false};
    app.jobs().run([] {},
                   [&release] {
                       while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                       return kavro_editor::app::Done{kavro_editor::app::done::Said{""}};
                   });
    app.use_account(client, true);
    EXPECT_TRUE(eventually([&] {
        window.frame(drive);
        return saved();
    })) << "the project listed before the sign-in reaches the account while the job runs";
    release.store(true);
    EXPECT_TRUE(app.jobs().wait(std::chrono::seconds(10)));
}

class CloudDialogScreen : public support::AppFrames {
  protected:
    void SetUp() override {
        server.add_user("ada@example.com", "correct horse", "Ada");
        client = client_of(server, store);
        ASSERT_TRUE(client->sign_in("ada@example.com", "correct horse"));
        const auto project =
            kavro_core::store::empty_own_project("lake", "Lake day", kavro_core::utc::system_clock()(), "16:9");
        server.put_cloud_project("ada@example.com", "lake",
                                 fmt::format(R"({{"name":"Lake day","updatedAt":"2026-03-07T10:00:00Z",)"
                                             R"("duration":245.9,"project":{},"media":[]}})",
                                             kavro_core::json::to_text(project)));
        start_on_store(folder.path());
        app->use_account(client, true);
        step();
        step();
    }
    void TearDown() override { app.reset(); }
    void open_dialog() {
        ASSERT_TRUE(app->cloud().running());
        click("From my account", Role::Button);
        step();
        step();
    }

    MakerServer server;
    std::shared_ptr<kavro_net_test::CountingStore> store = std::make_shared<kavro_net_test::CountingStore>();
    std::shared_ptr<net::Account> client;
    kavro_os::folders::TempFolder folder{"kavro-cloud-dialog"};
};

TEST_F(CloudDialogScreen, ListsTheAccountsProjectsAndDeletesOneAfterAsking) {
    open_dialog();
    EXPECT_NE(node("Projects on your account"), nullptr);
    EXPECT_NE(node("Lake day"), nullptr);
    EXPECT_TRUE(support::frames_until([&] { step(); }, [&] { return node(kavro_net::cloud::KEPT_WORDS) != nullptr; }))
        << "what the account keeps, under its space";
    EXPECT_EQ(node("Kept compressed: the space used is less than the projects\u2019 sizes."), nullptr);
    EXPECT_NE(node("Restore Lake day", Role::Button), nullptr);
    click("Delete Lake day from account", Role::Button);
    step();
    EXPECT_NE(node("Delete \u201cLake day\u201d from your account? Its copy on this computer stays."), nullptr);
    click("Cancel", Role::Button);
    step();
    EXPECT_EQ(node("Delete from account", Role::Button), nullptr);
    click("Delete Lake day from account", Role::Button);
    step();
    click("Delete from account", Role::Button);
    step();
    step();
    EXPECT_NE(node("Nothing is saved on your account yet."), nullptr);
    EXPECT_FALSE(server.cloud_project("ada@example.com", "lake"));

    // A failed read is one sentence in the list.
    server.queue("/v1/cloud/projects", kavro_net::testing::Answer{.status = 503,
                                                                  .content_type = "application/json",
                                                                  .body = R"({"error":{"code":"x","message":"y"}})"});
    click("Close", Role::Button);
    step();
    EXPECT_EQ(node("Projects on your account"), nullptr);
    open_dialog();
    EXPECT_NE(node("Your account could not be read. Check the internet connection and try again."), nullptr);
}

TEST_F(CloudDialogScreen, RestoringBringsTheProjectBackAndOpensIt) {
    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    EXPECT_EQ(node("Projects on your account"), nullptr) << "a restore closes the dialog";
    EXPECT_TRUE(toasted("\u201cLake day\u201d is back on this computer."));
    EXPECT_TRUE(fs::exists(folder.path() / "projects" / "lake" / "project.json"));
    EXPECT_NE(app->opened(), std::nullopt) << "the restored project opens";
}

// Restoring the project that is here makes nothing: the dialog offers the one here, or a copy when asked for, which
// is named as one on the home and on the account, where rows of one name are told apart by their time.
TEST_F(CloudDialogScreen, RestoringWhatIsHereOffersItAndMakesACopyOnlyWhenAsked) {
    const auto opened_id = [&]() -> std::optional<std::string> {
        const auto* page = std::get_if<kavro_editor::app::page::Project>(&app->page());
        if (page == nullptr || !app->opened() || !app->opened()->has_value()) return std::nullopt;
        return page->id;
    };
    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    ASSERT_EQ(opened_id(), std::optional<std::string>("lake"));
    app->close_editor();
    step();
    step();
    const auto folders = [&] {
        return std::distance(fs::directory_iterator(folder.path() / "projects"), fs::directory_iterator());
    };
    const auto before = folders();

    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    EXPECT_NE(node("\u201cLake day\u201d is already on this computer."), nullptr);
    EXPECT_EQ(folders(), before) << "nothing is made";
    EXPECT_EQ(opened_id(), std::nullopt);
    click("Open the one here", Role::Button);
    step();
    step();
    EXPECT_EQ(node("Projects on your account"), nullptr);
    EXPECT_EQ(opened_id(), std::optional<std::string>("lake")) << "the one here opens";
    EXPECT_EQ(folders(), before);
    app->close_editor();
    step();
    step();

    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    click("Restore as a copy", Role::Button);
    step();
    step();
    EXPECT_TRUE(toasted("\u201cLake day (copy)\u201d is back as a copy: the one already here stays as it is."));
    EXPECT_EQ(folders(), before + 1);
    ASSERT_TRUE(opened_id());
    const std::string copy = *opened_id();
    EXPECT_NE(copy, "lake");
    (void)app->refresh();
    step();
    const auto& home = app->home_projects();
    const auto row = std::find_if(home.begin(), home.end(), [&](const auto& h) { return h.id == copy; });
    ASSERT_NE(row, home.end());
    EXPECT_EQ(row->name, "Lake day (copy)");
    ASSERT_TRUE(eventually([&] {
        step();
        return server.cloud_project("ada@example.com", copy).has_value();
    })) << "the copy is backed up as a project of its own";
    app->close_editor();
    step();
    step();

    // Rows of one name on the account show their times as well as their days.
    for (const auto& [id, at] : {std::pair<std::string, std::string>{"lake-2", "2026-03-07T10:00:00Z"},
                                 std::pair<std::string, std::string>{"lake-3", "2026-03-07T16:45:00Z"}}) {
        server.put_cloud_project("ada@example.com", id,
                                 fmt::format(R"({{"name":"Lake day","updatedAt":"{}",)"
                                             R"("duration":245.9,"project":{},"media":[]}})",
                                             at,
                                             kavro_core::json::to_text(kavro_core::store::empty_own_project(
                                                 id, "Lake day", kavro_core::utc::system_clock()(), "16:9"))));
    }
    open_dialog();
    EXPECT_NE(node("Lake day (copy)"), nullptr);
    const std::string early = kavro_editor::cloud::dialog::day_and_time("2026-03-07T10:00:00Z");
    const std::string late = kavro_editor::cloud::dialog::day_and_time("2026-03-07T16:45:00Z");
    ASSERT_NE(early, late);
    const auto row_of = [&](const std::string& when) {
        const auto& nodes = app->a11y().nodes();
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const auto& n) { return n.label.starts_with(when + "  \u00b7  4:06"); });
    };
    EXPECT_TRUE(row_of(early));
    EXPECT_TRUE(row_of(late));
}

}  // namespace

namespace {

TEST_F(CloudDialogScreen, TheAccountPageSwitchesBackupAndTheDetailsPanelShowsItsState) {
    app->sheets().open_settings(5);
    step();
    step();
    ASSERT_NE(node("Save my projects to my account"), nullptr);
    click("Save my projects to my account");
    step();
    EXPECT_FALSE(app->cloud().enabled());
    EXPECT_EQ(*kavro_os::read_all(folder.path() / "data" / "cloud.json"), R"({"enabled":false})");
    click("Save my projects to my account");
    step();
    EXPECT_TRUE(app->cloud().enabled());
    // The space used is read once and then shown.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // only a hang stops it
    while (node("Space used") == nullptr && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        step();
    }
    EXPECT_NE(node("Space used"), nullptr);
    // Beside it, what the account keeps, not a claim about the figure.
    EXPECT_NE(node(kavro_net::cloud::KEPT_WORDS), nullptr);
    EXPECT_EQ(node("Kept compressed: the space used is less than the projects\u2019 sizes."), nullptr);
    app->settings_sheet().close();
    step();

    // A restored project opens; the backup uploads it after its delay, and the details panel says so.
    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    EXPECT_NE(node("Account: Not saved yet"), nullptr);
    for (int i = 0; i < 600 && node("Account: Saved to account") == nullptr; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        step();
    }
    EXPECT_NE(node("Account: Saved to account"), nullptr);
}

// A project deleted from the account stays off it: the details say so and offer "Back up again", which uploads it.
TEST_F(CloudDialogScreen, AProjectDeletedFromTheAccountIsBackedUpAgainOnlyWhenAsked) {
    open_dialog();
    click("Restore Lake day", Role::Button);
    step();
    step();
    ASSERT_NE(app->opened(), std::nullopt);
    ASSERT_TRUE(eventually([&] {
        step();
        return node("Account: Saved to account") != nullptr;
    }));
    app->open_cloud_dialog();
    step();
    step();
    click("Delete Lake day from account", Role::Button);
    step();
    click("Delete from account", Role::Button);
    step();
    step();
    ASSERT_FALSE(server.cloud_project("ada@example.com", "lake"));
    click("Close", Role::Button);
    ASSERT_TRUE(eventually([&] {
        step();
        return node("Account: Deleted from your account") != nullptr;
    })) << "the details say the project is off the account";
    const auto puts = server.count("/v1/cloud/projects/");
    click("Back up again", Role::Button);
    ASSERT_TRUE(eventually([&] {
        step();
        return server.cloud_project("ada@example.com", "lake").has_value();
    })) << "backed up again when asked";
    EXPECT_GT(server.count("/v1/cloud/projects/"), puts);
    EXPECT_TRUE(eventually([&] {
        step();
        return node("Account: Saved to account") != nullptr;
    }));
    EXPECT_EQ(node("Back up again", Role::Button), nullptr);
}

// A project the assistant edition made and backed up comes back in the editor with the files its copy in the
// assistant's projects folder holds, says which ones no copy has, and is on the editor's home after a restart.
TEST_F(CloudDialogScreen, ARestoredProjectTakesItsFilesFromTheOtherEditionAndIsListed) {
    // Made as the assistant makes a script project, in its own projects folder.
    kavro_core::store::Store assistant(folder.path() / "other edition's projects", kavro_core::utc::system_clock());
    const auto made = assistant.create("Night owls");
    ASSERT_TRUE(made);
    const fs::path theirs = made->folder;
    write(theirs / "media" / "stock" / "owl.mp4", "owl bytes");
    write(theirs / "voiceover.wav", "voice bytes");
    auto read = kavro_core::fsx::read_json(theirs / "project.json");
    ASSERT_TRUE(read && read->is_object());
    kavro_core::json::Object doc = read->get_object();
    const auto cut = [](int i, std::string_view path) {
        return *kavro_core::json::parse(
            fmt::format(R"({{"index":{0},"start":{1},"end":{2},"phraseIndex":0,"visual":{{"id":"v{0}","kind":"video",)"
                        R"("pexelsId":0,"sourceUrl":"","source":"local","localPath":"{3}"}},"videoOffset":0,)"
                        R"("motion":{{"zoomFrom":1,"zoomTo":1,"panX":0,"panY":0}},"keyword":""}})",
                        i, 2 * i, 2 * i + 2, path));
    };
    doc["items"] = kavro_core::json::Array{cut(0, "media/stock/owl.mp4"), cut(1, "media/stock/gone.mp4")};
    doc["duration"] = 4;
    server.put_cloud_project("ada@example.com", made->id,
                             fmt::format(R"({{"name":"Night owls","updatedAt":"2026-03-07T10:00:00Z",)"
                                         R"("duration":4,"project":{},"media":[]}})",
                                         kavro_core::json::to_text(kavro_core::json::Value(std::move(doc)))));
    open_dialog();
    click("Restore Night owls", Role::Button);
    step();
    step();
    EXPECT_TRUE(
        toasted("\u201cNight owls\u201d is back on this computer. 1 of its files isn\u2019t on this computer "
                "(gone.mp4): relink it in the editor\u2019s media."));
    const fs::path ours = folder.path() / "projects" / made->id;
    EXPECT_EQ(*kavro_os::read_all(ours / "media" / "stock" / "owl.mp4"), "owl bytes");
    EXPECT_EQ(*kavro_os::read_all(ours / "voiceover.wav"), "voice bytes");
    app->close_editor();
    app.reset();
    start_on_store(folder.path());
    (void)app->refresh();
    step();
    const auto& home = app->home_projects();
    const auto row = std::find_if(home.begin(), home.end(), [&](const auto& h) { return h.id == made->id; });
    ASSERT_NE(row, home.end()) << "the restored project is on the home after a restart";
    EXPECT_EQ(row->clips, 2u) << "its card counts its cuts";
}

}  // namespace
