// Which files of a folder form a picture sequence, in which order the pictures play, and what the sequence is
// called. Pure: file names only, the disk is never touched.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_core::sequence {

/// Whether the name's last extension is "png", "jpg", "jpeg" or "webp" (any letter case): "clip.png.txt" is not a
/// picture, ".png" is.
[[nodiscard]] bool is_picture_name(std::string_view name);

/// The value of the last run of ASCII digits in the name's stem ("shot_007.png" is 7); none without digits.
[[nodiscard]] std::optional<double> number_of(std::string_view name);

/// The positions of the picture names in `names`, in play order: by frame number, ties (and names without one) in
/// the bin's natural order, equal names in list order.
[[nodiscard]] std::vector<std::size_t> order(const std::vector<std::string>& names);

/// The sequence's name: `name` when given and not empty, else the first file's stem without its trailing digits
/// and the separators before them (white space, "-", "_", "."); at most 60 UTF-16 units. May be empty.
[[nodiscard]] std::string name_of(const std::optional<std::string>& name, const std::optional<std::string>& first);

}  // namespace kavro_core::sequence
