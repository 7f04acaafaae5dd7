// An account client of a loopback maker's server as the editor makes one, for the tests that sign the editor in.
#pragma once

#include <chrono>
#include <memory>

#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace support {

/// A client of `server` on the server's own clock, its session kept in a store of its own; not signed in yet.
inline std::shared_ptr<kavro_net::account::Account> account_of(kavro_net_test::MakerServer& server) {
    return std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = server.base(),
        .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
        .app = "editor",
        .transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000)),
        .store = std::make_shared<kavro_net_test::CountingStore>(),
        .clock = [&server] { return server.now_ms.load(); },
    });
}

}  // namespace support
