/*
 * Exercises the places a secret can be kept: memory, a keyring, a current store backed by an older
 * one, and a store opened on first use. The fakes are held by shared pointer, so a test changes
 * and inspects the very object its store works through. One test points the real keyring probe at
 * a bus address with no listener; that alters the environment of the whole process, so the old
 * value has to be back before a check that can end the test early.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "kavro_net/store.h"
#include "kavro_os/secrets.h"
#include "kavro_os/temp_folder.h"
#include "support/fake_stores.h"

using kavro_net::store::Keeping;
using kavro_net::store::KeychainStore;
using kavro_net::store::MemoryStore;
using kavro_net::store::MovedStore;
using kavro_net_test::CountingStore;
using kavro_net_test::FakeSecrets;

TEST(SecretStores, MemoryAndKeychainItems) {
    MemoryStore memory;
    EXPECT_FALSE(memory.load());
    EXPECT_TRUE(memory.save("one"));
    // The length is given because the text holds a NUL; without it the string would end after "t"
    // and the test would not cover binary content.
    EXPECT_TRUE(memory.save(std::string("t\0o", 3)));
    EXPECT_EQ(memory.load(), std::string("t\0o", 3));
    memory.forget();
    EXPECT_FALSE(memory.load());

    auto secrets = std::make_shared<FakeSecrets>();
    KeychainStore item(secrets, "Kavro Editor", "keys");
    // Same service, another account name: both items share one fake keyring, so the checks below
    // show that saving or forgetting one leaves the other alone.
    KeychainStore other(secrets, "Kavro Editor", "account");
    EXPECT_FALSE(item.load());
    EXPECT_TRUE(item.save("a"));
    EXPECT_TRUE(item.save("b"));
    EXPECT_TRUE(other.save("c"));
    EXPECT_EQ(item.load(), "b");
    EXPECT_EQ(other.load(), "c");
    item.forget();
    EXPECT_FALSE(item.load());
    EXPECT_EQ(other.load(), "c");
    // Any keyring error reads as no item and a refused write; forgetting ignores it.
    secrets->broken = true;
    EXPECT_FALSE(other.load());
    EXPECT_FALSE(other.save("d"));
    other.forget();
    secrets->broken = false;
    EXPECT_EQ(other.load(), "c");
}

TEST(SecretStores, MovedStoreTakesAnEarlierItemOverOnce) {
    // One row gives what the two stores hold at the start, whether the current one refuses writes,
    // and what load() returns and leaves behind in each.
    struct Case {
        const char* name;
        std::optional<std::string> current, old;
        bool current_refuses;
        std::optional<std::string> loaded, current_after, old_after;
    };
    const Case cases[] = {
        {"current wins", "new", "old", false, "new", "new", "old"},
        {"taken over from the earlier build", std::nullopt, "old", false, "old", "old", std::nullopt},
        {"copy refused: the earlier item stays", std::nullopt, "old", true, "old", std::nullopt, "old"},
        {"neither", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto current = std::make_shared<CountingStore>(k.current);
        auto old = std::make_shared<CountingStore>(k.old);
        // With the copy refused, load() still returns "old" and the old store keeps it, so the
        // secret is never without a home.
        current->refuse = k.current_refuses;
        MovedStore moved(current, old);
        EXPECT_EQ(moved.load(), k.loaded);
        EXPECT_EQ(current->bytes, k.current_after);
        EXPECT_EQ(old->bytes, k.old_after);
        // Asked again: the same answer (a refused copy is tried again).
        EXPECT_EQ(moved.load(), k.loaded);
    }
    auto current = std::make_shared<CountingStore>();
    auto old = std::make_shared<CountingStore>(std::string("old"));
    MovedStore moved(current, old);
    EXPECT_TRUE(moved.save("mine"));
    EXPECT_EQ(current->bytes, "mine");
    EXPECT_EQ(old->bytes, "old");
    // Both stores have to be cleared: an "old" left behind would be taken over again by the next
    // load().
    moved.forget();
    EXPECT_FALSE(current->bytes);
    EXPECT_FALSE(old->bytes);
}

TEST(SecretStores, WithoutAKeyringItemsAreKeptForTheSessionOnly) {
    auto secrets = std::make_shared<FakeSecrets>();
    auto kept = kavro_net::store::open_secret_item(true, secrets, "Kavro Editor", "keys");
    EXPECT_EQ(kept.keeping, Keeping::Keyring);
    EXPECT_TRUE(kavro_net::store::keeping_sentence(kept.keeping).empty());
    EXPECT_TRUE(kept.store->save("x"));
    EXPECT_EQ(secrets->items.size(), 1u);

    // The real probe, with a session bus address where nothing listens.
    const kavro_os::folders::TempFolder dir("kavro-no-bus");
    const char* was = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied into a string at once, since setenv() may invalidate the pointer getenv() returned.
    const std::optional<std::string> saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1), 0);
    EXPECT_FALSE(kavro_os::secrets::secret_service_answers());
    auto item = kavro_net::store::open_secret_item("Kavro Test", "keys");
    auto keyring = kavro_os::secrets::secret_service()->read({"Kavro Test", "keys"});
    // Put back before the ASSERT below, which returns from the test on failure and would leave
    // later tests with the dead address. A variable that was not set is unset again, not set to
    // "".
    if (saved) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ASSERT_FALSE(keyring);
    EXPECT_NE(keyring.error().message.find("The system keyring could not be reached"), std::string::npos);
    EXPECT_EQ(item.keeping, Keeping::SessionOnly);
    EXPECT_EQ(kavro_net::store::keeping_sentence(item.keeping),
              "No system keyring answers on this computer, so keys are kept only until Kavro quits.");
    EXPECT_TRUE(item.store->save("session key"));
    EXPECT_EQ(item.store->load(), "session key");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SecretStores, AnItemOpenedLaterIsOpenedOnceOnItsFirstUse) {
    auto secrets = std::make_shared<FakeSecrets>();
    int opened = 0;
    // The lambda holds `opened` and `secrets` by reference, so both are declared before the store
    // and outlive it.
    kavro_net::store::LaterStore later([&] {
        ++opened;
        return kavro_net::store::open_secret_item(true, secrets, "Kavro", "keys");
    });
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(later.load());
    EXPECT_TRUE(later.save("k"));
    EXPECT_EQ(later.load(), "k");
    EXPECT_EQ(later.keeping(), Keeping::Keyring);
    // Load, save, load and keeping() together ran the opener once.
    EXPECT_EQ(opened, 1);
    later.forget();
    EXPECT_TRUE(secrets->items.empty());

    // An opener that gives no store leaves the item in memory for this run.
    kavro_net::store::LaterStore none([] { return kavro_net::store::SecretItem{nullptr, Keeping::Keyring}; });
    EXPECT_TRUE(none.save("m"));
    EXPECT_EQ(none.load(), "m");
    // The opener claimed Keyring, but with no store the answer has to be SessionOnly, or the user
    // would be told the key is kept.
    EXPECT_EQ(none.keeping(), Keeping::SessionOnly);
}
