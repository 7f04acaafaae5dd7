// An account client of a loopback maker's server as the editor makes one, for the tests that sign the editor in.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>

#include "kavro_net/account.h"
#include "kavro_net/http.h"
#include "support/fake_stores.h"
#include "support/maker_server.h"

namespace support {

/// The editor's transport (15 s for a request), except that the library's item and payload requests give up after
/// `wait`: a download the server takes and then never sends stalls for that long only.
class ShortItemWaits final : public kavro_net::http::Http {
  public:
    explicit ShortItemWaits(std::chrono::milliseconds wait) : usual_(std::chrono::milliseconds(15'000)), items_(wait) {}
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> send(kavro_net::http::HttpRequest request,
                                                                 std::stop_token stop = {}) override {
        return of(request.url).send(std::move(request), std::move(stop));
    }
    kavro_net::http::HttpResult<kavro_net::http::HttpReply> download(kavro_net::http::HttpRequest request,
                                                                     const std::filesystem::path& path,
                                                                     std::uint64_t limit,
                                                                     std::stop_token stop = {}) override {
        return of(request.url).download(std::move(request), path, limit, std::move(stop));
    }

  private:
    kavro_net::http::HttpClient& of(const std::string& url) {
        const bool item = url.find("/v1/library/items") != std::string::npos ||
                          (url.find("/v1/library/") != std::string::npos && url.ends_with("/file"));
        return item ? items_ : usual_;
    }
    kavro_net::http::HttpClient usual_;
    kavro_net::http::HttpClient items_;
};

/// `ShortItemWaits` of `wait`, shared as the seam.
inline std::shared_ptr<kavro_net::http::Http> short_item_waits(
    std::chrono::milliseconds wait = std::chrono::milliseconds(500)) {
    return std::make_shared<ShortItemWaits>(wait);
}

/// A client of `server` on the server's own clock, its session kept in a store of its own; not signed in yet. Its
/// requests go through `transport` (none: the editor's, 15 s for a request).
inline std::shared_ptr<kavro_net::account::Account> account_of(
    kavro_net_test::MakerServer& server, std::shared_ptr<kavro_net::http::Http> transport = nullptr) {
    if (!transport) transport = std::make_shared<kavro_net::http::HttpClient>(std::chrono::milliseconds(15'000));
    return std::make_shared<kavro_net::account::Account>(kavro_net::account::AccountOptions{
        .base = server.base(),
        .device = "AAAAAAAAAAAAAAAAAAAAAAAA",
        .app = "editor",
        .transport = std::move(transport),
        .store = std::make_shared<kavro_net_test::CountingStore>(),
        .clock = [&server] { return server.now_ms.load(); },
    });
}

}  // namespace support
