// The Keys page of the settings sheet: its words, and keys added, refused, replaced and removed through the sheet
// into a real keyring. The keyring test runs this program's suite KeysPageInKeyring again inside a private D-Bus
// session (with a bus that starts no services by itself) where a gnome-keyring-daemon runs with a login keyring
// unlocked by a password on its input, all under a temporary home folder; afterwards no file of that home and no
// line the session printed holds the key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "kavro_editor/account/keys_page.h"
#include "kavro_editor/editor/audio/audio_ui.h"
#include "kavro_editor/flavor.h"
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_os/process.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/processes.h"
#include "support/app_on_project.h"
#include "support/keyring_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kavro_editor;
using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;

namespace {

bool file_holds(const fs::path& file, const std::string& needle) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(needle) != std::string::npos;
}

}  // namespace

TEST(KeysPageWords, TitlesLinesAndNotices) {
    using namespace account::settings;
    const OwnKeys keys = OwnKeys::of({{KeyField::PexelsApiKey, "abcd"}, {KeyField::PixabayApiKey, "1234abcdefgh"}});
    struct Case {
        std::uint8_t index;
        std::string title, line, saved, removed;
    };
    const Case cases[] = {
        {0, "Pexels key", "Stock photos and clips. \u00b7 key \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022",
         "Pexels key saved.", "Pexels key removed."},
        {1, "Pixabay key", "More photos and clips. \u00b7 key \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022efgh",
         "Pixabay key saved.", "Pixabay key removed."},
        {3, "Openverse client ID", "Free CC0 / CC BY photos. Not endorsed by Openverse.", "Openverse client ID saved.",
         "Openverse client ID removed."},
        {4, "Openverse client secret", "Goes with the client ID.", "Openverse client secret saved.",
         "Openverse client secret removed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(key_title(c.index), c.title);
        EXPECT_EQ(key_line(c.index, keys), c.line);
        EXPECT_EQ(saved_notice(c.index), c.saved);
        EXPECT_EQ(removed_notice(c.index), c.removed);
    }
    // The page's three cards hold the stock, sound and voice keys; the AI keys are not among them.
    std::vector<std::uint8_t> shown;
    for (const auto& g : key_groups()) {
        shown.insert(shown.end(), g.keys.begin(), g.keys.end());
    }
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 11, 5, 6}));
    for (std::size_t i = 0; i < key_services().size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(key_services()[i].field), i);
    }
}

TEST(KeysPageInTheKeyring, KeysTypedInTheSheetLandInTheKeyringAndNowhereElse) {
    const kavro_os::folders::TempFolder root("kavro-keys-page");
    const auto home = root / "home";
    const std::string secret = "kpt-" + support::random_hex(28) + "efgh";
    const auto run = support::run_in_keyring_session(
        root, "KeysPageInKeyring.*", {{"KAVRO_TEST_KEYRING_SESSION", "1"}, {"KAVRO_TEST_SECRET", secret}});
    const std::string& log = run.log;
    EXPECT_EQ(run.code, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
    EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
    ASSERT_TRUE(run.group);
    EXPECT_TRUE(kavro_test::group_gone(*run.group)) << "the keyring session left processes behind";

    // The keyring kept the item in its own file, encrypted; no other file (the data folder, the preferences, the
    // log) and no line of output holds the key.
    EXPECT_GT(fs::file_size(home / ".local/share/keyrings/login.keyring"), 0u);
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (entry.is_regular_file()) {
            EXPECT_FALSE(file_holds(entry.path(), secret)) << entry.path();
        }
    }
    EXPECT_EQ(log.find(secret), std::string::npos);
}

namespace {

struct KeysPageInKeyring : support::AppOnProject {
    const kavro_os::window::Headless::Key enter = kavro_os::window::Headless::Key::Enter;

    // The page's keys as the keyring holds them now, read through a store of its own.
    OwnKeys in_keyring() {
        const auto item = kavro_net::store::open_secret_item(
            std::string(flavor::edition(flavor::FLAVOR.load()).keychain_service), "keys");
        EXPECT_EQ(item.keeping, kavro_net::store::Keeping::Keyring);
        return kavro_net::keys::KeyStore(item.store).read();
    }
    const ui::a11y::Node* node(std::string_view label) { return support::last_node(app->a11y(), label); }
    void click(std::string_view label) {
        const auto* n = node(label);
        ASSERT_NE(n, nullptr) << "no node " << label;
        window.click(drive, n->bounds.center_x(), n->bounds.center_y());
        frame();
    }
    bool toasted(std::string_view text) {
        for (const auto& t : app->toasts()) {
            if (t.text == text) return true;
        }
        return false;
    }
    bool shows_line(std::string_view line) {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == line) return true;
        }
        return false;
    }
};

}  // namespace

// Only inside the session that the test above starts.
TEST_F(KeysPageInKeyring, AddRefuseBlankReplaceAndRemove) {
    const char* secret_env = std::getenv("KAVRO_TEST_SECRET");
    if (std::getenv("KAVRO_TEST_KEYRING_SESSION") == nullptr || secret_env == nullptr) {
        GTEST_SKIP() << "runs inside the keyring session of KeysPageInTheKeyring";
    }
    const std::string secret = secret_env;
    ASSERT_TRUE(support::wait_for_keyring()) << "no Secret Service answered";

    app->sheets().open_settings(account::KEYS_PAGE);
    ASSERT_TRUE(frames_until([&] { return node("Pexels: Add key") != nullptr; })) << "the keys were read";
    EXPECT_TRUE(shows_line("Stock photos and clips."));

    // Spaces alone store nothing and leave the box open.
    click("Pexels: Add key");
    frame();
    window.type_text(drive, "   ");
    frame();
    click("Save Pexels key");
    frame();
    EXPECT_NE(node("New Pexels key"), nullptr) << "the box stays open";
    EXPECT_FALSE(in_keyring().has(KeyField::PexelsApiKey));

    // A key typed and saved with Return lands in the keyring and shows masked.
    click("Pexels: Cancel");
    click("Pexels: Add key");
    frame();
    window.type_text(drive, secret);
    frame();
    window.press_key(drive, enter);
    ASSERT_TRUE(frames_until([&] { return toasted("Pexels key saved."); }));
    EXPECT_EQ(in_keyring().get(KeyField::PexelsApiKey), secret);
    frame();
    EXPECT_TRUE(shows_line("Stock photos and clips. \u00b7 key \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022efgh"));
    EXPECT_EQ(node("New Pexels key"), nullptr) << "the box closed";

    // Another page and back forgets an open box.
    click("Pexels: Edit key");
    ASSERT_NE(node("New Pexels key"), nullptr);
    app->sheets().open_settings(account::ABOUT_PAGE);
    frame();
    app->sheets().open_settings(account::KEYS_PAGE);
    frame();
    EXPECT_EQ(node("New Pexels key"), nullptr);

    // Removing asks first; keeping leaves the key, removing takes it out of the keyring.
    click("Pexels: Remove key");
    EXPECT_NE(node("Remove the Pexels key?"), nullptr);
    click("Pexels: Keep");
    EXPECT_EQ(in_keyring().get(KeyField::PexelsApiKey), secret);
    click("Pexels: Remove key");
    click("Remove the Pexels key");
    ASSERT_TRUE(frames_until([&] { return toasted("Pexels key removed."); }));
    EXPECT_FALSE(in_keyring().has(KeyField::PexelsApiKey));
    frame();
    EXPECT_NE(node("Pexels: Add key"), nullptr);
}

namespace {

// The whole application in this run, which has no account server.
struct KeysPageNoServer : support::AppOnProject {
    bool shows_line(std::string_view line) {
        for (const auto& n : app->a11y().nodes()) {
            if (n.label == line) return true;
        }
        return false;
    }
};

}  // namespace

// Where no account server signs anybody in, nothing of music and sounds comes without a key: the Freesound row says
// so in the words the Audio tab's search uses, and says "work without a key too" only where a server can.
TEST_F(KeysPageNoServer, TheSoundsKeyLineSaysWhatTheAudioSearchSays) {
    using namespace account::settings;
    const std::string_view part_words = "Music and sounds \u2014 work without a key too.";
    struct Case {
        std::uint8_t index;
        bool no_server;
        std::string_view said;
    };
    const Case cases[] = {{5, false, part_words},
                          {5, true, NO_SERVER_SOUNDS},
                          {0, true, "Stock photos and clips."},
                          {3, true, "Free CC0 / CC BY photos. Not endorsed by Openverse."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.index) << (c.no_server ? " with no server" : " with a server"));
        EXPECT_EQ(key_description(c.index, KeysRun{{}, c.no_server}), c.said);
    }
    EXPECT_NE(NO_SERVER_SOUNDS.find("your own Freesound or Openverse keys"), std::string_view::npos);
    EXPECT_NE(editor::audio::OWN_KEYS_ONLY.find("your own Freesound or Openverse keys"), std::string_view::npos);

    app->sheets().open_settings(account::KEYS_PAGE);
    ASSERT_TRUE(frames_until([&] { return support::last_node(app->a11y(), "Freesound: Add key") != nullptr; }))
        << "the keys were read";
    EXPECT_TRUE(shows_line(NO_SERVER_SOUNDS));
    EXPECT_FALSE(shows_line(part_words));
}
