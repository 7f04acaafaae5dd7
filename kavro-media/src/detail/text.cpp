/*
 * Splits a path's file name at its last dot, both halves relying on one check for a usable name,
 * and lowers ASCII letters.
 */
#include "detail/text.h"

namespace kavro_media::detail {

std::optional<std::string> file_name_of(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // A path ending in a slash, such as "clips/", has an empty filename.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::string> extension_of(const std::filesystem::path& path) {
    auto name = file_name_of(path);
    if (!name) return std::nullopt;
    std::size_t dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    // For "a." this is substr(2), exactly the end, so it gives an empty string and doesn't throw.
    return name->substr(dot + 1);
}

std::optional<std::string> stem_of(const std::filesystem::path& path) {
    auto name = file_name_of(path);
    if (!name) return std::nullopt;
    std::size_t dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name->substr(0, dot);
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 characters fall outside this range and stay unchanged,
        // whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace kavro_media::detail
