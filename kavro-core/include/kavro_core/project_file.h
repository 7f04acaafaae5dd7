// Reading a project document from outside the running program (project.json, its backup, a version, a package's
// copy, the account server's copy) within bounds that fit real projects.
#pragma once

#include "kavro_core/json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kavro_core::project_file {

/// The longest document read, in bytes. The largest project measured (50,000 cuts, 20,000 layers, 5,000 music clips
/// and 100,000 timed words) is 31 MB of text; a five-hour screen recording zoomed every 2 s adds under 1 MB to
/// its clip. Twice the largest, and the most the account server's transport carries.
inline constexpr std::uint64_t MAX_BYTES = std::uint64_t{64} << 20;

/// The memory a document's tree may take per byte of its text. Real projects take 3.5 (long word lists) to 4.7
/// (a recording's zooms) times their text; texts of long lists of small numbers or of tiny lists, which no project
/// writes, take fifteen to thirty times and are refused as soon as the tree passes the bound, so that opening a
/// file never takes more than some ten times its size.
inline constexpr std::size_t MEMORY_PER_BYTE = 6;

/// What a document of `text_bytes` bytes may cost: `MAX_BYTES`, and `MEMORY_PER_BYTE` × its own size (at least
/// `json::MIN_MEMORY`).
[[nodiscard]] json::Bounds bounds_of(std::size_t text_bytes);

/// The document of `text`, parsed within `bounds_of(text.size())` (a large one in pieces on several threads).
/// Fails as `json::parse` does, with `ReadError::too_large` set for a text over its bounds. A number beyond the
/// largest double is read as null: a value that can't be read, which costs only its own part of the project.
[[nodiscard]] json::Read<json::Value> parse(std::string_view text);

/// The document in the file at `path`, read within the same bounds: a file over `MAX_BYTES` is refused before it
/// is read, and only a regular file is opened. None on any failure.
[[nodiscard]] std::optional<json::Value> read(const std::filesystem::path& path);

/// The sentence for a document file over `MAX_BYTES`.
inline constexpr std::string_view TOO_LONG = "This project file can't be opened: it is larger than 64 MB.";
/// The sentence for a document whose tree would take more memory than its size allows.
inline constexpr std::string_view TOO_DENSE = "This project file can't be opened: it holds more than a project can.";

}  // namespace kavro_core::project_file
