// Reads a proxy request head the way the guard does: whatever the bytes, a host let through is a public name.
#include "guard/tunnel_target.h"
#include "kavro_net/guard.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const auto request = kavro_net::guard::read_tunnel_request(head);
    if (request.host && (!request.connect || !kavro_net::guard::check_host(*request.host))) __builtin_trap();
    (void)kavro_net::guard::check_page_url(head);
    return 0;
}
