// The guard between web links and the user's own network. An outside web-video reader, and the program's own
// fetches made for a pasted link, reach the network only through it, so a page can never point them at this
// machine, the local network or any other address that is not public.
//
// - `GuardProxy`: an HTTP forward proxy on 127.0.0.1 that opens only CONNECT tunnels to port 443 of public host
//   names whose every address is public. Each target is resolved once, per connection, and the tunnel goes to
//   the address that was judged.
// - `check_page_url`: the test a page, picture or media URL passes before anything is fetched (public https).
// - `guarded_get`: one small file fetched through the guard, every redirect hop checked again.
#pragma once

#include "kavro_net/error.h"
#include "kavro_net/http.h"
#include "kavro_os/fs.h"

#include <boost/asio/ip/address.hpp>
#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_net::guard {

using IpAddress = boost::asio::ip::address;

/// A name lookup: the addresses of a host, empty when it fails. Called from several threads at once.
using GuardResolver = std::function<std::vector<IpAddress>(const std::string& host)>;

/// Where a tunnel is dialled.
struct Endpoint {
    IpAddress address{};
    std::uint16_t port = 0;
};

/// Given the judged address and port of a tunnel, where to dial it: `system_connect` dials it as it is; a test
/// sends it to its own loopback server. Called from several threads at once.
using GuardConnector = std::function<Endpoint(const IpAddress& address, std::uint16_t port)>;

/// The system's lookup of (host, 443): the address of every answer in the system's order; empty on failure.
[[nodiscard]] std::vector<IpAddress> system_resolve(const std::string& host);

/// The address itself.
[[nodiscard]] Endpoint system_connect(const IpAddress& address, std::uint16_t port);

/// How long and how much a client may hold of the guard.
struct GuardLimits {
    /// From a connection's accept to the end of its request head, however its bytes trickle in.
    std::chrono::milliseconds head_deadline{60'000};
    /// The connections one local user (the owner of the client's socket) may hold at once; one more is closed
    /// without a reply, so that no one program takes every slot.
    std::size_t per_client = 32;
};

/// The running guard. Dropping it stops the guard and closes its tunnels.
class GuardProxy {
  public:
    /// With the system's resolver and connector.
    [[nodiscard]] static tl::expected<GuardProxy, kavro_os::IoError> start();
    /// Listens on 127.0.0.1 on a port the system chooses.
    [[nodiscard]] static tl::expected<GuardProxy, kavro_os::IoError> start_with(GuardResolver resolver,
                                                                                GuardConnector connector,
                                                                                GuardLimits limits = {});
    GuardProxy(GuardProxy&&) noexcept;
    GuardProxy& operator=(GuardProxy&&) noexcept;
    ~GuardProxy();

    [[nodiscard]] std::uint16_t port() const;
    /// "http://127.0.0.1:{port}", the proxy address to hand the reader and `guarded_get`.
    [[nodiscard]] std::string address() const;

  private:
    struct Impl;
    explicit GuardProxy(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// At most this many connections are served at once; one more is closed without a reply.
inline constexpr std::size_t MAX_CONNECTIONS = 64;
/// The longest request head read without its end.
inline constexpr std::size_t MAX_HEAD_BYTES = 16'384;

/// Whether the text is an acceptable public DNS host name: never an address literal, never a name of the local
/// network ("localhost", "printer.local", "nas.lan", "a.home.arpa" …), letters, digits, "-" and "." only (non-ASCII
/// names in their punycode form), labels of 1 to 63 bytes not beginning or ending with "-".
[[nodiscard]] bool check_host(std::string_view host);

/// Whether the address is public: not loopback, private, shared, link-local, documentation, benchmarking,
/// multicast or reserved, in IPv4 or IPv6; mapped and translated IPv6 forms are judged by their IPv4 address.
[[nodiscard]] bool is_public_ip(const IpAddress& address);

/// The host's addresses when the name passes `check_host` and every address it resolves to is public; else the
/// sentence "{host} is not a public web address." or "{host} is not a public internet address.".
[[nodiscard]] tl::expected<std::vector<IpAddress>, Error> resolve_public(std::string_view host,
                                                                         const GuardResolver& resolver);

/// The normalised text of a URL that may be fetched: absolute https, at most 2,048 UTF-16 code units, port absent
/// or 443, no user name or password, a host passing `check_host`. Names only: addresses are judged by the guard.
[[nodiscard]] std::optional<std::string> check_page_url(std::string_view url);

struct GetOptions {
    /// A PEM file of authorities to trust instead of the system's store (a test's server).
    std::filesystem::path ca_file{};
    std::stop_token stop{};
    /// A site that sends less than this stalls, and is said not to answer.
    http::LowSpeed low_speed{1024, std::chrono::seconds(10)};
};

/// Fetches one file of at most `limit` bytes through the guard at `proxy`, following at most 3 redirects, each
/// hop passing `check_page_url`. The error carries the sentence to show.
[[nodiscard]] tl::expected<std::string, Error> guarded_get(std::string_view proxy, std::string_view url,
                                                           std::uint64_t limit, const GetOptions& options = {});

}  // namespace kavro_net::guard
