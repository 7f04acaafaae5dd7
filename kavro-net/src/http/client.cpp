/*
 * Carries out HTTP calls through detail::Channels and tries failed ones again on other addresses
 * of the host. The HttpClient methods fill a detail::Exchange with their timeout, size limit and
 * destination and pass it to attempts, which holds the retry rules. attempts reads and changes the
 * resolver's pins, a map from host to address, so that an address which answered on a retry is
 * used first by later calls. Http::send_stream and Http::stream are built on send alone.
 */
#include "http/transfer.h"
#include "kavro_net/http.h"

#include <netdb.h>
#include <sys/socket.h>

#include <map>
#include <mutex>

namespace kavro_net::http {

// The mutex guards by_host; addresses are handed out by value, so no reference into the map
// outlives the lock.
struct StickyResolver::Pins {
    mutable std::mutex mutex;
    std::map<std::string, Address, std::less<>> by_host;
};

std::shared_ptr<StickyResolver::Pins> StickyResolver::make_pins() { return std::make_shared<Pins>(); }

std::optional<Address> StickyResolver::pinned(const std::string& host) const {
    std::lock_guard lock(pins_->mutex);
    const auto it = pins_->by_host.find(host);
    if (it == pins_->by_host.end()) return std::nullopt;
    return it->second;
}

void StickyResolver::pin(const std::string& host, Address address) {
    std::lock_guard lock(pins_->mutex);
    pins_->by_host.insert_or_assign(host, std::move(address));
}

// Finding and erasing under one lock means that of two threads unpinning the same pin only one
// gets the address; the other gets nullopt.
std::optional<Address> StickyResolver::unpin(const std::string& host) {
    std::lock_guard lock(pins_->mutex);
    const auto it = pins_->by_host.find(host);
    if (it == pins_->by_host.end()) return std::nullopt;
    Address was = std::move(it->second);
    pins_->by_host.erase(it);
    return was;
}

std::vector<Address> system_lookup(const std::string& host, std::uint16_t port) {
    std::string name = host;
    // getaddrinfo takes an IPv6 literal without the URL's brackets, so "[::1]" becomes "::1".
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return {};
    std::vector<Address> out;
    for (addrinfo* a = found; a != nullptr && out.size() < 16; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        out.push_back(Address{text, port});
    }
    freeaddrinfo(found);
    return out;
}

struct HttpClient::Impl {
    HttpOptions options;
    detail::Channels channels;
};

HttpClient::HttpClient(std::chrono::milliseconds timeout) : HttpClient(HttpOptions{.timeout = timeout}) {}

HttpClient::HttpClient(HttpOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    // attempts calls lookup without checking it, so it must be filled here.
    if (!impl_->options.lookup) impl_->options.lookup = &system_lookup;
}

HttpClient::~HttpClient() = default;

namespace {

// The retry's order: the IPv4 addresses as the lookup gave them, then the IPv6 ones, without the address that
// just failed.
std::vector<Address> candidates(std::vector<Address> found, const std::optional<Address>& failed) {
    std::vector<Address> out;
    // Two passes keep the lookup's order inside each family: for v6 A, v4 B, v4 C with B failed,
    // the result is C, A.
    for (const bool v6 : {false, true})
        for (const auto& a : found)
            if (a.is_v6() == v6 && !(failed && a == *failed)) out.push_back(a);
    return out;
}

}  // namespace

namespace {

// Runs the exchange once and, if that fails and a repeat is allowed, on up to four more addresses
// one by one. exchange is a copy because its only and reached members are set here; what its other
// pointers refer to must live until this returns.
HttpResult<HttpReply> attempts(detail::Channels& channels, StickyResolver& resolver, const HttpOptions& options,
                               detail::Exchange exchange, std::stop_token stop) {
    const auto target = detail::url_host(exchange.request->url);
    if (!target || !detail::sendable(*exchange.request)) return tl::make_unexpected(Unreachable{});
    const bool proxied = !options.proxy.empty();
    if (!proxied) exchange.only = resolver.pinned(target->host);
    detail::Exchange::Reached reached;
    exchange.reached = &reached;
    // Whether some attempt's request reached the server and then waited in vain for its answer.
    bool stalled = false;
    const auto gave_up = [&](const tl::expected<HttpReply, detail::Failure>& reply) {
        // Stays true once set: if the first try stalls after sending and the next cannot connect,
        // the caller still learns of the stall.
        stalled = stalled || (reply.error() == detail::Failure::Stalled && reached.sent);
        // With a lowest speed the same failure may be the speed's, so the time given is said only without one.
        const bool timed_out = stalled && exchange.low_speed == nullptr;
        return tl::make_unexpected(
            Unreachable{.stalled = stalled, .limit = timed_out ? exchange.timeout : std::chrono::milliseconds{0}});
    };
    auto first = channels.run(exchange, stop);
    if (first) return std::move(*first);
    auto why = gave_up(first);
    // A stop, a proxy or something already delivered rules out a second try, and a pin in use is
    // then kept.
    if (stop.stop_requested() || proxied || reached.delivered) return why;
    // A request that changes something on the server and went out may have done so although no answer came back
    // (a time-out, a cut connection): sending it again could sign in twice, mail a code twice or upload twice.
    const std::string& method = exchange.request->method;
    const bool repeatable = !(method == "POST" || method == "PATCH");

    // Every other failure is tried again on the host's other addresses: a dead address of a host with several is
    // left behind, and the one that answers is kept for the next calls. The address that just failed, pinned or
    // the one the library chose, is not tried again.
    const auto pinned = resolver.unpin(target->host);
    const auto failed = pinned ? pinned : reached.address;
    // An empty lookup, or one holding only the failed address, skips the loop, and the first
    // failure is returned.
    auto order = candidates(options.lookup(target->host, target->port), failed);
    constexpr std::size_t MAX_RETRIES = 4;
    for (std::size_t i = 0; i < order.size() && i < MAX_RETRIES; ++i) {
        // Must look at reached before it is cleared below, since it still describes the previous
        // try: a POST that never went out has sent false and goes on, one that did stops here.
        if ((reached.sent && !repeatable) || reached.delivered) break;
        reached = {};
        // Pinned before the try, so a successful return leaves the pin in place; after a failure
        // the next turn overwrites it.
        resolver.pin(target->host, order[i]);
        exchange.only = order[i];
        auto reply = channels.run(exchange, stop);
        if (reply) return std::move(*reply);
        why = gave_up(reply);
        if (stop.stop_requested()) break;
    }
    // No try succeeded, so the last pin is dropped and the next call does not start from it.
    resolver.unpin(target->host);
    return why;
}

}  // namespace

HttpResult<HttpReply> HttpClient::send(HttpRequest request, std::stop_token stop) {
    detail::Exchange exchange;
    // request is this call's own object and the exchange only points at it, which holds because
    // attempts finishes before send returns.
    exchange.request = &request;
    exchange.timeout = impl_->options.timeout;
    exchange.limit = SEND_LIMIT;
    exchange.ca_file = &impl_->options.ca_file;
    exchange.proxy = &impl_->options.proxy;
    return attempts(impl_->channels, resolver_, impl_->options, exchange, stop);
}

HttpResult<HttpReply> HttpClient::download(HttpRequest request, const std::filesystem::path& path, std::uint64_t limit,
                                           std::stop_token stop) {
    // Forced to GET without a body, which attempts may repeat even after the request was sent.
    request.method = "GET";
    request.body.reset();
    detail::Exchange exchange;
    exchange.request = &request;
    exchange.file = &path;
    exchange.timeout = impl_->options.download_timeout;
    exchange.low_speed = &impl_->options.low_speed;
    exchange.limit = limit;
    exchange.ca_file = &impl_->options.ca_file;
    exchange.proxy = &impl_->options.proxy;
    return attempts(impl_->channels, resolver_, impl_->options, exchange, stop);
}

HttpResult<HttpReply> HttpClient::send_stream(HttpRequest request, const BodyStream& body, std::stop_token stop) {
    // The request's body carries only the type, which is checked and sent like any other.
    request.body = HttpBody{{}, body.content_type};
    detail::Exchange exchange;
    exchange.request = &request;
    exchange.upload = &body;
    exchange.timeout = impl_->options.download_timeout;
    exchange.limit = SEND_LIMIT;
    exchange.ca_file = &impl_->options.ca_file;
    exchange.proxy = &impl_->options.proxy;
    return attempts(impl_->channels, resolver_, impl_->options, exchange, stop);
}

HttpResult<HttpReply> Http::send_stream(HttpRequest request, const BodyStream& body, std::stop_token stop) {
    HttpBody whole{{}, body.content_type};
    if (body.open) {
        auto reader = body.open();
        whole.bytes.resize(body.size);
        std::size_t at = 0;
        // A reader may return fewer bytes than asked for, and 0 ends the body: with a size of 10
        // and reads of 4, 3 and 0, the body shrinks to 7 bytes.
        while (at < whole.bytes.size()) {
            const std::size_t n = reader(whole.bytes.data() + at, whole.bytes.size() - at);
            if (n == 0) break;
            at += n;
        }
        whole.bytes.resize(at);
    }
    request.body = std::move(whole);
    return send(std::move(request), std::move(stop));
}

HttpResult<HttpReply> HttpClient::stream(HttpRequest request, const StreamSink& sink, std::stop_token stop) {
    detail::Exchange exchange;
    exchange.request = &request;
    exchange.sink = &sink;
    exchange.timeout = sink.long_answer ? impl_->options.download_timeout : impl_->options.timeout;
    if (sink.long_answer) exchange.low_speed = &impl_->options.low_speed;
    // Nothing is held: the sink keeps what it needs, up to its own bound.
    exchange.limit = sink.limit;
    exchange.ca_file = &impl_->options.ca_file;
    exchange.proxy = &impl_->options.proxy;
    return attempts(impl_->channels, resolver_, impl_->options, exchange, stop);
}

HttpResult<HttpReply> Http::stream(HttpRequest request, const StreamSink& sink, std::stop_token stop) {
    auto reply = send(std::move(request), stop);
    if (!reply) return reply;
    // Moved out first, so head is shown a reply with an empty body. The returned reply has none
    // either, as the bytes go to chunk.
    std::string body = std::move(reply->body);
    reply->body.clear();
    if (sink.head && !sink.head(*reply)) return tl::make_unexpected(Unreachable{});
    // Checked before chunk is called, so a body over the limit does not reach the sink even in
    // part.
    if (body.size() > sink.limit) return tl::make_unexpected(Unreachable{});
    if (sink.chunk && !body.empty() && !sink.chunk(body)) return tl::make_unexpected(Unreachable{});
    return reply;
}

// Streams a GET and passes sink only the pieces of a 2xx answer. For a 404, head stores the reply
// in refused and returns false, the stream fails, and the stored reply is returned in place of
// that failure, so the caller still sees the status.
HttpResult<HttpReply> stream_get(Http& http, HttpRequest request, const Sink& sink, std::uint64_t limit,
                                 std::stop_token stop) {
    request.method = "GET";
    request.body.reset();
    std::optional<HttpReply> refused;
    std::uint16_t status = 0;
    StreamSink take;
    take.limit = limit;
    take.long_answer = true;
    take.head = [&](const HttpReply& head) {
        if (head.status < 200 || head.status > 299) {
            refused = head;
            return false;
        }
        status = head.status;
        return true;
    };
    take.chunk = [&](std::string_view piece) { return sink(status, piece); };
    auto reply = http.stream(std::move(request), take, stop);
    if (!reply && refused) return *refused;
    return reply;
}

HttpResult<HttpReply> HttpClient::download_counted(HttpRequest request, const std::filesystem::path& path,
                                                   std::uint64_t limit, std::atomic<std::uint64_t>& received,
                                                   std::stop_token stop) {
    request.method = "GET";
    request.body.reset();
    detail::Exchange exchange;
    exchange.request = &request;
    exchange.file = &path;
    exchange.timeout = impl_->options.download_timeout;
    exchange.low_speed = &impl_->options.low_speed;
    exchange.limit = limit;
    exchange.ca_file = &impl_->options.ca_file;
    exchange.proxy = &impl_->options.proxy;
    // Only a pointer is kept: the counter belongs to the caller and must outlive the call.
    exchange.received = &received;
    return attempts(impl_->channels, resolver_, impl_->options, exchange, stop);
}

std::shared_ptr<Http> make_client(std::chrono::milliseconds timeout) { return std::make_shared<HttpClient>(timeout); }

}  // namespace kavro_net::http
