// Facts of the editor state that several menus word their reasons from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kavro_editor/editor/menus.h"
#include "kavro_editor/editor/session.h"

namespace kavro_editor::editor::menus::detail {

/// The reason of a row that needs the playhead on its clip.
inline constexpr std::string_view OFF_CLIP = "Move the playhead onto this clip first";

/// A video made from a script or a lyric video (anything but the user's own footage).
[[nodiscard]] inline bool narrated(const Session& session) { return !kavro_core::model::is_own(session.doc.project); }

/// "Nothing copied yet" while the editor's clipboard is empty.
[[nodiscard]] inline std::optional<std::string> clipboard_why(const Session& session) {
    return session.editing.clipboard ? std::nullopt : std::optional<std::string>("Nothing copied yet");
}

/// While a clip is being reversed.
[[nodiscard]] std::optional<std::string> reverse_why(const Parts& parts);

/// Why the picked clips cannot be exported from the menu; none when the export window can take them.
[[nodiscard]] std::optional<std::string> export_why(const Parts& parts);

}  // namespace kavro_editor::editor::menus::detail
