// The files of a project brought back from the account: the account keeps a project's edits and the list of its
// media, never the files, so a restored project takes them from another copy of itself on this computer (the other
// edition's projects folder, or the folder a restore as a copy came beside), and names what none of them holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::store::restored_media {

/// What a restored project's folder now holds of its media.
struct Brought {
    std::size_t linked = 0;            ///< files taken from another copy (hard links where the disk allows)
    std::vector<std::string> missing;  ///< names of the files its cuts and layers use that are on no copy, each once
    bool operator==(const Brought&) const = default;
};

/// Fills `folder` (a project just restored) with the files that `<place>/<original_id>` holds and it lacks, for each
/// of `places` in order (a place that is `folder` itself is passed over), leaving out the project file, its backups,
/// its history, restore points and exports; then names the media its cuts and layers still miss. Files are linked
/// (copied across disks) and never replace one the folder has. Looks at the disk: not for the UI thread.
[[nodiscard]] Brought bring_in(const std::filesystem::path& folder, std::string_view original_id,
                               std::span<const std::filesystem::path> places);

/// The sentence of a restore: "“{name}” is back on this computer." (or as a copy), followed, when files are
/// missing, by how many and which (the first three named) and what to do.
[[nodiscard]] std::string restored_words(std::string_view name, bool as_copy, const Brought& brought);

}  // namespace kavro_core::store::restored_media
