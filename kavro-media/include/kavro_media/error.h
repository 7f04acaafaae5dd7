// FFmpeg failures as values: the library's error code with its description, and the "{stage}: {description}"
// sentence the user sees.
#pragma once

#include <string>
#include <string_view>

namespace kavro_media {

/// An FFmpeg error: its (negative) code and FFmpeg's description of it ("Invalid data found when processing
/// input"). Made in one place only, from the code.
struct AvError {
    int code = 0;
    std::string text;
    bool operator==(const AvError&) const = default;
};

/// "{stage}: {description}", for example "Encoding: Invalid argument".
[[nodiscard]] std::string err(std::string_view stage, const AvError& e);

}  // namespace kavro_media
