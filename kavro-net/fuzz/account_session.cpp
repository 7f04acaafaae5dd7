// Arbitrary bytes as the keyring's "account" item and as a server's session reply: reading never crashes, what is
// read keeps its tokens bounded and printable, and a kept session written back reads as the same session.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kavro_core/json.h"
#include "kavro_net/account_values.h"

namespace {

bool sendable(const std::string& token) {
    if (token.size() > kavro_net::account::MAX_TOKEN_BYTES) return false;
    for (const char c : token) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kavro_net::account;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (const auto stored = stored_of(bytes)) {
        if (!sendable(stored->access_token) || !sendable(stored->refresh_token)) std::abort();
        const auto again = stored_of(stored_text(*stored));
        if (!again) std::abort();
        if (std::isfinite(stored->expires_at)) {
            if (*again != *stored) std::abort();
        } else if (again->expires_at != 0) {
            std::abort();
        }
    }

    if (auto value = kavro_core::json::parse(bytes)) {
        const auto reply = session_of(*value);
        if (reply) {
            if (!sendable(reply->access_token) || !sendable(reply->refresh_token)) std::abort();
        } else if (reply.error() != not_understood()) {
            std::abort();
        }
        if (const auto user = user_of(*value); user && user_of(*value) != user) std::abort();
    }
    return 0;
}
