#include "kavro_editor/account/secrets.h"

#include "kavro_editor/flavor.h"

namespace kavro_editor::account {

namespace {

/// The service under which builds of the editor before this one kept their items.
constexpr std::string_view EARLIER_EDITOR_SERVICE = "Kavro Editor";

}  // namespace

std::shared_ptr<kavro_net::store::LaterStore> secret_store(const std::string& item) {
    const std::uint8_t flavour = flavor::FLAVOR.load();
    return std::make_shared<kavro_net::store::LaterStore>(
        [service = std::string(flavor::edition(flavour).keychain_service), item, editor = flavour == 0] {
            auto opened = kavro_net::store::open_secret_item(service, item);
            if (editor && opened.keeping == kavro_net::store::Keeping::Keyring) {
                // An item an earlier build kept under its own service moves over on the first read.
                auto old = std::make_shared<kavro_net::store::KeychainStore>(std::string(EARLIER_EDITOR_SERVICE), item);
                opened.store = std::make_shared<kavro_net::store::MovedStore>(opened.store, std::move(old));
            }
            return opened;
        });
}

}  // namespace kavro_editor::account
