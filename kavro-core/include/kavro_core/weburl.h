// A small, strict reader of http and https web addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::weburl {

/// The parts of an http or https address. Nothing is percent-decoded or normalised beyond the lower-casing of
/// scheme and host.
struct WebUrl {
    std::string scheme;  ///< "http" or "https", lower case
    std::string host;    ///< ASCII lower case, without user part or port; never empty
    std::string path;    ///< as written, without query and fragment; "/" when the address has none
    std::string query;   ///< the text after the first "?" up to any "#", as written; empty when there is no "?"

    /// The parts of `text`, or none unless it is "http://" or "https://" (scheme in any letter case, no leading
    /// white space) followed by a non-empty host. The fragment is dropped.
    [[nodiscard]] static std::optional<WebUrl> parse(std::string_view text);

    /// The value of the first query parameter named exactly `name` (case-sensitive), as written (no decoding);
    /// empty for "name" or "name=", none when no parameter has that name.
    [[nodiscard]] std::optional<std::string> param(std::string_view name) const;
    /// The extension of the path's last segment with its dot, in ASCII lower case (".jpg"); empty when the segment
    /// has no dot or only a leading one (".hidden").
    [[nodiscard]] std::string extension() const;

    bool operator==(const WebUrl&) const = default;
};

}  // namespace kavro_core::weburl
