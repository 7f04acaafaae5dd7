/*
 * Decides from the first line of a proxy request whether it is a CONNECT and, if so, which host it
 * may tunnel to. read_tunnel_request cuts out the method and the target, splits the target into
 * host and port, and hands back the host only when tunnel_port and check_host both accept. The
 * early returns leave the host unset, so a refused CONNECT shows as connect true without a host.
 */
#include "guard/tunnel_target.h"

#include "kavro_net/guard.h"

namespace kavro_net::guard {
namespace {

// The port text of a target: 1 to 5 characters, an optional "+" and decimal digits, 443 once read.
bool tunnel_port(std::string_view text) {
    // Five characters keep value at 99999 at most, so it cannot overflow; "+0443" passes, "+00443"
    // is too long.
    if (text.empty() || text.size() > 5) return false;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value == TUNNEL_PORT;
}

bool has_space(std::string_view text) {
    for (const char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') return true;
    return false;
}

}  // namespace

TunnelRequest read_tunnel_request(std::string_view head) {
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto first_space = line.find(' ');
    const auto method = line.substr(0, first_space);
    std::string_view target;
    // Without a space the whole line is the method and the target stays empty, which the colon
    // search below refuses.
    if (first_space != std::string_view::npos) {
        const auto rest = line.substr(first_space + 1);
        target = rest.substr(0, rest.find(' '));
    }
    TunnelRequest out;
    out.connect = method == "CONNECT";
    if (!out.connect) return out;

    std::string host;
    std::string_view port;
    if (!target.empty() && target.front() == '[') {
        const auto close = target.find("]:");
        if (close == std::string_view::npos) return out;
        // An address literal: kept bracketed, which `check_host` refuses.
        host = "[" + std::string(target.substr(1, close - 1)) + "]";
        port = target.substr(close + 2);
    } else {
        // The last colon splits off the port, so "a:b:443" gives the name "a:b", refused below for
        // its colon.
        const auto colon = target.rfind(':');
        if (colon == std::string_view::npos || colon == 0) return out;
        const auto name = target.substr(0, colon);
        if (name.find('/') != std::string_view::npos || name.find(':') != std::string_view::npos || has_space(name))
            return out;
        host = std::string(name);
        port = target.substr(colon + 1);
    }
    if (!tunnel_port(port) || !check_host(host)) return out;
    out.host = std::move(host);
    return out;
}

}  // namespace kavro_net::guard
