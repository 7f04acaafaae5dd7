// Secret items: one small byte string kept outside the program (the desktop's keyring), behind one interface so
// that the session, the service keys and the tests share the same stores.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_os/secrets.h"

namespace kavro_net::store {

/// One secret item. Shared by reference count between threads; implementations other than `MemoryStore` take no
/// lock of their own (the keyring serialises its calls).
class SessionStore {
  public:
    virtual ~SessionStore() = default;
    /// The item's bytes, or none when it is absent or cannot be read.
    [[nodiscard]] virtual std::optional<std::string> load() = 0;
    /// Stores the bytes, replacing any earlier value; true when stored.
    [[nodiscard]] virtual bool save(std::string_view bytes) = 0;
    /// Removes the item; failures are ignored.
    virtual void forget() = 0;
};

/// One item of the system keyring, found by service and account name: any keyring error reads as no item.
class KeychainStore final : public SessionStore {
  public:
    /// The item in the desktop's Secret Service.
    KeychainStore(std::string service, std::string account);
    /// The item in the given secret store.
    KeychainStore(std::shared_ptr<kavro_os::secrets::Secrets> secrets, std::string service, std::string account);

    [[nodiscard]] std::optional<std::string> load() override;
    [[nodiscard]] bool save(std::string_view bytes) override;
    void forget() override;

  private:
    std::shared_ptr<kavro_os::secrets::Secrets> secrets_;
    kavro_os::secrets::ItemName item_;
};

/// Moves an item from an earlier store into the current one: `load` takes it over from `old` once (forgetting it
/// there only after the copy into `current` was stored); `save` writes to `current` only; `forget` forgets in both.
class MovedStore final : public SessionStore {
  public:
    MovedStore(std::shared_ptr<SessionStore> current, std::shared_ptr<SessionStore> old);

    [[nodiscard]] std::optional<std::string> load() override;
    [[nodiscard]] bool save(std::string_view bytes) override;
    void forget() override;

  private:
    std::shared_ptr<SessionStore> current_;
    std::shared_ptr<SessionStore> old_;
};

/// An item kept in this process's memory only, under its own mutex: nothing survives the process.
class MemoryStore final : public SessionStore {
  public:
    MemoryStore() = default;
    explicit MemoryStore(std::string bytes) : bytes_(std::move(bytes)) {}

    [[nodiscard]] std::optional<std::string> load() override;
    [[nodiscard]] bool save(std::string_view bytes) override;
    void forget() override;

  private:
    std::mutex mutex_;
    std::optional<std::string> bytes_;
};

/// Where secret items are kept on this computer.
enum class Keeping {
    Keyring,      ///< in the system keyring, from one start to the next
    SessionOnly,  ///< no keyring answers: in memory, until the program quits
};

/// The one sentence that tells the user how their secrets are kept; empty for the keyring, the normal case.
[[nodiscard]] std::string_view keeping_sentence(Keeping keeping);

/// A secret item as the program opens it at start-up.
struct SecretItem {
    std::shared_ptr<SessionStore> store;
    Keeping keeping = Keeping::Keyring;
};

/// The item (service, account) in the desktop's keyring when a Secret Service answers; otherwise a memory store,
/// so that secrets still work for this run and are never written to a file in the clear. Asks the session bus:
/// call it once at start-up, off the UI thread's frames.
[[nodiscard]] SecretItem open_secret_item(const std::string& service, const std::string& account);

/// A secret item opened on its first use rather than when it is made: the program builds its stores at start-up
/// without asking the session bus during its first frames. Safe to share between threads.
class LaterStore final : public SessionStore {
  public:
    explicit LaterStore(std::function<SecretItem()> open) : open_(std::move(open)) {}

    [[nodiscard]] std::optional<std::string> load() override;
    [[nodiscard]] bool save(std::string_view bytes) override;
    void forget() override;
    /// Where the item is kept (opens it when that was not done yet).
    [[nodiscard]] Keeping keeping();

  private:
    SessionStore& opened();

    std::function<SecretItem()> open_;
    std::once_flag once_;
    SecretItem item_;
};

/// The same decision with the probe and the keyring given, for callers that already hold them.
[[nodiscard]] SecretItem open_secret_item(bool keyring_answers, std::shared_ptr<kavro_os::secrets::Secrets> secrets,
                                          const std::string& service, const std::string& account);

}  // namespace kavro_net::store
