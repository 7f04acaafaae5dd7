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
    std::size_t linked = 0;  ///< files taken from another copy (hard links where the disk allows)
    /// What names each file its cuts and layers show that is on no copy, each file once: its file name, or for a stock
    /// clip or picture the name the editor's media gives it ("Pexels · Ada"), so two files may share a name.
    std::vector<std::string> missing;
    bool voice_missing = false;  ///< the project plays a voiceover and no copy holds its "voiceover.wav"
    bool operator==(const Brought&) const = default;
};

/// Fills `folder` (a project just restored) with the files that `<place>/<original_id>` holds and it lacks, for each
/// of `places` in order (a place that is `folder` itself is passed over), leaving out the project file, its backups,
/// its history, restore points and exports; then names the media its cuts and layers still miss (a stock clip whose
/// kept copy is on no copy too) and whether its voiceover is missing. Files are linked
/// (copied across disks) and never replace one the folder has. Looks at the disk: not for the UI thread.
[[nodiscard]] Brought bring_in(const std::filesystem::path& folder, std::string_view original_id,
                               std::span<const std::filesystem::path> places);

/// The sentence of a restore: "“{name}” is back on this computer." (or, for a copy, that it is one and the first
/// stays as it is), followed, when files are
/// missing, by how many and which (the first three names, then how many more files) and what to do, and then, when
/// the voiceover is missing, that the video plays without it.
[[nodiscard]] std::string restored_words(std::string_view name, bool as_copy, const Brought& brought);

}  // namespace kavro_core::store::restored_media
