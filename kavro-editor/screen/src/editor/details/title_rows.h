#pragma once
// The rows of the title panel's Text page, one file per segment: Basic (title_basic.cpp), Bubble
// (title_bubble.cpp) and Effects (title_effects.cpp, the look parts' bodies in title_parts.cpp), the style foot under
// them (title_foot.cpp), and what they share (title_rows.cpp). Every change is one undo step through `change`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavro_core/json.h"
#include "kavro_editor/editor/session.h"
#include "kavro_editor/editor/text/colour.h"
#include "kavro_editor/editor/text/panel.h"
#include "kavro_editor/editor/tokens.h"
#include "kavro_editor/ui.h"
#include "kavro_text/edits.h"
#include "kavro_text/model.h"

namespace kavro_editor::editor::details::title_rows {

namespace json = kavro_core::json;
namespace tmodel = kavro_text::model;
using kavro_text::edits::TextPatch;
using text::colour::ColourPick;

// The title's keyable values: the font size and the text colour (a number 0xRRGGBB).
inline constexpr std::string_view TEXT_SIZE = "text.size";
inline constexpr std::string_view TEXT_COLOUR = "text.color";
// The keyframe controls take the last 54 points of a keyable row.
inline constexpr float KEY_CONTROLS_W = 54;

// What the panel shows of one title, read once a frame.
struct Shown {
    std::string id;
    std::uint64_t lane = 0;
    json::Value recipe;
    tmodel::GlyphworksGraphic item;
};

// ---- shared (title_rows.cpp) ----

TextPatch look_patch(std::string_view key, json::Value value);
TextPatch typography_patch(std::string_view key, json::Value value);
float label_row(const ui::Ui& ui, const tokens::Ed& ed, std::string_view words, float x, float y);
// A colour row: the label at the left and the colour box at the right end.
ColourPick colour_row(const ui::Ui& ui, const tokens::Ed& ed, TextUi& tui, std::string_view box_id,
                      std::string_view label, std::string_view hex, float x, float y, float w);
// The colour a paint shows: its solid colour, or its first stop's.
std::string paint_colour(const tmodel::Paint& paint, std::string_view fallback);

// ---- the Basic segment (title_basic.cpp) ----

float font_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w);
// The title's text colour: its solid fill, or the first colour of another fill; a pick makes the fill solid.
float text_colour(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w);
// The built-in preset styles, four to a row; a click gives the title the preset's whole look as one step.
float preset_styles(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x,
                    float y, float w);
// Words along a line drawn in the player: "Draw path" starts drawing mode there, "Clear path" removes the line.
float path_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                float w);

// ---- the Bubble segment (title_bubble.cpp) ----

// The bubble grid: "No bubble", then a picture tile of each kind, four to a row; a kind is chosen with the text
// colour that reads on it, as one step.
float bubble_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                  float w);

// ---- the Effects segment (title_effects.cpp) ----

// The body of look part `key` under its switch: each row writes its member into a copy of the stored part (of its
// first entry for a list part) as one gesture of its own merge key. The height used; 0 for a part without a body.
float part_body(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, std::string_view key, float x, float y, float w);

float look_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                const Shown& t, float x, float y, float w);
// The text effects section: glow, background box, 3D depth and shine switched on or off, each with its body of
// controls while it is on.
float effect_rows(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, std::uint32_t shift_step,
                  const Shown& t, float x, float y, float w);

// ---- the style foot (title_foot.cpp) ----

// The foot of the Text page: saving the style as a preset, giving it to the track's other titles and to new titles.
// Which rows the style foot shows: "Save as preset" alone (the Bubble page), or with the track and new-titles rows.
enum class FootRows : std::uint8_t { PresetOnly, All };

float style_foot(const ui::Ui& ui, const tokens::Ed& ed, Session& state, TextUi& tui, const Shown& t, float x, float y,
                 float w, FootRows rows);

}  // namespace kavro_editor::editor::details::title_rows
