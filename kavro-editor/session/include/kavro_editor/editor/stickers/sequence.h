#pragma once
// Numbered pictures made into one animated sticker: the pictures of a folder in play order, written as a looping
// animated PNG on a worker (progress per frame, stopped when asked) and then added like an own sticker file.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kavro_editor::editor::stickers {

/// Most pictures one sequence takes.
inline constexpr std::size_t MAX_SEQUENCE = 300;
/// The longest side of a sequence sticker's frames, in pixels.
inline constexpr std::uint32_t SEQUENCE_PX = 512;

inline constexpr std::string_view NO_PICTURES = "No pictures there.";

/// The regular files directly in `folder`, sorted by path; at most `limit` of them (a folder holding more is cut,
/// which the maker then refuses as too many).
[[nodiscard]] std::vector<std::filesystem::path> folder_pictures(const std::filesystem::path& folder,
                                                                 std::size_t limit = 100000);

/// What making a sequence sticker came to: the sticker file, or the sentence to say; `stopped` when it was asked
/// to stop (nothing is said or added then).
struct SequenceAnswer {
    std::optional<std::filesystem::path> file;
    std::string sentence;
    bool stopped = false;
};

/// Makes the animated PNG of the pictures among `paths` in play order at `fps` (1 to 50) frames per second under
/// `cache` / a new folder / "{name}.png"; `done` hears the frames written. Runs as long as encoding takes: for a
/// worker thread.
[[nodiscard]] SequenceAnswer make_sequence(const std::vector<std::filesystem::path>& paths,
                                           const std::optional<std::string>& name, std::uint32_t fps,
                                           const std::filesystem::path& cache, const std::stop_token& stop,
                                           std::atomic<std::uint32_t>& done);

/// The count of picture names among `paths`.
[[nodiscard]] std::size_t picture_count(const std::vector<std::filesystem::path>& paths);

}  // namespace kavro_editor::editor::stickers
