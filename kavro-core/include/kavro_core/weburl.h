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

    bool operator==(const WebUrl&) const = default;
};

}  // namespace kavro_core::weburl
