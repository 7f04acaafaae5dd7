// Web addresses of the update feed: normalising, resolving against the feed's folder, and the test of which
// addresses a download may come from.
#include "kavro_net/update.h"

#include "update/text.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace kavro_net::update {
namespace {

using detail::is_ascii_digit;
using detail::is_ascii_letter;
// Changes A to Z only, without regard to the locale. Bytes of multi-byte UTF-8 characters pass
// through unchanged, so lowering a host cannot break them.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = lower(c);
    return out;
}

// Strips bytes up to 0x20, control characters as well as the space. The cast matters where char is
// signed: a UTF-8 byte such as 0xC3 would be negative there and be trimmed away as a control. The
// result is a view into the caller's text.
std::string_view trim_controls(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    return text;
}

// The scheme before the first ":", lower-cased, or absent when the text has none of the allowed form.
std::optional<std::string> scheme_of(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !is_ascii_letter(text[0])) return std::nullopt;
    // A character outside the set means the colon belongs to something else. In "a/b:c" the slash
    // comes first, so there is no scheme and resolve treats the text as a relative link.
    for (const char c : text.substr(0, colon)) {
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return lowered(text.substr(0, colon));
}

// Unicode white space in UTF-8 beyond ASCII: U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000.
bool has_unicode_space(std::string_view s) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (at(i) == 0xC2 && i + 1 < s.size() && (at(i + 1) == 0x85 || at(i + 1) == 0xA0)) return true;
        // The two-byte spaces are tested before this line so that one at the very end is still
        // found. The tests below read two bytes ahead, and this keeps them inside the text.
        if (i + 2 >= s.size()) continue;
        if (at(i) == 0xE1 && at(i + 1) == 0x9A && at(i + 2) == 0x80) return true;
        if (at(i) == 0xE2 && at(i + 1) == 0x80 &&
            (at(i + 2) <= 0x8A || at(i + 2) == 0xA8 || at(i + 2) == 0xA9 || at(i + 2) == 0xAF))
            return true;
        if (at(i) == 0xE2 && at(i + 1) == 0x81 && at(i + 2) == 0x9F) return true;
        if (at(i) == 0xE3 && at(i + 1) == 0x80 && at(i + 2) == 0x80) return true;
    }
    return false;
}

bool host_ok(std::string_view host) {
    if (host.empty() || has_unicode_space(host)) return false;
    for (const char c : host) {
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') return false;
        // Percent escapes in a host are refused, not decoded, so a host has no second, escaped
        // spelling here.
        if (c == '%' || c == '<' || c == '>' || c == '^' || c == '|') return false;
    }
    return true;
}

// The port as kept: absent for none or the default, else its decimal number; false when unreadable.
bool read_port(std::string_view text, std::string_view scheme, std::optional<std::string>& port) {
    port.reset();
    if (text.empty()) return true;
    for (const char c : text) {
        if (!is_ascii_digit(c)) return false;
    }
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    // With leading zeros gone, six or more digits must exceed 65535. Five digits at most fit the
    // unsigned value, which is why the result of from_chars is not tested. "00080" arrives here as
    // "80".
    if (text.size() > 5) return false;
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > 65535) return false;
    // The default port is dropped so that an address with it and one without it get the same
    // origin. Port 443 on http is not the default and is kept.
    if ((scheme == "http" && value == 80) || (scheme == "https" && value == 443)) return true;
    port = std::to_string(value);
    return true;
}

// The query escapes the single quote; paths and fragments escape the backtick and braces instead.
// "%" is in neither set, so text that is already escaped passes through encode unchanged and can
// be encoded twice without harm.
bool in_set(char c, bool query) {
    if (query) return c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>';
    return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
}

// The escaped spellings count too, because encode leaves "%2e" as it is and remove_dots would
// otherwise take it for an ordinary name.
bool is_single_dot(std::string_view p) { return p == "." || p == "%2e" || p == "%2E"; }
bool is_double_dot(std::string_view p) { return p == ".." || p == ".%2e" || p == "%2e." || p == "%2e%2e"; }

// An IPv4 address in dotted form, or absent.
std::optional<std::array<int, 4>> dotted_ipv4(std::string_view host) {
    if (host.size() > 15) return std::nullopt;
    std::array<int, 4> octets{};
    std::size_t n = 0;
    std::size_t start = 0;
    while (true) {
        const auto dot = host.find('.', start);
        const auto piece = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Refusing a fifth piece here keeps the write to octets in range. Three digits at most
        // keep the value at 999 or less, so it cannot overflow before the test against 255.
        if (piece.empty() || piece.size() > 3 || n == 4) return std::nullopt;
        int value = 0;
        for (const char c : piece) {
            if (!is_ascii_digit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return std::nullopt;
        octets[n++] = value;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (n != 4) return std::nullopt;
    return octets;
}

}  // namespace

// Works from left to right: scheme, authority, host and port, then path and the rest. A returned
// Url has scheme http or https, a non-empty lower-cased host, a path that starts with "/", and a
// rest that is empty or starts with "?" or "#". The other functions rely on this.
std::optional<Url> Url::parse(std::string_view input) {
    const auto text = trim_controls(input);
    const auto scheme = scheme_of(text);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;
    // scheme_of succeeded, so the colon exists. Any number of slashes or backslashes may follow
    // it, even none.
    std::size_t at = text.find(':') + 1;
    while (at < text.size() && (text[at] == '/' || text[at] == '\\')) ++at;
    const auto end = text.find_first_of("/\\?#", at);
    auto authority = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const std::string_view after = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    // The last "@" ends the user part, so "a@b@c" has the host "c". The user part is not kept in
    // the Url.
    if (const auto user = authority.rfind('@'); user != std::string_view::npos) authority.remove_prefix(user + 1);

    Url url;
    url.scheme = *scheme;
    std::string_view port_text;
    if (!authority.empty() && authority.front() == '[') {
        // Colons inside the brackets belong to the address, so the port is looked for only after
        // "]". "[::1]:8443" gives the host "[::1]" and the port text "8443".
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = "[" + lowered(authority.substr(1, close - 1)) + "]";
        if (close + 1 < authority.size() && authority[close + 1] == ':') port_text = authority.substr(close + 2);
    } else {
        const auto colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            port_text = authority.substr(colon + 1);
            authority = authority.substr(0, colon);
        }
        url.host = lowered(authority);
    }
    if (!host_ok(url.host)) return std::nullopt;
    if (!read_port(port_text, url.scheme, url.port)) return std::nullopt;

    std::string rest(after);
    for (auto& c : rest) {
        if (c == '\\') c = '/';
    }
    auto [path, tail] = split_rest(rest);
    url.path = path.empty() ? std::string("/") : remove_dots(encode(path, false));
    url.rest = encode_rest(tail);
    return url;
}

std::string Url::origin(const Url& url) {
    auto out = url.scheme + "://" + url.host;
    if (url.port) out += ":" + *url.port;
    return out;
}

std::string Url::text(const Url& url) { return origin(url) + url.path + url.rest; }

std::string encode(std::string_view text, bool query) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The unsigned byte keeps both HEX indexes between 0 and 15; a negative char would index
        // outside the table. "é" is the bytes C3 A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c <= 0x7E && !in_set(ch, query)) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0F];
        }
    }
    return out;
}

std::string encode_rest(std::string_view rest) {
    if (rest.empty()) return {};
    if (rest.front() == '#') return encode(rest, false);
    const auto hash = rest.find('#');
    // Text that gets this far starts with "?", so any "#" is at position 1 or later and the
    // subtraction cannot wrap. "?a b#c d" becomes "?a%20b#c%20d".
    auto out = "?" + encode(rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1), true);
    if (hash != std::string_view::npos) out += "#" + encode(rest.substr(hash + 1), false);
    return out;
}

// The delimiter stays with the second part, so "/a?x#y" splits into "/a" and "?x#y". encode_rest
// needs it there to tell a query from a fragment.
std::pair<std::string, std::string> split_rest(std::string_view text) {
    const auto at = text.find_first_of("?#");
    if (at == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at))};
}

// Splits the path at "/" and keeps the surviving pieces on a stack: "/a/b/../c" becomes "/a/c". A
// ".." with nothing left to remove is dropped, so a path cannot climb above the root. The pieces
// are views into the argument, which must outlive the call.
std::string remove_dots(std::string_view path) {
    std::vector<std::string_view> stack;
    std::vector<std::string_view> pieces;
    // Skips the first character without looking at it, so a non-empty path must start with "/".
    // Both callers see to that.
    std::size_t start = path.empty() ? 0 : 1;
    while (true) {
        const auto slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto piece = pieces[i];
        const bool single = is_single_dot(piece);
        const bool dots = is_double_dot(piece);
        if (dots && !stack.empty()) stack.pop_back();
        if (!single && !dots) stack.push_back(piece);
        // A dot piece at the end names a folder, so an empty piece is added to keep the closing
        // slash: "/a/b/.." gives "/a/", not "/a".
        if ((single || dots) && i + 1 == pieces.size()) stack.emplace_back();
    }
    std::string out = "/";
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) out += '/';
        out += stack[i];
    }
    return out;
}

std::optional<std::string> resolve(std::string_view link_text, std::string_view base_text) {
    const auto link = trim_controls(link_text);
    if (const auto scheme = scheme_of(link)) {
        // A link with another scheme comes back trimmed but otherwise untouched, so a result is
        // not necessarily a web address. is_update_url refuses such a text, because Url::parse
        // does.
        if (*scheme != "http" && *scheme != "https") return std::string(link);
        const auto url = Url::parse(link);
        if (!url) return std::nullopt;
        return Url::text(*url);
    }
    const auto base = Url::parse(base_text);
    if (!base) return std::nullopt;
    std::string relative(link);
    for (auto& c : relative) {
        if (c == '\\') c = '/';
    }
    // A link starting with "//" names its own host and takes only the scheme from the base.
    if (relative.starts_with("//")) {
        const auto url = Url::parse(base->scheme + "://" + relative.substr(2));
        if (!url) return std::nullopt;
        return Url::text(*url);
    }
    auto [path, rest] = split_rest(relative);
    std::string tail;
    // A link without a path stays on the base's path. An empty link also keeps the base's query
    // and fragment, while "?x" replaces them.
    if (path.empty()) {
        path = base->path;
        tail = relative.empty() ? base->rest : encode_rest(rest);
    } else {
        // Cuts the base after its last slash: "/feed/latest.json" with "app.zip" gives
        // "/feed/app.zip". A parsed path starts with "/", so rfind always finds one.
        if (path.front() != '/') path = base->path.substr(0, base->path.rfind('/') + 1) + path;
        tail = encode_rest(rest);
    }
    return Url::origin(*base) + remove_dots(encode(path, false)) + tail;
}

// Any host will do over https. Plain http passes only for this computer or an IPv4 address in the
// ranges tested at the end; other host names are refused without being looked up.
bool is_update_url(std::string_view text) {
    const auto url = Url::parse(text);
    if (!url) return false;
    if (url->scheme == "https") return true;
    std::string_view host = url->host;
    if (host.starts_with('[')) host.remove_prefix(1);
    if (host.ends_with(']')) host.remove_suffix(1);
    if (host == "localhost" || host == "::1") return true;
    const auto ip = dotted_ipv4(host);
    if (!ip) return false;
    const auto [a, b, c, d] = *ip;
    (void)c;
    (void)d;
    // For 172 the second octet decides: 16 and 31 pass, 15 and 32 do not.
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

// Leaves out scheme, query, fragment and closing slashes, so http and https forms of one folder
// give the same text. "Host:8443/feed/?x=1" over https becomes "host:8443/feed". Empty or
// unreadable input gives no value.
std::optional<std::string> source_of(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const auto url = Url::parse(text);
    if (!url) return std::nullopt;
    auto out = url->host + (url->port ? ":" + *url->port : std::string{}) + url->path;
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace kavro_net::update
