/*
 * Answers small questions about library entries: which data file a payload shows, whether a text
 * fits a search, and where a named file or preview lies in a folder. Nothing is kept between
 * calls, and a refusal is an empty optional or false. The two path functions judge the name first
 * and look at the disk afterwards.
 */
#include "kavro_editor/editor/library_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace kavro_editor::editor::library_files {
namespace {

namespace fs = std::filesystem;

// The error code form keeps a missing or unreadable path from throwing; it simply counts as no
// file.
bool is_regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::string_view> shown_data_file(const kavro_core::json::Value& payload) {
    namespace json = kavro_core::json;
    const json::Object* data = payload.if_object();
    if (data == nullptr || json::str_of(*data, "engine") != std::optional<std::string_view>("data"))
        return std::nullopt;
    const json::Value* shown = data->if_contains("shown");
    // Only an explicit false hides the entry; an absent or non-boolean value counts as shown.
    if (shown != nullptr && shown->is_bool() && !shown->get_bool()) return std::nullopt;
    return json::str_of(*data, "file");
}

// Each word must occur somewhere, in any order: "blue sky" fits "Sky in Blue". A blank search fits
// everything.
bool words_match(std::string_view text, std::string_view search) {
    const std::string hay = lower(text);
    const std::string words = lower(search);
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && std::isspace(static_cast<unsigned char>(words[i]))) ++i;
        std::size_t j = i;
        while (j < words.size() && !std::isspace(static_cast<unsigned char>(words[j]))) ++j;
        if (j > i && hay.find(words.substr(i, j - i)) == std::string::npos) return false;
        i = j;
    }
    return true;
}

std::optional<fs::path> file_inside(const fs::path& folder, std::string_view name) {
    const fs::path relative(name);
    if (name.empty() || relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    fs::path whole = folder / relative;
    std::error_code ec;
    // The link test stands apart because the regular-file test follows links and would accept one.
    if (fs::is_symlink(whole, ec) || !is_regular(whole)) return std::nullopt;
    return whole;
}

std::optional<fs::path> preview_of(const fs::path& folder, std::string_view id, std::uint64_t version) {
    if (id.empty() || id.find('/') != std::string_view::npos || id == "..") return std::nullopt;
    fs::path preview = folder / "previews" / fmt::format("{}@{}.webp", id, version);
    if (!is_regular(preview)) return std::nullopt;
    return preview;
}

}  // namespace kavro_editor::editor::library_files
