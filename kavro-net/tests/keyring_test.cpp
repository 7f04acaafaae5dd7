// The keys against a real keyring: this program runs its suite InKeyring again inside a private D-Bus session
// (dbus-run-session, with a bus configuration that starts no services by itself) where a gnome-keyring-daemon
// runs with a login keyring unlocked by a password on its input, all under a temporary home folder. Afterwards
// every file of that home (the data folder, the encrypted keyring, the daemon's log) and everything the session
// printed are searched for the key, and the session's processes must all be gone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "kavro_net/keys.h"
#include "kavro_net/store.h"
#include "kavro_os/process.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"
#include "kavro_test/processes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kavro_net::keys::KeyField;
using kavro_net::keys::KeyStore;

namespace {

constexpr const char* SERVICE = "Kavro Test";

// A session bus that only routes: with no service folders, nothing else (no other keyring, no prompter) is
// started behind the test's back.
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

// Runs inside the session: the keyring daemon in the background (in the session's process group), then the
// command given.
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

TEST(KeysInTheKeyring, StoredReadReplacedDeletedAndNeverInTheClear) {
    const kavro_os::folders::TempFolder root("kavro-keyring");
    const auto home = root / "home";
    const auto run_dir = root / "run";
    fs::create_directories(home / ".local/share/Kavro Test/logs");
    fs::create_directories(run_dir);
    ::chmod(run_dir.c_str(), 0700);
    std::ofstream(root / "bus.conf") << BUS_CONFIG;
    std::ofstream(root / "session.sh") << SESSION_SCRIPT;
    const std::string secret = "kvt-" + random_text(32);

    namespace process = kavro_os::process;
    process::Command c;
    c.program = "/usr/bin/dbus-run-session";
    c.args = {"--config-file=" + (root / "bus.conf").string(),
              "--",
              "/bin/sh",
              (root / "session.sh").string(),
              process::executable_path(),
              "--gtest_filter=InKeyring.*"};
    c.env = process::allowed(process::parent_environment(), {"PATH", "LANG", "UBSAN_OPTIONS"});
    c.env["HOME"] = home.string();
    c.env["XDG_DATA_HOME"] = (home / ".local/share").string();
    c.env["XDG_CONFIG_HOME"] = (home / ".config").string();
    c.env["XDG_CACHE_HOME"] = (home / ".cache").string();
    c.env["XDG_RUNTIME_DIR"] = run_dir.string();
    c.env["KAVRO_USER_DATA"] = (home / ".local/share/Kavro Test").string();
    c.env["KEYRING_LOG"] = (home / ".local/share/Kavro Test/logs/keyring.log").string();
    c.env["KEYRING_PASSWORD"] = random_text(16);
    c.env["KAVRO_TEST_KEYRING_SESSION"] = "1";
    c.env["KAVRO_TEST_SECRET"] = secret;
    // GLib keeps its type system and the bus connection for the life of a process, which the leak check would
    // count against the session program; this program's own run keeps the check.
    c.env["ASAN_OPTIONS"] = "detect_leaks=0";
    c.cwd = root.path();

    std::string log;
    std::optional<pid_t> group;
    process::RunOptions o;
    o.time_limit = 180s;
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

    // The keyring kept the item in its own file, encrypted; no file and no line of output holds the key.
    EXPECT_GT(fs::file_size(home / ".local/share/keyrings/login.keyring"), 0u);
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_FALSE(file_holds(entry.path(), secret)) << entry.path();
    }
    EXPECT_GE(files, 3u);
    EXPECT_EQ(log.find(secret), std::string::npos);
}

// Only inside the session that the test above starts.
TEST(InKeyring, StoreReadReplaceDelete) {
    const char* secret_env = std::getenv("KAVRO_TEST_SECRET");
    if (std::getenv("KAVRO_TEST_KEYRING_SESSION") == nullptr || secret_env == nullptr) {
        GTEST_SKIP() << "runs inside the keyring session of KeysInTheKeyring";
    }
    const std::string secret = secret_env;
    std::printf("keyring session group %d\n", static_cast<int>(::getpgrp()));
    std::fflush(stdout);

    // The daemon was started in the background just before this program: wait for it to take its bus name and
    // to have its login keyring ready for items.
    const auto until = std::chrono::steady_clock::now() + 60s;
    const auto keyring = kavro_os::secrets::secret_service();
    const kavro_os::secrets::ItemName probe{SERVICE, "ready"};
    while (!kavro_os::secrets::secret_service_answers() || !keyring->write(probe, "ready")) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "no Secret Service answered";
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(keyring->remove(probe));
    ASSERT_TRUE(keyring->read(probe));
    EXPECT_FALSE(*keyring->read(probe));

    auto item = kavro_net::store::open_secret_item(SERVICE, "keys");
    ASSERT_EQ(item.keeping, kavro_net::store::Keeping::Keyring);
    KeyStore keys(item.store);
    EXPECT_TRUE(keys.load().entries().empty());

    // Each read below goes through a store of its own, so it sees the keyring, not a cache.
    auto in_keyring = [] {
        return KeyStore(std::make_shared<kavro_net::store::KeychainStore>(SERVICE, "keys")).load();
    };
    ASSERT_TRUE(keys.save(KeyField::PexelsApiKey, " " + secret + " "));
    ASSERT_TRUE(keys.save(KeyField::AnthropicApiKey, "other-key"));
    EXPECT_TRUE(in_keyring().get(KeyField::PexelsApiKey) == secret);
    EXPECT_TRUE(in_keyring().get(KeyField::AnthropicApiKey) == "other-key");

    ASSERT_TRUE(keys.save(KeyField::PexelsApiKey, secret + "-new"));
    EXPECT_TRUE(in_keyring().get(KeyField::PexelsApiKey) == secret + "-new");

    ASSERT_TRUE(keys.save(KeyField::PexelsApiKey, ""));
    const auto cleared = in_keyring();
    EXPECT_FALSE(cleared.has(KeyField::PexelsApiKey));
    EXPECT_TRUE(cleared.has(KeyField::AnthropicApiKey));

    kavro_net::store::KeychainStore raw(SERVICE, "keys");
    raw.forget();
    EXPECT_FALSE(raw.load());
    raw.forget();

    // Any bytes come back as they went in; the item is found again by service and account only.
    kavro_net::store::KeychainStore account(SERVICE, "account");
    const std::string bytes = std::string("{\"t\":\"") + secret + std::string("\"}\0\xff", 4);
    ASSERT_TRUE(account.save(bytes));
    EXPECT_TRUE(kavro_net::store::KeychainStore(SERVICE, "account").load() == bytes);
    EXPECT_FALSE(kavro_net::store::KeychainStore("Kavro Other", "account").load());
    // Left in the keyring, so that the search of its file afterwards has something to find if it were in clear.
    ASSERT_TRUE(keys.save(KeyField::OpenaiApiKey, secret));
}
