#pragma once
// The media back end's self test: small files written with every video encoder an export uses and read back, the
// four sound-only formats written and read back, and the decoders the editor needs looked up. One line a check.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kavro_media::self_check {

/// One check: what it is about, and why it failed (none when it passed).
struct Line {
    std::string name;
    std::optional<std::string> error;
    bool operator==(const Line&) const = default;
};

/// Runs every check in `folder` (which must exist and be writable): five video lines, four sound lines and twelve
/// decoder lines, in that order. A failure is kept in its line and the run goes on.
[[nodiscard]] std::vector<Line> run(const std::filesystem::path& folder);

/// FFmpeg's licence text, one line.
[[nodiscard]] std::string ffmpeg_licence();

}  // namespace kavro_media::self_check
