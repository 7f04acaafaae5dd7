#pragma once
// The trim window: a modal card over the editor with a strip of thumbnails of the clip's whole source, In and Out
// handles dragged over it, and Cancel and Confirm. The thumbnails are read on a job and shown as they arrive.
// Nothing changes in the project before Confirm, which is one undoable step (clip_windows.h). "Save as new clip"
// cuts the span into a clip of its own in the media bin instead, on a job with its progress and Stop (span_save.h),
// and leaves the timeline as it is.

#include <memory>
#include <optional>
#include <vector>

#include "kavro_editor/editor/clip_windows.h"
#include "kavro_editor/editor/span_save.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

/// Thumbnails in the trim window's strip.
inline constexpr std::size_t TRIM_STRIP_THUMBS = 8;

/// Which handle of the strip a drag holds.
enum class TrimHandle { In, Out };

/// The open trim window.
struct TrimWin {
    Target target;
    clip_windows::TrimSpan span;
    std::optional<std::filesystem::path> file;  ///< none: the strip shows its placeholder
    std::unique_ptr<clip_windows::StripThumbs> thumbs;
    /// The strip's textures by place; none where no picture arrived (yet).
    std::vector<std::optional<ui::Texture>> textures = std::vector<std::optional<ui::Texture>>(TRIM_STRIP_THUMBS);
    std::optional<TrimHandle> drag;
    /// "Save as new clip": the span being cut into the bin; none before it was asked for.
    std::unique_ptr<span_save::Saving> saving;
};

/// What the editor keeps of the trim window: the one open, and textures of a replaced one still to free.
struct TrimUi {
    std::optional<TrimWin> open;
    std::vector<ui::Texture> stale;
};

/// Opens the trim window on `target` in `trim` (replacing one open). False when `clip_windows::trim_why` gives a
/// reason.
bool open_trim(const Session& session, TrimUi& trim, const Target& target);

/// Draws the open trim window for one frame over `screen`, uploads thumbnails that arrived and carries out its
/// buttons (a confirmed trim is an edit of `session`); Escape cancels.
void trim_window(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& screen, Session& session, TrimUi& trim);

/// Draws the strip of `win` into `strip` and lets its handles be dragged; uploads thumbnails that arrived.
void trim_strip(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& strip, TrimWin& win);

}  // namespace kavro_editor::editor::details
