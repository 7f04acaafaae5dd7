// Stand-ins at the two seams of secret items: a keyring that can be told to fail, and a store that counts its
// calls and can refuse writes.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "kavro_net/store.h"
#include "kavro_os/secrets.h"

namespace kavro_net_test {

// An in-memory keyring without a lock, so one thread at a time may use it.
class FakeSecrets final : public kavro_os::secrets::Secrets {
  public:
    // While set, each call fails before it reaches `items`, so the contents are intact once it is
    // cleared.
    bool broken = false;
    std::map<std::pair<std::string, std::string>, std::string> items;

    tl::expected<std::optional<std::string>, kavro_os::PlatformError> read(
        const kavro_os::secrets::ItemName& item) override {
        if (broken) return tl::make_unexpected(kavro_os::PlatformError{"locked"});
        const auto it = items.find({item.service, item.account});
        // A missing item is a success holding an empty optional; the error side is kept for a
        // keyring that fails.
        if (it == items.end()) return std::optional<std::string>();
        return std::optional<std::string>(it->second);
    }
    tl::expected<void, kavro_os::PlatformError> write(const kavro_os::secrets::ItemName& item,
                                                      std::string_view bytes) override {
        if (broken) return tl::make_unexpected(kavro_os::PlatformError{"locked"});
        items[{item.service, item.account}] = std::string(bytes);
        return {};
    }
    tl::expected<void, kavro_os::PlatformError> remove(const kavro_os::secrets::ItemName& item) override {
        if (broken) return tl::make_unexpected(kavro_os::PlatformError{"locked"});
        // Removing an item that is not there succeeds as well.
        items.erase({item.service, item.account});
        return {};
    }
};

// The three calls lock, but the fields are public and a direct read takes no lock, so read them
// when no other thread is calling.
class CountingStore final : public kavro_net::store::SessionStore {
  public:
    explicit CountingStore(std::optional<std::string> bytes = std::nullopt) : bytes(std::move(bytes)) {}

    std::optional<std::string> load() override {
        const std::lock_guard lock(mutex);
        ++loads;
        return bytes;
    }
    bool save(std::string_view b) override {
        const std::lock_guard lock(mutex);
        // Counted before the refusal, so `saves` includes refused attempts, while `bytes` keeps
        // its earlier value.
        ++saves;
        if (refuse) return false;
        bytes = std::string(b);
        return true;
    }
    void forget() override {
        const std::lock_guard lock(mutex);
        ++forgets;
        bytes.reset();
    }

    std::mutex mutex;
    std::optional<std::string> bytes;
    bool refuse = false;
    int loads = 0;
    int saves = 0;
    int forgets = 0;
};

}  // namespace kavro_net_test
