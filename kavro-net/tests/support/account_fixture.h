// An account client wired to a loopback maker's server, sharing its clock, with its session in a store the test
// can look into and make refuse.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "kavro_core/json.h"
#include "kavro_net/account.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace kavro_net_test {

/// A JSON value of a text the test knows to be valid.
inline kavro_net::account::Value parsed(std::string_view text) { return *kavro_core::json::parse(text); }

/// The user the maker's server knows as its first account, "ada@example.com".
inline const kavro_net::account::AccountUser ADA{"u-1", "ada@example.com", "Ada", "2026-01-02T03:04:05Z"};

struct AccountRig {
    explicit AccountRig(std::chrono::milliseconds timeout = std::chrono::milliseconds(15'000))
        : transport(std::make_shared<kavro_net::http::HttpClient>(timeout)), account(options(*this)) {}

    static kavro_net::account::AccountOptions options(AccountRig& rig) {
        return kavro_net::account::AccountOptions{
            .base = rig.server.base(),
            .user_agent = "Kavro/1.0.0 (Linux 6.1; x64)",
            .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
            .app = "editor",
            .transport = rig.transport,
            .store = rig.store,
            .clock = [&rig] { return rig.server.now_ms.load(); },
        };
    }

    /// The kept session as the store holds it now.
    [[nodiscard]] std::optional<kavro_net::account::Stored> kept() const {
        return store->bytes ? kavro_net::account::stored_of(*store->bytes) : std::nullopt;
    }
    void keep(const kavro_net::account::Stored& stored) const {
        store->bytes = kavro_net::account::stored_text(stored);
    }

    MakerServer server;
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    std::shared_ptr<kavro_net::http::HttpClient> transport;
    kavro_net::account::Account account;
};

}  // namespace kavro_net_test
