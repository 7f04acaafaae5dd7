// Reads of a project document and the asset folders that the store's operations share.
#pragma once

#include "kavro_core/fsx.h"
#include "kavro_core/json.h"
#include "kavro_core/project_file.h"

#include <kavro_os/fs.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_core::store::detail {

/// The folders of a project that `write_asset` writes into.
inline constexpr std::array<std::string_view, 4> ASSET_FOLDERS = {"media", "cache", "exports", "narration"};

/// "schemaVersion" as a non-negative whole number taken modulo 256; 0 otherwise.
[[nodiscard]] std::uint8_t schema_byte(const json::Value& document);
[[nodiscard]] std::uint8_t schema_byte(const json::Object& document);

/// "requires" is an array holding "glyphworks".
[[nodiscard]] bool requires_glyphworks(const json::Object& document);

/// "items" is a non-empty array.
[[nodiscard]] bool has_items(const json::Value& document);
[[nodiscard]] bool has_items(const json::Object& document);

/// Why a project file the system would not read can't be opened, to follow "This project file can't be opened: "
/// ("Kavro isn't allowed to read it."); none for a failure of the disk itself, which the file's checks then word.
[[nodiscard]] std::optional<std::string> unread_reason(const kavro_os::IoError& e);

/// A file read at most once, on first use.
class LazyJson {
  public:
    explicit LazyJson(std::filesystem::path path) : path_(std::move(path)) {}
    /// The parsed file; none when it cannot be read or parsed.
    [[nodiscard]] const std::optional<json::Value>& get() {
        if (!read_) {
            value_ = project_file::read(path_);
            read_ = true;
        }
        return value_;
    }

  private:
    std::filesystem::path path_;
    bool read_ = false;
    std::optional<json::Value> value_;
};

}  // namespace kavro_core::store::detail
