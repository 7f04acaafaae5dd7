// The folder of the user's presets: "presets.json" with the preset lists and the brand kit's folder `brand`.
// By default the data folder's "presets"; another chosen folder is remembered in "preset-folder.json" of
// the data folder. Failures are one plain sentence, ready to show.
#pragma once

#include "kavro_core/error.h"
#include "kavro_core/json.h"

#include <tl/expected.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kavro_core::presets_folder {

namespace fs = std::filesystem;

/// Where the presets are kept; made by `open` each time it is needed.
struct PresetFolder {
    fs::path file;            ///< the data folder's "preset-folder.json"
    fs::path default_folder;  ///< the data folder's "presets"
    fs::path folder;          ///< the folder in use: the chosen one, else `default_folder`
};

/// What the settings sheet shows about the folder in use.
struct FolderState {
    fs::path folder;
    bool present = false;  ///< the default folder (made or not yet), or a chosen folder that exists
    bool is_default = false;
    bool operator==(const FolderState&) const = default;
};

enum class MoveOutcome {
    Moved,         ///< presets and brand kit were copied to the new folder, now in use
    UsedExisting,  ///< the new folder already held presets or a brand kit and is used as it is
    Unchanged,     ///< the new folder is the one in use
};

/// The data folder's file naming another chosen presets folder.
inline constexpr std::string_view CHOICE_FILE = "preset-folder.json";

/// Largest "presets.json" kept, in bytes.
inline constexpr std::size_t MAX_PRESETS_BYTES = 8'388'608;

/// The five preset keys "presets.json" may carry, compared exactly.
[[nodiscard]] bool is_preset_key(std::string_view key);

/// Paths equal component by component: repeated and trailing separators and "." components make no
/// difference; ".." and links are taken as written.
[[nodiscard]] bool same(const fs::path& a, const fs::path& b);

/// `inner` lies strictly below `outer` (compared as `same` does).
[[nodiscard]] bool inside(const fs::path& outer, const fs::path& inner);

/// Copies a folder tree; links are followed and their targets' contents copied; existing files are
/// replaced. The first error stops the copy; what was copied stays.
[[nodiscard]] tl::expected<void, std::error_code> copy_dir(const fs::path& from, const fs::path& to);

/// The preset folder of a data folder. Never fails.
[[nodiscard]] PresetFolder open(const fs::path& data_folder);

[[nodiscard]] FolderState state(const PresetFolder& p);

/// The preset lists in file order, unknown keys dropped; empty when there is no file or it is damaged
/// (a damaged file is set aside as "presets.json.damaged-{ms}") or larger than `MAX_PRESETS_BYTES` (set aside
/// unread as "presets.json.too-large-{ms}", and `said`, when given, gets the sentence saying so); none when a
/// chosen folder is missing.
[[nodiscard]] std::optional<json::Object> read(const PresetFolder& p, std::optional<std::string>* said = nullptr);

/// Keeps the lists as "presets.json" (at most 8 MB).
[[nodiscard]] tl::expected<void, CoreError> write(const PresetFolder& p, const json::Object& lists);

/// Makes `folder` the one in use and remembers the choice (forgets it for the default folder). The
/// in-memory change stands even when remembering fails.
[[nodiscard]] tl::expected<void, CoreError> keep(PresetFolder& p, const fs::path& folder);

/// Moves to another folder, carrying the presets and the brand kit along, or adopting those already there.
[[nodiscard]] tl::expected<MoveOutcome, CoreError> move_to(PresetFolder& p, const fs::path& target);

}  // namespace kavro_core::presets_folder
