#pragma once
// The details panel of a main-track cut or a plain picture or video layer: a strip of the tabs that fit the clip's
// kind and the chosen tab's page in a scroll area below it. The Picture page is drawn here; pages of later builds
// say so in one sentence.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kavro_core/json.h"
#include "kavro_editor/editor/details/clip_tabs.h"
#include "kavro_editor/editor/target.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"

namespace kavro_editor::editor {
class Session;
}

namespace kavro_editor::editor::details {

struct Parts;

/// The clip panel of `target` in `rect`; `number` is the cut's number or the layer's track number. Draws nothing
/// when the record is gone.
void clip_panel(const ui::Ui& ui, const tokens::Ed& ed, const ui::Rect& rect, Session& session, const Parts& parts,
                const Target& target, std::uint64_t number);

/// The page of tab `tab` at (x, y), `width` wide; the height used.
float page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
           std::uint64_t number, const kavro_core::json::Object& values, std::string_view tab, float x, float y,
           float width);

/// The Picture page: the Transform, Blend, Frame and Crop cards; the height used.
float picture_page(const ui::Ui& ui, const tokens::Ed& ed, Session& session, const Parts& parts, const Target& target,
                   std::uint64_t number, const kavro_core::json::Object& values, float x, float y, float width);

}  // namespace kavro_editor::editor::details
