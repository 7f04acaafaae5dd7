// The one authorised operation through which the clients of the maker's server (cloud projects, feedback, the
// content library, the stock-media proxies) reach it with the signed-in user's token.
#pragma once

#include <string_view>

#include "kavro_net/account_values.h"

namespace kavro_net::library {

/// What a reply is wanted as: JSON (the normal case), or the raw bytes of a successful answer.
using kavro_net::account::ReplyAs;

class LibraryApi {
  public:
    virtual ~LibraryApi() = default;
    /// Sends the request with a usable access token (refreshed when close to expiry) and, after an
    /// "unauthorized" answer, once more with a freshly refreshed token. Blocks; call it from a worker thread.
    [[nodiscard]] virtual kavro_net::account::AccountResult<kavro_net::account::Reply> call(
        std::string_view method, std::string_view path, kavro_net::account::Body body, ReplyAs as) = 0;
};

}  // namespace kavro_net::library
