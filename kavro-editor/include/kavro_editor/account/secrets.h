#pragma once
// The secret items of the running edition: the signed-in session ("account") and the user's own service keys
// ("keys"), each one item of the desktop's keyring under the edition's service name.

#include <memory>
#include <string>

#include "kavro_net/store.h"

namespace kavro_editor::account {

/// The store of one secret item of the running edition, opened on its first use (so making it at start-up asks
/// nothing of the session bus). Without a keyring the item is kept in memory until the program quits.
[[nodiscard]] std::shared_ptr<kavro_net::store::LaterStore> secret_store(const std::string& item);

}  // namespace kavro_editor::account
