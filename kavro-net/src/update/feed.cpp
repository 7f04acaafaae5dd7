// Fetching the signed manifest over the transport.
#include "kavro_net/update.h"

#include "update/text.h"

#include <fmt/format.h>

namespace kavro_net::update {
std::string FetchError::debug_text() const {
    switch (kind) {
        case Kind::Offline:
            return "Offline";
        case Kind::Status:
            return fmt::format("Status({})", status);
        case Kind::Signature:
            return "Signature";
    }
    return "Offline";
}

Fetch http_fetch(http::Http& transport, std::stop_token stop) {
    return [&transport, stop](const std::string& url) -> tl::expected<std::string, FetchError> {
        http::HttpRequest request{.url = url, .headers = {{"cache-control", "no-cache"}}};
        auto reply = transport.send(std::move(request), stop);
        if (!reply) return tl::make_unexpected(FetchError{FetchError::Kind::Offline});
        if (reply->status < 200 || reply->status > 299) {
            return tl::make_unexpected(FetchError{FetchError::Kind::Status, reply->status});
        }
        return std::move(reply->body);
    };
}

tl::expected<std::string, FetchError> fetch_signed(std::string_view base_text, std::string_view name,
                                                   const Fetch& fetch, std::string_view key, std::uint64_t t) {
    const auto base = detail::without_trailing_slashes(base_text);
    auto body = fetch(fmt::format("{}/{}?t={}", base, name, t));
    if (!body) return tl::make_unexpected(body.error());
    // A manifest is a few kilobytes; a huge answer is refused before its signature is asked for or it is hashed.
    if (body->size() > MANIFEST_LIMIT) return tl::make_unexpected(FetchError{FetchError::Kind::Status, 200});
    const auto signature = fetch(fmt::format("{}/{}", base, sig_name(name, *body)));
    if (!signature || signature->size() > 4096 || !verify_manifest(*body, *signature, key)) {
        return tl::make_unexpected(FetchError{FetchError::Kind::Signature});
    }
    return body;
}

}  // namespace kavro_net::update
