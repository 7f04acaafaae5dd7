// The desktop's store of secret items (on Linux the Secret Service over D-Bus, through libsecret): small byte
// strings kept encrypted by the system under a service name and an account name, never in a file of ours.
#pragma once

#include <tl/expected.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_os/error.h"

namespace kavro_os::secrets {

/// Which item: the program's service name ("Kavro Editor") and the item's account name ("keys").
struct ItemName {
    std::string service;
    std::string account;
    bool operator==(const ItemName&) const = default;
};

/// The secret store. Calls block on the system's store (a D-Bus round trip, or a prompt the desktop shows to
/// unlock its keyring): call them off the UI thread, or once at start-up. Safe to call from any thread.
class Secrets {
  public:
    virtual ~Secrets() = default;
    /// The item's bytes; none when there is no such item. An error when the store could not be asked.
    [[nodiscard]] virtual tl::expected<std::optional<std::string>, PlatformError> read(const ItemName& item) = 0;
    /// Stores the bytes, creating the item or replacing its value.
    [[nodiscard]] virtual tl::expected<void, PlatformError> write(const ItemName& item, std::string_view bytes) = 0;
    /// Deletes the item; deleting an item that is not there succeeds.
    [[nodiscard]] virtual tl::expected<void, PlatformError> remove(const ItemName& item) = 0;
};

/// Whether a Secret Service answers on the session bus now: the bus can be reached and the service opens a
/// session with us. False without a session bus, or when nothing provides the service.
[[nodiscard]] bool secret_service_answers();

/// The desktop's Secret Service. Items are generic passwords in the default keyring, found by the attributes
/// "service" and "account". Every call connects on demand, so a service that starts later is found then.
[[nodiscard]] std::shared_ptr<Secrets> secret_service();

}  // namespace kavro_os::secrets
