#include "kavro_editor/account/secrets.h"

#include "kavro_editor/flavor.h"

namespace kavro_editor::account {

std::shared_ptr<kavro_net::store::LaterStore> secret_store(const std::string& item) {
    return std::make_shared<kavro_net::store::LaterStore>(
        [service = std::string(flavor::edition(flavor::FLAVOR.load()).keychain_service), item] {
            return kavro_net::store::open_secret_item(service, item);
        });
}

}  // namespace kavro_editor::account
