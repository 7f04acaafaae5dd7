/*
 * Picks the status, content type and location out of an answer's head, one raw line at a time.
 * ReplyHead::feed tests a line as a status line, the empty line, a folded continuation and a
 * header, in that order, and last_ remembers which stored header a continuation would spoil. A
 * status line starts over through reset, so an interim head leaves no headers behind. Values are
 * stored trimmed and checked only when content_type() or location() is read.
 */
#include "http/reply_head.h"

#include <charconv>

namespace kavro_net::http::detail {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view without_line_end(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// "HTTP/1.1 200 OK", "HTTP/2 404": the three digits after the first space.
std::optional<std::uint16_t> status_of(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") return std::nullopt;
    const auto space = line.find(' ');
    // Three characters must follow the space: in "HTTP/2 404" it is at 6 and the size is 10, just
    // enough.
    if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
    const auto digits = line.substr(space + 1, 3);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars may stop early, as in "20x", so the end is checked as well; "099" fails for being
    // below 100.
    if (ec != std::errc{} || end != digits.data() + 3 || value < 100) return std::nullopt;
    if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

bool same_field_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool visible_ascii(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative, so the range is tested on the
        // unsigned value.
        const auto b = static_cast<unsigned char>(c);
        if (!(b == '\t' || (b >= 0x20 && b < 0x7f))) return false;
    }
    return true;
}

std::string content_type_of(std::string_view value) {
    // The whole value must pass, also the part after the ";" that is cut off: "text/html;
    // charset=utf-8" gives "text/html".
    if (!visible_ascii(value)) return {};
    return std::string(trim(value.substr(0, value.find(';'))));
}

std::optional<std::string> location_of(std::string_view value) {
    if (!visible_ascii(value)) return std::nullopt;
    return std::string(value);
}

void ReplyHead::reset() {
    // status_ is not cleared here; feed sets it right after.
    complete_ = false;
    content_type_.reset();
    location_.reset();
    content_type_bad_ = false;
    location_bad_ = false;
    last_ = Last::Other;
}

void ReplyHead::feed(std::string_view raw) {
    if (complete_) return;  // trailers after the body are not the head
    const auto line = without_line_end(raw);
    if (const auto status = status_of(line)) {
        reset();
        status_ = *status;
        return;
    }
    if (line.empty()) {
        // The end of an interim head (100 Continue) is followed by the next status line.
        if (status_ >= 200) complete_ = true;
        last_ = Last::Other;
        return;
    }
    // Tested before the colon search, or a continuation such as " a: b" would be read as a header.
    if (is_space(line.front())) {
        // An obsolete folded continuation: the header it continues is not taken as sent.
        if (last_ == Last::ContentType) content_type_bad_ = true;
        if (last_ == Last::Location) location_bad_ = true;
        return;
    }
    const auto colon = line.find(':');
    // Stays Other for unrelated and repeated headers, so a continuation of those does not spoil
    // the stored value.
    last_ = Last::Other;
    if (colon == std::string_view::npos) return;
    const auto name = line.substr(0, colon);
    const auto value = trim(line.substr(colon + 1));
    if (same_field_name(name, "content-type")) {
        if (!content_type_) {
            content_type_ = std::string(value);
            last_ = Last::ContentType;
        }
    } else if (same_field_name(name, "location")) {
        if (!location_) {
            location_ = std::string(value);
            last_ = Last::Location;
        }
    }
}

std::string ReplyHead::content_type() const {
    if (!content_type_ || content_type_bad_) return {};
    return content_type_of(*content_type_);
}

std::optional<std::string> ReplyHead::location() const {
    if (!location_ || location_bad_) return std::nullopt;
    return location_of(*location_);
}

}  // namespace kavro_net::http::detail
