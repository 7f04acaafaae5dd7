// The Secret Service through libsecret. Items are generic passwords found by two attributes; libsecret opens an
// encrypted session with the service, so the bytes never cross the bus in the clear.
#include <libsecret/secret.h>

#include <fmt/format.h>

#include <memory>

#include "kavro_os/secrets.h"

namespace kavro_os::secrets {

namespace {

const SecretSchema* schema() {
    // Matched by the attributes alone, so that another build of the program finds the same items.
    static const SecretSchema s = {"app.kavro.Secret",
                                   SECRET_SCHEMA_DONT_MATCH_NAME,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueFree {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

PlatformError error_of(const GError* e, std::string_view doing) {
    return PlatformError{fmt::format("The system keyring could not {}: {}.", doing,
                                     e != nullptr && e->message != nullptr ? e->message : "no reason given")};
}

// Connects to the session bus, and makes sure that losing it later does not end this process: GLib's shared
// connection raises SIGTERM on itself when the bus goes away unless told otherwise.
bool session_bus(ErrorPtr& error) {
    GError* e = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    error.reset(e);
    if (bus == nullptr) return false;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    return true;
}

class SecretServiceStore final : public Secrets {
  public:
    tl::expected<std::optional<std::string>, PlatformError> read(const ItemName& item) override {
        ErrorPtr error;
        if (!session_bus(error)) return tl::make_unexpected(error_of(error.get(), "be reached"));
        GError* e = nullptr;
        ValuePtr value(secret_password_lookup_binary_sync(schema(), nullptr, &e, "service", item.service.c_str(),
                                                          "account", item.account.c_str(), nullptr));
        error.reset(e);
        if (error) return tl::make_unexpected(error_of(error.get(), "read the item"));
        if (!value) return std::optional<std::string>();
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return std::optional<std::string>(std::string(bytes, length));
    }

    tl::expected<void, PlatformError> write(const ItemName& item, std::string_view bytes) override {
        ErrorPtr error;
        if (!session_bus(error)) return tl::make_unexpected(error_of(error.get(), "be reached"));
        ValuePtr value(secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream"));
        const std::string label = fmt::format("{} ({})", item.service, item.account);
        GError* e = nullptr;
        const gboolean stored = secret_password_store_binary_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, &e, "service",
            item.service.c_str(), "account", item.account.c_str(), nullptr);
        error.reset(e);
        if (!stored) return tl::make_unexpected(error_of(error.get(), "store the item"));
        return {};
    }

    tl::expected<void, PlatformError> remove(const ItemName& item) override {
        ErrorPtr error;
        if (!session_bus(error)) return tl::make_unexpected(error_of(error.get(), "be reached"));
        GError* e = nullptr;
        // False without an error only says there was nothing to delete.
        secret_password_clear_sync(schema(), nullptr, &e, "service", item.service.c_str(), "account",
                                   item.account.c_str(), nullptr);
        error.reset(e);
        if (error) return tl::make_unexpected(error_of(error.get(), "delete the item"));
        return {};
    }
};

}  // namespace

bool secret_service_answers() {
    ErrorPtr error;
    if (!session_bus(error)) return false;
    GError* e = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &e);
    error.reset(e);
    if (service == nullptr) return false;
    g_object_unref(service);
    return !error;
}

std::shared_ptr<Secrets> secret_service() { return std::make_shared<SecretServiceStore>(); }

}  // namespace kavro_os::secrets
