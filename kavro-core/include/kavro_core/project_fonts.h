// The fonts a project keeps with it ("fonts": [{"family", "faces": [{"file", "weight", "style", "format"}]}]), so
// that its titles draw the same on a machine without the user's own fonts. The text library writes the list and
// copies the files; this reads the stored list as it is.
#pragma once

#include "kavro_core/json.h"

#include <optional>
#include <string_view>

namespace kavro_core::project_fonts {

/// The stored font list among a project's kept keys, of any type; null when the project keeps none.
[[nodiscard]] const json::Value* stored(const json::Kept& project_extra);

/// The faces of a stored font entry when they are an array; null otherwise (and for an entry that is not an
/// object).
[[nodiscard]] const json::Array* faces_of(const json::Value& entry);

/// The "family" text of a stored font entry; none when it has none or is not an object.
[[nodiscard]] std::optional<std::string_view> family_of(const json::Value& entry);

/// One stored face of a font entry, viewed in place.
struct Face {
    std::optional<std::string_view> file;  ///< "file": the font file inside the project folder
    const json::Value* weight = nullptr;   ///< "weight" of any form (a number or a [low, high] range); null when absent
    std::optional<std::string_view> style;  ///< "style": "italic" or "normal"
};
[[nodiscard]] Face face_of(const json::Object& face);

}  // namespace kavro_core::project_fonts
