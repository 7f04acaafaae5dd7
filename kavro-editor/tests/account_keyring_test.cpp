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
#include "support/keyring_session.h"
#include "support/maker_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* SERVICE = "Kavro Account Test";

}  // namespace

TEST(AccountInTheKeyring, SignOutRemovesTheKeptSession) {
    const kavro_os::folders::TempFolder root("kavro-account-keyring");
    const auto run = support::run_in_keyring_session(root, "InAccountKeyring.*", {{"KAVRO_TEST_ACCOUNT_KEYRING", "1"}});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("[  PASSED  ] 1 test."), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("SKIPPED"), std::string::npos) << run.log;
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
