// Servers for the tests of network clients, on the loopback interface only (127.0.0.1 or ::1, a free port chosen
// by the system), each started and stopped by the test that needs it.
//
// `TestServer` speaks HTTP/1.1, plainly or over TLS with a certificate from a `TestCa` made at run time; hand the
// client `ca_file()`. Besides the routes a test adds, every server answers:
//
//   /status/{code}[?location=…]   that status, body "status {code}", the location header when asked
//   /bytes/{n}                    n bytes ("abc…z" repeated) with their content-length
//   /chunked/{n}                  the same n bytes in chunks of 1,000
//   /stream/{n}                   n bytes with their content-length, made as they are sent (for large answers)
//   /gzip                         a gzip-encoded text (`GZIP_TEXT` once decoded)
//   /endless                      chunks without end
//   /drip[?ms=…]                  one byte every `ms` milliseconds (default 1,000), without end
//   /short                        announces 1,000 bytes, sends 10 and closes the connection
//   /hang                         answers only once `release()` is called or the server stops
//   /echo                         200 with the request's body, any method
//
// A test's own route may answer in pieces (`Answer::chunks`) and keep its answer open (`Answer::hold_open`), the
// way a server streams events.
//
// `RawServer` speaks raw TCP for what an HTTP server library will not do: close at once, keep silent (a TLS
// handshake that stalls), send canned bytes, or echo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_net::testing {

/// A certificate or key in PEM text.
struct Pem {
    std::string certificate{};
    std::string key{};
};

/// A certificate authority made for one test (an EC P-256 key, valid for a day).
class TestCa {
  public:
    TestCa();
    ~TestCa();
    TestCa(TestCa&&) noexcept;
    TestCa& operator=(TestCa&&) noexcept;
    [[nodiscard]] const std::string& certificate_pem() const;
    /// A server certificate signed by this authority for host names and IP addresses ("localhost", "::1").
    [[nodiscard]] Pem issue(const std::vector<std::string>& names) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_{};
};

enum class Scheme { Http, Https };

/// One request as the server read it.
struct Asked {
    std::string method{};
    std::string path{};
    std::string query{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    /// The fields of a "multipart/form-data" body as the server parsed them, by name (its `body` is then empty).
    std::vector<std::pair<std::string, std::string>> form{};
    /// The first header of that name (any case); empty when missing.
    [[nodiscard]] std::string header(std::string_view name) const;
    /// How many headers of that name were sent.
    [[nodiscard]] std::size_t count(std::string_view name) const;
};

/// The answer of a test's own route.
struct Answer {
    std::uint16_t status = 200;
    std::string content_type = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    /// When given, the body is sent as these pieces, one chunk each and each written on its own (after `body`).
    std::vector<std::string> chunks{};
    /// After the pieces, the answer stays open without another byte until the server stops.
    bool hold_open = false;
};

using Route = std::function<Answer(const Asked&)>;

struct ServerOptions {
    Scheme scheme = Scheme::Http;
    /// "127.0.0.1", "::1", or another loopback address ("127.0.0.3").
    std::string host = "127.0.0.1";
    /// 0: a free port.
    std::uint16_t port = 0;
    /// Further names the certificate holds besides "localhost", 127.0.0.1, ::1 and `host`.
    std::vector<std::string> names{};
    /// The certificate holds `names` alone (a certificate for another host).
    bool only_names = false;
    /// The authority that signs the certificate; none: one made for this server.
    const TestCa* ca = nullptr;
};

/// What `/gzip` decodes to.
inline constexpr std::string_view GZIP_TEXT = "Squeezed on the way, whole on arrival. Squeezed on the way, whole.";

/// The bytes `/bytes/{n}` and `/chunked/{n}` send: "abc…z" repeated to n bytes.
[[nodiscard]] std::string pattern_bytes(std::size_t n);

class TestServer {
  public:
    explicit TestServer(ServerOptions options = {});
    explicit TestServer(Scheme scheme) : TestServer(ServerOptions{.scheme = scheme}) {}
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;
    /// "http://127.0.0.1:{port}{path}" ("https://[::1]:…" and so on); `path` starts with "/".
    [[nodiscard]] std::string url(std::string_view path) const;
    /// The same with another host name in place of the address ("localhost").
    [[nodiscard]] std::string url_as(std::string_view host, std::string_view path) const;
    /// A PEM file holding the authority that signed the certificate (empty for plain HTTP).
    [[nodiscard]] const std::filesystem::path& ca_file() const;

    /// Adds a route for an exact path ("/v1/items") and method ("GET", "POST", …).
    void route(const std::string& method, const std::string& path, Route answer);
    /// Adds a route for every path made of `prefix` and one more non-empty segment ("/v1/items/" + an id).
    void route_under(const std::string& method, const std::string& prefix, Route answer);
    /// How many requests reached the path (any method, any query).
    [[nodiscard]] std::size_t hits(std::string_view path) const;
    /// How many requests reached the server.
    [[nodiscard]] std::size_t total_hits() const;
    /// The latest request for the path.
    [[nodiscard]] std::optional<Asked> last(std::string_view path) const;
    /// Waits until `n` requests have reached the path (false after a minute).
    bool wait_for_hits(std::string_view path, std::size_t n) const;
    /// Lets every `/hang` answer.
    void release();

  private:
    void add_route(const std::string& method, const std::string& path, bool under, Route answer);
    struct Impl;
    std::unique_ptr<Impl> impl_{};
};

enum class RawMode {
    /// Accepts and closes at once, reading nothing.
    Close,
    /// Accepts and keeps the connection open without writing (a stalled TLS handshake or answer).
    Silent,
    /// Reads a request head, writes `reply` and closes.
    Reply,
    /// Writes back every byte it reads.
    Echo,
};

class RawServer {
  public:
    explicit RawServer(RawMode mode, std::string reply = {}, std::string host = "127.0.0.1", std::uint16_t port = 0);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;
    [[nodiscard]] std::uint16_t port() const;
    /// Connections accepted so far.
    [[nodiscard]] std::size_t accepted() const;
    /// Waits until `n` connections have been accepted (false after a minute).
    bool wait_for_accepted(std::size_t n) const;
    /// Every byte read so far, all connections together.
    [[nodiscard]] std::string received() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_{};
};

}  // namespace kavro_net::testing
