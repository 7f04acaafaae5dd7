// The guard's reading of a proxy request head: its method and, for a CONNECT, the host of its target.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_net::guard {

/// The only port tunnels go to.
inline constexpr std::uint16_t TUNNEL_PORT = 443;

struct TunnelRequest {
    /// Whether the method is exactly "CONNECT".
    bool connect = false;
    /// The target's host when the target is "host:443" (leading zeros and a "+" allowed in the port) and the host
    /// passes `check_host`; none when the request is to be refused.
    std::optional<std::string> host;
};

/// Reads the first line of a head (the bytes up to and including its empty line).
[[nodiscard]] TunnelRequest read_tunnel_request(std::string_view head);

}  // namespace kavro_net::guard
