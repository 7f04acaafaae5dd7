/*
 * Builds client options from a timeout and, when KAVRO_CA_FILE is set and not empty, its CA file.
 */
#include "kavro_net/app_http.h"

#include <cstdlib>

namespace kavro_net::http {

HttpOptions app_options(std::chrono::milliseconds timeout) {
    HttpOptions options;
    options.timeout = timeout;
    if (const char* ca = std::getenv("KAVRO_CA_FILE"); ca != nullptr && *ca != '\0') options.ca_file = ca;
    return options;
}

}  // namespace kavro_net::http
