// The writer of the starter library folder: each item in the library's kept form under its kind's folder, with its
// payload beside it, and the ids made from the items' app ids so that every build writes the same folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"

namespace kavro_starter::gen {

namespace json = kavro_core::json;

/// A payload file of an item.
struct Payload {
    std::string type;  ///< its media type
    std::vector<std::uint8_t> bytes;
};

/// One starter item before it is written.
struct Item {
    std::string kind, app_id, name, group;
    json::Object data;
    std::optional<Payload> payload;
    std::optional<json::Object> meta;  ///< music and sounds: credits and facts
};

/// The library id of an app id: 36 lower-case hex characters in groups of 8, 4, 4, 4 and 12, the same each build.
[[nodiscard]] std::string id_of(std::string_view app_id);

/// Writes every item to `folder` (emptied first). Fails with a sentence when a file cannot be written or two
/// items share an app id.
[[nodiscard]] std::optional<std::string> write_all(const std::filesystem::path& folder, std::vector<Item> items);

/// Parses JSON text the generator itself holds; stops the program when it does not parse.
[[nodiscard]] json::Object object(std::string_view text);

// The makers of each shelf's items.
void add_effects(std::vector<Item>& out);
void add_filters(std::vector<Item>& out);
void add_transitions(std::vector<Item>& out);
void add_captions(std::vector<Item>& out);
void add_text(std::vector<Item>& out);
void add_animations(std::vector<Item>& out);
void add_stickers(std::vector<Item>& out);
void add_sounds(std::vector<Item>& out);

}  // namespace kavro_starter::gen
