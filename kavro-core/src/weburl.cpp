#include "kavro_core/weburl.h"

#include "detail/text.h"

#include <algorithm>

namespace kavro_core::weburl {

using detail::ascii_lower;

std::optional<WebUrl> WebUrl::parse(std::string_view text) {
    constexpr std::string_view SEP = "://";
    const std::size_t sep = text.find(SEP);
    if (sep == std::string_view::npos) return std::nullopt;
    std::string scheme = ascii_lower(text.substr(0, sep));
    if (scheme != "http" && scheme != "https") return std::nullopt;

    const std::string_view rest = text.substr(sep + SEP.size());
    const std::size_t authority_end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view host = rest.substr(0, authority_end);
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    host = host.substr(0, host.find(':'));
    if (host.empty()) return std::nullopt;

    std::string_view remainder = rest.substr(authority_end);
    remainder = remainder.substr(0, remainder.find('#'));
    const std::size_t question = remainder.find('?');
    std::string_view path = remainder.substr(0, question);
    std::string_view query = question == std::string_view::npos ? std::string_view() : remainder.substr(question + 1);

    return WebUrl{std::move(scheme), ascii_lower(host), path.empty() ? std::string("/") : std::string(path),
                  std::string(query)};
}

std::optional<std::string> WebUrl::param(std::string_view name) const {
    std::string_view rest = query;
    while (true) {
        const auto amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        const auto eq = piece.find('=');
        const std::string_view key = piece.substr(0, eq);
        if (key == name) {
            return std::string(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(amp + 1);
    }
}

std::string WebUrl::extension() const {
    const auto slash = path.rfind('/');
    const std::string_view segment =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    const auto dot = segment.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return ascii_lower(segment.substr(dot));
}

}  // namespace kavro_core::weburl
