/*
 * Fetches one https address through the guard's local proxy and follows redirects itself, so that
 * each new address is checked before it is asked for. guarded_get checks the first URL and the
 * proxy address, then runs one exchange per hop until it has a body, an error or the next URL from
 * next_hop. A broken exchange is sorted by the kind of failure and by the status of the head, if
 * one came. The hops of one call share their channels.
 */
#include "http/transfer.h"
#include "kavro_net/guard.h"

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace kavro_net::guard {
namespace {

constexpr int MAX_REDIRECTS = 3;
constexpr auto GET_TIMEOUT = std::chrono::seconds(30);

bool is_redirect(std::uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The hop a location leads to, resolved against the current URL and checked again; none when not allowed.
std::optional<std::string> next_hop(const std::string& current, const std::optional<std::string>& location) {
    if (!location) return std::nullopt;  // missing, or not visible ASCII
    auto base = boost::urls::parse_uri(current);
    auto reference = boost::urls::parse_uri_reference(*location);
    if (!base || !reference) return std::nullopt;
    boost::urls::url resolved;
    if (!boost::urls::resolve(*base, *reference, resolved)) return std::nullopt;
    return check_page_url(resolved.buffer());
}

}  // namespace

tl::expected<std::string, Error> guarded_get(std::string_view proxy, std::string_view url, std::uint64_t limit,
                                             const GetOptions& options) {
    auto current = check_page_url(url);
    if (!current) return tl::make_unexpected(Error{ErrorCode::Refused, "This link is not a public https address."});
    // Without a usable proxy address the call fails; it doesn't fall back to a direct connection.
    const auto proxy_host = http::detail::url_host(std::string(proxy));
    if (!proxy_host || proxy.substr(0, 7) != "http://")
        return tl::make_unexpected(Error{ErrorCode::Missing, "The guard isn't running."});
    const std::string proxy_text(proxy);

    http::detail::Channels channels;
    for (int followed = 0;;) {
        http::HttpRequest request;
        request.url = *current;
        request.headers = {{"user-agent", "Kavro (desktop video app; +" KAVRO_MAKER_SITE ")"},
                           {"accept-encoding", "identity"}};
        // Starts at 0 on each hop, where 0 means that no head arrived, so the status of an earlier
        // hop can't be taken for this one's. The exchange holds pointers to this and other locals,
        // which must live until run returns.
        std::uint16_t head_status = 0;
        http::detail::Exchange exchange;
        exchange.request = &request;
        exchange.timeout = GET_TIMEOUT;
        exchange.low_speed = &options.low_speed;
        exchange.limit = limit;
        exchange.ca_file = &options.ca_file;
        exchange.proxy = &proxy_text;
        exchange.head_status = &head_status;
        auto reply = channels.run(exchange, options.stop);
        if (!reply) {
            // A 200 whose body went over the limit is a file too big to take; a site that stalled, sent no head or
            // broke off did not answer.
            if (reply.error() == http::detail::Failure::TooBig)
                return tl::make_unexpected(Error{ErrorCode::Refused, "The file is too big."});
            if (head_status == 200 || reply.error() == http::detail::Failure::Stalled)
                return tl::make_unexpected(Error{ErrorCode::Offline, "The site did not answer."});
            // With 200 and stalls handled, a head with another status is reported by that status.
            // What falls through is no head at all, then a redirect whose exchange failed.
            if (head_status != 0 && !is_redirect(head_status))
                return tl::make_unexpected(
                    Error{ErrorCode::Status, fmt::format("The site answered HTTP {}.", head_status)});
            if (head_status == 0) return tl::make_unexpected(Error{ErrorCode::Offline, "The site did not answer."});
            return tl::make_unexpected(
                Error{ErrorCode::Refused, "The site redirected to an address that is not allowed."});
        }
        if (is_redirect(reply->status)) {
            auto next = next_hop(*current, reply->location);
            if (!next)
                return tl::make_unexpected(
                    Error{ErrorCode::Refused, "The site redirected to an address that is not allowed."});
            // The target is judged before the count, so a fourth redirect to a refused address
            // reports the address. Three redirects mean four requests at most.
            if (followed == MAX_REDIRECTS)
                return tl::make_unexpected(Error{ErrorCode::Status, "The site sent too many redirects."});
            current = std::move(next);
            ++followed;
            continue;
        }
        if (reply->status == 200) return std::move(reply->body);
        return tl::make_unexpected(Error{ErrorCode::Status, fmt::format("The site answered HTTP {}.", reply->status)});
    }
}

}  // namespace kavro_net::guard
