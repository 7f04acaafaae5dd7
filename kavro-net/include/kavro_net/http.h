// The HTTP transport every network client speaks through: one request in, one whole answer (or one file) out.
//
// Three decisions live here and nowhere else: redirects are never followed (a 3xx comes back with its
// `location`); error statuses are ordinary replies (a 404 or 500 is not a failure); and when an exchange fails, the
// request is tried again on the host's other addresses and the one that works is pinned for that host.
//
// Calls block the calling thread for up to the client's time-out: make them from a worker thread, never from the
// UI thread. Every call takes a `std::stop_token`; a stop request ends the call within a few milliseconds.
#pragma once

#include <tl/expected.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_net::http {

/// The bytes a request sends and their media type ("application/json", "multipart/form-data; boundary=…").
struct HttpBody {
    std::string bytes{};
    std::string content_type{};
    bool operator==(const HttpBody&) const = default;
};

/// One request, built by the caller and handed over by value.
struct HttpRequest {
    /// The full URL (scheme http or https, host, path, query), already encoded by the caller.
    std::string url{};
    /// Sent in this order; the caller's own user-agent, accept, key and token headers go here. A name must be an
    /// HTTP token and a value must hold no control character but tab: anything else is refused before sending.
    std::vector<std::pair<std::string, std::string>> headers{};
    /// Sent whatever the method. Without a `content-type` header of its own the body's type is sent.
    std::optional<HttpBody> body{};
    /// "GET", "POST", "PUT", "PATCH", "DELETE".
    std::string method = "GET";
    bool operator==(const HttpRequest&) const = default;
};

/// A complete answer, whatever its status.
struct HttpReply {
    std::uint16_t status = 0;
    /// The `content-type` header cut at the first ";" and trimmed ("application/json"); empty when missing or
    /// when it holds anything but visible ASCII, spaces and tabs.
    std::string content_type{};
    /// The `location` header as sent; none when missing or not visible ASCII.
    std::optional<std::string> location{};
    /// The answer's bytes after transfer and gzip decoding; always empty for a reply of `download`.
    std::string body{};
    bool operator==(const HttpReply&) const = default;
};

/// The one failure: no complete answer was obtained (bad URL or header, name lookup, connection, TLS, time-out,
/// broken connection, an answer over the size limit, a stopped call, and for `download` the file). It carries no
/// reason beyond `stalled`: callers say their own sentence ("Couldn't reach the stock site — try again.").
struct Unreachable {
    /// The request went out to the server and its answer then stopped coming (the time-out or the lowest speed
    /// ended it): the server was reached, so the connection is not to blame.
    bool stalled = false;
    /// For a stalled answer: the time the request was given, which ran out (zero when not known).
    std::chrono::milliseconds limit{0};
    bool operator==(const Unreachable&) const = default;
};

template <class T>
using HttpResult = tl::expected<T, Unreachable>;

/// What `stream` hands over while an answer arrives, on the calling thread. Either member may be empty.
struct StreamSink {
    /// The answer's head once complete: status, content type and location, an empty body. False ends the call.
    std::function<bool(const HttpReply& head)> head{};
    /// Each piece of the body as it arrives, in order, after transfer decoding (a stream asks for no compression).
    /// False ends the call.
    std::function<bool(std::string_view piece)> chunk{};
    /// The most body bytes taken; more ends the call as `Unreachable`.
    std::uint64_t limit = UINT64_MAX;
    /// Bounded by the client's download time-out and lowest speed (long answers, files) instead of its overall
    /// time-out.
    bool long_answer = false;
};

/// A request body written while it is sent, for bodies too large to hold in memory. `open` starts it from its first
/// byte (every attempt of the request opens it again) and gives the reader, which writes up to `n` next bytes to
/// the buffer and returns how many, 0 at the end. `size` is the exact number of bytes the reader gives.
struct BodyStream {
    std::function<std::function<std::size_t(char* buffer, std::size_t n)>()> open{};
    std::uint64_t size = 0;
    std::string content_type{};
};

/// The seam every client is written against; `HttpClient` is the real one. Safe to share across threads.
class Http {
  public:
    virtual ~Http() = default;
    /// Performs the request and reads the whole answer (at most `SEND_LIMIT` bytes).
    [[nodiscard]] virtual HttpResult<HttpReply> send(HttpRequest request, std::stop_token stop = {}) = 0;
    /// A GET of the request's url with its headers (its method and body are not used). On a 2xx answer the body
    /// streams into a temporary file beside `path`, flushed to the disk and renamed to `path` once whole; over
    /// `limit` bytes, or any failure, removes the temporary file and leaves `path` as it was. A non-2xx reply is
    /// returned without reading its body or touching `path`. The reply's body is always empty.
    [[nodiscard]] virtual HttpResult<HttpReply> download(HttpRequest request, const std::filesystem::path& path,
                                                         std::uint64_t limit, std::stop_token stop = {}) = 0;
    /// Performs the request and hands the answer to `sink` as it arrives (server-sent events, long answers), with
    /// no bound on its size: the sink keeps what it needs. Gives the head (an empty body) once the answer is whole;
    /// `Unreachable` when no complete answer came, a stop was requested or the sink ended the call. An answer whose
    /// head reached the sink is never asked for again. The default sends the request and hands over the whole body
    /// as one piece.
    [[nodiscard]] virtual HttpResult<HttpReply> stream(HttpRequest request, const StreamSink& sink,
                                                       std::stop_token stop = {});
    /// `send` with the body written from `body` while it goes out (the request's own body is not used), bounded by
    /// the download time-out. The default reads the whole body into the request and sends that.
    [[nodiscard]] virtual HttpResult<HttpReply> send_stream(HttpRequest request, const BodyStream& body,
                                                            std::stop_token stop = {});
    /// `download`, storing in `received` the bytes written to the file so far (for a progress bar read by another
    /// thread). Transports that cannot tell leave it alone.
    [[nodiscard]] virtual HttpResult<HttpReply> download_counted(HttpRequest request, const std::filesystem::path& path,
                                                                 std::uint64_t limit,
                                                                 std::atomic<std::uint64_t>& received,
                                                                 std::stop_token stop = {}) {
        (void)received;
        return download(std::move(request), path, limit, std::move(stop));
    }
};

/// The most bytes `send` holds in memory for one answer.
inline constexpr std::uint64_t SEND_LIMIT = std::uint64_t{64} << 20;

/// One socket address: an IP address in text ("127.0.0.1", "::1", "fe80::1%eth0") and a port.
struct Address {
    std::string ip{};
    std::uint16_t port = 0;
    [[nodiscard]] bool is_v6() const { return ip.find(':') != std::string::npos; }
    bool operator==(const Address&) const = default;
};

/// A name lookup: the addresses of (host, port), in the order the system gives them; empty when it fails.
using Lookup = std::function<std::vector<Address>(const std::string& host, std::uint16_t port)>;

/// The system resolver (getaddrinfo), at most 16 addresses.
[[nodiscard]] std::vector<Address> system_lookup(const std::string& host, std::uint16_t port);

/// The pinned address per host (the URL's host text exactly as written), shared by a client and its resolver. The
/// mutex is held only for one lookup, insertion or removal.
class StickyResolver {
  public:
    [[nodiscard]] std::optional<Address> pinned(const std::string& host) const;
    void pin(const std::string& host, Address address);
    /// Removes the host's pin and gives what it was.
    std::optional<Address> unpin(const std::string& host);

  private:
    struct Pins;
    std::shared_ptr<Pins> pins_ = make_pins();
    static std::shared_ptr<Pins> make_pins();
};

/// The lowest speed of a transfer: fewer than `bytes` on average in each `window` (a server that stalls) ends it.
struct LowSpeed {
    std::uint32_t bytes = 1024;
    std::chrono::seconds window{30};
};

struct HttpOptions {
    /// Bounds every attempt of `send` as a whole: lookup, connect, TLS, sending, waiting and reading.
    std::chrono::milliseconds timeout{15'000};
    /// Bounds every attempt of `download` as a whole, in place of `timeout`.
    std::chrono::milliseconds download_timeout{900'000};
    /// The lowest speed of `download`, `download_counted` and `stream_get`: a stalled download ends within the
    /// window instead of the download time-out.
    LowSpeed low_speed{};
    /// A PEM file of certificate authorities to trust instead of the system's store (a server of a test); empty:
    /// the system's store. Certificate and host-name checks stay on either way.
    std::filesystem::path ca_file{};
    /// The proxy every request goes through ("http://127.0.0.1:8080"); empty: the environment's proxy settings.
    /// With a proxy, the proxy resolves the hosts and no other address is tried.
    std::string proxy{};
    /// The lookup of the retry on other addresses; empty: `system_lookup`.
    Lookup lookup{};
};

/// The transport on libcurl. Each client has its own connection pools (idle connections are kept for reuse
/// Takes a 2xx body's bytes as they arrive, in order, with the answer's status (a resumed "Range" request tells 206
/// from 200 before it writes anything); false stops the transfer (the call then fails).
using Sink = std::function<bool(std::uint16_t status, std::string_view chunk)>;

/// A GET of the request's url with its headers whose 2xx body is handed to `sink` as it arrives, at most `limit`
/// bytes (more fails the call), bounded by the download time-out. A non-2xx reply is returned without its body. A
/// call that fails after some bytes reached the sink is not tried again, so the sink never sees a byte twice. The
/// reply's body is always empty.
[[nodiscard]] HttpResult<HttpReply> stream_get(Http& http, HttpRequest request, const Sink& sink, std::uint64_t limit,
                                               std::stop_token stop = {});

/// between its calls), its own TLS session cache and its own pins.
class HttpClient final : public Http {
  public:
    explicit HttpClient(std::chrono::milliseconds timeout);
    explicit HttpClient(HttpOptions options);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    [[nodiscard]] HttpResult<HttpReply> send(HttpRequest request, std::stop_token stop = {}) override;
    [[nodiscard]] HttpResult<HttpReply> download(HttpRequest request, const std::filesystem::path& path,
                                                 std::uint64_t limit, std::stop_token stop = {}) override;
    [[nodiscard]] HttpResult<HttpReply> stream(HttpRequest request, const StreamSink& sink,
                                               std::stop_token stop = {}) override;
    [[nodiscard]] HttpResult<HttpReply> download_counted(HttpRequest request, const std::filesystem::path& path,
                                                         std::uint64_t limit, std::atomic<std::uint64_t>& received,
                                                         std::stop_token stop = {}) override;
    [[nodiscard]] HttpResult<HttpReply> send_stream(HttpRequest request, const BodyStream& body,
                                                    std::stop_token stop = {}) override;

    /// The address the host is pinned to, if any.
    [[nodiscard]] std::optional<Address> pinned(const std::string& host) const { return resolver_.pinned(host); }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_{};
    StickyResolver resolver_;
};

/// A stop requested once a flag another thread sets is seen: a watcher looks at the flag every 50 ms for as long as
/// this lives (and not at all for a missing flag), so a transfer under way ends at a stop instead of at its time-out.
class FlagStop {
  public:
    explicit FlagStop(std::shared_ptr<const std::atomic<bool>> flag);
    ~FlagStop();
    FlagStop(const FlagStop&) = delete;
    FlagStop& operator=(const FlagStop&) = delete;
    [[nodiscard]] std::stop_token token() const { return source_.get_token(); }

  private:
    struct Watcher;
    std::stop_source source_;
    std::unique_ptr<Watcher> watcher_;  // last: stopped and joined first
};

/// `inner` with every call also ended once `flag` is set, whatever it waits for (a work's Stop reaching its requests
/// under way); the caller's own stop still ends a call too.
[[nodiscard]] std::shared_ptr<Http> stopping_with(std::shared_ptr<Http> inner,
                                                  std::shared_ptr<const std::atomic<bool>> flag);

/// A client shared as the seam, the way owners hold it.
[[nodiscard]] std::shared_ptr<Http> make_client(std::chrono::milliseconds timeout);

}  // namespace kavro_net::http
