// The one error value of kavro-media: the sentence a person reads, with FFmpeg's error code when FFmpeg gave one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_media {

/// A failure of kavro-media. `text` is the whole sentence to show: FFmpeg's description of its code ("Invalid data
/// found when processing input"), led by the stage when one is named ("Encoding: Invalid argument"), or a sentence of
/// our own ("This computer has no libsvtav1 encoder"). `code` is the (negative) FFmpeg code, which for system errors
/// is the negated `errno` as FFmpeg's own are; 0 when no code stands behind the sentence.
struct MediaError {
    int code = 0;
    std::string text;
    bool operator==(const MediaError&) const = default;
};

/// A sentence of our own, with no code behind it.
[[nodiscard]] MediaError plain(std::string text);

/// The same failure named by its stage: "{stage}: {text}", for example "Encoding: Invalid argument".
[[nodiscard]] MediaError err(std::string_view stage, const MediaError& e);

/// Why nothing can be written in `folder`, as a person reads it, under the negated error number: "Kavro may not
/// write in “/media/usb/Exports”." when the system refuses writing there (its permissions, a read-only disk), "The
/// disk that holds “/media/usb/Exports” is full. Make some room on it, then try again." when the disk has no room; none
/// for any other error, which is not about the folder.
[[nodiscard]] std::optional<MediaError> write_refusal(const std::filesystem::path& folder, int errno_value);

}  // namespace kavro_media
