// The pure side of a clip from a web link: the facts kept about a page while its window is chosen, the page's
// canonical address, the media addresses of its stills, the address of one window of it and the video record of
// that window. Nothing here touches the network or the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_net::link {

/// What the editor keeps of a page while the user picks a window of it.
struct LinkInfo {
    std::optional<double> width;
    std::optional<double> height;
    std::string url;  ///< canonical (`canonical_page`)
    std::string title;
    std::vector<std::string> stills;      ///< media addresses ("kavro-media://web/{sha256}.{ext}")
    std::vector<std::string> web_stills;  ///< the same stills' https addresses, index for index
    std::optional<std::string> creator;
    std::optional<std::string> licence;
    double duration = 0;  ///< seconds, as the reader reported it
    bool operator==(const LinkInfo&) const = default;
};

/// The video record of the window `start`–`end` (seconds) of the page: its clip file is the window's address, its
/// pictures the first stills. Never fails: missing sizes are 1280 × 720, a missing title falls back to the creator
/// or the host.
[[nodiscard]] kavro_core::json::Object link_visual(const LinkInfo& info, double start, double end);

/// The public https form of a page address without its fragment; none for any other address.
[[nodiscard]] std::optional<std::string> canonical_page(std::string_view text);

/// The media address a still picture is kept under: "kavro-media://web/", the SHA-256 of `text` as given, and the
/// picture's extension ("jpg" when its path names none); none unless `text` is a public https address.
[[nodiscard]] std::optional<std::string> still_media_url(std::string_view text);

/// `url` with the temporal fragment "#t={start},{end}", each rounded to milliseconds.
[[nodiscard]] std::string clip_window_url(std::string_view url, double start, double end);

/// `x` rounded to three decimals, halves away from zero (−0.0004 gives −0).
[[nodiscard]] double fixed3(double x);

/// The host of an http or https address without a leading "www."; empty for anything else.
[[nodiscard]] std::string host_of(std::string_view text);

}  // namespace kavro_net::link
