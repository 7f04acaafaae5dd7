// The part of an answer's head the transport reads itself: the status line, `content-type` and `location`, fed
// one raw line at a time as the connection hands them over (interim 1xx heads are dropped when the next begins).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_net::http::detail {

/// Whether two header names are the same, letter case aside.
[[nodiscard]] bool same_field_name(std::string_view a, std::string_view b);

/// Whether every byte is visible ASCII, a space or a tab.
[[nodiscard]] bool visible_ascii(std::string_view text);

/// A `content-type` value cut at the first ";" and trimmed of white space; empty when it is not visible ASCII.
[[nodiscard]] std::string content_type_of(std::string_view value);

/// A `location` value as sent; none when it is not visible ASCII.
[[nodiscard]] std::optional<std::string> location_of(std::string_view value);

class ReplyHead {
  public:
    /// One line of the head with its line end ("HTTP/1.1 200 OK\r\n", "Location: /x\r\n", "\r\n").
    void feed(std::string_view line);
    /// Whether the final head (status 200 or more) has ended.
    [[nodiscard]] bool complete() const { return complete_; }
    /// The status of the latest status line; 0 before one.
    [[nodiscard]] std::uint16_t status() const { return status_; }
    [[nodiscard]] std::string content_type() const;
    [[nodiscard]] std::optional<std::string> location() const;

  private:
    void reset();
    std::uint16_t status_ = 0;
    bool complete_ = false;
    // The first value of each header, as sent; a folded continuation spoils it.
    std::optional<std::string> content_type_;
    std::optional<std::string> location_;
    bool content_type_bad_ = false;
    bool location_bad_ = false;
    enum class Last { Other, ContentType, Location } last_ = Last::Other;
};

}  // namespace kavro_net::http::detail
