// The credits text written beside every exported video: every stock picture and clip, content-library item, web
// medium and licensed music track the project uses, with the notices their licences or sources require; and the one
// table of the sites a visual's "source" can name, with the word for each. Pure functions; nothing fails.
#pragma once

#include "kavro_core/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro_core::credits {

// ---- Sites ----

/// The site key of a source text: one of the table's keys matched exactly; none for anything else.
[[nodiscard]] std::optional<std::string_view> site_of(std::string_view source);
/// The display name of a site key; any text that is not a key comes back unchanged.
[[nodiscard]] std::string_view site_name(std::string_view key);
/// Where a library or stock record first came from, in words; unknown texts come back unchanged.
[[nodiscard]] std::string library_site_name(std::string_view site);
/// The name of the service that provided a visual (its JSON object): a stock site, the library's first site, a web
/// page's host, or a source the table does not know in words. None for the user's own files (source "local", or no
/// source on a visual with a file of its own) and for a visual that names no provider at all.
[[nodiscard]] std::optional<std::string> provider_of(const json::Object& visual);

// ---- Credits ----

/// What the credits need of one main-track cut or overlay.
struct CreditItem {
    std::optional<double> start, end, video_offset, speed;
    std::optional<json::Object> visual;

    /// Read from an item's or overlay's JSON; keys that hold no number (or no object) stay absent.
    [[nodiscard]] static CreditItem of(const json::Value& item);
};

/// One credited music track.
struct MusicCredit {
    std::string title, author, page, license_name, license_url, site;
    bool operator==(const MusicCredit&) const = default;
};

/// The credits file of an exported video: "{stem} credits.txt" beside it (".mp4", ".mov" and ".webm" removed from
/// the name in any letter case).
[[nodiscard]] std::filesystem::path credits_path_for(const std::filesystem::path& video);

/// The licensed music tracks of the project's music clips, each address once.
[[nodiscard]] std::vector<MusicCredit> music_credits(const json::Array& music);

/// The use note of a web or library clip: " (1:03–1:10 used, no sound)".
[[nodiscard]] std::string uses_words(const std::vector<std::pair<double, double>>& ranges, double offset);

/// The pictures-and-clips part: the provided-by line naming the services that really provided the credited media, an
/// empty line, one line per credited medium, and the notices. The user's own files are credited to nobody; with
/// nothing to credit the part is the one line "No photos or videos need credits.".
[[nodiscard]] std::string stock_credits(const std::vector<CreditItem>& items);

/// The whole credits text: the pictures and clips of the main track and the overlays, the music, and the animated
/// emoji line when the project has one.
[[nodiscard]] std::string video_credits(const std::vector<CreditItem>& main, const std::vector<CreditItem>& overlays,
                                        const std::vector<MusicCredit>& music);

}  // namespace kavro_core::credits
