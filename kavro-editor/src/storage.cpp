/*
 * Words a byte count for display and reads the chosen projects folder from a text file in the data
 * folder.
 */
#include "kavro_editor/storage.h"

#include <fmt/format.h>

#include "kavro_os/folders.h"

namespace kavro_editor::storage {

std::string size_words(std::uint64_t bytes) {
    if (bytes == 0) {
        return "0 KB";
    }
    const auto b = static_cast<double>(bytes);
    if (bytes < 1'048'576) {
        // At least 1, so 100 bytes read as 1 KB and not 0 KB.
        return fmt::format("{:.0f} KB", std::max(1.0, b / 1024.0));
    }
    if (bytes < 1'073'741'824) {
        return fmt::format("{:.0f} MB", b / 1'048'576.0);
    }
    return fmt::format("{:.1f} GB", b / 1'073'741'824.0);
}

std::optional<std::filesystem::path> chosen_root(const std::filesystem::path& data) {
    const auto text = kavro_os::folders::read_text(data / "projects-root.txt");
    if (!text) {
        return std::nullopt;
    }
    constexpr std::string_view SPACE = " \t\r\n\f\v";
    const auto first = text->find_first_not_of(SPACE);
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = text->find_last_not_of(SPACE);
    // Only the ends are trimmed, so spaces inside a path survive.
    std::filesystem::path root = text->substr(first, last - first + 1);
    std::error_code ec;
    // The error_code overload reports failure without throwing; a missing folder gives nullopt,
    // like an unset one.
    if (!std::filesystem::is_directory(root, ec)) {
        return std::nullopt;
    }
    return root;
}

}  // namespace kavro_editor::storage
