#pragma once
// How a count of files dragged over the window is said on its drop targets (the home page's and the editor's).

#include <cstddef>
#include <string>

namespace kavro_editor::file_count {

/// "1 file" or "{n} files".
[[nodiscard]] std::string label(std::size_t count);

}  // namespace kavro_editor::file_count
