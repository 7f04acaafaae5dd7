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
#include "kavro_editor/flavor.h"
#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_os/process.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/processes.h"
#include "support/app_on_project.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace kavro_editor;
using kavro_net::keys::KeyField;
using kavro_net::keys::OwnKeys;

namespace {

constexpr const char* BUS_CONFIG = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

constexpr const char* SESSION_SCRIPT =
    R"(printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock --components=secrets >"$KEYRING_LOG" 2>&1 &
exec "$@"
)";

std::string random_text(std::size_t n) {
    std::random_device rd;
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "0123456789abcdef"[rd() % 16];
    return out;
}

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
    const auto run_dir = root / "run";
    fs::create_directories(home / ".local/share/keys-page/logs");
    fs::create_directories(run_dir);
    ::chmod(run_dir.c_str(), 0700);
    std::ofstream(root / "bus.conf") << BUS_CONFIG;
    std::ofstream(root / "session.sh") << SESSION_SCRIPT;
    const std::string secret = "kpt-" + random_text(28) + "efgh";

    namespace process = kavro_os::process;
    process::Command c;
    c.program = "/usr/bin/dbus-run-session";
    c.args = {"--config-file=" + (root / "bus.conf").string(),
              "--",
              "/bin/sh",
              (root / "session.sh").string(),
              process::executable_path(),
              "--gtest_filter=KeysPageInKeyring.*"};
    c.env = process::allowed(process::parent_environment(), {"PATH", "LANG", "UBSAN_OPTIONS"});
    c.env["HOME"] = home.string();
    c.env["XDG_DATA_HOME"] = (home / ".local/share").string();
    c.env["XDG_CONFIG_HOME"] = (home / ".config").string();
    c.env["XDG_CACHE_HOME"] = (home / ".cache").string();
    c.env["XDG_RUNTIME_DIR"] = run_dir.string();
    c.env["TMPDIR"] = (home / "tmp").string();
    fs::create_directories(home / "tmp");
    c.env["KEYRING_LOG"] = (home / ".local/share/keys-page/logs/keyring.log").string();
    c.env["KEYRING_PASSWORD"] = random_text(16);
    c.env["KAVRO_TEST_KEYRING_SESSION"] = "1";
    c.env["KAVRO_TEST_SECRET"] = secret;
    c.env["SDL_VIDEODRIVER"] = "offscreen";
    c.env["SDL_AUDIODRIVER"] = "dummy";
    // GLib keeps its type system and the bus connection for the life of a process, which the leak check would
    // count against the session program; this program's own run keeps the check.
    c.env["ASAN_OPTIONS"] = "detect_leaks=0";
    c.cwd = root.path();

    std::string log;
    std::optional<pid_t> group;
    process::RunOptions o;
    o.time_limit = 240s;
    o.on_line = [&](const process::Line& line) {
        log.append(line.text).append("\n");
        int g = 0;
        if (std::sscanf(std::string(line.text).c_str(), "keyring session group %d", &g) == 1) group = g;
        return true;
    };
    const auto r = process::run(c, o);
    ASSERT_TRUE(r) << r.error().message << "\n" << log;
    EXPECT_EQ(r->code, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
    EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
    ASSERT_TRUE(group);
    EXPECT_TRUE(kavro_test::group_gone(*group)) << "the keyring session left processes behind";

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
    std::printf("keyring session group %d\n", static_cast<int>(::getpgrp()));
    std::fflush(stdout);
    // The daemon was started in the background just before this program: wait for its login keyring.
    const auto until = std::chrono::steady_clock::now() + 60s;
    const auto keyring = kavro_os::secrets::secret_service();
    const kavro_os::secrets::ItemName probe{"Kavro Test", "ready"};
    while (!kavro_os::secrets::secret_service_answers() || !keyring->write(probe, "ready")) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "no Secret Service answered";
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(keyring->remove(probe));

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
