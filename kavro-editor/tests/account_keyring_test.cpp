// Signing in keeps the session in the desktop's real keyring and signing out removes it: this program runs its
// suite InAccountKeyring again inside a private D-Bus session (a bus that starts no services by itself) where a
// gnome-keyring-daemon runs with a login keyring unlocked by a password on its input, under a temporary home.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kavro_editor/account/account_ui.h"
#include "kavro_net/store.h"
#include "kavro_os/process.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"
#include "support/maker_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* SERVICE = "Kavro Account Test";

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

}  // namespace

TEST(AccountInTheKeyring, SignOutRemovesTheKeptSession) {
    const kavro_os::folders::TempFolder root("kavro-account-keyring");
    const auto home = root / "home";
    const auto run_dir = root / "run";
    fs::create_directories(home);
    fs::create_directories(run_dir);
    ::chmod(run_dir.c_str(), 0700);
    std::ofstream(root / "bus.conf") << BUS_CONFIG;
    std::ofstream(root / "session.sh") << SESSION_SCRIPT;

    namespace process = kavro_os::process;
    process::Command c;
    c.program = "/usr/bin/dbus-run-session";
    c.args = {"--config-file=" + (root / "bus.conf").string(),
              "--",
              "/bin/sh",
              (root / "session.sh").string(),
              process::executable_path(),
              "--gtest_filter=InAccountKeyring.*"};
    c.env = process::allowed(process::parent_environment(), {"PATH", "LANG", "UBSAN_OPTIONS"});
    c.env["HOME"] = home.string();
    c.env["XDG_DATA_HOME"] = (home / ".local/share").string();
    c.env["XDG_CONFIG_HOME"] = (home / ".config").string();
    c.env["XDG_CACHE_HOME"] = (home / ".cache").string();
    c.env["XDG_RUNTIME_DIR"] = run_dir.string();
    c.env["KEYRING_LOG"] = (root / "keyring.log").string();
    c.env["KEYRING_PASSWORD"] = "walk-the-keyring";
    c.env["KAVRO_TEST_ACCOUNT_KEYRING"] = "1";
    // GLib keeps its type system and bus connection for the life of a process; the parent keeps the leak check.
    c.env["ASAN_OPTIONS"] = "detect_leaks=0";
    c.cwd = root.path();

    std::string log;
    process::RunOptions o;
    o.time_limit = 180s;
    o.on_line = [&](const process::Line& line) {
        log.append(line.text).append("\n");
        return true;
    };
    const auto r = process::run(c, o);
    ASSERT_TRUE(r) << r.error().message << "\n" << log;
    EXPECT_EQ(r->code, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
    EXPECT_EQ(log.find("SKIPPED"), std::string::npos) << log;
}

// Only inside the session that the test above starts.
TEST(InAccountKeyring, SignInKeepsSignOutForgets) {
    if (std::getenv("KAVRO_TEST_ACCOUNT_KEYRING") == nullptr) {
        GTEST_SKIP() << "runs inside the keyring session of AccountInTheKeyring";
    }
    const auto until = std::chrono::steady_clock::now() + 60s;
    const auto keyring = kavro_os::secrets::secret_service();
    const kavro_os::secrets::ItemName item{SERVICE, "account"};
    while (!kavro_os::secrets::secret_service_answers() || !keyring->write({SERVICE, "ready"}, "ready")) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "no Secret Service answered";
        std::this_thread::sleep_for(20ms);
    }

    kavro_net_test::MakerServer server;
    server.add_user("ada@example.com", "correct horse", "Ada");
    const auto client = std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = server.base(),
        .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
        .app = "editor",
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
        .store = std::make_shared<kavro_net::store::KeychainStore>(keyring, SERVICE, "account"),
        .clock = [&server] { return server.now_ms.load(); },
    });
    {
        kavro_editor::account::AccountUi ui(client, true);
        (void)ui.poll(true, {});
        ui.email = "ada@example.com";
        ui.password = "correct horse";
        ui.sign_in();
        (void)ui.poll(true, {});
        ASSERT_TRUE(ui.signed_in());
        const auto kept = keyring->read(item);
        ASSERT_TRUE(kept && *kept) << "the session is in the keyring";
        EXPECT_EQ(kept->value().find("correct horse"), std::string::npos) << "the password is never kept";

        ui.sign_out();
        (void)ui.poll(true, {});
        EXPECT_FALSE(ui.signed_in());
    }
    const auto after = keyring->read(item);
    ASSERT_TRUE(after);
    EXPECT_FALSE(*after) << "signing out removed the item";
}
