#include "kavro_net/store.h"

#include <utility>

namespace kavro_net::store {

// ---- KeychainStore --------------------------------------------------------------------------------------------

KeychainStore::KeychainStore(std::string service, std::string account)
    : KeychainStore(kavro_os::secrets::secret_service(), std::move(service), std::move(account)) {}

KeychainStore::KeychainStore(std::shared_ptr<kavro_os::secrets::Secrets> secrets, std::string service,
                             std::string account)
    : secrets_(std::move(secrets)), item_{std::move(service), std::move(account)} {}

std::optional<std::string> KeychainStore::load() {
    auto bytes = secrets_->read(item_);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

bool KeychainStore::save(std::string_view bytes) { return secrets_->write(item_, bytes).has_value(); }

void KeychainStore::forget() { (void)secrets_->remove(item_); }

// ---- MovedStore -----------------------------------------------------------------------------------------------

MovedStore::MovedStore(std::shared_ptr<SessionStore> current, std::shared_ptr<SessionStore> old)
    : current_(std::move(current)), old_(std::move(old)) {}

std::optional<std::string> MovedStore::load() {
    if (auto bytes = current_->load()) return bytes;
    auto bytes = old_->load();
    if (!bytes) return std::nullopt;
    // The earlier item goes only once its copy is kept, so a failed copy is tried again next time.
    if (current_->save(*bytes)) old_->forget();
    return bytes;
}

bool MovedStore::save(std::string_view bytes) { return current_->save(bytes); }

void MovedStore::forget() {
    current_->forget();
    old_->forget();
}

// ---- MemoryStore ----------------------------------------------------------------------------------------------

std::optional<std::string> MemoryStore::load() {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

bool MemoryStore::save(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    bytes_ = std::string(bytes);
    return true;
}

void MemoryStore::forget() {
    const std::lock_guard lock(mutex_);
    bytes_.reset();
}

// ---- Opening an item ------------------------------------------------------------------------------------------

std::string_view keeping_sentence(Keeping keeping) {
    switch (keeping) {
        case Keeping::Keyring:
            return {};
        case Keeping::SessionOnly:
            return "No system keyring answers on this computer, so keys are kept only until Kavro quits.";
    }
    return {};
}

SecretItem open_secret_item(bool keyring_answers, std::shared_ptr<kavro_os::secrets::Secrets> secrets,
                            const std::string& service, const std::string& account) {
    if (keyring_answers && secrets) {
        return {std::make_shared<KeychainStore>(std::move(secrets), service, account), Keeping::Keyring};
    }
    return {std::make_shared<MemoryStore>(), Keeping::SessionOnly};
}

SecretItem open_secret_item(const std::string& service, const std::string& account) {
    return open_secret_item(kavro_os::secrets::secret_service_answers(), kavro_os::secrets::secret_service(), service,
                            account);
}

SessionStore& LaterStore::opened() {
    std::call_once(once_, [this] {
        item_ = open_();
        if (!item_.store) {
            item_ = {std::make_shared<MemoryStore>(), Keeping::SessionOnly};
        }
    });
    return *item_.store;
}

std::optional<std::string> LaterStore::load() { return opened().load(); }

bool LaterStore::save(std::string_view bytes) { return opened().save(bytes); }

void LaterStore::forget() { opened().forget(); }

Keeping LaterStore::keeping() {
    opened();
    return item_.keeping;
}

}  // namespace kavro_net::store
