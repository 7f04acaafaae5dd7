/*
 * Decides which links, host names and addresses count as public. check_page_url takes an absolute
 * https URL whose host passes check_host; resolve_public applies check_host too, asks the given
 * resolver and accepts the name only if all its addresses are public. Addresses are judged by
 * numeric range, and IPv6 forms that carry an IPv4 address by the address inside. system_resolve
 * and system_connect are the resolver and connector for the real network. No state is kept between
 * calls.
 */
#include "kavro_net/guard.h"

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>

namespace kavro_net::guard {
namespace {

// Takes off one dot only: "example.com." is the same host as "example.com", while a second dot
// leaves an empty label that check_host refuses.
std::string_view without_trailing_dot(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return host;
}

bool ends_with_label(std::string_view host, std::string_view name) {
    if (host == name) return true;
    // The character before the suffix must be a dot: "printer.lan" matches "lan" but "milan"
    // doesn't. The size test comes first and keeps the index from wrapping below zero.
    return host.size() > name.size() && host.substr(host.size() - name.size()) == name &&
           host[host.size() - name.size() - 1] == '.';
}

bool in(std::uint32_t ip, std::uint32_t net, int bits) {
    const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
    return (ip & mask) == (net & mask);
}

// The first part lands in the highest byte, the order to_uint gives, so plain comparisons follow
// address order.
constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

bool public_v4(std::uint32_t ip) {
    struct Net {
        std::uint32_t net;
        int bits;
    };
    static constexpr std::array<Net, 13> REFUSED{{
        {v4(0, 0, 0, 0), 8},
        {v4(10, 0, 0, 0), 8},
        {v4(127, 0, 0, 0), 8},
        {v4(100, 64, 0, 0), 10},
        {v4(172, 16, 0, 0), 12},
        {v4(169, 254, 0, 0), 16},
        {v4(192, 0, 0, 0), 24},
        {v4(192, 0, 2, 0), 24},
        {v4(192, 88, 99, 0), 24},
        {v4(192, 168, 0, 0), 16},
        {v4(198, 18, 0, 0), 15},
        {v4(198, 51, 100, 0), 24},
        {v4(203, 0, 113, 0), 24},
    }};
    if (ip >= v4(224, 0, 0, 0)) return false;  // multicast, reserved and broadcast
    for (const auto& n : REFUSED)
        if (in(ip, n.net, n.bits)) return false;
    return true;
}

std::uint32_t v4_at(const std::array<unsigned char, 16>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

bool public_v6(const boost::asio::ip::address_v6& address) {
    const auto b = address.to_bytes();
    auto zero = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (b[i] != 0) return false;
        return true;
    };
    // ::ffff:0:0/96 and 64:ff9b::/96 carry an IPv4 address in their last 32 bits.
    if (zero(0, 10) && b[10] == 0xff && b[11] == 0xff) return public_v4(v4_at(b, 12));
    if (b[0] == 0x00 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && zero(4, 12)) return public_v4(v4_at(b, 12));
    if (zero(0, 12)) return false;            // ::, ::1 and the old IPv4-compatible form
    if ((b[0] & 0xe0) != 0x20) return false;  // only 2000::/3 is global unicast
    const unsigned first = unsigned{b[0]} << 8 | b[1];
    const unsigned second = unsigned{b[2]} << 8 | b[3];
    if (first == 0x2002) return public_v4(v4_at(b, 2));  // 6to4 names the IPv4 address in bits 16 to 47
    // These three tests cut 2001::/23, 2001:db8::/32 and 3fff::/20 out of the global range by
    // comparing the second 16-bit group.
    if (first == 0x2001 && second < 0x0200) return false;
    if (first == 0x2001 && second == 0x0db8) return false;
    if (first == 0x3fff && second <= 0x0fff) return false;
    return true;
}

// Counts UTF-16 units without converting: a two-byte letter is one unit, a four-byte emoji two.
// Stops as soon as the limit is passed.
bool utf16_longer_than(std::string_view text, std::size_t limit) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xc0) == 0x80) continue;  // a continuation byte
        units += (c >= 0xf0) ? 2 : 1;      // four-byte sequences are surrogate pairs
        if (units > limit) return true;
    }
    return false;
}

}  // namespace

bool check_host(std::string_view raw) {
    // Works on a lowercase copy, because the name list and the character test below know lowercase
    // only.
    std::string host(without_trailing_dot(raw));
    if (host.empty()) return false;
    for (auto& c : host)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (host.size() > 253 || host.front() == '[') return false;
    unsigned char buf[16];
    // Address literals are refused whatever they point to; only names go on. The buffer has 16
    // bytes, enough for either family.
    if (host.size() <= 15 && inet_pton(AF_INET, host.c_str(), buf) == 1) return false;
    if (inet_pton(AF_INET6, host.c_str(), buf) == 1) return false;
    // A name without a dot would be looked up on the local network's terms.
    if (host.find('.') == std::string::npos) return false;
    for (const std::string_view local :
         {"localhost", "local", "lan", "internal", "intranet", "localdomain", "home.arpa"})
        if (ends_with_label(host, local)) return false;
    // Names outside ASCII must arrive in their "xn--" form, which passes as letters, digits and
    // hyphens.
    for (const char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    std::string_view rest = host;
    for (;;) {
        // At the last label dot is npos, so substr takes all that is left, and the loop ends after
        // checking it. "a..b" fails on its empty middle label.
        const auto dot = rest.find('.');
        const auto label = rest.substr(0, dot);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return true;
}

bool is_public_ip(const IpAddress& address) {
    if (address.is_v4()) return public_v4(address.to_v4().to_uint());
    return public_v6(address.to_v6());
}

tl::expected<std::vector<IpAddress>, Error> resolve_public(std::string_view raw, const GuardResolver& resolver) {
    const std::string host(without_trailing_dot(raw));
    if (!check_host(host))
        return tl::make_unexpected(Error{ErrorCode::Refused, fmt::format("{} is not a public web address.", host)});
    auto found = resolver(host);
    // An empty answer counts as not public, and one private address among public ones refuses the
    // whole name instead of being filtered out. Callers can therefore take any entry of the
    // returned list, which is never empty.
    bool all_public = !found.empty();
    for (const auto& a : found) all_public = all_public && is_public_ip(a);
    if (!all_public)
        return tl::make_unexpected(
            Error{ErrorCode::Refused, fmt::format("{} is not a public internet address.", host)});
    return found;
}

std::vector<IpAddress> system_resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), "443", &hints, &found) != 0) return {};
    std::vector<IpAddress> out;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto* in4 = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            // The system gives the address in network byte order, while address_v4 takes a
            // host-order number.
            out.emplace_back(boost::asio::ip::address_v4(ntohl(in4->sin_addr.s_addr)));
        } else if (a->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            boost::asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in6->sin6_addr.s6_addr), std::end(in6->sin6_addr.s6_addr), bytes.begin());
            out.emplace_back(boost::asio::ip::address_v6(bytes, in6->sin6_scope_id));
        }
    }
    freeaddrinfo(found);
    return out;
}

// Dials the judged address unchanged; start_with accepts another connector with the same
// signature.
Endpoint system_connect(const IpAddress& address, std::uint16_t port) { return Endpoint{address, port}; }

std::optional<std::string> check_page_url(std::string_view text) {
    if (utf16_longer_than(text, 2048)) return std::nullopt;
    auto parsed = boost::urls::parse_absolute_uri(text);
    if (!parsed) return std::nullopt;
    boost::urls::url url(*parsed);
    if (url.scheme() != "https") return std::nullopt;
    // An explicit 443 is the default port written out, so it passes.
    if (url.has_port() && url.port() != "443") return std::nullopt;
    if (url.has_userinfo()) return std::nullopt;
    if (!url.has_authority() || url.encoded_host().empty()) return std::nullopt;
    if (url.host_type() != boost::urls::host_type::name) return std::nullopt;
    if (!check_host(url.encoded_host())) return std::nullopt;
    // The normalized text is what callers get, so they should fetch the returned string and not
    // their input.
    url.normalize();
    return std::string(url.buffer());
}

}  // namespace kavro_net::guard
