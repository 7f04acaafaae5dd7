#include "kavro_core/text.h"
#include "kavro_core/utf8.h"
#include "kavro_core/weburl.h"
#include "kavro_net/stock.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kavro_net::stock {

namespace {

std::string env_or(const char* name, std::string fallback, std::vector<std::string>& hosts) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    std::string text(value);
    while (text.ends_with('/')) text.pop_back();
    if (const auto url = kavro_core::weburl::WebUrl::parse(text)) hosts.push_back(url->host);
    return text;
}

bool is_storage_host(std::string_view host) {
    // A first label of one to four letters and then digits, on one of the Archive's two storage domains.
    for (const std::string_view domain : {".us.archive.org", ".ca.archive.org"}) {
        if (!host.ends_with(domain)) continue;
        const std::string_view label = host.substr(0, host.size() - domain.size());
        std::size_t letters = 0;
        while (letters < label.size() && label[letters] >= 'a' && label[letters] <= 'z') ++letters;
        if (letters < 1 || letters > 4 || letters == label.size()) return false;
        return std::all_of(label.begin() + static_cast<std::ptrdiff_t>(letters), label.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

}  // namespace

Endpoints Endpoints::from_env() {
    Endpoints e;
    e.pexels = env_or("KAVRO_PEXELS_API", e.pexels, e.stand_in_hosts);
    e.pixabay = env_or("KAVRO_PIXABAY_API", e.pixabay, e.stand_in_hosts);
    e.unsplash = env_or("KAVRO_UNSPLASH_API", e.unsplash, e.stand_in_hosts);
    e.openverse = env_or("KAVRO_OPENVERSE_API", e.openverse, e.stand_in_hosts);
    e.freesound = env_or("KAVRO_FREESOUND_API", e.freesound, e.stand_in_hosts);
    return e;
}

http::HttpResult<http::HttpReply> get(http::Http& transport, std::string url, const Pairs& headers,
                                      const std::stop_token& stop) {
    http::HttpRequest request;
    request.url = std::move(url);
    request.headers.emplace_back("accept", "application/json");
    for (const auto& h : headers) request.headers.push_back(h);
    return transport.send(std::move(request), stop);
}

std::string form(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                          c == '-' || c == '.' || c == '_';
        if (keep) {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string params(const Pairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out.push_back('&');
        out += form(name);
        out.push_back('=');
        out += form(value);
    }
    return out;
}

std::string words(std::string_view text, std::size_t count) {
    std::string joined;
    std::string_view rest = kavro_core::text::trim(text);
    while (!rest.empty()) {
        std::size_t i = 0;
        while (i < rest.size()) {
            const auto d = kavro_core::utf8::decode(rest, i);
            if (kavro_core::text::trim(rest.substr(i, d.next - i)).empty()) break;
            i = d.next;
        }
        if (!joined.empty()) joined.push_back(' ');
        joined.append(rest.substr(0, i));
        rest = kavro_core::text::trim(rest.substr(i));
    }
    const std::string whole = kavro_core::utf8::lossy(joined);
    return std::string(kavro_core::utf8::first(whole, count));
}

bool picture_url_ok(std::string_view url, const std::vector<std::string>& stand_in_hosts) {
    struct Row {
        std::string_view host;
        std::string_view prefix;
        std::string_view other = {};
    };
    static constexpr std::array<Row, 14> ROWS = {{
        {"pixabay.com", "/"},
        {"cdn.pixabay.com", "/"},
        {"images.pexels.com", "/"},
        {"videos.pexels.com", "/"},
        {"images.rawpixel.com", "/"},
        {"live.staticflickr.com", "/"},
        {"pd.w.org", "/"},
        {"images.unsplash.com", "/photo-"},
        {"upload.wikimedia.org", "/wikipedia/commons/"},
        {"images-assets.nasa.gov", "/image/", "/video/"},
        {"archive.org", "/download/"},
        {"d1ldvf68ux039x.cloudfront.net", "/thumbs/"},
        {"d34w7g4gy10iej.cloudfront.net", "/video/"},
        {"", ""},
    }};
    const auto parsed = kavro_core::weburl::WebUrl::parse(url);
    if (!parsed) return false;
    const std::size_t start = url.find("://");
    const std::string_view authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
    if (authority.find('@') != std::string_view::npos) return false;
    if (parsed->scheme != "https" || url.size() > 2048) return false;
    if (std::ranges::find(stand_in_hosts, parsed->host) != stand_in_hosts.end()) return true;
    if (is_storage_host(parsed->host)) return true;
    for (const Row& row : ROWS) {
        if (row.host.empty() || row.host != parsed->host) continue;
        return parsed->path.starts_with(row.prefix) || (!row.other.empty() && parsed->path.starts_with(row.other));
    }
    return false;
}

tl::expected<std::string, FetchErr> fetch_file(http::Http& transport, std::string url,
                                               const std::function<bool(std::string_view)>& check, std::uint64_t limit,
                                               std::stop_token stop) {
    for (int redirects = 0;; ++redirects) {
        if (url.size() < 8 || !url.starts_with("https://") || !check(url)) {
            return tl::make_unexpected(FetchErr::NotAllowed);
        }
        http::HttpRequest request;
        request.url = url;
        request.headers.emplace_back("accept", "*/*");
        auto reply = transport.send(std::move(request), stop);
        if (!reply) return tl::make_unexpected(FetchErr::NoAnswer);
        const std::uint16_t status = reply->status;
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            if (!reply->location || redirects >= 3) return tl::make_unexpected(FetchErr::BadAnswer);
            url = *reply->location;
            continue;
        }
        if (status != 200) return tl::make_unexpected(FetchErr::BadAnswer);
        if (reply->body.size() > limit) return tl::make_unexpected(FetchErr::TooLarge);
        return std::move(reply->body);
    }
}

}  // namespace kavro_net::stock
