#pragma once
// Caption presets: a caption look the user saved under a name, to give to any caption track of any project later.
// They belong to the user and are kept in the preferences as a list, newest first, of at most `MAX_PRESETS`
// objects {"id", "name", "look"}; the look is a track's settings without its switch, its edited words and its
// place. Everything here is pure: the callers store the list and write the track.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_text/captions/settings.h"

namespace kavro_editor::editor::captions::presets {

/// The most presets kept: a newer one pushes the oldest out.
inline constexpr std::size_t MAX_PRESETS = 50;

struct CaptionPreset {
    std::string id;                ///< "p" and the saving time in milliseconds, lower-case hexadecimal
    std::string name;              ///< "My style N"
    kavro_core::json::Value look;  ///< the saved look, as stored
    bool operator==(const CaptionPreset&) const = default;

    /// The stored form: {"id", "name", "look"}.
    [[nodiscard]] kavro_core::json::Object to_value() const;
};

/// The presets of a stored list, in order; entries without a text "id" and "name" and a "look" are left out, and
/// a value that is not a list gives none.
[[nodiscard]] std::vector<CaptionPreset> presets_of(const kavro_core::json::Value& list);

/// The stored form of a list.
[[nodiscard]] kavro_core::json::Value list_value(const std::vector<CaptionPreset>& list);

/// The preset's look as settings, switched on; none when the look is not settings.
[[nodiscard]] std::optional<kavro_text::captions::settings::CaptionSettings> settings_of(const CaptionPreset& preset);

/// The look to save from a track's settings: their stored form without "on", "edits", "x" and "y".
[[nodiscard]] std::optional<kavro_core::json::Value> look_of(const kavro_text::captions::settings::CaptionSettings& s);

/// Puts a new preset of `settings`, saved at `now_ms` (milliseconds since 1970), at the front of `list` under the
/// first "My style N" name not taken, keeping at most `MAX_PRESETS`; a copy of it, or none when the settings
/// cannot be saved (the list is then unchanged).
[[nodiscard]] std::optional<CaptionPreset> save(std::vector<CaptionPreset>& list,
                                                const kavro_text::captions::settings::CaptionSettings& settings,
                                                std::int64_t now_ms);

/// The settings a track gets when `preset` is given to it: the preset's look with the track's own switch, place,
/// edited and heard words; none when the preset's look is not settings.
[[nodiscard]] std::optional<kavro_text::captions::settings::CaptionSettings> apply(
    const kavro_text::captions::settings::CaptionSettings& current, const CaptionPreset& preset);

/// The list without any preset of this id.
void remove(std::vector<CaptionPreset>& list, std::string_view id);

}  // namespace kavro_editor::editor::captions::presets
