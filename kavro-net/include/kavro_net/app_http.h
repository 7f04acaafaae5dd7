#pragma once
// The settings every client of the application itself starts from.

#include <chrono>

#include "kavro_net/http.h"

namespace kavro_net::http {

/// The system's store of certificate authorities, or the one in the file that KAVRO_CA_FILE names when it is set
/// (the stand-in services on this computer the editor is tried against); `timeout` for every request.
[[nodiscard]] HttpOptions app_options(std::chrono::milliseconds timeout = HttpOptions{}.timeout);

}  // namespace kavro_net::http
