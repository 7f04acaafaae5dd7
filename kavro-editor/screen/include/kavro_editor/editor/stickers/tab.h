#pragma once
// The Stickers tab of the left panel: the user's own stickers, the library's stickers by group with a search and
// favourites and recents, the emoji and the shapes. A click on a tile or its "+" adds it at the playhead as one undo
// step, and a tile dragged onto the timeline lands where it is let go; a star marks it as a favourite.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavro_editor/editor/services.h"
#include "kavro_editor/editor/stickers/ui.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
struct MediaDrag;
}  // namespace kavro_editor::editor

namespace kavro_editor::editor::stickers {

/// The shape kinds of the Shapes view, in order; the line arrow follows them.
inline constexpr std::string_view SHAPES[] = {"square", "rounded", "circle", "triangle",
                                              "star",   "arrow",   "line",   "heart"};
/// The colours offered for new shapes.
inline constexpr std::string_view SHAPE_COLOURS[] = {"#ffffff", "#111111", "#ef4444", "#f97316", "#facc15",
                                                     "#22c55e", "#3b82f6", "#a855f7", "#ec4899"};

/// The 48 emoji of the Emoji view, as text, in order.
[[nodiscard]] const std::vector<std::string>& emoji_list();

/// The views of the side navigation (id, label) for a library holding `library`.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> views(const std::vector<LibrarySticker>& library);

/// A shape kind (or "lineArrow") drawn as a `size` × `size` tile picture; none for an unknown kind.
[[nodiscard]] std::optional<TilePicture> shape_icon(std::string_view kind, std::string_view colour, bool outline,
                                                    std::uint32_t size);

/// What the tab works with beside the session: its own state, and the drag of a tile towards the timeline.
struct TabParts {
    StickersUi& tab;
    std::optional<MediaDrag>& drag;
};

/// The Stickers tab in `rect`: adds to the project of `state`.
void stickers_tab(const Services& host, const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& state,
                  const TabParts& parts);

/// The library's stickers, read again when the live library's generation moved since they were read.
[[nodiscard]] const std::vector<LibrarySticker>& current_library(StickersUi& sui);
/// Adds the library sticker of `key` once it is on this computer with its file, noting it among the recents;
/// nothing when it is not there (the action of a sticker that was downloaded for it).
void add_arrived(Session& state, StickersUi& sui, std::string_view key);

/// After the frame: asks for a picture file (or a folder of pictures) when the tab asked for one and adds it as a
/// sticker (or starts making the sequence sticker); takes a finished sequence sticker in.
void serve_add_file(const Services& host, Session& state, StickersUi& sui);

/// Starts making a sticker of the pictures among `paths` on a worker; nothing while one is being made.
void start_sequence(Session& state, StickersUi& sui, const std::vector<std::filesystem::path>& paths,
                    std::optional<std::string> name, const std::filesystem::path& cache);
/// Takes the answer of a finished sequence sticker: adds its file as an own sticker, or says why not.
void collect_sequence(Session& state, StickersUi& sui);
/// The frame rate of the typed text: 1 to 50, 24 when it is no number.
[[nodiscard]] std::uint32_t rate_value(std::string_view text);

}  // namespace kavro_editor::editor::stickers
