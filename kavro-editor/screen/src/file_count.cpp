#include "kavro_editor/file_count.h"

#include <fmt/format.h>

namespace kavro_editor::file_count {

std::string label(std::size_t count) { return count == 1 ? std::string("1 file") : fmt::format("{} files", count); }

}  // namespace kavro_editor::file_count
