#pragma once
// The memory of update versions that did not start: after a roll-back the data folder holds a marker
// "update-failed-{version}"; the next start moves it into `update-failed.json`, so automatic checks never offer
// that version again while "Check now" may try it once more. The newest such version stays `untold` until the
// user has seen the notice about it. Failures of the file are silent.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_editor::updates::failed {

inline constexpr std::string_view FILE_NAME = "update-failed.json";
inline constexpr std::string_view MARKER_PREFIX = "update-failed-";

/// "1.4.0" or "1.4.0-beta.2": three runs of digits, then optionally "-" and letters, digits, "." and "-".
[[nodiscard]] bool is_version_tag(std::string_view text);

class FailedVersions {
  public:
    /// Reads the file of `data` and takes in (and deletes) its markers; saves when it took any.
    [[nodiscard]] static FailedVersions load(const std::filesystem::path& data);

    /// Writes the file in one go; a failure is ignored.
    void save() const;
    [[nodiscard]] bool has(std::string_view version) const;
    /// Drops `version` (and `untold` when it is that version) and saves; nothing when it is not held.
    void forget(std::string_view version);
    /// Clears `untold` and saves, once the user has seen the notice.
    void told();

    [[nodiscard]] const std::vector<std::string>& versions() const { return versions_; }
    [[nodiscard]] const std::optional<std::string>& untold() const { return untold_; }

  private:
    std::filesystem::path path_;
    std::vector<std::string> versions_;
    std::optional<std::string> untold_;
};

}  // namespace kavro_editor::updates::failed
